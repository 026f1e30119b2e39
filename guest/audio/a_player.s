| a_player: a child of a_five. Starts a play of long.rtf (nothing routed),
| reports the result, sleeps half a second while it plays and exits, which
| ends its play. Exits with status 0.

        .include "os9.inc"
        .include "audio.inc"

        .text
        module_header entry

entry:
        bsr     clear_play_area
        lea     n_long(%pc),%a0
        bsr     open_file
        bsr     start_play
        lea     t_started(%pc),%a0
        bsr     write_result
        moveq   #50,%d0
        os9     F_SLEEP
        moveq   #0,%d1
        os9     F_EXIT

        .include "audio_calls.inc"

n_long:         .asciz  "long.rtf"
t_started:      .asciz  "player: play started, error"
        .even
