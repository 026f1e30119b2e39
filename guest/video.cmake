# The video test disc (guest/video/): programs that drive /video as a game
# does, one per group of display features, each booted with --boot by the
# golden picture tests in tests/e2e_video. Their pictures are painted by
# cdi_paint and converted by cdi_picture at build time into
# ${GUEST_MODULE_DIR}/video, beside the modules.
set(VIDEO_PICTURES ${GUEST_MODULE_DIR}/video)
file(MAKE_DIRECTORY ${VIDEO_PICTURES})
set(video_picture_files)

# paint_video_picture(NAME) -> ${VIDEO_PICTURES}/NAME.ppm
function(paint_video_picture name)
  set(output ${VIDEO_PICTURES}/${name}.ppm)
  add_custom_command(OUTPUT ${output} COMMAND cdi_paint ${name} ${output} DEPENDS cdi_paint
                     COMMENT "Painting ${name}" VERBATIM)
endfunction()

# convert_video_picture(PREFIX SOURCE OUTPUTS suffixes... OPTIONS cdi_picture options...)
#   cdi_picture OPTIONS SOURCE.ppm PREFIX, writing PREFIX followed by each suffix
#   ("" for the plane bytes themselves). The palette given with --palette is
#   always test_palette.ppm.
function(convert_video_picture prefix source)
  cmake_parse_arguments(PARSE_ARGV 2 PICTURE "" "" "OUTPUTS;OPTIONS")
  set(outputs)
  foreach(suffix ${PICTURE_OUTPUTS})
    if(suffix STREQUAL "plane")
      set(suffix "")
    endif()
    list(APPEND outputs ${VIDEO_PICTURES}/${prefix}${suffix})
  endforeach()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND cdi_picture ${PICTURE_OPTIONS} ${VIDEO_PICTURES}/${source}.ppm ${VIDEO_PICTURES}/${prefix}
    WORKING_DIRECTORY ${VIDEO_PICTURES}
    DEPENDS cdi_picture ${VIDEO_PICTURES}/${source}.ppm ${VIDEO_PICTURES}/test_palette.ppm
    COMMENT "Converting ${prefix}"
    VERBATIM)
  set(video_picture_files ${video_picture_files} ${outputs} PARENT_SCOPE)
endfunction()

foreach(name strip strip-wide rings rings-wide landscape)
  paint_video_picture(${name})
endforeach()
# The test colour table keeps the name it has on the disc.
add_custom_command(OUTPUT ${VIDEO_PICTURES}/test_palette.ppm
                   COMMAND cdi_paint palette ${VIDEO_PICTURES}/test_palette.ppm DEPENDS cdi_paint VERBATIM)

set(with_palette --palette test_palette.ppm)
convert_video_picture(test_palette test_palette OUTPUTS plane .clut OPTIONS --coding clut8 ${with_palette})
convert_video_picture(strip_clut8 strip OUTPUTS plane .clut OPTIONS --coding clut8 ${with_palette})
convert_video_picture(strip_clut7a strip OUTPUTS plane .clut OPTIONS --coding clut7 ${with_palette})
convert_video_picture(strip_clut7b strip OUTPUTS plane .clut OPTIONS --coding clut7 --channel b ${with_palette})
convert_video_picture(strip_clut4a strip-wide OUTPUTS plane .clut OPTIONS --coding clut4 ${with_palette})
convert_video_picture(strip_clut4b strip-wide OUTPUTS plane .clut
                      OPTIONS --coding clut4 --channel b ${with_palette})
convert_video_picture(strip_rgb strip OUTPUTS .a .b OPTIONS --coding rgb555)
convert_video_picture(strip_dyuv strip OUTPUTS plane .start OPTIONS --coding dyuv)
convert_video_picture(strip_dyuvb strip OUTPUTS plane .start OPTIONS --coding dyuv --channel b)
convert_video_picture(rings_rl7 rings OUTPUTS plane .clut OPTIONS --coding clut7 --rle ${with_palette})
convert_video_picture(rings_b rings OUTPUTS plane .clut OPTIONS --coding clut7 --channel b ${with_palette})
convert_video_picture(rings_rgb rings OUTPUTS .a .b OPTIONS --coding rgb555 --transparent 000000)
convert_video_picture(rings_rl3 rings-wide OUTPUTS plane .clut OPTIONS --coding clut4 --rle --channel b)
convert_video_picture(landscape_clut7 landscape OUTPUTS plane .clut OPTIONS --coding clut7)
convert_video_picture(landscape_dyuv landscape OUTPUTS plane .start OPTIONS --coding dyuv)
convert_video_picture(landscape_dyuvb landscape OUTPUTS plane .start OPTIONS --coding dyuv --channel b)
add_custom_target(video_pictures ALL DEPENDS ${video_picture_files})

set(video_guest_programs v_codings v_files v_mixing v_transparency v_cursor v_crossfade v_links)
set(video_guest_targets)
foreach(program ${video_guest_programs})
  add_guest_module(video_${program} NAME ${program} SOURCE video/${program}.s DATA 0x200 STACK 0x400
                   SUBDIR video)
  list(APPEND video_guest_targets video_${program})
endforeach()
add_guest_disc(video_disc MANIFEST discs/video.manifest OUTPUT video
               DEPENDS ${video_guest_targets} video_pictures)
