| s_signals: signals and intercept routines end to end. The process signals
| itself; then it signals children of s_sigchild: a sleeper (woken with the
| ticks it had left), spinners with and without an intercept routine (ended
| by signal 0 and by signal 3) and a counter sent 33 signals, of which the
| queue keeps 32. Exits with status 0.

        .include "os9.inc"
        .include "services.inc"

        .text
        module_header entry

entry:
        bsr     count_signals
        os9     F_ID                            | D0.w = own id
        move.l  #0x12345678,%d5
        moveq   #9,%d1
        os9     F_SEND
        lea     t_self(%pc),%a0
        move.l  LAST_CODE(%a6),%d0
        bsr     write_value
        lea     t_kept(%pc),%a0
        move.l  %d5,%d0
        bsr     write_value

        lea     p_sleeper(%pc),%a1
        bsr     fork_sigchild
        moveq   #30,%d0
        os9     F_SLEEP
        move.l  %d6,%d0
        moveq   #5,%d1
        os9     F_SEND
        os9     F_WAIT
        lea     t_sleeper(%pc),%a0
        bsr     write_word_d1

        lea     p_intercepting(%pc),%a1
        moveq   #0,%d7                          | kill signal
        bsr     signal_spinner
        lea     t_killed(%pc),%a0
        bsr     write_word_d1

        lea     p_plain(%pc),%a1
        moveq   #3,%d7
        bsr     signal_spinner
        lea     t_plain(%pc),%a0
        bsr     write_word_d1

        lea     p_counter(%pc),%a1
        bsr     fork_sigchild
        moveq   #2,%d0
        os9     F_SLEEP                         | lets the counter set up and sleep
        moveq   #100,%d7
1:      move.l  %d6,%d0
        move.l  %d7,%d1
        os9     F_SEND
        addq.l  #1,%d7
        cmpi.l  #133,%d7
        blt.s   1b
        os9     F_WAIT
        lea     t_counter(%pc),%a0
        bsr     write_word_d1

        moveq   #0,%d1
        os9     F_EXIT

| Forks s_sigchild with the one-byte role at A1; D6 = its id.
fork_sigchild:
        lea     n_sigchild(%pc),%a0
        moveq   #1,%d2
        bsr     fork_child
        move.l  %d0,%d6
        rts

| Forks a spinner with the role at A1, lets it start, sends it signal D7
| and waits for it: D1.w = its exit status.
signal_spinner:
        bsr     fork_sigchild
        moveq   #2,%d0
        os9     F_SLEEP
        move.l  %d6,%d0
        move.l  %d7,%d1
        os9     F_SEND
        os9     F_WAIT
        rts

        .include "kernel/print.inc"
        .include "services_calls.inc"

n_sigchild:     .asciz  "s_sigchild"
p_sleeper:      .ascii  "s"
p_intercepting: .ascii  "i"
p_plain:        .ascii  "n"
p_counter:      .ascii  "c"
t_self:         .asciz  "signals: own signal"
t_kept:         .asciz  "signals: d5 after the intercept"
t_sleeper:      .asciz  "signals: sleeper status"
t_killed:       .asciz  "signals: intercepting spinner status"
t_plain:        .asciz  "signals: plain spinner status"
t_counter:      .asciz  "signals: counter status"
        .even
