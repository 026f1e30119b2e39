| demo_picture: the demo disc's picture. Plane A shows a DYUV landscape (a
| mountain lake at dusk, painted by cdi_paint), plane B a CLUT7 overlay in
| front of it, drawn here with a small bitmap font: the title, a subtitle and
| a bottom line with the emulated time that changes every second. Black
| (entry 128) is plane B's colour key, so the landscape shows around the
| letters.
|
| Every field, in the intercept routine of the per-field signal, the program
| rewrites the title's colour loads in channel B's field control table (the
| colours run down the letters) and moves the hardware cursor along a
| looping path; the main loop draws the bottom line between fields. At
| field 100 and every 100 fields after (every two seconds from 2 s on, when
| the sound plays its beat), all text flashes white and fades back within
| 16 fields. After ten seconds (field 500) the program ends with status 0.

        .include "os9.inc"
        .include "video/video.inc"

        .set    OVERLAY, CELLS + 0x00           | plane B's pixels, one byte each
        .set    BACKGROUND, CELLS + 0x04        | plane A's DYUV pixels
        .set    STARTS, CELLS + 0x08            | DYUV start instruction of each line
        .set    IMAGE, CELLS + 0x0C             | channel B's FCT, built in memory
        .set    FIELD, CELLS + 0x10             | the field being prepared
        .set    SECOND, CELLS + 0x14            | the second on the bottom line
        .set    DRAW_BASE, CELLS + 0x18         | the pixels draw_text draws into
        .set    TEXT_BUFFERS, CELLS + 0x1C      | two buffers of the bottom line's lines
        .set    BACK, CELLS + 0x24              | the buffer not on show (0 or 4)
        .set    TEXT, CELLS + 0x30              | the bottom line's text, 32 bytes

        .set    PICTURE_BYTES, LINE_BYTES*ROWS
        .set    BEAT_FIELDS, 100                | fields from beat to beat
        .set    FLASH_FIELDS, 16                | fields of a flash's fade
        .set    SHOW_FIELDS, 500                | the last field shown

| Plane B's colour entries (128 + n): the key, 28 title lines, the
| subtitle, the bottom line and the shadow under all text.
        .set    C_KEY, 0
        .set    C_TITLE, 1
        .set    TITLE_LINES, 28
        .set    C_SUBTITLE, 29
        .set    C_BOTTOM, 30
        .set    C_SHADOW, 31
        .set    FLASHING, 30                    | entries 1-30 take part in the flash

| Channel B's FCT: bank select, the loads of entries 0-31, then the
| colour key, mask, weight and display start.
        .set    B_LOADS, 1                      | index of entry 0's load
        .set    B_KEY, B_LOADS + 32
        .set    B_VSR, B_KEY + 3
        .set    B_SIZE, B_VSR + 1

        .set    TITLE_X, 108                    | pixel positions of the text
        .set    TITLE_Y, 30
        .set    SUBTITLE_X, 96
        .set    SUBTITLE_Y, 68
        .set    BOTTOM_X, 84
        .set    BOTTOM_Y, 228
        .set    TEXT_LINES, 16                  | lines of a bottom line's buffer, from BOTTOM_Y - 1
        .set    TIME_X, BOTTOM_X+14*12          | "M:SS" after the 14 characters of the label
        .set    TIME_BYTES, 4*12+4              | its pixels and shadow, a multiple of 4

        .text
        module_header entry

entry:
        bsr     video_open
        lea     n_background(%pc),%a0           | the landscape and its start values
        move.l  #PICTURE_BYTES,%d0
        move.l  #128,%d1
        bsr     load_file
        move.l  %a2,BACKGROUND(%a6)
        lea     n_starts(%pc),%a0
        move.l  #ROWS*4,%d0
        moveq   #0,%d1
        bsr     load_file
        move.l  %a2,STARTS(%a6)
        move.l  #PICTURE_BYTES,%d0              | the overlay, all key colour
        move.l  #129,%d1
        os9     F_SRQCMEM
        bcs     video_fail
        move.l  %a2,OVERLAY(%a6)
        moveq   #1,%d7                          | the bottom line's two buffers
