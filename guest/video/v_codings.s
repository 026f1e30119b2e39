| v_codings: every coding of the display in one field, in ten bands of 26
| lines, each showing the same test strip (a grey ramp, then the hues from
| left to right, bright at the top):
|
|   band  lines    plane  coding
|   0     0-25     A      CLUT8
|   1     26-51    A      CLUT7 (entries 0-127)
|   2     52-77    B      CLUT7 (entries 128-255, the pastel half)
|   3     78-103   A      CLUT77, lower half of the table
|   4     104-129  A      CLUT77, upper half (the CLUT7 bytes show pastel)
|   5     130-155  A      CLUT4, high resolution
|   6     156-181  B      CLUT4 (entries 128-143)
|   7     182-207  A+B    RGB555, high bytes in plane A, low bytes in plane B
|   8     208-233  A      DYUV, with a start value on every line
|   9     234-259  B      DYUV
|
| Each band's first line sets the codings and transparency codes (channel
| A) and the display starts of the planes it shows; the other plane is
| transparent. The colour table (the test palette, 256 entries) is loaded
| once per field by channel A's field control table.

        .include "os9.inc"
        .include "video.inc"

        .set    BAND_LINES, 26
        .set    BANDS, 10

        .set    LCT_A, CELLS + 0x00             | table ids
        .set    LCT_B, CELLS + 0x04
        .set    FCT_A, CELLS + 0x08
        .set    FCT_B, CELLS + 0x0C
        .set    IMAGE_A, CELLS + 0x10           | the LCTs' contents, built in memory
        .set    IMAGE_B, CELLS + 0x14
        .set    PICTURES, CELLS + 0x20          | address of each file of `files`

        .set    PALETTE_LOADS, 260              | 256 loads and 4 bank selects

        .text
        module_header entry

entry:
        bsr     video_open
        bsr     load_pictures

        move.l  #ROWS*32,%d0                    | the two LCT images
        bsr     table_memory
        move.l  %a0,IMAGE_A(%a6)
        move.l  #ROWS*32,%d0
        bsr     table_memory
        move.l  %a0,IMAGE_B(%a6)
        bsr     fill_bands

        moveq   #0,%d3                          | line control tables, then their contents
        bsr     create_lct
        move.l  %d0,LCT_A(%a6)
        moveq   #1,%d3
        bsr     create_lct
        move.l  %d0,LCT_B(%a6)
        move.l  LCT_A(%a6),%d3
        movea.l IMAGE_A(%a6),%a0
        bsr     write_lct
        move.l  LCT_B(%a6),%d3
        movea.l IMAGE_B(%a6),%a0
        bsr     write_lct

        moveq   #0,%d3                          | channel A: the palette, then the settings
        move.l  #PALETTE_LOADS+FCT_A_TAIL,%d4
        move.l  #PALETTE_LOADS,%d6
        movea.l PICTURES+4*P_PALETTE(%a6),%a0
        move.l  LCT_A(%a6),%d5
        bsr     create_fct                      | writes the palette loads
        move.l  %d0,FCT_A(%a6)
        move.l  %d0,%d3
        move.l  #PALETTE_LOADS,%d4
        move.l  #FCT_A_TAIL,%d5
        lea     fct_a_tail(%pc),%a0
        moveq   #DC_WRITE_FCT,%d2
        bsr     dc

        moveq   #1,%d3                          | channel B: its weight and colour key
        move.l  #FCT_B_SIZE,%d4
        move.l  %d4,%d6
        lea     fct_b(%pc),%a0
        move.l  LCT_B(%a6),%d5
        bsr     create_fct
        move.l  %d0,FCT_B(%a6)

        move.l  FCT_A(%a6),%d3                  | show both programs from the next field
        move.l  FCT_B(%a6),%d4
        moveq   #DC_EXECUTE,%d2
        bsr     dc

        bsr     field_counting
        moveq   #10,%d0
        bra     finish_after

| Loads every file of `files` and keeps its address in PICTURES.
load_pictures:
        lea     files(%pc),%a3
        lea     PICTURES(%a6),%a4
1:      move.w  (%a3)+,%d2                      | name offset, -1 ends
        bmi.s   2f
        lea     files(%pc),%a0
        adda.w  %d2,%a0
        moveq   #0,%d1
        move.w  (%a3)+,%d1                      | colour type
        move.l  (%a3)+,%d0                      | size
        bsr     load_file
        move.l  %a2,(%a4)+
        bra.s   1b
2:      rts

| Writes each band's first row into the LCT images: channel A sets ICM, TCR
| and its display start, channel B its display start; then the DYUV bands'
| start values, one per line in column 3.
fill_bands:
        lea     bands(%pc),%a3
        movea.l IMAGE_A(%a6),%a4
        movea.l IMAGE_B(%a6),%a5
        moveq   #BANDS-1,%d7
1:      move.l  (%a3)+,(%a4)                    | column 0: ICM
        move.l  (%a3)+,4(%a4)                   | column 1: TCR
        move.w  (%a3)+,%d0                      | plane A's picture, -1 for none
        bmi.s   2f
        bsr     picture_vsr
        move.l  %d0,8(%a4)                      | column 2: display start of A
