| v_mixing: how the two planes meet, in ten bands of 26 lines. Plane A shows
| the test strip (CLUT7, entries 0-127), plane B the coloured rings on black
| (CLUT7, entries 128-255); the second column gives the weights or the
| plane in front.
|
|   band  lines    what
|   0     0-25     mixing, weight A 63, weight B 0: the strip alone
|   1     26-51    mixing, 32 and 32: both at half strength
|   2     52-77    mixing, 63 and 63: the sum, white where it saturates
|   3     78-103   overlay, plane A in front: the strip
|   4     104-129  overlay, plane B in front, opaque: rings on black
|   5     130-155  overlay, plane B in front with black as its colour key:
|                  the rings over the strip
|   6     156-181  one region list (mixing): along the line weight A goes
|                  63, 42, 21, 0 from positions 0, 192, 384, 576, weight B
|                  0, 16, 32, 63 from positions 0, 288, 480, 672; an entry
|                  that does nothing and one beyond the line end follow
|   7     182-207  two region lists: flag 0 set on positions 128-319, flag
|                  1 on 256-511; plane A is transparent where flag 0 is set
|                  (code 3), plane B where flag 1 is (code 4), overlay with
|                  B in front: rings, rings, the green backdrop (from the
|                  band's second line), strip, rings
|   8     208-233  both planes transparent: the backdrop, four colours of
|                  six or seven lines each (magenta, yellow, cyan, red)
|   9     234-259  mixing, 16 and 48: dim strip, bright rings

        .include "os9.inc"
        .include "video.inc"

        .set    BAND_LINES, 26
        .set    PALETTE_LOADS, 260
        .set    RINGS_OFFSET, 3*LINE_BYTES      | the rings' middle 26 lines

        .text
        module_header entry

entry:
        prepare_images

        loads_a P_PALETTE, PALETTE_LOADS
        show_for_ten_fields

| Both planes CLUT7; no region list; black backdrop; plane B's colour key is
| video black.
fct_a:
        .long   DCI_ICM+CODING_CLUT7+(CODING_CLUT7<<8)
        .long   DCI_REGION+0
        .long   DCI_BACKDROP+0
        .set    FCT_A_SIZE, (.-fct_a)/4
fct_b:
        .long   DCI_KEY_B+0x101010
        .long   DCI_MASK_B+0
        .set    FCT_B_SIZE, (.-fct_b)/4

| A band's first line. Channel A: transparency codes (column 0), plane
| order (1), weight A (2), display start (3); channel B: weight B (0),
| display start (1). Region entries go in channel A's columns 4-7 and
| channel B's columns 2-5.
        .macro  band index, tcr, order, weight_a, weight_b
        at      \index*BAND_LINES, 0, 0, DCI_TCR+\tcr
        at      \index*BAND_LINES, 0, 1, DCI_ORDER+\order
        at      \index*BAND_LINES, 0, 2, DCI_WEIGHT_A+\weight_a
        show    \index*BAND_LINES, 0, 3, P_STRIP, 0
        at      \index*BAND_LINES, 1, 0, DCI_WEIGHT_B+\weight_b
        show    \index*BAND_LINES, 1, 1, P_RINGS, RINGS_OFFSET
        .endm
| Region entry n: operation, weight, flag (one list only) and position.
        .macro  region row, channel, column, entry, op, weight, flag, x
        at      \row, \channel, \column, DCI_REGION+(\entry<<24)+(\op<<20)+(\flag<<16)+(\weight<<10)+\x
        .endm

        .set    OPAQUE, 0x000808
        .set    MIX, 0
        .set    OVERLAY, TCR_OVERLAY
rows:
        band    0, MIX+OPAQUE, 0, 63, 0
        band    1, MIX+OPAQUE, 0, 32, 32
        band    2, MIX+OPAQUE, 0, 63, 63
        band    3, OVERLAY+OPAQUE, 0, 63, 63
        band    4, OVERLAY+OPAQUE, 1, 63, 63
        band    5, OVERLAY+0x000108, 1, 63, 63
        band    6, MIX+OPAQUE, 0, 63, 0
        region  6*BAND_LINES, 0, 4, 0, 4, 42, 0, 192
        region  6*BAND_LINES, 0, 5, 1, 6, 16, 0, 288
        region  6*BAND_LINES, 0, 6, 2, 4, 21, 0, 384
        region  6*BAND_LINES, 0, 7, 3, 6, 32, 0, 480
        region  6*BAND_LINES, 1, 2, 4, 4, 0, 0, 576
        region  6*BAND_LINES, 1, 3, 5, 6, 63, 0, 672
        region  6*BAND_LINES, 1, 4, 6, 1, 0, 0, 700 | does nothing
        region  6*BAND_LINES, 1, 5, 7, 4, 63, 0, 900 | never reached
        band    7, OVERLAY+0x000403, 1, 63, 63
        at      7*BAND_LINES, 0, 4, DCI_ICM+CODING_CLUT7+(CODING_CLUT7<<8)+ICM_TWO_REGION_LISTS
        region  7*BAND_LINES, 0, 5, 0, 9, 0, 0, 128
        region  7*BAND_LINES, 0, 6, 1, 8, 0, 0, 320
        region  7*BAND_LINES, 0, 7, 2, 0, 0, 0, 0
        region  7*BAND_LINES, 1, 2, 4, 9, 0, 0, 256
        region  7*BAND_LINES, 1, 3, 5, 8, 0, 0, 512
        region  7*BAND_LINES, 1, 4, 6, 0, 0, 0, 0
        at      7*BAND_LINES, 1, 5, DCI_NOP
        at      7*BAND_LINES+1, 0, 0, DCI_BACKDROP+10
        band    8, 0x000000, 0, 63, 63
        at      8*BAND_LINES, 0, 4, DCI_ICM+CODING_CLUT7+(CODING_CLUT7<<8)
        region  8*BAND_LINES, 0, 5, 0, 0, 0, 0, 0
        at      8*BAND_LINES, 0, 6, DCI_BACKDROP+13
        at      8*BAND_LINES+7, 0, 0, DCI_BACKDROP+14
        at      8*BAND_LINES+13, 0, 0, DCI_BACKDROP+11
        at      8*BAND_LINES+20, 0, 0, DCI_BACKDROP+12
        band    9, MIX+OPAQUE, 0, 16, 48
        at      9*BAND_LINES, 0, 4, DCI_BACKDROP+0
        .word   -1

        .set    P_PALETTE, 0
        .set    P_STRIP, 1
        .set    P_RINGS, 2
files:
        picture n_palette, 0, PALETTE_LOADS*4
        picture n_strip, 128, LINE_BYTES*BAND_LINES
        picture n_rings, 129, LINE_BYTES*32
        .word   -1

n_palette:      .asciz  "test_palette.clut"
n_strip:        .asciz  "strip_clut7a"
n_rings:        .asciz  "rings_b"
        .even

        .include "video_lib.inc"
