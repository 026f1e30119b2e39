| k_boot: prints the registers that the boot process starts with and the
| first byte of its parameter block, then exits with status 0.

        .include "os9.inc"

        .set    SAVED, -0x8000 + 0x40           | the registers, after the line buffer

        .text
        module_header entry

entry:
        movem.l %d0-%d7/%a0-%a7,SAVED(%a6)
        lea     names(%pc),%a0
        lea     SAVED(%a6),%a2
        moveq   #15,%d7
show:
        move.l  (%a2)+,%d0
        tst.b   (%a0)                           | registers without a name are not shown
        beq.s   next
        bsr     write_value
next:
        tst.b   (%a0)+
        bne.s   next
        dbra    %d7,show

        moveq   #0,%d0
        move.b  (%a5),%d0
        lea     parameter(%pc),%a0
        bsr     write_value
        lea     module_start(%pc),%a0
        move.l  %a0,%d0
        lea     start(%pc),%a0
        bsr     write_value
        moveq   #0,%d1
        os9     F_EXIT

        .include "print.inc"

names:  .asciz  "d0", "d1", "d2", "d3", "", "d5", "d6", "", "", "a1", "", "a3", "", "a5", "a6", "a7"
parameter:
        .asciz  "parameter byte"
start:  .asciz  "module start"
        .even
