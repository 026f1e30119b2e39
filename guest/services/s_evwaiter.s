| s_evwaiter: links the event "sem", waits for the value 1 and exits with
| the value that released it as its status.

        .include "os9.inc"
        .include "services.inc"

        .text
        module_header entry

entry:
        lea     n_sem(%pc),%a0
        moveq   #EV_LINK,%d1
        os9     F_EVENT
        bcs.s   1f
        moveq   #EV_WAIT,%d1
        moveq   #1,%d2
        moveq   #1,%d3
        os9     F_EVENT
1:      os9     F_EXIT

n_sem:          .asciz  "sem"
        .even
