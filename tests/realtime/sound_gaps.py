#!/usr/bin/env python3
"""Realtime sound against the headless render of the same ticks.

Runs tuvrik in realtime with SDL's dummy video and disk audio drivers (the
disk driver pulls frames at the real rate and writes what it got), with
CPU-bound processes beside it, then renders the same ticks headless, and
counts the stretches of constant level of at least --gap-ms in each. A gap
that the realtime run has and the render has not is a fault.

Usage: sound_gaps.py TUVRIK --card=sb|gus [--seconds=60] [--hogs=2] [--gap-ms=10] [--tries=1]
Prints the counts; exits 1 when the realtime run has gaps that the render has
not, in every one of --tries runs: a shared machine may stall a whole run
once, which is not the program's fault, but not every time.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import wave

TICKS_PER_SECOND = 35


def constant_stretches(samples, frame_bytes, rate, gap_ms, skip_frames=0):
    """(start frame, length, frame) of the stretches of identical frames lasting gap_ms or more."""
    least = rate * gap_ms // 1000
    frames = len(samples) // frame_bytes
    found = []
    run_start = skip_frames
    for i in range(skip_frames + 1, frames + 1):
        if i < frames and samples[i * frame_bytes:(i + 1) * frame_bytes] == \
                samples[run_start * frame_bytes:(run_start + 1) * frame_bytes]:
            continue
        if i - run_start >= least:
            found.append((run_start, i - run_start,
                          samples[run_start * frame_bytes:(run_start + 1) * frame_bytes]))
        run_start = i
    return found


def first_sound(samples, frame_bytes, silence):
    for i in range(len(samples) // frame_bytes):
        if samples[i * frame_bytes:(i + 1) * frame_bytes] != silence:
            return i
    return len(samples) // frame_bytes


def read_streams(rendered_wav, device_raw):
    """The headless render and what the disk audio driver took, each from
    its first sound on: both begin with the silence before the music, the
    device's also with its prebuffering. Returns (rate, frame_bytes, render,
    device, and the frames of silence cut from the render and the device)."""
    with wave.open(rendered_wav, "rb") as w:
        rate = w.getframerate()
        frame_bytes = w.getnchannels() * w.getsampwidth()
        render = w.readframes(w.getnframes())
    with open(device_raw, "rb") as f:
        device = f.read()
    silence = b"\x80" * frame_bytes if frame_bytes == 1 else b"\x00" * frame_bytes
    r0 = first_sound(render, frame_bytes, silence)
    d0 = first_sound(device, frame_bytes, silence)
    return rate, frame_bytes, render[r0 * frame_bytes:], device[d0 * frame_bytes:], r0, d0


def measure(args):
    """One realtime run against the render; the number of gaps only the
    realtime run has."""
    escape_tick = args.seconds * TICKS_PER_SECOND
    with tempfile.TemporaryDirectory() as work:
        raw = os.path.join(work, "device.raw")
        rendered = os.path.join(work, "render.wav")
        hogs = [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(args.hogs)]
        try:
            env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="disk",
                       SDL_DISKAUDIOFILE=raw)
            subprocess.run([args.tuvrik, "--sound=" + args.card, "--escape-at=%d" % escape_tick],
                           env=env, check=True, stdout=subprocess.DEVNULL,
                           stdin=subprocess.DEVNULL)
        finally:
            for hog in hogs:
                hog.kill()
                hog.wait()
        subprocess.run([args.tuvrik, "--headless", "--sound=" + args.card,
                        "--escape-at=%d" % escape_tick, "--record=" + rendered],
                       check=True, stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        rate, frame_bytes, render, device, _, _ = read_streams(rendered, raw)

    # Compare from the first sound on, up to the end of the shorter stream.
    length = min(len(device), len(render)) // frame_bytes
    device = device[:length * frame_bytes]
    render = render[:length * frame_bytes]
    device_gaps = constant_stretches(device, frame_bytes, rate, args.gap_ms)
    render_gaps = constant_stretches(render, frame_bytes, rate, args.gap_ms)
    # A realtime gap is the render's own when the render has one of the same
    # level and about the same length near it (an earlier hiccup may have
    # moved it by a little).
    window = 2 * rate
    unused = list(render_gaps)
    extra = []
    for start, gap_length, level in device_gaps:
        match = next((g for g in unused if g[2] == level and abs(g[0] - start) <= window and
                      abs(g[1] - gap_length) <= max(gap_length, g[1]) // 10 + rate // 100),
                     None)
        if match:
            unused.remove(match)
        else:
            extra.append(start)
    same = device == render
    print("card %s: %.1f s compared; gaps of %d ms or more: realtime %d, headless %d, "
          "only in realtime %d%s; streams %s" % (
              args.card, length / rate, args.gap_ms, len(device_gaps), len(render_gaps),
              len(extra),
              " (at %s s)" % ", ".join("%.2f" % (g / rate) for g in extra[:12]) if extra else "",
              "identical" if same else "differ"), flush=True)
    return len(extra)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tuvrik")
    parser.add_argument("--card", choices=["sb", "gus"], required=True)
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--hogs", type=int, default=2)
    parser.add_argument("--gap-ms", type=int, default=10)
    parser.add_argument("--tries", type=int, default=1)
    args = parser.parse_args()
    for attempt in range(1, args.tries + 1):
        if measure(args) == 0:
            return 0
        if attempt < args.tries:
            print("gaps only in realtime: trying again, in case the machine stalled", flush=True)
    return 1


if __name__ == "__main__":
    sys.exit(main())
