| k_calls: an unimplemented call (F$SchBit), F$SigMask and a stub (F$SSpd);
| exits with the error code of the unimplemented call as its status.

        .include "os9.inc"

        .text
        module_header entry

entry:
        os9     0x12
        lea     schbit(%pc),%a0
        bsr     write_word_d1
        move.w  %d1,%d6
        os9     0x57
        lea     sigmask(%pc),%a0
        bsr     write_word_d1
        moveq   #0x21,%d1
        ori.b   #1,%ccr                         | a stub clears the carry
        os9     0x0B
        scs     %d0
        andi.l  #0xff,%d0
        lea     stub(%pc),%a0
        bsr     write_value
        move.w  %d6,%d1
        os9     F_EXIT

        .include "print.inc"

schbit:  .asciz "calls: F$SchBit error"
sigmask: .asciz "calls: F$SigMask error"
stub:    .asciz "calls: F$SSpd carry"
        .even
