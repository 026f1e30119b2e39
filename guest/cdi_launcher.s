| cdi_launcher: boot module of the sample disc, a pattern for guest programs.
| It opens the disc file sample_data.txt, reads up to 64 bytes of it into its
| data area, closes it, counts a short busy loop down and exits with status 0
| (or with the error code of a failed call).
|
| Built by add_guest_module (guest/guest.cmake): the first 0x48 bytes are the
| module header, filled in by os9_module; every offset below is an offset from
| the module start, and the code reaches its own bytes PC-relative only.

        .set    F_EXIT, 0x06
        .set    I_OPEN, 0x84
        .set    I_READ, 0x89
        .set    I_CLOSE, 0x8F
        .set    READ_MODE, 0x01
        .set    BUFFER_BYTES, 64

        .text
module_start:
        .space  0x30                    | header, written by os9_module
        .long   entry - module_start    | execution offset
        .long   0                       | exception entry offset
        .long   0                       | data area size: DATA in guest.cmake
        .long   0                       | stack size: STACK in guest.cmake
        .long   0                       | no initialised data
        .long   0                       | no initialised references

entry:
        lea     data_name(%pc),%a0      | open the disc file for reading
        moveq   #READ_MODE,%d0
        trap    #0
        .word   I_OPEN
        bcs.s   failed
        move.w  %d0,%d7                 | keep the path number

        movea.l %a6,%a0                 | read into the start of the data area
        moveq   #BUFFER_BYTES,%d1
        trap    #0
        .word   I_READ
        bcs.s   failed

        move.w  %d7,%d0
        trap    #0
        .word   I_CLOSE
        bcs.s   failed

        move.w  #1000,%d2               | a short busy loop, to show time passing
countdown:
        dbra    %d2,countdown

        moveq   #0,%d1                  | exit status 0
failed:
        trap    #0                      | F$Exit with the status (or error) in D1.w
        .word   F_EXIT

data_name:
        .asciz  "sample_data.txt"
        .even
