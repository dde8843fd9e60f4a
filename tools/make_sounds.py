#!/usr/bin/env python3
"""Synthesises the game's sound effects into assets/sounds/ as mono 16-bit WAV files.

    python3 tools/make_sounds.py [output-folder]

Uses the standard library only and a fixed noise seed, so the files come out the same on every
run. Three of the effects are played at pitch 3 (three times faster and higher), so they are
written a third as high and three times as long as they are meant to sound.
"""

import math
import os
import struct
import sys
import wave

RATE = 44100


class Noise:
    """White noise from a small linear congruential generator: the same on every machine."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (1664525 * self.state + 1013904223) & 0xFFFFFFFF
        return self.state / 2147483648.0 - 1.0


class BandFilter:
    """A state-variable filter giving low-pass and band-pass outputs; the cutoff may move."""

    def __init__(self, damping):
        self.low = 0.0
        self.band = 0.0
        self.damping = damping

    def step(self, x, cutoff):
        f = 2.0 * math.sin(math.pi * min(cutoff, RATE / 6.0) / RATE)
        self.low += f * self.band
        high = x - self.low - self.damping * self.band
        self.band += f * high
        return self.low, self.band


def frames(seconds):
    return int(seconds * RATE)


def edges(samples, fade_in=0.003, fade_out=0.01):
    """Short fades at both ends, so that no effect starts or stops with a click."""
    n = len(samples)
    a, b = frames(fade_in), frames(fade_out)
    for i in range(min(a, n)):
        samples[i] *= i / a
    for i in range(min(b, n)):
        samples[n - 1 - i] *= i / b
    return samples


def normalise(samples, peak):
    top = max(abs(s) for s in samples) or 1.0
    return [s * peak / top for s in samples]


def glide(start, end, t):
    """Exponential glide from start to end as t goes 0..1."""
    return start * (end / start) ** t


def whoosh():
    """The throw: a breath of noise whose band rises and falls as the dart passes."""
    n, noise, band = frames(0.38), Noise(11), BandFilter(0.35)
    out = []
    for i in range(n):
        t = i / n
        centre = 450.0 + 1700.0 * math.sin(math.pi * t) ** 2
        _, bp = band.step(noise.next(), centre)
        envelope = math.sin(math.pi * t ** 0.8) ** 2
        out.append(bp * envelope)
    return edges(normalise(out, 0.9))


def thunk():
    """A dart landing: a short woody knock, falling in pitch. Played at pitch 3."""
    n, noise, lowpass = frames(0.45), Noise(23), BandFilter(1.2)
    out, phase = [], 0.0
    for i in range(n):
        t = i / RATE
        phase += 2.0 * math.pi * glide(60.0, 30.0, min(t / 0.3, 1.0)) / RATE
        body = math.sin(phase) * math.exp(-t * 11.0)
        low, _ = lowpass.step(noise.next(), 900.0)
        knock = low * math.exp(-t * 45.0) * 1.5
        out.append(body + knock)
    return edges(normalise(out, 0.85), fade_in=0.002)


def boom():
    """A bomb: a dull thump under rumbling noise whose brightness dies away."""
    n, noise, lowpass = frames(1.3), Noise(37), BandFilter(0.9)
    out, phase = [], 0.0
    for i in range(n):
        t = i / RATE
        phase += 2.0 * math.pi * glide(70.0, 32.0, min(t / 0.6, 1.0)) / RATE
        thump = math.sin(phase) * math.exp(-t * 4.0)
        low, _ = lowpass.step(noise.next(), glide(2400.0, 160.0, min(t / 0.9, 1.0)))
        rumble = low * math.exp(-t * 3.2) * (1.0 - math.exp(-t * 400.0))
        out.append(0.8 * thump + 1.4 * rumble)
    return edges(normalise(out, 0.9), fade_out=0.05)


def pop():
    """A balloon bursting: a bright snap that drops in pitch at once. Played at pitch 3.

    Driven into a soft saturation, so that it carries as much as the throw's longer breath: the
    burst is what a player plays for."""
    n, noise, band = frames(0.33), Noise(41), BandFilter(0.6)
    out, phase = [], 0.0
    for i in range(n):
        t = i / RATE
        phase += 2.0 * math.pi * glide(420.0, 140.0, min(t / 0.15, 1.0)) / RATE
        tone = math.sin(phase) * math.exp(-t * 15.0)
        _, bp = band.step(noise.next(), 1300.0)
        snap = bp * math.exp(-t * 70.0) * 2.0
        out.append(tone + snap)
    out = [math.tanh(2.0 * s) for s in normalise(out, 1.0)]
    return edges(normalise(out, 0.9), fade_in=0.001)


def swish():
    """A cleared dart: a soft, airy swish, quieter than the throw. Played at pitch 3."""
    n, noise, band = frames(0.6), Noise(53), BandFilter(0.5)
    out = []
    for i in range(n):
        t = i / n
        _, bp = band.step(noise.next(), glide(850.0, 380.0, t))
        envelope = math.sin(math.pi * t) ** 1.5
        out.append(bp * envelope)
    return edges(normalise(out, 0.5))


def tock():
    """A button press: a short, soft, rounded blip that bends down a little, like a bubble."""
    n, noise, band = frames(0.09), Noise(61), BandFilter(0.8)
    out, phase = [], 0.0
    for i in range(n):
        t = i / RATE
        phase += 2.0 * math.pi * glide(990.0, 620.0, min(t / 0.06, 1.0)) / RATE
        tone = math.sin(phase) * math.exp(-t * 45.0)
        _, bp = band.step(noise.next(), 3000.0)
        click = bp * math.exp(-t * 400.0) * 0.6
        out.append(tone + click)
    return edges(normalise(out, 0.6), fade_in=0.001, fade_out=0.02)


def bell(frequency, t):
    """A soft bell partial set: the fundamental with a quieter octave and twelfth."""
    w = 2.0 * math.pi * frequency * t
    return math.sin(w) + 0.35 * math.sin(2.0 * w) + 0.12 * math.sin(3.0 * w)


def notes(sequence, total, decay):
    """Bell notes (frequency, start seconds) mixed over `total` seconds, each dying away."""
    out = [0.0] * frames(total)
    for frequency, start in sequence:
        first = frames(start)
        for i in range(first, len(out)):
            t = (i - first) / RATE
            out[i] += bell(frequency, t) * math.exp(-t * decay) * min(t / 0.004, 1.0)
    return out


def chime():
    """A cleared sub-stage or stage: three quick bell notes rising (C6, E6, G6)."""
    out = notes([(1046.5, 0.0), (1318.5, 0.07), (1568.0, 0.14)], 0.75, 7.0)
    return edges(normalise(out, 0.8), fade_in=0.001, fade_out=0.05)


def fanfare():
    """The result after a clear: a bright major arpeggio up to a held top note."""
    out = notes([(523.25, 0.0), (659.25, 0.1), (783.99, 0.2), (1046.5, 0.3), (1318.5, 0.3)],
                1.3, 3.2)
    return edges(normalise(out, 0.8), fade_in=0.001, fade_out=0.08)


def sigh():
    """The result after a failure: two falling tones, the second lower and longer."""
    n = frames(0.95)
    out, phase = [], 0.0
    for i in range(n):
        t = i / RATE
        if t < 0.32:
            f, local, length = glide(440.0, 392.0, t / 0.32), t, 0.32
        else:
            f, local, length = glide(370.0, 262.0, (t - 0.32) / 0.63), t - 0.32, 0.63
        phase += 2.0 * math.pi * f / RATE
        tone = math.sin(phase) + 0.3 * math.sin(2.0 * phase) + 0.15 * math.sin(3.0 * phase)
        envelope = min(local / 0.02, 1.0) * (1.0 - local / length) ** 0.6
        out.append(tone * envelope)
    return edges(normalise(out, 0.7), fade_out=0.05)


def wrong():
    """A dark balloon burst: a low buzzing blurt that sags in pitch, the sound of a mistake."""
    n, noise, lowpass = frames(0.62), Noise(67), BandFilter(0.8)
    out, phase = [], 0.0
    for i in range(n):
        t = i / RATE
        phase += 2.0 * math.pi * glide(190.0, 82.0, min(t / 0.5, 1.0)) / RATE
        # Odd harmonics give the buzz; the slow wobble keeps it from sounding like a tone.
        buzz = sum(math.sin(k * phase) / k for k in (1, 3, 5, 7)) * (1.0 + 0.25 * math.sin(t * 38.0))
        low, _ = lowpass.step(noise.next(), 700.0)
        envelope = min(t / 0.02, 1.0) * math.exp(-t * 3.4)
        out.append((buzz + 0.35 * low) * envelope)
    return edges(normalise(out, 0.8), fade_out=0.06)


def thud():
    """A miss: a soft, low thud of a dart landing in the ground, rounder and quieter than a pop."""
    n, noise, lowpass = frames(0.28), Noise(79), BandFilter(1.0)
    out, phase = [], 0.0
    for i in range(n):
        t = i / RATE
        phase += 2.0 * math.pi * glide(120.0, 55.0, min(t / 0.12, 1.0)) / RATE
        body = math.sin(phase) * math.exp(-t * 16.0)
        low, _ = lowpass.step(noise.next(), 500.0)
        dust = low * math.exp(-t * 30.0) * 0.8
        out.append((body + dust) * min(t / 0.004, 1.0))
    return edges(normalise(out, 0.8), fade_in=0.002, fade_out=0.03)


SOUNDS = {
    "dart_throw": whoosh,
    "dart_end": thunk,
    "explosion": boom,
    "pop_1": pop,
    "dart_remove": swish,
    "button": tock,
    "clear": chime,
    "result_success": fanfare,
    "result_fail": sigh,
    "dark_burst": wrong,
    "miss": thud,
}


def write_wav(path, samples):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        pcm = b"".join(struct.pack("<h", max(-32767, min(32767, round(s * 32767)))) for s in samples)
        out.writeframes(pcm)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "assets", "sounds")
    os.makedirs(folder, exist_ok=True)
    for name, make in SOUNDS.items():
        path = os.path.join(folder, name + ".wav")
        samples = make()
        write_wav(path, samples)
        print(f"{path}: {len(samples) / RATE:.2f} s")


if __name__ == "__main__":
    main()
