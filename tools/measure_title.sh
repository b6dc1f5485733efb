#!/usr/bin/env bash
# Start-up time to the first title frame, the memory of the game on the
# title screen and the CPU it takes during a game, measured on the real game in a real window under Xvfb.
#   tools/measure_title.sh [build dir]   (audio through SDL's disk driver)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT

exec 3< <(Xvfb -displayfd 1 -screen 0 640x480x24 -nolisten tcp 2>/dev/null)
xvfb=$!
read -r display <&3
export DISPLAY=:$display SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/audio.raw

cd "$work"
start=$(date +%s%N)
"$build/beatrecall" 2>/dev/null &
game=$!
window=""
until [ -n "$window" ]; do window=$(xdotool search --name '^Beatrecall$' 2>/dev/null | head -1 || true); done
# The cursor's underline (palette blue) is drawn by the first title frame.
until [ "$("$build/br_window_probe" pixels "$window" 60,97)" = "0 0 128" ]; do :; done
end=$(date +%s%N)
echo "start to first title frame: $(( (end - start) / 1000000 )) ms"
sleep 3
echo "on the title screen: $(grep -E 'VmHWM|VmRSS|Threads' /proc/$game/status | tr -s ' \t' ' ' | paste -sd ' ')"
echo "CPU on the title screen over 3 s: $(ps -o %cpu= -p $game)% (since start)"
# CPU while a game runs: ten seconds of the first recall game.
cpu() { awk '{print $14 + $15}' /proc/$game/stat; }
xdotool key --window "$window" space
sleep 1
before=$(cpu)
sleep 10
after=$(cpu)
echo "CPU during a game: $(( (after - before) * 100 / $(getconf CLK_TCK) / 10 ))% of one core"
echo "during a game: $(grep -E 'VmHWM|Threads' /proc/$game/status | tr -s ' \t' ' ' | paste -sd ' ')"
"$build/br_window_probe" close "$window"
wait $game && echo "closed, status 0"
