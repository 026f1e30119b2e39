| demo_reader: copies the disc file greeting.txt to the terminal line by line.

        .include "os9.inc"

        .set    LINE_BYTES, 80

        .text
        module_header entry

entry:
        movea.l %a6,%a4
        suba.l  #0x8000,%a4                     | line buffer in the static data area
        open_for_reading file_name, failed, .s
        move.w  %d0,%d7

next_line:
        move.w  %d7,%d0
        movea.l %a4,%a0
        moveq   #LINE_BYTES,%d1
        os9     I_READLN
        bcs.s   end_of_file
        movea.l %a4,%a0                         | D1 = bytes read
        moveq   #STDOUT,%d0
        os9     I_WRITLN
        bra.s   next_line

end_of_file:
        move.w  %d7,%d0
        os9     I_CLOSE
        moveq   #0,%d1
failed:
        os9     F_EXIT

file_name:      .asciz  "greeting.txt"
        .even
