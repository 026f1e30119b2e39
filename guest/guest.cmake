# Guest 68000 modules and the CD-i discs that carry them. We have no game disc:
# every test and the demo run on discs built here.
#
# Writing a guest module
# ----------------------
# A module source is assembled with `m68k-linux-gnu-as -m68000` and flattened
# with `objcopy -O binary` (only .text is kept), then completed by os9_module.
# The source begins at the module start with a 0x48-byte hole for the header,
# so every offset in the flat body is an offset from the module start and
# PC-relative labels line up. guest/os9.inc (found on the include path) gives
# the hole as the macro `module_header entry`, the system call macro `os9` and
# the function codes; written out, the hole is:
#
#   module_start:
#       .space  0x30                      | header, written by os9_module
#       .long   entry - module_start      | execution offset (0: 0x48)
#       .long   0                         | exception entry offset
#       .long   0                         | data area size (or DATA below)
#       .long   0                         | stack size (or STACK below)
#       .long   0                         | initialised data offset
#       .long   0                         | initialised references offset
#   entry:
#       ...
#       moveq   #0,%d1                    | exit status
#       trap    #0
#       .word   0x0006                    | F$Exit
#
# (`.space 0x48` alone is enough when the code starts right after the header.)
# The code must be position independent: the module is loaded anywhere, so
# reach your own labels with PC-relative addressing (`lea name(%pc),%a0`) and
# your data area through A6, which points 0x8000 bytes past its start at
# process start. A system call is TRAP #0 followed by its 16-bit function
# code. os9_module appends the name and the CRC; header parity and module CRC
# come out right by themselves. Example: guest/cdi_launcher.s.
#
# add_guest_module(TARGET_NAME NAME name SOURCE file.s
#                  [DATA bytes] [STACK bytes] [TYPE n] [SUBDIR dir] [OPTIONS os9_module options...])
#   Builds ${CMAKE_BINARY_DIR}/guest/<name> (or guest/<dir>/<name> with SUBDIR,
#   so that several discs can each have their own cdi_launcher), a file
#   holding one module. SOURCE
#   is relative to the calling folder. OPTIONS passes further os9_module
#   options, e.g. --attr 0x80 --init-data file --code-refs 4,8. Several modules
#   in one file: run os9_module yourself, e.g.
#     os9_module -o OUT --name a a.body --name b --type 4 b.body
#   (each module starts at an even offset).
#
# add_guest_disc(TARGET_NAME MANIFEST file OUTPUT name [DEPENDS targets...])
#   Builds ${CMAKE_BINARY_DIR}/discs/<name>.bin and <name>.cue with cdi_author
#   (manifest grammar: the comment at the top of tools/cdi_author.cpp). The
#   manifest names built modules as ${GUEST}/<name>; a relative path that is not
#   beside the manifest is also looked for in ${CMAKE_BINARY_DIR}/guest. List
#   the module targets in DEPENDS; other inputs are tracked automatically.
#   Copy guest/discs/sample.manifest to start a new disc.
#
# add_guest_sound(TARGET_NAME PIECE piece OUTPUT name [SUBDIR dir] [GROUPS] [BITS 8])
#   Composes `piece` with music_synth (music, chime or tone) and encodes it
#   with adpcm_encode into ${CMAKE_BINARY_DIR}/guest/<name> (or
#   guest/<dir>/<name>): Form 2 audio sector payloads for a real-time file's
#   `interleave` or `sectors` statements, or with GROUPS the sound groups
#   alone, for soundmaps. List the target in the disc's DEPENDS.

set(GUEST_MODULE_DIR ${CMAKE_BINARY_DIR}/guest)
set(GUEST_DISC_DIR ${CMAKE_BINARY_DIR}/discs)
file(MAKE_DIRECTORY ${GUEST_MODULE_DIR} ${GUEST_DISC_DIR})