1:      move.l  #TEXT_LINES*LINE_BYTES,%d0
        move.l  #129,%d1
        os9     F_SRQCMEM
        bcs     video_fail
        move.l  %a2,-(%sp)
        dbra    %d7,1b
        move.l  (%sp)+,TEXT_BUFFERS(%a6)
        move.l  (%sp)+,TEXT_BUFFERS+4(%a6)
        clr.l   BACK(%a6)
        bsr     create_text_lct
        bsr     draw_time_labels
        bsr     draw_titles
        move.l  #-1,SECOND(%a6)
        clr.l   FIELD(%a6)
        bsr     draw_bottom_line

        moveq   #0,%d3                          | channel A: DYUV start values in column 0
        bsr     create_lct
        move.l  %d0,LCT_A(%a6)
        move.l  %d0,%d3
        moveq   #0,%d4
        moveq   #0,%d5
        move.l  #ROWS,%d6
        moveq   #1,%d7
        movea.l STARTS(%a6),%a0
        moveq   #DC_WRITE_LCT,%d2
        bsr     dc
        moveq   #0,%d3                          | channel A's settings and display start
        move.l  #FCT_A_SIZE,%d4
        move.l  %d4,%d6
        lea     fct_a(%pc),%a0
        move.l  LCT_A(%a6),%d5
        bsr     create_fct
        move.l  %d0,FCT_A(%a6)
        move.l  %d0,%d3                         | the last instruction: plane A's start
        move.l  #FCT_A_SIZE-1,%d4
        move.l  BACKGROUND(%a6),%d5
        addi.l  #DCI_VSR,%d5
        moveq   #DC_SET_FCT,%d2
        bsr     dc

        bsr     build_fct_b                     | channel B: colours and the overlay
        moveq   #1,%d3
        moveq   #B_SIZE,%d4
        move.l  %d4,%d6
        movea.l IMAGE(%a6),%a0
        move.l  LCT_B(%a6),%d5
        bsr     create_fct
        move.l  %d0,FCT_B(%a6)

        execute_fcts

        lea     arrow(%pc),%a0                  | the cursor: a yellow arrow
        moveq   #CURSOR_PATTERN,%d2
        bsr     cursor
        moveq   #14,%d3
        moveq   #CURSOR_COLOUR,%d2
        bsr     cursor
        moveq   #CURSOR_ON,%d2
        bsr     cursor

        lea     on_field(%pc),%a0               | the field work runs in the intercept
        os9     F_ICPT                          | routine of the per-field signal
        bsr     arm_field_signal
| The main loop draws, between fields, what takes longer than a field's
| spare time: the bottom line, once a second.
main_loop:
        moveq   #0,%d0
        os9     F_SLEEP                         | until the next field's signal
        bsr     draw_bottom_line
        bra.s   main_loop
finished:
        moveq   #0,%d1
        os9     F_EXIT

| The per-field signal: interrupts whatever the main loop does, right after
| the field boundary, and prepares the next field (the colours and the
| cursor), then asks for the next field's signal.
on_field:
        bsr     read_ticks
        lsr.l   #1,%d2                          | the field just shown
        addq.l  #1,%d2
        move.l  %d2,FIELD(%a6)
        cmpi.l  #SHOW_FIELDS,%d2
        bhi.s   finished                        | the show is over
        bsr     update_colours
        bsr     move_cursor
        bsr     arm_field_signal
        os9     F_RTE

arm_field_signal:
        moveq   #DC_VBLANK,%d2
        moveq   #SIG_FIELD,%d3
        bra     dc

| D2 = the tick count (the system global at 0x7C): two ticks per field.
read_ticks:
        movem.l %d0-%d1,-(%sp)
        moveq   #0x7c,%d0
        move.l  #0x80000004,%d1
        os9     F_SETSYS
        movem.l (%sp)+,%d0-%d1
        rts

| Builds channel B's FCT in memory (IMAGE_B): the bank select, the colour
| loads, the colour key and the overlay's display start.
build_fct_b:
        move.l  #B_SIZE*4,%d0
        bsr     table_memory
        move.l  %a0,IMAGE(%a6)
        move.l  #DCI_BANK+0,(%a0)+              | channel B's bank 0: entries 128-191
        lea     fixed_colours(%pc),%a1
        moveq   #31,%d0
        moveq   #0,%d1
1:      move.l  %d1,%d2                         | load entry d1
        addi.b  #0x80,%d2
        ror.l   #8,%d2
        andi.l  #0xFF000000,%d2
        or.l    (%a1)+,%d2
        move.l  %d2,(%a0)+
        addq.l  #1,%d1
        dbra    %d0,1b
        move.l  #DCI_KEY_B+0x101010,(%a0)+      | entry 0's colour
        move.l  #DCI_MASK_B+0,(%a0)+
        move.l  #DCI_WEIGHT_B+63,(%a0)+
        move.l  OVERLAY(%a6),%d0
        addi.l  #DCI_VSR,%d0
        move.l  %d0,(%a0)+
        bsr     flash_colours                   | the title's first colours
        rts

