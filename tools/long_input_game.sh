#!/usr/bin/env bash
# Writes a replay script for one long game of the input mode that runs until
# the close, for measuring how fast beatrecall-replay plays it.
#   tools/long_input_game.sh [minutes] > long_input.txt   (default 10)
#   time beatrecall-replay --trace /dev/null long_input.txt
#
# The random numbers make every bar of the scrolling window hold one note, on
# its last step. Such a note ends its bar before it could count as passed, so
# the player may stay idle and the life gauge never falls: the game lasts as
# long as the script does.
set -euo pipefail
minutes=${1:-10}
case $minutes in '' | *[!0-9]*) echo "usage: $0 [minutes]" >&2; exit 2 ;; esac

start=200                       # Space goes down on the title screen
close=$((start + minutes * 60000))
# Four numbers a bar: the set-up's five bars, then one bar per advance. A bar
# lasts at least 26 frames of 25 ms; twice that many numbers to spare.
bars=$((minutes * 60000 / (26 * 25) * 2 + 5))

echo "# an idle input-mode game of $minutes minutes"
echo "down 60 j      # cursor to the second mode"
echo "up 70 j"
echo "down 100 j     # and to the input mode"
echo "up 110 j"
echo "down $start space"
echo "up 260 space"
# The window after the set-up holds the last step of the first pre-filled bar,
# the second and third whole, three steps of the fourth and the new bar, so
# these put one note on step 3 of each of its bars and none on step 0.
echo "rand 0.75 0.25 0.25 0.25"
echo "rand 0.25 0.25 0.75 0.25"
echo "rand 0.25 0.25 0.75 0.25"
echo "rand 0.25 0.25 0.75 0.25"
# From here on every bar draws four rests and gets its forced note on step 3.
line="rand"
for ((i = 0; i < 25; ++i)); do line+=" 0.25 0.25 0.25 0.25"; done
for ((b = 0; b < bars; b += 25)); do echo "$line"; done
echo "close $close"
