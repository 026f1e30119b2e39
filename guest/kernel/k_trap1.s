| k_trap1: executes TRAP #1, which the system does not serve.

        .include "os9.inc"

        .text
        module_header entry

entry:
        lea     text(%pc),%a0
        bsr     write_line
        trap    #1
        .word   0x0006
        moveq   #0,%d1
        os9     F_EXIT

        .include "print.inc"

text:   .asciz  "trap1: before the trap\r"
        .even
