| The state disc's boot module: starts st_alarm, st_field, st_saver and
| st_screen, each running until the end of the run, and waits for them.

        .include "os9.inc"
        .include "services/services.inc"

        .text
        module_header entry

entry:
        fork    n_alarm
        fork    n_field
        fork    n_saver
        fork    n_screen
1:      os9     F_WAIT
        bcc.s   1b
        os9     F_EXIT

        .include "kernel/print.inc"
        .include "services/services_calls.inc"

n_alarm:        .asciz  "st_alarm"
n_field:        .asciz  "st_field"
n_saver:        .asciz  "st_saver"
n_screen:       .asciz  "st_screen"
no_params:      .byte   13
        .even