| Rewrites the flashing entries' loads for the field in FIELD, in the image
| and in channel B's FCT (one block transfer).
update_colours:
        bsr     flash_colours
        move.l  FCT_B(%a6),%d3
        moveq   #B_LOADS+1,%d4
        moveq   #FLASHING,%d5
        movea.l IMAGE(%a6),%a0
        lea     4*(B_LOADS+1)(%a0),%a0
        moveq   #DC_WRITE_FCT,%d2
        bra     dc

| Computes the loads of entries 1-30 into the image: the title's lines take
| successive colours of the ring, shifted by one every field; during a
| flash every colour is mixed towards white.
flash_colours:
        movem.l %d0-%d7/%a0-%a2,-(%sp)
        move.l  FIELD(%a6),%d6
        moveq   #0,%d7                          | flash strength 0-16
        cmpi.l  #BEAT_FIELDS,%d6
        blo.s   1f
        move.l  %d6,%d0
        divu    #BEAT_FIELDS,%d0
        swap    %d0                             | fields since the beat
        cmpi.w  #FLASH_FIELDS,%d0
        bhs.s   1f
        moveq   #FLASH_FIELDS,%d7
        sub.w   %d0,%d7
1:      movea.l IMAGE(%a6),%a0
        lea     4*(B_LOADS+1)(%a0),%a0
        lea     ring(%pc),%a1
        lea     fixed_colours(%pc),%a2
        moveq   #1,%d5                          | entry
2:      cmpi.w  #TITLE_LINES,%d5
        bhi.s   3f
        move.l  %d5,%d0                         | title line: ring colour
        add.l   %d0,%d0
        sub.l   %d6,%d0
        andi.w  #63,%d0
        lsl.w   #2,%d0
        move.l  0(%a1,%d0.w),%d1
        bra.s   4f
3:      move.w  %d5,%d0                         | subtitle and bottom line: fixed
        lsl.w   #2,%d0
        move.l  0(%a2,%d0.w),%d1
4:      bsr     towards_white
        move.l  %d5,%d0
        addi.b  #0x80,%d0
        ror.l   #8,%d0
        andi.l  #0xFF000000,%d0
        or.l    %d1,%d0
        move.l  %d0,(%a0)+
        addq.w  #1,%d5
        cmpi.w  #FLASHING,%d5
        bls.s   2b
        movem.l (%sp)+,%d0-%d7/%a0-%a2
        rts

| D1 = the colour D1 mixed towards white by D7 sixteenths. Keeps the rest.
towards_white:
        movem.l %d0/%d2-%d4,-(%sp)
        moveq   #0,%d4
        lsl.l   #8,%d1                          | 0xRRGGBB00: red comes round first
        moveq   #2,%d3
1:      rol.l   #8,%d1
        moveq   #0,%d0
        move.b  %d1,%d0
        move.l  #0xE8,%d2                       | white, in video levels
        sub.w   %d0,%d2
        muls    %d7,%d2
        asr.l   #4,%d2
        add.w   %d2,%d0
        andi.w  #0xFC,%d0
        lsl.l   #8,%d4
        move.b  %d0,%d4
        dbra    %d3,1b
        move.l  %d4,%d1
        movem.l (%sp)+,%d0/%d2-%d4
        rts

| Moves the cursor along a looping path: x and y follow sines of different
| speeds, so the arrow sweeps the whole picture and its edges.
move_cursor:
        move.l  FIELD(%a6),%d0
        lea     sine(%pc),%a0
        move.l  %d0,%d1                         | x: 184 + 176 sin(2 pi f / 128)
        add.l   %d1,%d1
        andi.w  #255,%d1
        move.b  0(%a0,%d1.w),%d1
        ext.w   %d1
        muls    #176,%d1
        asr.l   #7,%d1
        addi.l  #184,%d1
        move.l  %d0,%d2                         | y: 118 + 110 sin(2 pi 3f / 512 + pi / 2)
        mulu    #3,%d2
        lsr.l   #1,%d2
        addi.l  #64,%d2
        andi.w  #255,%d2
        move.b  0(%a0,%d2.w),%d2
        ext.w   %d2
        muls    #110,%d2
        asr.l   #7,%d2
        addi.l  #118,%d2
        move.l  %d1,%d3
        swap    %d3
        move.w  %d2,%d3
        moveq   #CURSOR_POSITION,%d2
        bra     cursor

