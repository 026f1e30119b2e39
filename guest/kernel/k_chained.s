| k_chained: started by F$Chain from k_chain; reports its id and parameter
| line and exits with status 5.

        .include "os9.inc"

        .text
        module_header entry

entry:
        andi.l  #0xffff,%d0
        lea     id(%pc),%a0
        bsr     write_value
        movea.l %a5,%a0
        move.l  %d5,%d1
        moveq   #STDOUT,%d0
        os9     I_WRITLN
        moveq   #5,%d1
        os9     F_EXIT

        .include "print.inc"

id:     .asciz  "chained: id"
        .even
