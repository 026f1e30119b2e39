| v_transparency: every transparency code of plane B, one band of 16 lines
| per code (band n shows code n). Plane B, in front (overlay), shows the
| coloured rings on black; plane A behind it the test strip. The colour key
| of plane B is black; one region list sets flag 0 on positions 192-575 and
| flag 1 on 384-767.
|
|   code  plane B is transparent           so the band shows
|   0     everywhere                       the strip
|   1     where it is black (the key)      rings over the strip
|   2     where the RGB555 bit is set      rings over the dark blue backdrop
|   3     where flag 0 is set              the strip in the middle half
|   4     where flag 1 is set              the strip in the right half
|   5     key, or flag 0                   rings over the strip in the middle
|   6     key, or flag 1                   rings over the strip on the right
|   7, 8  nowhere                          rings on black
|   9     where it is not the key          the strip through the rings
|   10    where the RGB555 bit is clear    black with backdrop-blue rings
|   11    where flag 0 is clear            the strip outside the middle half
|   12    where flag 1 is clear            the strip in the left half
|   13    not the key, or flag 0 clear     as 9 in the middle half, else strip
|   14    not the key, or flag 1 clear     as 9 in the right half, else strip
|   15    nowhere                          rings on black
|
| Codes 2 and 10 test the transparency bit of RGB555, so those bands show
| the rings as RGB555 across both planes (black pixels carry the bit) and
| plane A is off. The last four lines use code 1 with a mask colour that
| excludes every bit from the comparison: all of plane B matches the key
| and the strip shows.

        .include "os9.inc"
        .include "video.inc"

        .set    BAND_LINES, 16
        .set    PALETTE_LOADS, 260
        .set    RINGS_OFFSET, 8*LINE_BYTES      | the rings' middle 16 lines

        .text
        module_header entry

entry:
        prepare_images

        loads_a P_PALETTE, PALETTE_LOADS
        show_for_ten_fields

| Plane B in front, full weights, the dark blue backdrop, and the region
| list: flag 0 from 192, flag 1 (bit 16) from 384, flag 0 cleared at 576.
fct_a:
        .long   DCI_ORDER+1
        .long   DCI_WEIGHT_A+63
        .long   DCI_BACKDROP+1
        .long   DCI_REGION+(0<<24)+(9<<20)+(0<<16)+192
        .long   DCI_REGION+(1<<24)+(9<<20)+(1<<16)+384
        .long   DCI_REGION+(2<<24)+(8<<20)+(0<<16)+576
        .long   DCI_REGION+(3<<24)+0
        .set    FCT_A_SIZE, (.-fct_a)/4
fct_b:
        .long   DCI_WEIGHT_B+63
        .long   DCI_KEY_B+0x101010
        .long   DCI_MASK_B+0
        .set    FCT_B_SIZE, (.-fct_b)/4

        .set    CLUTS, CODING_CLUT7+(CODING_CLUT7<<8)
        .set    RGB, CODING_RGB555<<8
| Band n's first line: codings, transparency codes (plane A opaque), and
| both planes' display starts.
        .macro  band code, icm, a, b
        at      \code*BAND_LINES, 0, 0, DCI_ICM+\icm
        at      \code*BAND_LINES, 0, 1, DCI_TCR+TCR_OVERLAY+(\code<<8)+8
        show    \code*BAND_LINES, 0, 2, \a, RINGS_OFFSET*(\a-P_STRIP)
        show    \code*BAND_LINES, 1, 0, \b, RINGS_OFFSET
        .endm
rows:
        band    0, CLUTS, P_STRIP, P_RINGS
        band    1, CLUTS, P_STRIP, P_RINGS
        band    2, RGB, P_RGB_HIGH, P_RGB_LOW
        band    3, CLUTS, P_STRIP, P_RINGS
        band    4, CLUTS, P_STRIP, P_RINGS
        band    5, CLUTS, P_STRIP, P_RINGS
        band    6, CLUTS, P_STRIP, P_RINGS
        band    7, CLUTS, P_STRIP, P_RINGS
        band    8, CLUTS, P_STRIP, P_RINGS
        band    9, CLUTS, P_STRIP, P_RINGS
        band    10, RGB, P_RGB_HIGH, P_RGB_LOW
        band    11, CLUTS, P_STRIP, P_RINGS
        band    12, CLUTS, P_STRIP, P_RINGS
        band    13, CLUTS, P_STRIP, P_RINGS
        band    14, CLUTS, P_STRIP, P_RINGS
        band    15, CLUTS, P_STRIP, P_RINGS
        band    16, CLUTS, P_STRIP, P_RINGS
        at      16*BAND_LINES, 0, 1, DCI_TCR+TCR_OVERLAY+(1<<8)+8
        at      16*BAND_LINES, 1, 1, DCI_MASK_B+0xFCFCFC
        .word   -1

        .set    P_PALETTE, 0
        .set    P_STRIP, 1                      | before P_RGB_HIGH: see `band`
        .set    P_RGB_HIGH, 2
        .set    P_RINGS, 3
        .set    P_RGB_LOW, 4
files:
        picture n_palette, 0, PALETTE_LOADS*4
        picture n_strip, 128, LINE_BYTES*26
        picture n_rgb_high, 128, LINE_BYTES*32
        picture n_rings, 129, LINE_BYTES*32
        picture n_rgb_low, 129, LINE_BYTES*32
        .word   -1

n_palette:      .asciz  "test_palette.clut"
n_strip:        .asciz  "strip_clut7a"
n_rgb_high:     .asciz  "rings_rgb.a"
n_rings:        .asciz  "rings_b"
n_rgb_low:      .asciz  "rings_rgb.b"
        .even

        .include "video_lib.inc"
