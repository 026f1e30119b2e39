| k_mem: asks F$Mem for the current size, a larger size, a size past the
| head room, and reports the answers; exits with status 0.

        .include "os9.inc"

        .text
        module_header entry

entry:
        lea     requests(%pc),%a3
        moveq   #2,%d7
again:
        move.l  (%a3)+,%d0
        os9     F_MEM
        bcs.s   refused
        lea     size(%pc),%a0
        bsr     write_value
        move.l  %a1,%d0
        lea     end(%pc),%a0
        bsr     write_value
        bra.s   next
refused:
        lea     error(%pc),%a0
        bsr     write_word_d1
next:
        dbra    %d7,again
        moveq   #0,%d1
        os9     F_EXIT

        .include "print.inc"

requests:
        .long   0, 0x2001, 0x40511
size:   .asciz  "mem: size"
end:    .asciz  "mem: end"
error:  .asciz  "mem: error"
        .even
