#!/usr/bin/env python3
"""Cuts a General MIDI soundfont down to what the game plays.

usage: cut_soundfont.py CATALOGUE IN.sf2 OUT.sf2 [COPYRIGHT]

With COPYRIGHT (Debian's /usr/share/doc/fluid-soundfont-gm/copyright), also
writes OUT.sf2.LICENSE: where the cut comes from, then that file's text.

The presets and keys come from the MIDI catalogue (src/sound/midi_catalogue.h):
each program change names a preset (bank 128 on channel 10, else bank 0), each
note-on a key on its channel. Of each preset only the zones that hold a played
key stay, and of their instruments only the zones that hold one; of the
sample data only the samples those zones use, each with the 46 points after
it that a synthesizer may read while interpolating. Every generator,
modulator and sample header that stays is copied unchanged but for its
indices, so a played note sounds as it does from the whole soundfont.
Python's standard library only.
"""
import re
import struct
import sys

DRUM_CHANNEL = 9
DRUM_BANK = 128
GEN_KEY_RANGE = 43
GEN_INSTRUMENT = 41
GEN_SAMPLE_ID = 53
SAMPLE_PAD = 46  # zero points after each sample, as the format asks

PHDR, PBAG, PMOD, PGEN, INST, IBAG, IMOD, IGEN, SHDR = (
    "phdr", "pbag", "pmod", "pgen", "inst", "ibag", "imod", "igen", "shdr")
RECORD = {PHDR: 38, PBAG: 4, PMOD: 10, PGEN: 4, INST: 22, IBAG: 4, IMOD: 10, IGEN: 4,
          SHDR: 46}


def played(catalogue_text):
    """{(bank, program): set of keys} from the catalogue's messages."""
    programs, keys = {}, {}
    # Messages as hex literals, and the click's note-on as its decimal base.
    for literal in re.findall(r"\b(0x[0-9A-Fa-f]+|\d+)u?\b", catalogue_text):
        value = int(literal, 0)
        status, data1 = value & 0xFF, (value >> 8) & 0xFF
        kind, channel = status & 0xF0, status & 0x0F
        if kind == 0xC0:
            programs[channel] = data1
        elif kind == 0x90:
            keys.setdefault(channel, set()).add(data1)
    wanted = {}
    for channel, program in programs.items():
        bank = DRUM_BANK if channel == DRUM_CHANNEL else 0
        wanted.setdefault((bank, program), set()).update(keys.get(channel, set()))
    return wanted


def chunks(data, start, end):
    while start + 8 <= end:
        cid = data[start:start + 4].decode("latin-1")
        size = struct.unpack_from("<I", data, start + 4)[0]
        if start + 8 + size > end:
            raise ValueError(f"chunk {cid} runs past its parent")
        yield cid, start + 8, size
        start += 8 + size + (size & 1)


def text(value):
    """An INFO string: zero-terminated, padded inside to an even length."""
    raw = value.encode("latin-1") + b"\0"
    return raw + (b"\0" if len(raw) & 1 else b"")


def chunk(cid, body):
    out = cid.encode("latin-1") + struct.pack("<I", len(body)) + body
    return out + (b"\0" if len(body) & 1 else b"")


def read_soundfont(data):
    if data[:4] != b"RIFF" or data[8:12] != b"sfbk":
        raise ValueError("not a RIFF sfbk file")
    parts = {"INFO": [], "sdta": {}, "pdta": {}}
    for cid, off, size in chunks(data, 12, len(data)):
        if cid != "LIST":
            continue
        kind = data[off:off + 4].decode("latin-1")
        for sub, o, s in chunks(data, off + 4, off + size):
            if kind == "INFO":
                parts["INFO"].append((sub, data[o:o + s]))
            elif kind in ("sdta", "pdta"):
                parts[kind][sub] = data[o:o + s]
    for name, size in RECORD.items():
        if name not in parts["pdta"] or len(parts["pdta"][name]) % size:
            raise ValueError(f"pdta chunk {name} missing or not whole records")
    return parts


def records(pdta, name):
    body, size = pdta[name], RECORD[name]
    return [body[i:i + size] for i in range(0, len(body), size)]


def zone_keys(gens):
    for g in gens:
        oper, lo, hi = struct.unpack("<HBB", g)
        if oper == GEN_KEY_RANGE:
            return lo, hi
    return 0, 127