| Redraws the bottom line's time when the second has changed: "M:SS" after
| "emulated time ", which both buffers hold from the start. The time is
| drawn into the buffer not on show, which then replaces the other in
| channel B's line program: a field never shows a half-drawn line.
draw_bottom_line:
        move.l  FIELD(%a6),%d0                  | the second of the field being prepared
        divu    #50,%d0
        andi.l  #0xFFFF,%d0
        cmp.l   SECOND(%a6),%d0
        beq     9f
        move.l  %d0,SECOND(%a6)
        lea     TEXT(%a6),%a1                   | build the text
        divu    #60,%d0                         | minutes, then seconds in the high word
        bsr     put_digit
        move.b  #':',(%a1)+
        swap    %d0
        andi.l  #0xFFFF,%d0
        divu    #10,%d0
        bsr     put_digit
        swap    %d0
        bsr     put_digit
        clr.b   (%a1)
        move.l  BACK(%a6),%d0                   | clear the time in the back buffer
        lea     TEXT_BUFFERS(%a6),%a0
        movea.l 0(%a0,%d0.w),%a0
        move.l  %a0,DRAW_BASE(%a6)
        lea     TIME_X(%a0),%a0
        moveq   #TEXT_LINES-1,%d1
1:      moveq   #TIME_BYTES/4-1,%d0
2:      clr.l   (%a0)+
        dbra    %d0,2b
        lea     LINE_BYTES-TIME_BYTES(%a0),%a0
        dbra    %d1,1b
        lea     TEXT(%a6),%a0                   | draw the time into it
        move.l  #TIME_X,%d0
        bsr     draw_bottom_text
        move.l  LCT_B(%a6),%d3                  | and show it from the next field on
        move.l  #2*(BOTTOM_Y-1),%d4
        moveq   #0,%d5
        move.l  DRAW_BASE(%a6),%d6
        addi.l  #DCI_VSR,%d6
        moveq   #DC_SET_LCT,%d2
        bsr     dc
        eori.l  #4,BACK(%a6)
9:      rts

| Draws the text at A0 on the bottom line of the buffer at DRAW_BASE, from
| pixel D0.
draw_bottom_text:
        moveq   #1,%d1
        moveq   #C_BOTTOM,%d2
        moveq   #2,%d3
        moveq   #0,%d4
        bra     draw_shadowed

| "emulated time " into both bottom line buffers.
draw_time_labels:
        moveq   #1,%d7
1:      move.l  %d7,%d0
        lsl.l   #2,%d0
        lea     TEXT_BUFFERS(%a6),%a0
        move.l  0(%a0,%d0.w),DRAW_BASE(%a6)
        lea     time_text(%pc),%a0
        move.l  #BOTTOM_X,%d0
        bsr     draw_bottom_text
        dbra    %d7,1b
        rts

| Channel B's line program: the bottom line's 16 lines come from a text
| buffer (its display start is set on the line before them, and flipped
| between the two buffers once a new text is drawn completely), then the
| overlay goes on below them.
create_text_lct:
        moveq   #1,%d3
        bsr     create_lct
        move.l  %d0,LCT_B(%a6)
        move.l  %d0,%d3
        move.l  #2*(BOTTOM_Y-1+TEXT_LINES),%d4
        moveq   #0,%d5
        move.l  OVERLAY(%a6),%d6
        addi.l  #DCI_VSR+(BOTTOM_Y-1+TEXT_LINES)*LINE_BYTES,%d6
        moveq   #DC_SET_LCT,%d2
        bra     dc

| Appends the digit D0.w (0-9) to the text at A1.
put_digit:
        move.b  %d0,(%a1)
        addi.b  #'0',(%a1)+
        rts

| The title, its colours running down the letters, and the subtitle.
draw_titles:
        move.l  OVERLAY(%a6),DRAW_BASE(%a6)
        lea     title_text(%pc),%a0
        move.l  #TITLE_X,%d0
        move.l  #TITLE_Y,%d1
        moveq   #C_TITLE,%d2
        moveq   #4,%d3
        moveq   #1,%d4                          | a colour entry per line
        bsr     draw_shadowed
        lea     subtitle_text(%pc),%a0
        move.l  #SUBTITLE_X,%d0
        move.l  #SUBTITLE_Y,%d1
        moveq   #C_SUBTITLE,%d2
        moveq   #2,%d3
        moveq   #0,%d4
        bra     draw_shadowed

