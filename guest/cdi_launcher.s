| cdi_launcher: boot module of the sample disc, a pattern for guest programs.
| It opens the disc file sample_data.txt, reads up to 64 bytes of it into its
| data area, closes it, counts a short busy loop down and exits with status 0
| (or with the error code of a failed call).
|
| Built by add_guest_module (guest/guest.cmake): the first 0x48 bytes are the
| module header, filled in by os9_module; every offset below is an offset from
| the module start, and the code reaches its own bytes PC-relative only.

        .include "os9.inc"

        .set    BUFFER_BYTES, 64

        .text
        module_header entry             | data and stack sizes: DATA and STACK in guest.cmake

entry:
        lea     data_name(%pc),%a0      | open the disc file for reading
        moveq   #MODE_READ,%d0
        os9     I_OPEN
        bcs.s   failed
        move.w  %d0,%d7                 | keep the path number

        lea     -0x8000(%a6),%a0        | A6 points 0x8000 past the data area's start
        moveq   #BUFFER_BYTES,%d1
        os9     I_READ
        bcs.s   failed

        move.w  %d7,%d0
        os9     I_CLOSE
        bcs.s   failed

        move.w  #1000,%d2               | a short busy loop, to show time passing
countdown:
        dbra    %d2,countdown

        moveq   #0,%d1                  | exit status 0
failed:
        os9     F_EXIT                  | with the status (or error code) in D1.w

data_name:
        .asciz  "sample_data.txt"
        .even
