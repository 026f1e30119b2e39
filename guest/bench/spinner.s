| Benchmark disc: a launcher that never stops computing, so the run is bound
| by the processor core's speed. The loop mixes moves, arithmetic, compares,
| branches and memory accesses in its data area.

        .include "os9.inc"

        .text
        module_header entry

entry:
        movea.l %a6,%a0
        suba.l  #0x8000,%a0
        moveq   #0,%d0
loop:
        move.w  #999,%d2
inner:
        move.l  %d0,(%a0)
        add.l   (%a0)+,%d0
        addq.l  #3,%d0
        cmp.l   #0x7FFF0000,%d0
        bhi.s   wrap
        lsl.l   #1,%d1
        subq.l  #4,%a0
        dbra    %d2,inner
        bra.s   loop
wrap:
        moveq   #0,%d0
        subq.l  #4,%a0
        bra.s   inner
