| demo_saver: keeps a run counter in the NVRAM file /nvr/demo_runs (a 32-bit
| big-endian count), adds one and tells how often the demo has run with this
| NVRAM folder, e.g. "saver: run 3 with this NVRAM folder".

        .include "os9.inc"

        .set    COUNT_BYTES, 4

        .text
        module_header entry

entry:
        movea.l %a6,%a4
        suba.l  #0x8000,%a4                     | static data: count at 0, text from 8
        clr.l   (%a4)

        lea     file_name(%pc),%a0              | an existing counter, or a new file
        moveq   #MODE_READ+MODE_WRITE,%d0
        os9     I_OPEN
        bcc.s   opened
        lea     file_name(%pc),%a0
        moveq   #MODE_READ+MODE_WRITE,%d0
        moveq   #0,%d1
        os9     I_CREATE
        bcs.s   failed
        move.w  %d0,%d7
        bra.s   count_up
opened:
        move.w  %d0,%d7
        movea.l %a4,%a0
        moveq   #COUNT_BYTES,%d1
        os9     I_READ                          | a short or empty file counts from 0

count_up:
        addq.l  #1,(%a4)
        move.w  %d7,%d0
        moveq   #0,%d1
        os9     I_SEEK
        bcs.s   failed
        move.w  %d7,%d0
        movea.l %a4,%a0
        moveq   #COUNT_BYTES,%d1
        os9     I_WRITE
        bcs.s   failed
        move.w  %d7,%d0
        os9     I_CLOSE

        lea     8(%a4),%a1                      | "saver: run N with this NVRAM folder"
        lea     prefix(%pc),%a0
        bsr.s   append
        move.l  (%a4),%d0
        bsr.s   append_decimal
        lea     suffix(%pc),%a0
        bsr.s   append
        lea     8(%a4),%a0
        move.l  %a1,%d1
        sub.l   %a0,%d1
        moveq   #STDOUT,%d0
        os9     I_WRITLN
        moveq   #0,%d1
failed:
        os9     F_EXIT

| Copies the zero-terminated text at A0 to A1, leaving A1 on its end.
append:
        move.b  (%a0)+,(%a1)+
        bne.s   append
        subq.l  #1,%a1
        rts

| Appends D0 (below 655 360) in decimal at A1, leaving A1 on its end.
append_decimal:
        moveq   #0,%d2                          | digits pushed
1:      divu.w  #10,%d0
        swap    %d0
        move.w  %d0,-(%sp)                      | the remainder: next digit
        clr.w   %d0
        swap    %d0
        addq.w  #1,%d2
        tst.l   %d0
        bne.s   1b
2:      move.w  (%sp)+,%d0
        add.b   #'0',%d0
        move.b  %d0,(%a1)+
        subq.w  #1,%d2
        bne.s   2b
        rts

file_name:      .asciz  "/nvr/demo_runs"
prefix:         .asciz  "saver: run "
suffix:         .asciz  " with this NVRAM folder\r"
        .even
