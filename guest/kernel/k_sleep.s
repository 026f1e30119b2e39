| k_sleep: sleeps 10 ticks, then 128/256 s, then the two forms that do not
| sleep (1 tick and 2/256 s), reporting D0 after each; exits with status 0.

        .include "os9.inc"

        .text
        module_header entry

entry:
        lea     durations(%pc),%a3
        moveq   #3,%d7
again:
        move.l  (%a3)+,%d0
        os9     F_SLEEP
        lea     slept(%pc),%a0
        bsr     write_value
        dbra    %d7,again
        moveq   #0,%d1
        os9     F_EXIT

        .include "print.inc"

durations:
        .long   10, 0x80000080, 1, 0x80000002
slept:  .asciz  "sleep: d0"
        .even
