| k_fork: forks k_child with a parameter line, waits for it, waits once more
| without children, forks a module that is not on the disc, and reports its
| own id and priority. Exits with status 0.

        .include "os9.inc"

        .text
        module_header entry

entry:
        lea     child_name(%pc),%a0
        lea     child_params(%pc),%a1
        moveq   #child_params_end - child_params,%d2
        moveq   #0x40,%d1                       | additional memory: logged only
        moveq   #3,%d3                          | pass on the three standard paths
        move.l  #0x2a,%d4                       | priority 42
        os9     F_FORK
        bcs     failed
        andi.l  #0xffff,%d0
        lea     forked(%pc),%a0
        bsr     write_value

        os9     F_WAIT
        bcs     failed
        andi.l  #0xffff,%d0
        lea     waited(%pc),%a0
        bsr     write_value
        lea     status(%pc),%a0
        bsr     write_word_d1

        os9     F_WAIT
        lea     wait_again(%pc),%a0
        bsr     write_word_d1

        lea     missing_name(%pc),%a0
        moveq   #0,%d2
        os9     F_FORK
        lea     missing(%pc),%a0
        bsr     write_word_d1

        os9     F_ID
        andi.l  #0xffff,%d0
        lea     id(%pc),%a0
        bsr     write_value
        move.l  %d2,%d0
        andi.l  #0xffff,%d0
        lea     priority(%pc),%a0
        bsr     write_value
        moveq   #0,%d1
failed:
        os9     F_EXIT

        .include "print.inc"

child_name:     .asciz  "k_child"
missing_name:   .asciz  "k_nowhere"
child_params:   .ascii  "hello from the parent\r"
child_params_end:
forked:         .asciz  "parent: forked"
waited:         .asciz  "parent: waited for"
status:         .asciz  "parent: child status"
wait_again:     .asciz  "parent: second wait error"
missing:        .asciz  "parent: missing module error"
id:             .asciz  "parent: id"
priority:       .asciz  "parent: priority"
        .even
