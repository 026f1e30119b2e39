| A hostile guest for bench/hostile_bench: reads the disc file "landscape"
| (105 KiB) from its start into memory, without end.

        .include "os9.inc"

        .text
        module_header entry

entry:
        open_for_reading n_file, done, .s
        move.l  %d0,%d7
again:
        move.l  %d7,%d0
        moveq   #0,%d1
        os9     I_SEEK
        move.l  %d7,%d0
        movea.l #0x300000,%a0
        move.l  #0x01000000,%d1
        os9     I_READ
        bra.s   again
done:
        moveq   #0,%d1
        os9     F_EXIT

n_file: .asciz  "landscape"
        .even
