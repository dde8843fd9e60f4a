#!/usr/bin/env python3
"""Measures a recorded mix or a sound file: level, peaks, quiet share, and a loop's seam.

    python3 tools/mix_report.py FILE.wav [--loop]

Reads 16-bit or 32-bit integer and 32-bit float WAVE files (plain or extensible), mono or
stereo, with the standard library only. Prints the whole file's RMS and peak in dBFS, the samples
at or beyond full scale, and how many 100 ms windows lie under -60 dBFS. With --loop the file is a
loop: it also prints the jump at the seam (last sample to first) against the largest jump between
neighbours inside the file, and the level of the last and first 10 ms, so a click shows.
"""

import array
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


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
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
    if "--loop" in sys.argv:
        step = max(abs(samples[i] - samples[i - channels]) for i in range(channels, len(samples)))
        seam = max(abs(samples[c] - samples[len(samples) - channels + c]) for c in range(channels))
        edge = rate // 100 * channels
        print(f"loop seam jump {seam:.4f} (largest jump inside {step:.4f}); "
              f"last 10 ms {db(rms(samples[-edge:])):.1f} dBFS, "
              f"first 10 ms {db(rms(samples[:edge])):.1f} dBFS")


if __name__ == "__main__":
    main()