function(add_guest_module target_name)
  cmake_parse_arguments(PARSE_ARGV 1 GUEST "" "NAME;SOURCE;DATA;STACK;TYPE;SUBDIR" "OPTIONS")
  if(NOT GUEST_NAME OR NOT GUEST_SOURCE)
    message(FATAL_ERROR "add_guest_module(${target_name}): NAME and SOURCE are required")
  endif()
  get_filename_component(source ${GUEST_SOURCE} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(source_dir ${source} DIRECTORY)
  set(module_dir ${GUEST_MODULE_DIR})
  if(GUEST_SUBDIR)
    set(module_dir ${GUEST_MODULE_DIR}/${GUEST_SUBDIR})
    file(MAKE_DIRECTORY ${module_dir})
  endif()
  set(object ${module_dir}/${GUEST_NAME}.o)
  set(body ${module_dir}/${GUEST_NAME}.body)
  set(module ${module_dir}/${GUEST_NAME})
  set(header_options --name ${GUEST_NAME})
  if(DEFINED GUEST_DATA)
    list(APPEND header_options --data ${GUEST_DATA})
  endif()
  if(DEFINED GUEST_STACK)
    list(APPEND header_options --stack ${GUEST_STACK})
  endif()
  if(DEFINED GUEST_TYPE)
    list(APPEND header_options --type ${GUEST_TYPE})
  endif()
  add_custom_command(
    OUTPUT ${module}
    COMMAND ${M68K_AS} -m68000 -I ${source_dir} -I ${CMAKE_SOURCE_DIR}/guest --MD ${object}.d -o ${object} ${source}
    COMMAND ${M68K_OBJCOPY} -O binary -j .text ${object} ${body}
    COMMAND $<TARGET_FILE:os9_module> -o ${module} ${header_options} ${GUEST_OPTIONS} ${body}
    DEPENDS ${source} os9_module
    DEPFILE ${object}.d
    COMMENT "Assembling guest module ${GUEST_NAME}"
    VERBATIM)
  add_custom_target(${target_name} ALL DEPENDS ${module})
  set_target_properties(${target_name} PROPERTIES GUEST_MODULE_FILE ${module})
endfunction()

function(add_guest_sound target_name)
  cmake_parse_arguments(PARSE_ARGV 1 SOUND "GROUPS" "PIECE;OUTPUT;SUBDIR;BITS" "")
  if(NOT SOUND_PIECE OR NOT SOUND_OUTPUT)
    message(FATAL_ERROR "add_guest_sound(${target_name}): PIECE and OUTPUT are required")
  endif()
  set(sound_dir ${GUEST_MODULE_DIR})
  if(SOUND_SUBDIR)
    set(sound_dir ${GUEST_MODULE_DIR}/${SOUND_SUBDIR})
    file(MAKE_DIRECTORY ${sound_dir})
  endif()
  set(output ${sound_dir}/${SOUND_OUTPUT})
  set(encode_options)
  if(SOUND_GROUPS)
    list(APPEND encode_options --groups)
  endif()
  if(SOUND_BITS)
    list(APPEND encode_options --bits ${SOUND_BITS})
  endif()
  add_custom_command(
    OUTPUT ${output}
    COMMAND $<TARGET_FILE:music_synth> ${SOUND_PIECE} ${output}.wav
    COMMAND $<TARGET_FILE:adpcm_encode> ${encode_options} ${output}.wav ${output}
    DEPENDS music_synth adpcm_encode
    COMMENT "Composing and encoding ${SOUND_OUTPUT}"
    VERBATIM)
  add_custom_target(${target_name} ALL DEPENDS ${output})
endfunction()

function(add_guest_disc target_name)
  cmake_parse_arguments(PARSE_ARGV 1 GUEST "" "MANIFEST;OUTPUT" "DEPENDS")
  if(NOT GUEST_MANIFEST OR NOT GUEST_OUTPUT)
    message(FATAL_ERROR "add_guest_disc(${target_name}): MANIFEST and OUTPUT are required")
  endif()
  get_filename_component(manifest ${GUEST_MANIFEST} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set(image ${GUEST_DISC_DIR}/${GUEST_OUTPUT}.bin)
  set(file_dependencies)
  foreach(dependency ${GUEST_DEPENDS})
    if(TARGET ${dependency})
      get_target_property(module_file ${dependency} GUEST_MODULE_FILE)
      if(module_file)
        list(APPEND file_dependencies ${module_file})
      endif()
    endif()
  endforeach()
  add_custom_command(
    OUTPUT ${image} ${GUEST_DISC_DIR}/${GUEST_OUTPUT}.cue
    COMMAND $<TARGET_FILE:cdi_author> -D GUEST=${GUEST_MODULE_DIR} -I ${GUEST_MODULE_DIR}
            -M ${image}.d ${manifest} ${image}
    DEPENDS ${manifest} cdi_author ${GUEST_DEPENDS} ${file_dependencies}
    DEPFILE ${image}.d
    COMMENT "Authoring disc ${GUEST_OUTPUT}"
    VERBATIM)
  add_custom_target(${target_name} ALL DEPENDS ${image})
endfunction()

# The sample disc: a pattern to copy.
add_guest_module(guest_cdi_launcher NAME cdi_launcher SOURCE cdi_launcher.s DATA 0x100 STACK 0x400)
add_guest_disc(sample_disc MANIFEST discs/sample.manifest OUTPUT sample DEPENDS guest_cdi_launcher)

# The tool tests read the sample disc and run both tools.
function(guest_add_test_dependencies)
  if(TARGET test_tools)
    add_dependencies(test_tools cdi_author os9_module sample_disc)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL guest_add_test_dependencies)
