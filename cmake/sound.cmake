# The MIDI output interface and the catalogue of every message the game sends:
# headers only, shared by the rules and the synthesizer.
add_library(br_sound INTERFACE)
target_include_directories(br_sound INTERFACE ${BR_SRC})