2:      move.w  (%a3)+,%d0                      | plane B's picture
        bmi.s   3f
        bsr     picture_vsr
        move.l  %d0,(%a5)                       | channel B column 0
3:      lea     BAND_LINES*32(%a4),%a4
        lea     BAND_LINES*32(%a5),%a5
        dbra    %d7,1b

        movea.l PICTURES+4*P_START_A(%a6),%a0   | DYUV start values
        movea.l IMAGE_A(%a6),%a1
        lea     8*BAND_LINES*32+12(%a1),%a1
        bsr     copy_column
        movea.l PICTURES+4*P_START_B(%a6),%a0
        movea.l IMAGE_B(%a6),%a1
        lea     9*BAND_LINES*32+12(%a1),%a1
        bra     copy_column

| D0 = the instruction that starts a plane at picture D0.w.
picture_vsr:
        lsl.w   #2,%d0
        lea     PICTURES(%a6),%a0
        move.l  0(%a0,%d0.w),%d0
        ori.l   #DCI_VSR,%d0
        rts

| Copies BAND_LINES longs from A0 into one column of the rows at A1.
copy_column:
        moveq   #BAND_LINES-1,%d0
1:      move.l  (%a0)+,(%a1)
        lea     32(%a1),%a1
        dbra    %d0,1b
        rts

| The pictures, made by cdi_picture from the test strip and test palette:
| name, colour type of the memory (128 and 129 are the two video banks),
| size in bytes.
        .set    P_PALETTE, 0
        .set    P_CLUT8, 1
        .set    P_CLUT7A, 2
        .set    P_CLUT7B, 3
        .set    P_CLUT4A, 4
        .set    P_CLUT4B, 5
        .set    P_RGB_HIGH, 6
        .set    P_RGB_LOW, 7
        .set    P_DYUV, 8
        .set    P_START_A, 9
        .set    P_START_B, 10

        .macro  picture name, colour, size
        .word   \name - files, \colour
        .long   \size
        .endm

        .set    STRIP, LINE_BYTES*BAND_LINES
files:
        picture n_palette, 0, PALETTE_LOADS*4
        picture n_clut8, 128, STRIP
        picture n_clut7a, 128, STRIP
        picture n_clut7b, 129, STRIP
        picture n_clut4a, 128, STRIP
        picture n_clut4b, 129, STRIP
        picture n_rgb_high, 128, STRIP
        picture n_rgb_low, 129, STRIP
        picture n_dyuv, 128, STRIP
        picture n_start_a, 0, BAND_LINES*4
        picture n_start_b, 0, BAND_LINES*4
        .word   -1

| Per band: ICM, TCR, plane A's picture, plane B's picture (-1: none). TCR
| code 8 is opaque, 0 transparent; mixing adds the opaque plane alone.
        .macro  band icm, tcr, a, b
        .long   DCI_ICM + \icm, DCI_TCR + \tcr
        .word   \a, \b
        .endm
bands:
        band    CODING_CLUT8, 0x000008, P_CLUT8, -1
        band    CODING_CLUT7, 0x000008, P_CLUT7A, -1
        band    (CODING_CLUT7<<8), 0x000800, -1, P_CLUT7B
        band    CODING_CLUT77, 0x000008, P_CLUT7A, -1
        band    (CODING_CLUT77+ICM_UPPER_CLUT), 0x000008, P_CLUT7A, -1
        band    CODING_CLUT4, 0x000008, P_CLUT4A, -1
        band    (CODING_CLUT4<<8), 0x000800, -1, P_CLUT4B
        band    (CODING_RGB555<<8), 0x000800, P_RGB_HIGH, P_RGB_LOW
        band    CODING_DYUV, 0x000008, P_DYUV, -1
        band    (CODING_DYUV<<8), 0x000800, -1, P_DYUV

| Channel A's settings after the palette: full weight, black backdrop, no
| region list (entry 0 ends it at once), plane A in front.
fct_a_tail:
        .long   DCI_WEIGHT_A + 63
        .long   DCI_BACKDROP + 0
        .long   DCI_REGION + 0
        .long   DCI_ORDER + 0
        .set    FCT_A_TAIL, (. - fct_a_tail) / 4

fct_b:
        .long   DCI_WEIGHT_B + 63
        .set    FCT_B_SIZE, (. - fct_b) / 4

n_palette:      .asciz  "test_palette.clut"
n_clut8:        .asciz  "strip_clut8"
n_clut7a:       .asciz  "strip_clut7a"
n_clut7b:       .asciz  "strip_clut7b"
n_clut4a:       .asciz  "strip_clut4a"
n_clut4b:       .asciz  "strip_clut4b"
n_rgb_high:     .asciz  "strip_rgb.a"
n_rgb_low:      .asciz  "strip_rgb.b"
n_dyuv:         .asciz  "strip_dyuv"
n_start_a:      .asciz  "strip_dyuv.start"
n_start_b:      .asciz  "strip_dyuvb.start"
        .even

        .include "video_lib.inc"
