| v_cursor: animation from the per-field signal, and the hardware cursor
| clipped at the picture's edges. Plane A shows the landscape (CLUT7, its
| own 128 colours); plane B, in front, the rings on black in lines 110-141
| with black as its colour key. Every field, woken by the per-field signal,
| the program
|   - rewrites plane A's display start in channel A's FCT (one instruction),
|     so the landscape scrolls up a line a field,
|   - rewrites one colour load in channel B's FCT: the rings' white bar
|     cycles through eight colours,
|   - moves the cursor (a hollow square with a cross, red) to the position
|     of the table below, four fields at each.
| After the last position the program ends with status 0.
|
|   fields  cursor at (normal pixels, lines)
|   1-4     (380, 40): only its left quarter is on the picture
|   5-8     (-8, -6): clipped at the top left corner
|   9-12    (200, 250): its lower lines fall in the black border

        .include "os9.inc"
        .include "video.inc"

        .set    RINGS_ROW, 110
        .set    WHITE_LOAD, 129                 | channel B's load of entry 255
        .set    POSITIONS, 3
        .set    STEP, CELLS + 0x00              | fields since the display started
        .set    TAIL_A, CELLS + 0x10            | channel A's FCT after the loads

        .text
        module_header entry

entry:
        prepare_images

        loads_a P_LANDSCAPE_LOADS, LANDSCAPE_LOADS
        loads_b P_RINGS_LOADS, RINGS_LOADS
        lea     fct_a(%pc),%a0                  | channel A's instructions, in memory
        lea     TAIL_A(%a6),%a1
        moveq   #FCT_A_SIZE-1,%d0
3:      move.l  (%a0)+,(%a1)+
        dbra    %d0,3b
        clr.l   STEP(%a6)
        bsr     scroll                          | plane A's first display start
        lea     TAIL_A(%a6),%a1
        moveq   #FCT_A_SIZE,%d1
        lea     fct_b(%pc),%a2
        moveq   #FCT_B_SIZE,%d2
        bsr     show_display

        lea     pattern(%pc),%a0
        moveq   #CURSOR_PATTERN,%d2
        bsr     cursor
        moveq   #12,%d3                         | red
        moveq   #CURSOR_COLOUR,%d2
        bsr     cursor
        bsr     place_cursor
        moveq   #CURSOR_ON,%d2
        bsr     cursor

        bsr     field_counting
1:      bsr     wait_field
        addq.l  #1,STEP(%a6)
        cmpi.l  #4*POSITIONS,STEP(%a6)
        bhs.s   2f
        bsr     scroll
        move.l  FCT_A(%a6),%d3                  | the new display start
        move.l  #LANDSCAPE_LOADS+FCT_A_VSR,%d4
        move.l  TAIL_A+4*FCT_A_VSR(%a6),%d5
        moveq   #DC_SET_FCT,%d2
        bsr     dc
        bsr     cycle_colour
        bsr     place_cursor
        bra.s   1b
2:      moveq   #0,%d1
        os9     F_EXIT

| Puts plane A's display start for STEP into TAIL_A: a line further down
| the landscape every field.
scroll:
        moveq   #P_LANDSCAPE,%d0
        bsr     picture_address
        move.l  STEP(%a6),%d1
        mulu    #LINE_BYTES,%d1
        add.l   %d1,%d0
        addi.l  #DCI_VSR,%d0
        move.l  %d0,TAIL_A+4*FCT_A_VSR(%a6)
        rts

| The white bar's colour for STEP, loaded by channel B.
cycle_colour:
        move.l  STEP(%a6),%d0
        andi.w  #7,%d0
        lsl.w   #2,%d0
        lea     bar_colours(%pc),%a0
        move.l  0(%a0,%d0.w),%d5
        addi.l  #DCI_CLUT+(63<<24),%d5          | entry 63 of bank 1 + 2: entry 255
        move.l  FCT_B(%a6),%d3
        move.l  #WHITE_LOAD,%d4
        moveq   #DC_SET_FCT,%d2
        bra     dc

| The cursor at the table's position for STEP.
place_cursor:
        move.l  STEP(%a6),%d0
        lsr.l   #2,%d0
        lsl.l   #2,%d0
        lea     positions(%pc),%a0
        move.l  0(%a0,%d0.w),%d3
        moveq   #CURSOR_POSITION,%d2
        bra     cursor

positions:
        .word   380, 40
        .word   -8, -6
        .word   200, 250

bar_colours:
        .long   0xE8E8E8, 0xE8E810, 0x10E8E8, 0x10E810
        .long   0xE810E8, 0xE81010, 0x1010E8, 0x808080

| Sixteen rows of the cursor, bit 15 leftmost.
pattern:
        .word   0xFFFF, 0x8181, 0x8181, 0x8181, 0x8181, 0x8181, 0x8181, 0xFFFF
        .word   0xFFFF, 0x8181, 0x8181, 0x8181, 0x8181, 0x8181, 0x8181, 0xFFFF

| Channel A: CLUT7 on both planes, overlay with B in front, B keyed on
| black, full weights, no regions; the last instruction is plane A's
| display start, rewritten every field (the program works on a copy in its
| data area, TAIL_A).
        .set    FCT_A_VSR, 6
fct_a:
        .long   DCI_ICM+CODING_CLUT7+(CODING_CLUT7<<8)
        .long   DCI_TCR+TCR_OVERLAY+0x000008
        .long   DCI_ORDER+1
        .long   DCI_WEIGHT_A+63
        .long   DCI_BACKDROP+0
        .long   DCI_REGION+0
        .long   DCI_VSR
        .set    FCT_A_SIZE, (.-fct_a)/4
fct_b:
        .long   DCI_WEIGHT_B+63
        .long   DCI_KEY_B+0x101010
        .long   DCI_MASK_B+0
        .set    FCT_B_SIZE, (.-fct_b)/4

| Plane B shows the rings in lines 110-141 only: transparency code 1 there,
| 0 (always transparent) elsewhere.
rows:
        at      RINGS_ROW, 0, 0, DCI_TCR+TCR_OVERLAY+0x000108
        show    RINGS_ROW, 1, 0, P_RINGS, 0
        at      RINGS_ROW+32, 0, 0, DCI_TCR+TCR_OVERLAY+0x000008
        .word   -1

        landscape_and_rings_files

        .include "video_lib.inc"
