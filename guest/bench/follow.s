| The input latency benchmark disc's launcher: the whole picture is the
| backdrop, whose colour follows the pointer. Every field, woken by the
| per-field signal, the program reads /ptr once and sets the backdrop: red
| when the pointer is in the right half of the picture, green when button 1
| is down, both for yellow, black for neither. So the first field
| composed after the program read a change shows it.

        .include "os9.inc"
        .include "video/video.inc"

        .set    READ_POINTER, 0
        .set    POINTER_PATH, CELLS + 0x00      | word
        .set    BACKDROP_INDEX, 1               | of channel A's FCT
        .set    COLOUR_DARK, 8                  | full intensity, no colour: black
        .set    COLOUR_RED, 4
        .set    COLOUR_GREEN, 2

        .text
        module_header entry

entry:
        open_for_reading n_pointer, failed
        move.w  %d0,POINTER_PATH(%a6)
        prepare_images
        lea     fct_a(%pc),%a1
        moveq   #FCT_A_SIZE,%d1
        lea     fct_b(%pc),%a2
        moveq   #FCT_B_SIZE,%d2
        bsr     show_display
        bsr     field_counting
1:      bsr     wait_field
        bsr     follow
        bra.s   1b

failed:
        andi.l  #0xFFFF,%d1
        os9     F_EXIT

| Reads the pointer and sets the backdrop's colour from it.
follow:
        move.w  POINTER_PATH(%a6),%d0
        move.w  #SS_POINTER,%d1
        moveq   #READ_POINTER,%d2
        os9     I_GETSTT
        bcs.s   failed
        moveq   #COLOUR_DARK,%d5
        swap    %d1
        cmpi.w  #384,%d1                        | x
        blo.s   2f
        addq.l  #COLOUR_RED,%d5
2:      btst    #0,%d0                          | button 1
        beq.s   3f
        addq.l  #COLOUR_GREEN,%d5
3:      addi.l  #DCI_BACKDROP,%d5
        move.l  FCT_A(%a6),%d3
        moveq   #BACKDROP_INDEX,%d4
        moveq   #DC_SET_FCT,%d2
        bra     dc

| Both planes off: every pixel is the backdrop.
fct_a:
        .long   DCI_ICM+CODING_OFF+(CODING_OFF<<8)
        .long   DCI_BACKDROP+COLOUR_DARK
        .set    FCT_A_SIZE, (.-fct_a)/4
fct_b:
        .long   DCI_NOP
        .set    FCT_B_SIZE, (.-fct_b)/4

rows:
        .word   -1
files:
        .word   -1

n_pointer:      .asciz  "/ptr"
        .even

        .include "video/video_lib.inc"
