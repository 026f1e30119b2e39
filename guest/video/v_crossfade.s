| v_crossfade: the crossfade fix. Both planes are DYUV and show the
| landscape, plane A in front (overlay). Plane B starts at the landscape's
| top; plane A's line program starts it 60 lines further down, and at line
| 130 sets its display start back to the landscape's top: below the first
| display start an LCT gave it in this field, as the game's warp crossfade
| does. So lines 0-129 show plane A (the landscape moved up by 60 lines),
| and lines 130-259:
|   - with the fix (the default): plane A is transparent there, and plane B
|     shows the landscape where it belongs, its lower half;
|   - with --accurate: plane A shows what it reads, the landscape's top
|     (the sky) again.

        .include "os9.inc"
        .include "video.inc"

        .set    SHIFT, 60                       | plane A's first line in the landscape
        .set    BACK_ROW, 130

        .text
        module_header entry

entry:
        prepare_images

        move.l  #BACK_ROW,%d0                   | plane A's start values, lines 60-189
        moveq   #0,%d1
        moveq   #1,%d2
        moveq   #0,%d3
        movea.l PICTURES+4*P_STARTS_A(%a6),%a1
        lea     4*SHIFT(%a1),%a1
        bsr     fill_column
        move.l  #ROWS-BACK_ROW,%d0              | then from the top again
        move.l  #BACK_ROW,%d1
        movea.l PICTURES+4*P_STARTS_A(%a6),%a1
        bsr     fill_column
        move.l  #ROWS,%d0                       | plane B's, every line in place
        moveq   #0,%d1
        moveq   #1,%d3
        movea.l PICTURES+4*P_STARTS_B(%a6),%a1
        bsr     fill_column

        show_for_ten_fields

fct_a:
        .long   DCI_ICM+CODING_DYUV+(CODING_DYUV<<8)
        .long   DCI_TCR+TCR_OVERLAY+0x000808
        .long   DCI_ORDER+0
        .long   DCI_WEIGHT_A+63
        .long   DCI_BACKDROP+0
        .long   DCI_REGION+0
        .set    FCT_A_SIZE, (.-fct_a)/4
fct_b:
        .long   DCI_WEIGHT_B+63
        .set    FCT_B_SIZE, (.-fct_b)/4

| Column 0 holds the display starts; column 1 the DYUV start values.
rows:
        show    0, 0, 0, P_LANDSCAPE, SHIFT*LINE_BYTES
        show    BACK_ROW, 0, 0, P_LANDSCAPE, 0
        show    0, 1, 0, P_LANDSCAPE, 0
        .word   -1

        .set    P_LANDSCAPE, 0
        .set    P_STARTS_A, 1
        .set    P_STARTS_B, 2
files:
        picture n_landscape, 128, LINE_BYTES*ROWS
        picture n_starts_a, 0, 4*ROWS
        picture n_starts_b, 0, 4*ROWS
        .word   -1

n_landscape:    .asciz  "landscape_dyuv"
n_starts_a:     .asciz  "landscape_dyuv.start"
n_starts_b:     .asciz  "landscape_dyuvb.start"
        .even

        .include "video_lib.inc"