| draw_text with a shadow first, half a font pixel down and to the right.
draw_shadowed:
        movem.l %d0-%d4,-(%sp)
        move.l  %d3,%d5
        lsr.l   #1,%d5
        bne.s   1f
        moveq   #1,%d5
1:      add.l   %d5,%d0
        add.l   %d5,%d1
        moveq   #C_SHADOW,%d2
        moveq   #0,%d4
        bsr     draw_text
        movem.l (%sp)+,%d0-%d4
        bra     draw_text

| Draws the zero-terminated text at A0 into the pixels at DRAW_BASE (lines
| of 384 bytes) with its top left corner at pixel D0, line D1: each font pixel a square of D3 x D3, in
| colour entry D2, plus D4 for each line down from the top of the text.
| Keeps D0-D4 and A0.
draw_text:
        movem.l %d0-%d7/%a0-%a4,-(%sp)
        movea.l DRAW_BASE(%a6),%a1
        mulu    #LINE_BYTES,%d1
        adda.l  %d1,%a1
        adda.l  %d0,%a1                         | the first glyph's top left
        move.l  %d3,%d6                         | the advance: 6 font pixels
        mulu    #6,%d6
1:      moveq   #0,%d0
        move.b  (%a0)+,%d0
        beq.s   9f
        subi.w  #32,%d0
        bcs.s   2f
        cmpi.w  #94,%d0
        bhi.s   2f
        mulu    #7,%d0
        lea     font(%pc),%a2
        adda.w  %d0,%a2
        bsr     draw_glyph
2:      adda.l  %d6,%a1
        bra.s   1b
9:      movem.l (%sp)+,%d0-%d7/%a0-%a4
        rts

| One glyph: rows at A2, top left at A1; D2 colour, D3 scale, D4 step.
draw_glyph:
        movem.l %d0-%d7/%a1,-(%sp)
        moveq   #0,%d5                          | lines drawn so far
        moveq   #6,%d7                          | rows
1:      move.b  (%a2)+,%d1                      | the row's pixels, bit 4 leftmost
        move.l  %d3,%d6                         | each row d3 lines high
        subq.l  #1,%d6
2:      move.l  %d5,%d0                         | this line's colour
        mulu    %d4,%d0
        add.b   %d2,%d0
        movea.l %a1,%a3
        bsr     draw_row_pixels
        lea     LINE_BYTES(%a1),%a1
        addq.l  #1,%d5
        dbra    %d6,2b
        dbra    %d7,1b
        movem.l (%sp)+,%d0-%d7/%a1
        rts

| Draws the glyph row just read (at -1(A2); bits 4 to 0 are columns 0-4)
| at A3, each font pixel D3 bytes wide, in colour D0. Keeps D1-D7.
draw_row_pixels:
        movem.l %d1-%d7,-(%sp)
        move.b  -1(%a2),%d7
        moveq   #4,%d1
1:      btst    %d1,%d7
        beq.s   3f
        move.l  %d3,%d6
        subq.l  #1,%d6
        movea.l %a3,%a4
2:      move.b  %d0,(%a4)+
        dbra    %d6,2b
3:      adda.l  %d3,%a3
        dbra    %d1,1b
        movem.l (%sp)+,%d1-%d7
        rts

| Channel A's FCT: DYUV plane A and CLUT7 plane B in overlay, B in front
| where it is not the key colour (transparency code 1), both at full
| weight, no regions; the last instruction becomes plane A's display start.
fct_a:
        .long   DCI_ICM + CODING_DYUV + (CODING_CLUT7 << 8)
        .long   DCI_TCR + TCR_OVERLAY + 0x000108
        .long   DCI_ORDER + 1
        .long   DCI_WEIGHT_A + 63
        .long   DCI_BACKDROP + 0
        .long   DCI_REGION + 0
        .long   DCI_NOP                         | plane A's display start
        .set    FCT_A_SIZE, (. - fct_a) / 4

| Entries 0-31 of plane B (video levels): key, title placeholders, subtitle
| (pale gold), bottom line (white), shadow (deep blue).
fixed_colours:
        .long   0x101010
        .rept   TITLE_LINES
        .long   0xECC848
        .endr
        .long   0xE0C890
        .long   0xE8E8E8
        .long   0x181830

