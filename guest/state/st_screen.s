| st_screen: a picture that changes every field. Plane A shows a CLUT8 plane
| of 384 x 280 bytes in the first video bank: seven coloured stripes, over
| which a white band of 8 lines moves down 2 lines a field, woken by the
| per-field signal. Runs until the run ends.

        .include "os9.inc"
        .include "video/video.inc"

        .set    PLANE_BYTES, LINE_BYTES*ROWS
        .set    BAND_LINES, 8
        .set    BAND_TRAVEL, ROWS-BAND_LINES
        .set    WHITE, 8                        | CLUT entry of the band
        .set    PLANE, CELLS + 0x00             | the plane's address
        .set    BAND_ROW, CELLS + 0x04          | the band's first line now
        .set    TAIL_A, CELLS + 0x10            | channel A's FCT, built here

        .text
        module_header entry

entry:
        bsr     video_open
        move.l  #PLANE_BYTES,%d0
        move.l  #128,%d1
        os9     F_SRQCMEM
        bcs     video_fail
        move.l  %a2,PLANE(%a6)
        moveq   #0,%d1
1:      bsr     background_row
        addq.l  #1,%d1
        cmpi.l  #ROWS,%d1
        blt.s   1b
        clr.l   BAND_ROW(%a6)

        bsr     new_images
        lea     fct_a(%pc),%a0
        lea     TAIL_A(%a6),%a1
        moveq   #FCT_A_SIZE-1,%d0
2:      move.l  (%a0)+,(%a1)+
        dbra    %d0,2b
        move.l  PLANE(%a6),%d0
        addi.l  #DCI_VSR,%d0
        move.l  %d0,TAIL_A+4*FCT_A_VSR(%a6)
        clr.l   LOADS_A_COUNT(%a6)
        clr.l   LOADS_B_COUNT(%a6)
        lea     TAIL_A(%a6),%a1
        moveq   #FCT_A_SIZE,%d1
        lea     fct_b(%pc),%a2
        moveq   #FCT_B_SIZE,%d2
        bsr     show_display
        bsr     field_counting

3:      bsr     wait_field
        bsr     move_band
        bra.s   3b

| Gives the band's lines back to the stripes and draws it 2 lines further
| down (from the top again once it has reached the bottom).
move_band:
        move.l  BAND_ROW(%a6),%d1
        moveq   #BAND_LINES-1,%d3
1:      bsr     background_row
        addq.l  #1,%d1
        dbra    %d3,1b
        move.l  BAND_ROW(%a6),%d1
        addq.l  #2,%d1
        cmpi.l  #BAND_TRAVEL,%d1
        ble.s   2f
        moveq   #0,%d1
2:      move.l  %d1,BAND_ROW(%a6)
        moveq   #WHITE,%d2
        moveq   #BAND_LINES-1,%d3
3:      bsr     paint_row
        addq.l  #1,%d1
        dbra    %d3,3b
        rts

| Line D1 in its stripe's colour (1-7, 40 lines each). Keeps D1.
background_row:
        move.l  %d1,%d2
        divu.w  #40,%d2
        addq.w  #1,%d2
        andi.l  #0xFF,%d2

| Line D1 in colour D2. Keeps D1-D7.
paint_row:
        movem.l %d0/%a0,-(%sp)
        movea.l PLANE(%a6),%a0
        move.l  %d1,%d0
        mulu    #LINE_BYTES,%d0
        adda.l  %d0,%a0
        move.w  #LINE_BYTES-1,%d0
1:      move.b  %d2,(%a0)+
        dbra    %d0,1b
        movem.l (%sp)+,%d0/%a0
        rts

        .include "video/video_lib.inc"

files:  .word   -1                              | no picture files

| Channel A: CLUT8 on plane A, plane B off, plane A never transparent,
| the stripes' colours and the band's white, then the display start (set
| when the plane exists). Channel B: nothing of its own.
        .set    FCT_A_VSR, 14
fct_a:
        .long   DCI_ICM+CODING_CLUT8
        .long   DCI_TCR+0x000008
        .long   DCI_PARAMS+FILE_NORMAL
        .long   DCI_WEIGHT_A+63
        .long   DCI_BACKDROP+0
        .long   DCI_CLUT+(1<<24)+0xC02020
        .long   DCI_CLUT+(2<<24)+0xC08020
        .long   DCI_CLUT+(3<<24)+0xC0C020
        .long   DCI_CLUT+(4<<24)+0x20C020
        .long   DCI_CLUT+(5<<24)+0x20C0C0
        .long   DCI_CLUT+(6<<24)+0x2020C0
        .long   DCI_CLUT+(7<<24)+0x8020C0
        .long   DCI_CLUT+(8<<24)+0xF8F8F8
        .long   DCI_ORDER+0
        .long   DCI_VSR
        .set    FCT_A_SIZE, (.-fct_a)/4
fct_b:
        .long   DCI_WEIGHT_B+0
        .set    FCT_B_SIZE, (.-fct_b)/4
