| a_five: five processes playing at once. Four children (a_player) each
| start a play of long.rtf; a fifth play, this program's own, finds no free
| slot and fails with 207. Once the children have exited (their plays end
| with them) the play starts; starting another replaces it silently, and
| aborting that one ends it with status 0x0100. Exits with status 0.

        .include "os9.inc"
        .include "audio.inc"

        .text
        module_header entry

entry:
        moveq   #3,%d6
1:      fork    n_player
        dbra    %d6,1b
        moveq   #5,%d0                          | the children start their plays
        os9     F_SLEEP

        bsr     clear_play_area
        lea     n_long(%pc),%a0
        bsr     open_file
        move.l  %d0,%d7
        bsr     start_play
        lea     t_fifth(%pc),%a0
        bsr     write_result

        moveq   #3,%d6
2:      os9     F_WAIT
        dbra    %d6,2b
        move.l  %d7,%d0
        bsr     start_play
        lea     t_after(%pc),%a0
        bsr     write_result
        move.l  %d7,%d0
        bsr     start_play                      | replaces the play just started
        lea     t_again(%pc),%a0
        bsr     write_result
        moveq   #10,%d0
        os9     F_SLEEP
        move.l  %d7,%d0
        move.w  #SS_ABORT,%d1
        os9     I_SETSTT
        report_word t_status, PCB+PCB_STATUS(%a6)
        moveq   #0,%d1
        os9     F_EXIT

        .include "audio_calls.inc"

n_player:       .asciz  "a_player"
n_long:         .asciz  "long.rtf"
no_params:      .byte   13
t_fifth:        .asciz  "five: the fifth play, error"
t_after:        .asciz  "five: a play after the children, error"
t_again:        .asciz  "five: another play, error"
t_status:       .asciz  "five: status after the abort"
        .even
