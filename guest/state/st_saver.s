| st_saver: keeps two paths open for the whole run. Every half second it
| copies the next line of the disc file st_lines.txt to the terminal (from
| the start again at its end) and writes the number of lines copied so far
| at the start of the NVRAM file /nvr/st_count (created when missing). Runs
| until the run ends.

        .include "os9.inc"
        .include "services/services.inc"

        .set    LINE_BYTES, 0x3c
        .set    COPIED, SCRATCH                 | lines copied so far

        .text
        module_header entry

entry:
        clr.l   COPIED(%a6)
        lea     n_count(%pc),%a0
        moveq   #MODE_READ+MODE_WRITE,%d0
        os9     I_OPEN
        bcc.s   1f
        lea     n_count(%pc),%a0
        moveq   #MODE_READ+MODE_WRITE,%d0
        moveq   #0,%d1
        os9     I_CREATE
        bcs.s   failed
1:      move.l  %d0,%d7                         | the NVRAM file
        open_for_reading n_lines, failed, .s
        move.l  %d0,%d6                         | the disc file

2:      moveq   #50,%d0
        os9     F_SLEEP
        move.l  %d6,%d0
        movea.l %a6,%a0
        suba.l  #0x8000,%a0                     | the line buffer of print.inc
        moveq   #LINE_BYTES,%d1
        os9     I_READLN
        bcc.s   3f
        move.l  %d6,%d0                         | at the end: from the start again
        moveq   #0,%d1
        os9     I_SEEK
        bra.s   2b
3:      moveq   #STDOUT,%d0
        os9     I_WRITLN
        addq.l  #1,COPIED(%a6)
        move.l  %d7,%d0
        moveq   #0,%d1
        os9     I_SEEK
        move.l  %d7,%d0
        lea     COPIED(%a6),%a0
        moveq   #4,%d1
        os9     I_WRITE
        bcs.s   failed
        bra.s   2b
failed:
        os9     F_EXIT

        .include "kernel/print.inc"
        .include "services/services_calls.inc"

n_count:        .asciz  "/nvr/st_count"
n_lines:        .asciz  "st_lines.txt"
        .even
