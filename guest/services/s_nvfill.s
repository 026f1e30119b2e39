| s_nvfill: fills the NVRAM through nested folders. Each level makes a folder
| inside the last one and a file of 400 bytes in it, until a write is
| refused; then the last file grows 32 bytes at a time until refused, and one
| more folder and one more file are asked for. Reports what was refused and
| the free NVRAM left. Exits with status 0, or with the error of a call that
| should not have failed.

        .include "os9.inc"
        .include "services.inc"

        .set    MAX_LEVELS, 25                  | the name stays below 63 characters
        .set    LEVEL_BYTES, 400
        .set    PIECE_BYTES, 32

        .text
        module_header entry

entry:
        lea     SCRATCH(%a6),%a2
        lea     n_root(%pc),%a0
1:      move.b  (%a0)+,(%a2)+
        bne.s   1b
        subq.l  #1,%a2                          | A2: the end of the folder's name
        moveq   #0,%d7                          | levels filled

level:
        cmpi.l  #MAX_LEVELS,%d7
        bge     too_deep
        move.b  #'/',(%a2)+
        move.b  #'d',(%a2)+
        clr.b   (%a2)
        lea     SCRATCH(%a6),%a0
        os9     I_MAKDIR
        bcs     failed
        bsr     create_in_folder                | "/f" in the new folder
        bcs     failed
        move.l  %d0,%d6
        lea     module_start(%pc),%a0
        move.l  #LEVEL_BYTES,%d1
        os9     I_WRITE
        bcs.s   level_refused
        move.l  %d6,%d0
        os9     I_CLOSE
        addq.l  #1,%d7
        bra.s   level

level_refused:
        move.l  %d7,%d0
        lea     t_levels(%pc),%a0
        bsr     write_value
        lea     t_write(%pc),%a0
        bsr     write_word_d1

        moveq   #0,%d5                          | bytes the last file took after that
2:      move.l  %d6,%d0
        lea     module_start(%pc),%a0
        moveq   #PIECE_BYTES,%d1
        os9     I_WRITE
        bcs.s   3f
        add.l   %d1,%d5
        bra.s   2b
3:      move.l  %d5,%d0
        lea     t_pieces(%pc),%a0
        bsr     write_value
        lea     t_piece(%pc),%a0
        bsr     write_word_d1

        move.b  #'/',(%a2)+                     | one folder deeper
        move.b  #'e',(%a2)+
        clr.b   (%a2)
        lea     SCRATCH(%a6),%a0
        os9     I_MAKDIR
        bcc.s   failed_to_refuse
        lea     t_makdir(%pc),%a0
        bsr     write_word_d1
        subq.l  #2,%a2
        clr.b   (%a2)
        move.b  #'g',%d2
        bsr     create_named                    | a second file beside the last one
        bcc.s   failed_to_refuse
        lea     t_create(%pc),%a0
        bsr     write_word_d1

        move.l  %d6,%d0
        moveq   #SS_NVRAM_FREE,%d1
        os9     I_GETSTT
        bcs.s   failed
        move.l  %d2,%d0
        lea     t_free(%pc),%a0
        bsr     write_value
        moveq   #0,%d1
failed:
        os9     F_EXIT

too_deep:
        lea     t_deep(%pc),%a0
        bsr     write_line
failed_to_refuse:
        moveq   #1,%d1
        os9     F_EXIT

| Creates the file "f" in the folder named in SCRATCH (A2 at its end); D0 =
| the path, carry set and the error in D1 when refused.
create_in_folder:
        move.b  #'f',%d2
| As create_in_folder, for the one-letter file name in D2.
create_named:
        move.b  #'/',(%a2)
        move.b  %d2,1(%a2)
        clr.b   2(%a2)
        lea     SCRATCH(%a6),%a0
        moveq   #MODE_READ+MODE_WRITE,%d0
        moveq   #0,%d1
        os9     I_CREATE
        rts

        .include "kernel/print.inc"

n_root:         .asciz  "/nvr"
t_levels:       .asciz  "nvfill: levels filled"
t_write:        .asciz  "nvfill: write refused with"
t_pieces:       .asciz  "nvfill: bytes added after"
t_piece:        .asciz  "nvfill: piece refused with"
t_makdir:       .asciz  "nvfill: folder refused with"
t_create:       .asciz  "nvfill: file refused with"
t_free:         .asciz  "nvfill: nvram free"
t_deep:         .asciz  "nvfill: no write refused\r"
        .even
