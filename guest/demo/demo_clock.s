| demo_clock: prints "clock: tick N" every half second, as many times as the
| digit in its parameter block says, and exits with that count as its status.

        .include "os9.inc"

        .set    HALF_SECOND_TICKS, 50

        .text
        module_header entry

entry:
        moveq   #0,%d7
        move.b  (%a5),%d7                       | the parameter: one digit
        sub.b   #'0',%d7
        moveq   #0,%d6                          | ticks printed so far
        movea.l %a6,%a4
        suba.l  #0x8000,%a4                     | the static data area

tick:
        cmp.w   %d7,%d6
        beq.s   done
        addq.w  #1,%d6
        move.l  #HALF_SECOND_TICKS,%d0
        os9     F_SLEEP

        lea     tick_text(%pc),%a0              | copy "clock: tick " into the data area
        movea.l %a4,%a1
copy:
        move.b  (%a0)+,(%a1)+
        bne.s   copy
        subq.l  #1,%a1
        move.b  %d6,%d0
        add.b   #'0',%d0
        move.b  %d0,(%a1)+
        move.b  #13,(%a1)+
        move.l  %a1,%d1
        sub.l   %a4,%d1
        movea.l %a4,%a0
        moveq   #STDOUT,%d0
        os9     I_WRITLN
        bra.s   tick

done:
        moveq   #0,%d1
        move.w  %d6,%d1
        os9     F_EXIT

tick_text:      .asciz  "clock: tick "
        .even
