| s_sigchild: the children of s_signals, in the role named by the first
| parameter byte: 's' sleeps 100 ticks and reports what woke it, 'i' spins
| with an intercept routine, 'n' spins without one, 'c' counts signals until
| 32 have arrived and reports the last code.

        .include "os9.inc"
        .include "services.inc"

        .text
        module_header entry

entry:
        move.b  (%a5),%d7
        cmpi.b  #'s',%d7
        beq.s   sleeper
        cmpi.b  #'c',%d7
        beq.s   counter
        cmpi.b  #'i',%d7
        bne.s   spin
        bsr     count_signals
spin:   bra.s   spin

sleeper:
        bsr     count_signals
        moveq   #100,%d0
        os9     F_SLEEP
        lea     t_woke(%pc),%a0
        bsr     write_value                     | the ticks that were left
        move.l  LAST_CODE(%a6),%d1
        os9     F_EXIT

counter:
        bsr     count_signals
1:      moveq   #0,%d0
        os9     F_SLEEP
        cmpi.l  #32,COUNT(%a6)
        blt.s   1b
        lea     t_last(%pc),%a0
        move.l  LAST_CODE(%a6),%d0
        bsr     write_value
        move.l  COUNT(%a6),%d1
        os9     F_EXIT

        .include "kernel/print.inc"
        .include "services_calls.inc"

t_woke:         .asciz  "sleeper: woke with d0"
t_last:         .asciz  "counter: last code"
        .even
