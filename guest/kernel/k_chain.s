| k_chain: tries to chain to a module that is not on the disc (the call
| returns an error), then chains to k_chained with a parameter line.

        .include "os9.inc"

        .text
        module_header entry

entry:
        lea     missing_name(%pc),%a0
        moveq   #0,%d2
        os9     F_CHAIN
        lea     missing(%pc),%a0
        bsr     write_word_d1

        lea     chained_name(%pc),%a0
        lea     params(%pc),%a1
        moveq   #params_end - params,%d2
        moveq   #3,%d3
        moveq   #0,%d4
        os9     F_CHAIN
        lea     returned(%pc),%a0               | only reached when the chain failed
        bsr     write_word_d1
        os9     F_EXIT

        .include "print.inc"

missing_name:   .asciz  "k_nowhere"
chained_name:   .asciz  "k_chained"
params:         .ascii  "chained\r"
params_end:
missing:        .asciz  "chain: missing module error"
returned:       .asciz  "chain: returned with error"
        .even
