| A hostile guest for bench/hostile_bench: fills the memory from 0x300000 to
| its end with letters, then parses it as one name with F$PrsNam, without end.

        .include "os9.inc"

        .set    LETTERS_START, 0x300000

        .text
        module_header entry

entry:
        movea.l #LETTERS_START,%a0
        move.l  #0x61616161,%d0                 | "aaaa"
fill:
        move.l  %d0,(%a0)+
        cmpa.l  #0x01000000,%a0
        bne.s   fill
parse:
        movea.l #LETTERS_START,%a0
        os9     F_PRSNAM
        bra.s   parse