def gen_value(gens, oper):
    for g in gens:
        o, amount = struct.unpack("<HH", g)
        if o == oper:
            return amount
    return None


def zones(headers, bags, gens, mods, bag_at):
    """Per header (all but the terminal one): its zones as (gens, mods)."""
    out = []
    for h in range(len(headers) - 1):
        first, last = bag_at(headers[h]), bag_at(headers[h + 1])
        zs = []
        for b in range(first, last):
            g0, m0 = struct.unpack("<HH", bags[b])
            g1, m1 = struct.unpack("<HH", bags[b + 1])
            zs.append((gens[g0:g1], mods[m0:m1]))
        out.append(zs)
    return out


def cut(parts, wanted):
    pdta = parts["pdta"]
    phdr, inst, shdr = records(pdta, PHDR), records(pdta, INST), records(pdta, SHDR)
    preset_zones = zones(phdr, records(pdta, PBAG), records(pdta, PGEN), records(pdta, PMOD),
                         lambda r: struct.unpack_from("<H", r, 24)[0])
    inst_zones = zones(inst, records(pdta, IBAG), records(pdta, IGEN), records(pdta, IMOD),
                       lambda r: struct.unpack_from("<H", r, 20)[0])

    kept_presets = []  # (header, [(gens, mods, instrument index or None)])
    inst_keys = {}     # instrument index: keys it must sound
    for p, header in enumerate(phdr[:-1]):
        program, bank = struct.unpack_from("<HH", header, 20)
        keys = wanted.get((bank, program))
        if keys is None:
            continue
        kept = []
        for gens, mods in preset_zones[p]:
            instrument = gen_value(gens, GEN_INSTRUMENT)
            if instrument is None:  # the global zone
                kept.append((gens, mods, None))
                continue
            lo, hi = zone_keys(gens)
            hit = {k for k in keys if lo <= k <= hi}
            if hit:
                kept.append((gens, mods, instrument))
                inst_keys.setdefault(instrument, set()).update(hit)
        kept_presets.append((header, kept))
    missing = set(wanted) - {struct.unpack_from("<HH", h, 20)[::-1] for h, _ in kept_presets}
    if missing:
        raise ValueError(f"presets not in the soundfont: {sorted(missing)}")

    kept_insts = []  # (old index, header, [(gens, mods, sample or None)])
    samples = set()
    for i in sorted(inst_keys):
        kept = []
        for gens, mods in inst_zones[i]:
            sample = gen_value(gens, GEN_SAMPLE_ID)
            if sample is None:
                kept.append((gens, mods, None))
                continue
            lo, hi = zone_keys(gens)
            if any(lo <= k <= hi for k in inst_keys[i]):
                kept.append((gens, mods, sample))
                samples.add(sample)
        kept_insts.append((i, inst[i], kept))
    # Stereo partners come along, so that every link points at a kept sample.
    pending = list(samples)
    while pending:
        link = struct.unpack_from("<H", shdr[pending.pop()], 42)[0]
        if link < len(shdr) - 1 and link not in samples:
            samples.add(link)
            pending.append(link)
    return kept_presets, kept_insts, sorted(samples)


