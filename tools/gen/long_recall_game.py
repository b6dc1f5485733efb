#!/usr/bin/env python3
"""Writes a replay script of a recall-mode game played for MINUTES minutes.

Every draw of the script's rand numbers is 0.25, so every bar holds one note,
on its last step that may hold one, and a replaced bar is drawn twice. Each
note is tapped in the frame of the play phase nearest to its tick: every
answer is a Perfect or a Great, which refill the life gauge, so the game lasts
as long as the script does. The timing follows the scripted platform: one pump
a millisecond, a frame WaitMs(25), the title's reads at 25 and 50 ms.

    tools/gen/long_recall_game.py 10 [hard|easy] > game.txt
    time build/beatrecall-replay --trace game.trace game.txt
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from game_script import script_text  # noqa: E402

minutes = float(sys.argv[1]) if len(sys.argv) > 1 else 10.0
mode = sys.argv[2] if len(sys.argv) > 2 else "hard"
if mode not in ("hard", "easy"):
    sys.exit("usage: long_recall_game.py [MINUTES] [hard|easy]")
close_ms = int(minutes * 60000)

density = 1 if mode == "hard" else 2
# The bar that all-0.25 draws make: the note forced onto the last eligible step.
last_eligible = 3 - 3 % density
bar = "".join("1" if i == last_eligible else "0" for i in range(4))
draws_per_bar = 4 // density

lines = [f"# recall {mode}, every note answered in its nearest frame"]
if mode == "hard":
    # J at the first menu frame (25 ms) moves the cursor down; Space at the second.
    lines += ["down 20 j", "up 22 j", "down 45 space", "up 47 space"]
    title_end = 50
else:
    lines += ["down 20 space", "up 22 space"]
    title_end = 25


def step_of_tick(tick, step):
    # Nearest whole tick, halves to even, then C++'s division toward zero.
    t = round(tick)
    return abs(t) // step * (1 if t >= 0 else -1)


pattern = ""
step, speed, stage = 51, 4, 0
draws = 0


def next_stage():
    """A full stage advance: a new or replaced bar, the tempo ramp, the timeline."""
    global pattern, step, speed, stage, draws
    s = stage
    pattern = pattern[:-1]
    draws += draws_per_bar
    if 10 <= s <= 19:
        draws += draws_per_bar  # the replacement equals the bar it replaces: drawn again
        at = (s - 10) * 4
        pattern = pattern[:at] + bar + pattern[at + 4:]
    else:
        pattern += bar
    pattern += "0"
    if not (speed == 6 and step == 39):
        step -= 1
        if speed != 6 and step == 39:
            speed += 1
            step = round(speed / (speed - 1) * 40)
    stage += 1
    return -8 * step


clock = next_stage()
phase = 0
waiting = set()
ms = title_end + 38 * 25  # the opening wipe ends at the count-in's start
taps = []
while True:
    ms += 25  # WaitMs(25), then the keys are read
    if ms + 100 > close_ms:
        break
    end = len(pattern) * step
    if phase == 1:
        n = step_of_tick(clock + step / 2, step)
        if n in waiting:
            here = abs(clock - n * step)
            later = clock + speed
            if step_of_tick(later + step / 2, step) != n or abs(later - n * step) >= here:
                taps.append(ms)
                waiting.discard(n)
    clock += speed
    if clock >= end + 3 * step:
        if phase == 0:  # listening over: the same pattern, now answered
            clock = -8 * step
            phase = 1
            waiting = {i for i, c in enumerate(pattern) if c == "1"}
        else:
            clock = next_stage()
            phase = 0

rands = [0.25] * (draws + 64)
print(script_text(lines, rands, taps, close_ms))
