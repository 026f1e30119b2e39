| ptr_watch: reads the pointer device /ptr once per tick and writes a line
| whenever the position or the buttons change: "pointer: at XXXXYYYY" (x and
| y in hexadecimal) and "pointer: buttons WORD" (0, or 0x8000 plus the
| buttons). Runs until the player stops it.

        .include "os9.inc"

        .set    READ_POINTER, 0

        .text
        module_header entry

entry:
        open_for_reading n_pointer, failed
        move.l  %d0,%d5                         | the /ptr path
        moveq   #-1,%d6                         | no buttons word seen yet
        moveq   #-1,%d7                         | no position seen yet
poll:
        move.l  %d5,%d0
        move.w  #SS_POINTER,%d1
        moveq   #READ_POINTER,%d2
        os9     I_GETSTT
        bcs     failed
        move.l  %d0,%d4                         | the buttons word in the low half
        cmp.l   %d1,%d7
        beq.s   1f
        move.l  %d1,%d7
        move.l  %d1,%d0
        lea     t_at(%pc),%a0
        bsr     write_value
1:      move.l  %d4,%d0
        andi.l  #0xFFFF,%d0
        cmp.l   %d0,%d6
        beq.s   2f
        move.l  %d0,%d6
        lea     t_buttons(%pc),%a0
        bsr     write_value
2:      moveq   #1,%d0
        os9     F_SLEEP
        bra.s   poll

failed:
        os9     F_EXIT

        .include "kernel/print.inc"

n_pointer:      .asciz  "/ptr"
t_at:           .asciz  "pointer: at"
t_buttons:      .asciz  "pointer: buttons"
        .even
