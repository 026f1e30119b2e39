# The audio test disc (guest/audio/): programs that play real-time files with
# CD play lists, soundmaps and the attenuation, each booted with --boot by
# the tests in tests/e2e_audio. Their sound is composed and encoded here.
set(audio_guest_programs a_records a_chain a_masks a_five a_player a_eof a_soundmap a_wav)
set(audio_guest_targets)
foreach(program ${audio_guest_programs})
  add_guest_module(audio_${program} NAME ${program} SOURCE audio/${program}.s DATA 0x3000 STACK 0x400
                   SUBDIR audio)
  list(APPEND audio_guest_targets audio_${program})
endforeach()
add_guest_sound(audio_chime_sectors PIECE chime OUTPUT chime.xa SUBDIR audio)
add_guest_sound(audio_chime_groups PIECE chime OUTPUT chime.groups SUBDIR audio GROUPS)
add_guest_sound(audio_tone_sectors PIECE tone OUTPUT tone.xa SUBDIR audio)
add_guest_disc(audio_disc MANIFEST discs/audio.manifest OUTPUT audio
               DEPENDS ${audio_guest_targets} audio_chime_sectors audio_chime_groups audio_tone_sectors)
