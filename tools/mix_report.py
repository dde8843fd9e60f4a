#!/usr/bin/env python3
"""Measures a recorded mix or a sound file: level, peaks, quiet share, and a loop's seam.

    python3 tools/mix_report.py FILE.wav [--loop]

Reads 16-bit or 32-bit integer and 32-bit float WAVE files (plain or extensible), mono or
stereo, with the standard library only. Prints the whole file's RMS and peak in dBFS, the samples
at or beyond full scale, and how many 100 ms windows lie under -60 dBFS. With --loop the file is a
loop: it also prints the jump at the seam (last sample to first) against the largest jump between
neighbours inside the file, and the level of the last and first 10 ms, so a click shows.

    python3 tools/mix_report.py MIX.wav --trace TRACE.jsonl --onset EVENT

With a game's trace of the same run (--trace), each sound the trace names is measured in the mix:
the loudest 50 ms within 0.4 s of its start, as the median over its plays, in dBFS. The trace's
clock is pinned to the recording by the first trace line whose "game" or "name" is EVENT (Lobby,
dart_throw...), taken to start where the recording first rises above -70 dBFS.
"""

import array
import json
import math
import struct
import sys

FLOAT_FORMAT = 3
EXTENSIBLE = 0xFFFE


def read_wav(path):
    """Returns (rate, channels, samples as floats in -1..1, interleaved)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise SystemExit(f"mix_report: {path}: not a WAVE file")
    pos, fmt, body = 12, None, None
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        chunk = data[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            fmt = chunk
        elif tag == b"data":
            body = chunk
        pos += 8 + size + (size & 1)
    if fmt is None or body is None:
        raise SystemExit(f"mix_report: {path}: no fmt or data chunk")
    kind, channels, rate = struct.unpack("<HHI", fmt[:8])
    bits = struct.unpack("<H", fmt[14:16])[0]
    if kind == EXTENSIBLE and len(fmt) >= 26:
        kind = struct.unpack("<H", fmt[24:26])[0]
    if kind == FLOAT_FORMAT and bits == 32:
        samples = array.array("f")
        samples.frombytes(body[:len(body) // 4 * 4])
        return rate, channels, list(samples)
    if bits == 16:
        samples = array.array("h")
        samples.frombytes(body[:len(body) // 2 * 2])
        return rate, channels, [s / 32768.0 for s in samples]
    if bits == 32:
        samples = array.array("i")
        samples.frombytes(body[:len(body) // 4 * 4])
        return rate, channels, [s / 2147483648.0 for s in samples]
    raise SystemExit(f"mix_report: {path}: {bits}-bit format {kind} is not read")


def db(value):
    return 20.0 * math.log10(value) if value > 0 else float("-inf")


def rms(values):
    return math.sqrt(sum(v * v for v in values) / len(values)) if values else 0.0


def option(name):
    if name in sys.argv:
        at = sys.argv.index(name)
        if at + 1 < len(sys.argv):
            return sys.argv[at + 1]
    return None


def per_sound(rate, channels, samples, trace_file, onset_event):
    with open(trace_file) as f:
        lines = [json.loads(line) for line in f if line.strip()]
    pinned = next((l["t"] for l in lines
                   if l.get("game") == onset_event or l.get("name") == onset_event), None)
    if pinned is None:
        raise SystemExit(f"mix_report: {trace_file}: no line names {onset_event}")
    first = next((i // channels for i, s in enumerate(samples) if abs(s) > 10 ** (-70 / 20)), 0)
    offset = first / rate - pinned
    short = rate // 20
    levels = {}
    for line in lines:
        if line.get("event") != "sound":
            continue
        start = int((line["t"] + offset) * rate)
        loudest = 0.0
        for at in range(start, start + int(0.4 * rate) - short, short // 5):
            window = samples[at * channels:(at + short) * channels]
            loudest = max(loudest, rms(window))
        levels.setdefault(line["name"], []).append(db(loudest))
    for name, values in sorted(levels.items()):
        values.sort()
        print(f"  {name:15s} {values[len(values) // 2]:6.1f} dBFS (loudest 50 ms, median of "
              f"{len(values)})")


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    for name in ("--trace", "--onset"):
        if option(name) in args:
            args.remove(option(name))
    if len(args) != 1:
        raise SystemExit(__doc__)
    rate, channels, samples = read_wav(args[0])
    frames = len(samples) // channels
    print(f"{args[0]}: {frames / rate:.2f} s, {rate} Hz, {channels} channel(s)")
    peak = max((abs(s) for s in samples), default=0.0)
    clipped = sum(1 for s in samples if abs(s) >= 0.9999)
    print(f"RMS {db(rms(samples)):.1f} dBFS, peak {db(peak):.2f} dBFS, "
          f"{clipped} sample(s) at full scale")
    window = rate // 10 * channels
    windows = [samples[i:i + window] for i in range(0, len(samples) - window + 1, window)]
    quiet = sum(1 for w in windows if db(rms(w)) < -60.0)
    print(f"100 ms windows under -60 dBFS: {quiet} of {len(windows)}")
    if option("--trace"):
        per_sound(rate, channels, samples, option("--trace"), option("--onset") or "Lobby")
    if "--loop" in sys.argv:
        step = max(abs(samples[i] - samples[i - channels]) for i in range(channels, len(samples)))
        seam = max(abs(samples[c] - samples[len(samples) - channels + c]) for c in range(channels))
        edge = rate // 100 * channels
        print(f"loop seam jump {seam:.4f} (largest jump inside {step:.4f}); "
              f"last 10 ms {db(rms(samples[-edge:])):.1f} dBFS, "
              f"first 10 ms {db(rms(samples[:edge])):.1f} dBFS")


if __name__ == "__main__":
    main()