def write(parts, kept_presets, kept_insts, samples, source_name):
    smpl = parts["sdta"]["smpl"]
    sm24 = parts["sdta"].get("sm24")
    shdr = records(parts["pdta"], SHDR)
    new_sample, new_smpl, new_sm24, new_shdr = {}, bytearray(), bytearray(), []
    for s in samples:
        name, start, end, loop_start, loop_end, rest = struct.unpack("<20sIIII10s", shdr[s])
        # The sample and the points after it, as they are in the source.
        stop = min(end + SAMPLE_PAD, len(smpl) // 2)
        at = len(new_smpl) // 2
        new_smpl += smpl[2 * start:2 * stop] + b"\0\0" * (end + SAMPLE_PAD - stop)
        if sm24 is not None:
            new_sm24 += sm24[start:stop] + b"\0" * (end + SAMPLE_PAD - stop)
        new_sample[s] = len(new_shdr)
        shift = at - start
        new_shdr.append([name, start + shift, end + shift, loop_start + shift,
                         loop_end + shift, rest])
    for record in new_shdr:
        rate, pitch, correction, link, kind = struct.unpack("<IBbHH", record[5])
        link = new_sample.get(link, 0)
        record[5] = struct.pack("<IBbHH", rate, pitch, correction, link, kind)
    shdr_body = b"".join(struct.pack("<20sIIII10s", *r) for r in new_shdr)
    shdr_body += shdr[-1]  # EOS

    def zone_lists(headers, name_size, ref_gen, ref_map):
        hdr, bag, gen, mod = bytearray(), bytearray(), bytearray(), bytearray()
        for header, kept in headers:
            hdr += header[:name_size] + struct.pack("<H", len(bag) // 4) + header[name_size + 2:]
            for gens, mods, ref in kept:
                bag += struct.pack("<HH", len(gen) // 4, len(mod) // 10)
                for g in gens:
                    oper = struct.unpack_from("<H", g)[0]
                    if oper == ref_gen:
                        g = struct.pack("<HH", oper, ref_map[ref])
                    gen += g
                mod += b"".join(mods)
        return hdr, bag, gen, mod

    new_inst = {old: n for n, (old, _, _) in enumerate(kept_insts)}
    p_hdr, p_bag, p_gen, p_mod = zone_lists(
        kept_presets,
        24, GEN_INSTRUMENT, new_inst)
    i_hdr, i_bag, i_gen, i_mod = zone_lists(
        [(h, kept) for _, h, kept in kept_insts], 20, GEN_SAMPLE_ID, new_sample)
    # The terminal records.
    p_hdr += b"EOP".ljust(20, b"\0") + struct.pack("<HHHIII", 0, 0, len(p_bag) // 4, 0, 0, 0)
    p_bag += struct.pack("<HH", len(p_gen) // 4, len(p_mod) // 10)
    p_mod += b"\0" * 10
    p_gen += b"\0" * 4
    i_hdr += b"EOI".ljust(20, b"\0") + struct.pack("<H", len(i_bag) // 4)
    i_bag += struct.pack("<HH", len(i_gen) // 4, len(i_mod) // 10)
    i_mod += b"\0" * 10
    i_gen += b"\0" * 4

    info = b"INFO"
    for cid, body in parts["INFO"]:
        if cid == "INAM":
            body = text("Beatrecall GM subset")
        elif cid == "ICMT":
            continue
        info += chunk(cid, body)
    comment = f"Cut from {source_name} for Beatrecall: only the presets and keys it plays."
    info += chunk("ICMT", text(comment))
    sdta = b"sdta" + chunk("smpl", bytes(new_smpl))
    if sm24 is not None:
        sdta += chunk("sm24", bytes(new_sm24))
    pdta = b"pdta" + b"".join(chunk(n, bytes(b)) for n, b in (
        (PHDR, p_hdr), (PBAG, p_bag), (PMOD, p_mod), (PGEN, p_gen), (INST, i_hdr),
        (IBAG, i_bag), (IMOD, i_mod), (IGEN, i_gen), (SHDR, shdr_body)))
    body = b"sfbk" + chunk("LIST", info) + chunk("LIST", sdta) + chunk("LIST", pdta)
    return chunk("RIFF", body)


def main(argv):
    if len(argv) not in (4, 5):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    catalogue, source, target = argv[1:4]
    with open(catalogue, encoding="utf-8") as f:
        wanted = played(f.read())
    with open(source, "rb") as f:
        data = f.read()
    try:
        parts = read_soundfont(data)
        kept_presets, kept_insts, samples = cut(parts, wanted)
    except ValueError as e:
        print(f"cut_soundfont: {source}: {e}", file=sys.stderr)
        return 1
    out = write(parts, kept_presets, kept_insts, samples, source.rsplit("/", 1)[-1])
    with open(target, "wb") as f:
        f.write(out)
    if len(argv) == 5:
        with open(argv[4], encoding="utf-8") as f:
            copyright_text = f.read()
        name = target.rsplit("/", 1)[-1]
        with open(target + ".LICENSE", "w", encoding="utf-8") as f:
            f.write(f"{name} is cut from {source} (Debian package fluid-soundfont-gm)\n"
                    "by Beatrecall's tools/gen/cut_soundfont.py: the presets and keys the\n"
                    "game plays, their data unchanged. The soundfont's copyright and\n"
                    "licence, as the package states them:\n\n" + copyright_text)
    described = ", ".join(f"{b}:{p} keys {sorted(k)}" for (b, p), k in sorted(wanted.items()))
    print(f"cut_soundfont: {target}: {len(out)} bytes; {described}; "
          f"{len(kept_insts)} instruments, {len(samples)} samples")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
