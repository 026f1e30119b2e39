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
| A) and the display starts of the planes it shows (each channel its own);
| the other plane is transparent. The DYUV bands give a start value on every
| line. The colour table (the test palette, 256 entries) is loaded once per
| field by channel A's field control table.

        .include "os9.inc"
        .include "video.inc"

        .set    BAND_LINES, 26
        .set    PALETTE_LOADS, 260              | 256 loads and 4 bank selects

        .text
        module_header entry

entry:
        prepare_images
        moveq   #BAND_LINES,%d0                 | the DYUV bands' start values
        move.l  #8*BAND_LINES,%d1
        moveq   #3,%d2
        moveq   #0,%d3
        movea.l PICTURES+4*P_START_A(%a6),%a1
        bsr     fill_column
        move.l  #9*BAND_LINES,%d1
        moveq   #1,%d3
        movea.l PICTURES+4*P_START_B(%a6),%a1
        bsr     fill_column

        loads_a P_PALETTE, PALETTE_LOADS
        show_for_ten_fields

| Channel A's FCT after the palette: full weight, black backdrop, no region
| list (entry 0 ends it at once), plane A in front. Channel B's: full weight.
fct_a:
        .long   DCI_WEIGHT_A+63
        .long   DCI_BACKDROP+0
        .long   DCI_REGION+0
        .long   DCI_ORDER+0
        .set    FCT_A_SIZE, (.-fct_a)/4
fct_b:
        .long   DCI_WEIGHT_B+63
        .set    FCT_B_SIZE, (.-fct_b)/4

| Each band's first line: channel A sets the codings (column 0) and the
| transparency codes (column 1, code 8 opaque, 0 transparent; mixing adds
| the opaque plane alone), and the display starts go in column 2.
        .macro  band index, icm, tcr
        at      \index*BAND_LINES, 0, 0, DCI_ICM+\icm
        at      \index*BAND_LINES, 0, 1, DCI_TCR+\tcr
        .endm
rows:
        band    0, CODING_CLUT8, 0x000008
        show    0, 0, 2, P_CLUT8, 0
        band    1, CODING_CLUT7, 0x000008
        show    BAND_LINES, 0, 2, P_CLUT7A, 0
        band    2, (CODING_CLUT7<<8), 0x000800
        show    2*BAND_LINES, 1, 2, P_CLUT7B, 0
        band    3, CODING_CLUT77, 0x000008
        show    3*BAND_LINES, 0, 2, P_CLUT7A, 0
        band    4, (CODING_CLUT77+ICM_UPPER_CLUT), 0x000008
        show    4*BAND_LINES, 0, 2, P_CLUT7A, 0
        band    5, CODING_CLUT4, 0x000008
        show    5*BAND_LINES, 0, 2, P_CLUT4A, 0
        band    6, (CODING_CLUT4<<8), 0x000800
        show    6*BAND_LINES, 1, 2, P_CLUT4B, 0
        band    7, (CODING_RGB555<<8), 0x000800
        show    7*BAND_LINES, 0, 2, P_RGB_HIGH, 0
        show    7*BAND_LINES, 1, 2, P_RGB_LOW, 0
        band    8, CODING_DYUV, 0x000008
        show    8*BAND_LINES, 0, 2, P_DYUV, 0
        band    9, (CODING_DYUV<<8), 0x000800
        show    9*BAND_LINES, 1, 2, P_DYUV, 0
        .word   -1

| The pictures, made by cdi_picture from the test strip and the test palette.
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
