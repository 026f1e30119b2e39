| k_child: reports its id, priority, path count and parameter size, copies
| its parameter line to the terminal and exits with status 3.

        .include "os9.inc"

        .text
        module_header entry

entry:
        andi.l  #0xffff,%d0
        lea     id(%pc),%a0
        bsr     write_value
        move.l  %d2,%d0
        lea     priority(%pc),%a0
        bsr     write_value
        move.l  %d3,%d0
        lea     paths(%pc),%a0
        bsr     write_value
        move.l  %d5,%d0
        lea     size(%pc),%a0
        bsr     write_value

        movea.l %a5,%a0                         | the parameter block
        move.l  %d5,%d1
        moveq   #STDOUT,%d0
        os9     I_WRITLN
        moveq   #3,%d1
        os9     F_EXIT

        .include "print.inc"

id:             .asciz  "child: id"
priority:       .asciz  "child: priority"
paths:          .asciz  "child: paths"
size:           .asciz  "child: parameter bytes"
        .even
