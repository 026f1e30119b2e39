| v_files: the file types of the display, in bands:
|
|   lines    plane  what
|   0-31     A      run-length CLUT7 (RL7): the rings on black
|   32-63    B      run-length CLUT4 (RL3): the rings at high resolution,
|                   with their own eight colours (entries 128-135)
|   64-89    A      mosaic, factor 0: each byte 4 positions wide, each line
|                   shown twice
|   90-115   A      mosaic, factor 1: 8 positions, lines four times
|   116-141  A      mosaic, factor 2: 16 positions, lines eight times
|   142-167  A      mosaic, factor 3: 32 positions, lines sixteen times
|   168-193  A      normal CLUT7 strip; its second line has a display
|                   parameters instruction without bit 27, which changes
|                   nothing
|   194-219  A      file type 1, which is normal too
|   220-259         nothing: the backdrop (dark blue)
|
| The mosaic bands show the left part of the test strip magnified: a mosaic
| line reads only 768 / width bytes, and every line's display start is set
| in its LCT row so that lines repeat.

        .include "os9.inc"
        .include "video.inc"

        .set    BAND_LINES, 26
        .set    PALETTE_LOADS, 260
        .set    MOSAIC_ROW, 64                  | first line of the mosaic bands

        .text
        module_header entry

entry:
        prepare_images
        bsr     mosaic_starts

        loads_a P_PALETTE, PALETTE_LOADS
        loads_b P_RL3_LOADS, RL3_LOADS
        show_for_ten_fields

| Column 2 of every mosaic line: the display start of the strip line it
| repeats. Factor f repeats each line 2 << f times.
mosaic_starts:
        moveq   #0,%d4                          | factor
1:      moveq   #2,%d5                          | lines per repeat: 2 << factor
        lsl.l   %d4,%d5
        neg.l   %d5                             | mask clearing the line's low bits
        moveq   #0,%d6                          | line in the band
2:      move.l  %d6,%d0
        and.l   %d5,%d0
        mulu    #LINE_BYTES,%d0
        move.l  %d0,%d7
        moveq   #P_STRIP,%d0
        bsr     picture_address
        add.l   %d7,%d0
        addi.l  #DCI_VSR,%d0
        move.l  %d4,%d1                         | row = MOSAIC_ROW + 26 factor + line
        mulu    #BAND_LINES,%d1
        add.l   %d6,%d1
        addi.l  #MOSAIC_ROW,%d1
        moveq   #2,%d2
        moveq   #0,%d3
        bsr     image_slot
        move.l  %d0,(%a0)
        addq.l  #1,%d6
        cmpi.l  #BAND_LINES,%d6
        blt.s   2b
        addq.l  #1,%d4
        cmpi.l  #4,%d4
        blt.s   1b
        rts

| Channel A's FCT after the test palette: full weight, dark blue backdrop,
| no regions. Channel B's after its loads: full weight.
fct_a:
        .long   DCI_WEIGHT_A+63
        .long   DCI_BACKDROP+1
        .long   DCI_REGION+0
        .long   DCI_ORDER+0
        .set    FCT_A_SIZE, (.-fct_a)/4
fct_b:
        .long   DCI_WEIGHT_B+63
        .set    FCT_B_SIZE, (.-fct_b)/4

| Each band's first line: codings (column 0), transparency codes (column 1,
| 8 opaque, 0 transparent), display start (column 2), display parameters
| (column 3).
        .macro  band row, icm, tcr
        at      \row, 0, 0, DCI_ICM+\icm
        at      \row, 0, 1, DCI_TCR+\tcr
        .endm
rows:
        band    0, CODING_CLUT7, 0x000008
        show    0, 0, 2, P_RL7, 0
        at      0, 0, 3, DCI_PARAMS+FILE_RUN_LENGTH
        band    32, (CODING_CLUT4<<8), 0x000800
        show    32, 1, 2, P_RL3, 0
        at      32, 1, 3, DCI_PARAMS+FILE_RUN_LENGTH
        band    MOSAIC_ROW, CODING_CLUT7, 0x000008
        at      MOSAIC_ROW, 0, 3, DCI_PARAMS+FILE_MOSAIC+(0<<2)
        at      MOSAIC_ROW+BAND_LINES, 0, 3, DCI_PARAMS+FILE_MOSAIC+(1<<2)
        at      MOSAIC_ROW+2*BAND_LINES, 0, 3, DCI_PARAMS+FILE_MOSAIC+(2<<2)
        at      MOSAIC_ROW+3*BAND_LINES, 0, 3, DCI_PARAMS+FILE_MOSAIC+(3<<2)
        show    168, 0, 2, P_STRIP, 0
        at      168, 0, 3, DCI_PARAMS+FILE_NORMAL
        at      169, 0, 3, 0x70000000+FILE_MOSAIC | bit 27 clear: ignored
        show    194, 0, 2, P_STRIP, 0
        at      194, 0, 3, DCI_PARAMS+1
        band    220, 0, 0x000000                | both planes off and transparent
        .word   -1

        .set    P_PALETTE, 0
        .set    P_RL7, 1
        .set    P_RL3, 2
        .set    P_RL3_LOADS, 3
        .set    P_STRIP, 4
        .set    RL3_LOADS, 9                    | a bank select and 8 loads
files:
        picture n_palette, 0, PALETTE_LOADS*4
        picture n_rl7, 128, LINE_BYTES*32
        picture n_rl3, 129, LINE_BYTES*32
        picture n_rl3_loads, 0, RL3_LOADS*4
        picture n_strip, 128, LINE_BYTES*BAND_LINES
        .word   -1

n_palette:      .asciz  "test_palette.clut"
n_rl7:          .asciz  "rings_rl7"
n_rl3:          .asciz  "rings_rl3"
n_rl3_loads:    .asciz  "rings_rl3.clut"
n_strip:        .asciz  "strip_clut7a"
        .even

        .include "video_lib.inc"
