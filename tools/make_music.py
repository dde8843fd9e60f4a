#!/usr/bin/env python3
"""Synthesises the game's music loop into assets/sounds/music.wav as a mono 16-bit WAV file.

    python3 tools/make_music.py [output-file]

A light, bouncy 24-second loop at 22.05 kHz (120 beats a minute, twelve bars of C, G, A minor and F): a soft
bass, a warm pad, a mallet tune in three phrases and quiet off-beat ticks. Every note is written
into a ring the length of the loop, so a note still ringing at the end goes on at the start:
the file plays over and over with no seam to hear. Standard library only, fixed noise seed: the
file comes out the same on every run.
"""

import math
import os
import struct
import sys
import wave

# Half the effects' rate: the loop has little above 5 kHz, and at 44.1 kHz it would be 2.1 MB that
# does not compress, the most of the browser build's first visit.
RATE = 22050
BEAT = 0.5                     # seconds: 120 beats a minute
BARS = 12
LENGTH = int(BARS * 4 * BEAT * RATE)

# Chord roots and their triads (MIDI note numbers), one chord a bar.
CHORDS = [(48, (60, 64, 67)), (43, (59, 62, 67)), (45, (60, 64, 69)), (41, (60, 65, 69))] * 3

# The tune: (bar, beat within the bar, MIDI note, length in beats). Three four-bar phrases, the
# third an answer to the first.
TUNE = [
    (0, 0, 72, 1), (0, 1, 76, 1), (0, 2, 79, 1.5), (0, 3.5, 76, 0.5),
    (1, 0, 74, 1.5), (1, 1.5, 71, 0.5), (1, 2, 74, 2),
    (2, 0, 72, 1), (2, 1, 76, 1), (2, 2, 81, 1), (2, 3, 79, 1),
    (3, 0, 77, 1), (3, 1, 76, 1), (3, 2, 74, 2),
    (4, 0, 79, 0.5), (4, 0.5, 76, 0.5), (4, 1, 72, 1), (4, 2, 76, 1), (4, 3, 79, 1),
    (5, 0, 79, 1), (5, 1, 78, 0.5), (5, 1.5, 79, 0.5), (5, 2, 83, 2),
    (6, 0, 81, 1.5), (6, 1.5, 79, 0.5), (6, 2, 76, 1), (6, 3, 72, 1),
    (7, 0, 74, 1), (7, 1, 77, 1), (7, 2, 81, 1), (7, 3, 79, 1),
    (8, 0, 72, 1), (8, 1, 76, 1), (8, 2, 79, 1.5), (8, 3.5, 81, 0.5),
    (9, 0, 79, 1), (9, 1, 74, 1), (9, 2, 71, 1), (9, 3, 74, 1),
    (10, 0, 76, 1), (10, 1, 72, 1), (10, 2, 69, 1), (10, 3, 72, 1),
    (11, 0, 74, 1.5), (11, 1.5, 72, 0.5), (11, 2, 72, 2),
]


def hz(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


def at(bar, beat):
    return int((bar * 4 + beat) * BEAT * RATE)


def add(ring, start, samples):
    """Mixes `samples` into the ring from `start`, going on at the ring's start past its end."""
    for i, s in enumerate(samples):
        ring[(start + i) % LENGTH] += s


def bass(note, beats):
    """A round plucked bass: sine and a little second harmonic, dying away."""
    f, n = hz(note), int((beats * BEAT + 0.3) * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        w = 2.0 * math.pi * f * t
        attack = min(t / 0.008, 1.0)
        out.append((math.sin(w) + 0.25 * math.sin(2.0 * w)) * attack * math.exp(-t * 2.2))
    return out


def pad(notes, beats):
    """A warm pad: three soft, slightly detuned triangle-like tones that swell and fade."""
    n = int(beats * BEAT * RATE)
    fade = int(0.35 * RATE)
    out = [0.0] * (n + fade)
    for note in notes:
        for detune in (0.998, 1.002):
            f = hz(note) * detune
            for i in range(len(out)):
                w = 2.0 * math.pi * f * i / RATE
                out[i] += math.sin(w) + math.sin(3.0 * w) / 9.0
    for i in range(len(out)):
        t = i / RATE
        swell = min(t / 0.25, 1.0)
        release = 1.0 if i < n else max(0.0, 1.0 - (i - n) / fade)
        out[i] *= swell * release * 0.12
    return out


def mallet(note, beats):
    """A mallet note: a bright strike that rings and dies, like a small marimba."""
    f, n = hz(note), int((beats * BEAT + 0.5) * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        w = 2.0 * math.pi * f * t
        attack = min(t / 0.003, 1.0)
        body = math.sin(w) * math.exp(-t * 4.5)
        strike = 0.3 * math.sin(4.0 * w) * math.exp(-t * 30.0)
        out.append((body + strike) * attack)
    return out


class Noise:
    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (1664525 * self.state + 1013904223) & 0xFFFFFFFF
        return self.state / 2147483648.0 - 1.0


def tick(noise):
    """A soft off-beat tick: a breath of high-passed noise, 60 ms."""
    n, last, out = int(0.06 * RATE), 0.0, []
    for i in range(n):
        x = noise.next()
        high = x - last
        last = x
        out.append(high * math.exp(-i / RATE * 70.0) * min(i / 40.0, 1.0))
    return out


def make():
    ring = [0.0] * LENGTH
    noise = Noise(71)
    for bar, (root, triad) in enumerate(CHORDS):
        add(ring, at(bar, 0), [s * 0.55 for s in bass(root, 1.5)])
        add(ring, at(bar, 2), [s * 0.45 for s in bass(root + 12 if bar % 2 else root, 1.5)])
        add(ring, at(bar, 0), pad(triad, 4))
        for beat in (0.5, 1.5, 2.5, 3.5):
            add(ring, at(bar, beat), [s * 0.08 for s in tick(noise)])
    for bar, beat, note, beats in TUNE:
        add(ring, at(bar, beat), [s * 0.32 for s in mallet(note, beats)])
    top = max(abs(s) for s in ring) or 1.0
    return [s * 0.6 / top for s in ring]


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "assets", "sounds", "music.wav")
    samples = make()
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(
            struct.pack("<h", max(-32767, min(32767, round(s * 32767)))) for s in samples))
    print(f"{path}: {len(samples) / RATE:.2f} s")


if __name__ == "__main__":
    main()
