"""The end of a replay script, as the long-game generators write it."""


def script_text(lines, rands, taps, close_ms):
    """The header lines, then the rand numbers 16 a line, a Space tap read at
    each ms of taps (down 10 ms and up 5 ms before), and the close."""
    lines = list(lines)
    for i in range(0, len(rands), 16):
        lines.append("rand " + " ".join(str(r) for r in rands[i:i + 16]))
    for t in taps:
        lines.append(f"down {t - 10} space")
        lines.append(f"up {t - 5} space")
    lines.append(f"close {close_ms}")
    return "\n".join(lines)
