| k_deadlock: sleeps until a signal that never comes.

        .include "os9.inc"

        .text
        module_header entry

entry:
        lea     text(%pc),%a0
        bsr     write_line
        moveq   #0,%d0
        os9     F_SLEEP
        moveq   #0,%d1
        os9     F_EXIT

        .include "print.inc"

text:   .asciz  "deadlock: sleeping until a signal\r"
        .even
