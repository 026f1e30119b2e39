| v_links: line programs made of several LCTs joined by row links, a halt,
| and a channel whose program ends.
|
| Channel A has one LCT of 280 rows. Row 0 starts plane A (the landscape,
| CLUT7) at the landscape's top, row 100 starts it there again, and row 101
| is linked to itself: the program halts there, and the plane goes on with
| its last settings, each line continuing from the advanced display start.
| So lines 0-99 show the landscape's lines 0-99 and lines 100-259 its lines
| 0-159.
|
| Channel B's program runs through two LCTs: Y (40 rows) shows the rings on
| black from its row 0, its row 31 is linked to row 0 of Z (32 rows), which
| shows the rings again; Z's row 31 is linked back to Y's row 32, which
| shows them a third time; after Y's last row the program has run out, and
| plane B is transparent for the rest of the field. So the rings, keyed on
| black in front of the landscape, fill lines 0-31 and 32-63 and the top of
| the rings shows in lines 64-71; below, the landscape alone.

        .include "os9.inc"
        .include "video.inc"

        .set    HALT_ROW, 101
        .set    LCT_Y, CELLS + 0x00
        .set    LCT_Z, CELLS + 0x04
        .set    Z_ROW, CELLS + 0x10             | the row written into Z, 8 instructions

        .text
        module_header entry

entry:
        prepare_images

        moveq   #0,%d3                          | channel A's LCT, halted at HALT_ROW
        bsr     create_lct
        move.l  %d0,LCT_A(%a6)
        move.l  %d0,%d3
        movea.l IMAGE_A(%a6),%a0
        bsr     write_lct
        move.l  #2*HALT_ROW,%d4
        move.l  %d3,%d5
        move.l  %d4,%d6
        moveq   #DC_LINK_ROW,%d2
        bsr     dc

        moveq   #1,%d3                          | channel B's Y and Z
        moveq   #2*40,%d4
        moveq   #DC_CREATE_LCT,%d2
        bsr     dc
        move.l  %d0,LCT_Y(%a6)
        moveq   #2*32,%d4
        bsr     dc
        move.l  %d0,LCT_Z(%a6)
        moveq   #P_RINGS,%d0                    | Y: the rings from rows 0 and 32
        bsr     picture_address
        addi.l  #DCI_VSR,%d0
        move.l  %d0,%d6
        move.l  LCT_Y(%a6),%d3
        moveq   #0,%d4
        moveq   #0,%d5
        moveq   #DC_SET_LCT,%d2
        bsr     dc
        moveq   #2*32,%d4
        bsr     dc
        lea     Z_ROW(%a6),%a0                  | Z: the rings from row 0, written by row
        move.l  %d6,(%a0)+
        moveq   #6,%d0
1:      move.l  #DCI_NOP,(%a0)+
        dbra    %d0,1b
        move.l  LCT_Z(%a6),%d3
        moveq   #0,%d4
        moveq   #0,%d5
        moveq   #1,%d6
        moveq   #8,%d7
        lea     Z_ROW(%a6),%a0
        moveq   #DC_WRITE_ROWS,%d2
        bsr     dc
        move.l  LCT_Y(%a6),%d3                  | Y row 31 -> Z row 0
        moveq   #2*31,%d4
        move.l  LCT_Z(%a6),%d5
        moveq   #0,%d6
        moveq   #DC_LINK_ROW,%d2
        bsr     dc
        move.l  LCT_Z(%a6),%d3                  | Z row 31 -> Y row 32
        moveq   #2*31,%d4
        move.l  LCT_Y(%a6),%d5
        moveq   #2*32,%d6
        bsr     dc

        moveq   #0,%d3                          | the FCTs, each with its colours
        movea.l PICTURES+4*P_LANDSCAPE_LOADS(%a6),%a0
        move.l  #LANDSCAPE_LOADS,%d0
        lea     fct_a(%pc),%a3
        moveq   #FCT_A_SIZE,%d7
        move.l  LCT_A(%a6),%d5
        bsr     fct_with_loads
        move.l  %d0,FCT_A(%a6)
        moveq   #1,%d3
        movea.l PICTURES+4*P_RINGS_LOADS(%a6),%a0
        move.l  #RINGS_LOADS,%d0
        lea     fct_b(%pc),%a3
        moveq   #FCT_B_SIZE,%d7
        move.l  LCT_Y(%a6),%d5
        bsr     fct_with_loads
        move.l  %d0,FCT_B(%a6)

        execute_fcts
        bsr     field_counting
        moveq   #10,%d0
        bra     finish_after

| CLUT7 on both planes, overlay with plane B in front keyed on black.
fct_a:
        .long   DCI_ICM+CODING_CLUT7+(CODING_CLUT7<<8)
        .long   DCI_TCR+TCR_OVERLAY+0x000108
        .long   DCI_ORDER+1
        .long   DCI_WEIGHT_A+63
        .long   DCI_BACKDROP+0
        .long   DCI_REGION+0
        .set    FCT_A_SIZE, (.-fct_a)/4
fct_b:
        .long   DCI_WEIGHT_B+63
        .long   DCI_KEY_B+0x101010
        .long   DCI_MASK_B+0
        .set    FCT_B_SIZE, (.-fct_b)/4

rows:
        show    0, 0, 0, P_LANDSCAPE, 0
        show    100, 0, 0, P_LANDSCAPE, 0
        .word   -1

        landscape_and_rings_files

        .include "video_lib.inc"
