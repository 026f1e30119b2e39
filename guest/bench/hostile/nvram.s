| A hostile guest for bench/hostile_bench: creates an NVRAM file and writes
| one byte at its start, without end.

        .include "os9.inc"

        .text
        module_header entry

entry:
        lea     n_file(%pc),%a0
        moveq   #MODE_WRITE,%d0
        moveq   #0,%d1
        os9     I_CREATE
        bcs.s   done
        move.l  %d0,%d7
again:
        move.l  %d7,%d0
        moveq   #0,%d1
        os9     I_SEEK
        move.l  %d7,%d0
        lea     n_file(%pc),%a0
        moveq   #1,%d1
        os9     I_WRITE
        bra.s   again
done:
        os9     F_EXIT

n_file: .asciz  "/nvr/hostile"
        .even
