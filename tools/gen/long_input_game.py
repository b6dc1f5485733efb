#!/usr/bin/env python3
"""Writes a replay script of an input-mode game played for MINUTES minutes.

Every bar is forced (through the script's rand numbers) to hold one note on
its first step, which the timeline reaches exactly, and the note is tapped in
the frame that reads it: every answer is Perfect, so the game lasts as long
as the script does. The timing follows the scripted platform: one pump a
millisecond, a frame WaitMs(25), the title's Space read at 25 ms.

    tools/gen/long_input_game.py 10 > game.txt
    time build/beatrecall-replay --trace /dev/null game.txt
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from game_script import script_text  # noqa: E402

minutes = float(sys.argv[1]) if len(sys.argv) > 1 else 10.0
close_ms = int(minutes * 60000)

lines = ["# input mode, one Perfect a bar"]
# The cursor: F from recall easy wraps to input. Then Space starts it.
lines += ["down 20 f", "up 22 f", "down 45 space", "up 47 space"]
# F is read at 25 ms (cursor moves), Space at 50 ms ends the title's second frame.
title_end = 50

# Pre-filled bars 0001: their last steps fall on the window's bar starts.
rands = [0.25] * 16
bars = 0
ms = title_end + 38 * 25  # the opening wipe
clock, step, speed, stage = -400, 50, 4, 1
taps = []
while True:
    ms += 25  # WaitMs(25), then the keys are read
    if ms + 100 > close_ms:
        break
    if clock == 0:
        taps.append(ms)
    clock += speed
    if clock >= 4 * step:  # end of a bar: the stage advance
        s = stage
        if not (speed == 6 and step == 39):
            if s % 5 == 0:
                step -= 1
            if speed != 6 and step == 39:
                speed += 1
                step = round(speed / (speed - 1) * 40)
        stage += 1
        bars += 1
        clock = 0

rands += [0.75, 0.25, 0.25, 0.25] * (bars + 8)
print(script_text(lines, rands, taps, close_ms))