| The title's colour ring: gold, coral, rose, lilac, sky blue and back.
ring:
        .long   0xECC848, 0xECC448, 0xECC448, 0xECC048, 0xECB848, 0xECB048, 0xECA84C, 0xECA04C
        .long   0xEC9C4C, 0xEC944C, 0xEC8C4C, 0xEC8850, 0xEC8850, 0xEC8850, 0xEC8450, 0xEC8454
        .long   0xEC8058, 0xEC7C5C, 0xEC7864, 0xEC746C, 0xE87074, 0xE86878, 0xE86480, 0xE86484
        .long   0xE86088, 0xE8608C, 0xE8608C, 0xE4608C, 0xE06090, 0xDC6498, 0xD864A0, 0xD068AC
        .long   0xCC6CB8, 0xC46CC0, 0xBC70CC, 0xB874D4, 0xB474DC, 0xB074E0, 0xB078E4, 0xB078E4
        .long   0xAC78E4, 0xA87CE4, 0xA480E4, 0xA088E4, 0x9C8CE8, 0x9494E8, 0x909CEC, 0x8CA0EC
        .long   0x84A8EC, 0x80ACEC, 0x80ACEC, 0x80B0EC, 0x80B0EC, 0x84B0E8, 0x8CB0DC, 0x94B4CC
        .long   0xA4B4BC, 0xB0B8A8, 0xC0BC94, 0xCCC080, 0xD8C06C, 0xE4C45C, 0xECC450, 0xECC848

| sin(2 pi n / 256) x 127.
sine:
        .byte   0, 3, 6, 9, 12, 16, 19, 22, 25, 28, 31, 34, 37, 40, 43, 46
        .byte   49, 51, 54, 57, 60, 63, 65, 68, 71, 73, 76, 78, 81, 83, 85, 88
        .byte   90, 92, 94, 96, 98, 100, 102, 104, 106, 107, 109, 111, 112, 113, 115, 116
        .byte   117, 118, 120, 121, 122, 122, 123, 124, 125, 125, 126, 126, 126, 127, 127, 127
        .byte   127, 127, 127, 127, 126, 126, 126, 125, 125, 124, 123, 122, 122, 121, 120, 118
        .byte   117, 116, 115, 113, 112, 111, 109, 107, 106, 104, 102, 100, 98, 96, 94, 92
        .byte   90, 88, 85, 83, 81, 78, 76, 73, 71, 68, 65, 63, 60, 57, 54, 51
        .byte   49, 46, 43, 40, 37, 34, 31, 28, 25, 22, 19, 16, 12, 9, 6, 3
        .byte   0, -3, -6, -9, -12, -16, -19, -22, -25, -28, -31, -34, -37, -40, -43, -46
        .byte   -49, -51, -54, -57, -60, -63, -65, -68, -71, -73, -76, -78, -81, -83, -85, -88
        .byte   -90, -92, -94, -96, -98, -100, -102, -104, -106, -107, -109, -111, -112, -113, -115, -116
        .byte   -117, -118, -120, -121, -122, -122, -123, -124, -125, -125, -126, -126, -126, -127, -127, -127
        .byte   -127, -127, -127, -127, -126, -126, -126, -125, -125, -124, -123, -122, -122, -121, -120, -118
        .byte   -117, -116, -115, -113, -112, -111, -109, -107, -106, -104, -102, -100, -98, -96, -94, -92
        .byte   -90, -88, -85, -83, -81, -78, -76, -73, -71, -68, -65, -63, -60, -57, -54, -51
        .byte   -49, -46, -43, -40, -37, -34, -31, -28, -25, -22, -19, -16, -12, -9, -6, -3

| The cursor: an arrow pointing up and left, bit 15 leftmost.
arrow:
        .word   0x8000, 0xC000, 0xE000, 0xF000, 0xF800, 0xFC00, 0xFE00, 0xFF00
        .word   0xFF80, 0xFC00, 0xEC00, 0xC600, 0x8600, 0x0300, 0x0300, 0x0000

title_text:     .asciz  "VANTREL"
subtitle_text:  .asciz  "a CD-i demo disc"
time_text:      .asciz  "emulated time "
n_background:   .asciz  "landscape"
n_starts:       .asciz  "landscape.start"
        .even

        .include "font.inc"
        .include "video/video_lib.inc"
