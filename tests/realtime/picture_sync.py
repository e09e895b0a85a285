#!/usr/bin/env python3
"""Measures how far the window's picture is from the sound being heard.

Plays the first 20 seconds of the show in a window on a virtual X display,
with SDL's disk audio driver (it takes frames at the real rate and writes
them to a file), and takes screenshots of the window while noting how much
sound the driver has taken. Each screenshot is then found among headless
snapshots of every tick, and the sound taken among the headless render of
the same ticks: their difference is how early (+) or late (-) the picture
comes. The file's size moves in stdio-buffer steps, so the sound is known
to within a buffer: use the Gravis Ultrasound, whose 16-bit stereo frames
make the steps 23 ms; the Sound Blaster's are 186 ms.

Usage: python3 tests/realtime/picture_sync.py [TUVRIK] [--card=gus|sb]
Needs Xvfb, xdotool, xwd (Debian's x11-apps) and ffmpeg.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

from sound_gaps import read_streams

TICKS_PER_SECOND = 35
FIRST_TICK, LAST_TICK = 250, 700  # the animation and the pictures: every frame differs
WIDTH, HEIGHT = 320, 200
FRAME = WIDTH * HEIGHT * 3
SAMPLE_STEP = 7 * 3  # compare every 7th pixel: enough to tell ticks apart


def rgb_of(path):
    """The top left 320x200 of an image file, as RGB bytes."""
    return subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-frames:v", "1",
                           "-vf", "crop=%d:%d:0:0" % (WIDTH, HEIGHT), "-f", "rawvideo",
                           "-pix_fmt", "rgb24", "-"],
                          check=True, capture_output=True).stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tuvrik", nargs="?", default="build/tuvrik")
    parser.add_argument("--card", choices=["gus", "sb"], default="gus")
    args = parser.parse_args()
    escape = "--escape-at=%d" % (LAST_TICK + 40)

    with tempfile.TemporaryDirectory() as work:
        # The reference: a snapshot at every tick, and the sound, headless.
        snapshots = ["--snapshot=%d:%s/s-%04d.png" % (t, work, t)
                     for t in range(FIRST_TICK, LAST_TICK + 1)]
        subprocess.run([args.tuvrik, "--headless", "--sound=" + args.card, "--no-aspect", escape,
                        "--record=%s/render.wav" % work] + snapshots,
                       check=True, stdout=subprocess.DEVNULL)
        ticks = subprocess.run(["ffmpeg", "-v", "error", "-start_number", str(FIRST_TICK), "-i",
                                work + "/s-%04d.png", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                               check=True, capture_output=True).stdout
        references = [ticks[i * FRAME:(i + 1) * FRAME][::SAMPLE_STEP]
                      for i in range(LAST_TICK - FIRST_TICK + 1)]

        # The window, at one screen pixel per pixel, and its screenshots.
        raw = os.path.join(work, "device.raw")
        display_file = os.path.join(work, "display")
        with open(display_file, "w") as fd:
            xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(fd.fileno()), "-screen", "0",
                                     "640x480x24"], pass_fds=[fd.fileno()],
                                    stderr=subprocess.DEVNULL)
        shots = []
        try:
            for _ in range(50):
                if os.path.getsize(display_file) > 0:
                    break
                time.sleep(0.1)
            with open(display_file) as f:
                display = ":" + f.read().strip()
            env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="disk",
                       SDL_DISKAUDIOFILE=raw)
            show = subprocess.Popen([args.tuvrik, "--sound=" + args.card, "--no-aspect",
                                     "--scale=1", escape],
                                    env=env, stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
            window = None
            for _ in range(100):
                found = subprocess.run(["xdotool", "search", "--pid", str(show.pid), "--name",
                                        "Tuvrik"], env=env, capture_output=True, text=True)
                if found.stdout.split():
                    window = found.stdout.split()[0]
                    break
                time.sleep(0.1)
            if window is None:
                show.kill()
                sys.exit("picture_sync: the program opened no window")
            while show.poll() is None:
                time.sleep(0.137)  # not a multiple of the frame time
                path = os.path.join(work, "shot-%d.xwd" % len(shots))
                before = os.path.getsize(raw) if os.path.exists(raw) else 0
                taken = subprocess.run(["xwd", "-id", window, "-silent", "-out", path],
                                       env=env, stderr=subprocess.DEVNULL).returncode == 0
                after = os.path.getsize(raw) if os.path.exists(raw) else 0
                if taken:
                    shots.append(((before + after) / 2, path))
        finally:
            xvfb.kill()
            xvfb.wait()

        # Both streams are aligned on their first sound.
        rate, frame_bytes, _, _, render_start, device_start = read_streams(
            work + "/render.wav", raw)
        offset = render_start - device_start
        leads = []
        for taken, picture in shots:
            pixels = rgb_of(picture)
            if len(pixels) != FRAME:
                continue
            sample = pixels[::SAMPLE_STEP]
            errors = [sum(abs(a - b) for a, b in zip(sample, ref)) / len(sample)
                      for ref in references]
            best = min(range(len(errors)), key=errors.__getitem__)
            tick = FIRST_TICK + best
            # A picture between two snapshots' matches neither well; the range's
            # ends may stand for ticks outside it.
            if errors[best] > 8 or tick in (FIRST_TICK, LAST_TICK):
                continue
            heard = (taken / frame_bytes + offset) / rate
            leads.append((tick / TICKS_PER_SECOND - heard) * 1000)
    if not leads:
        sys.exit("picture_sync: no screenshot matched a tick")
    leads.sort()
    print("picture ahead of the sound (%s), over %d screenshots: median %+.0f ms, "
          "from %+.0f to %+.0f ms" % (args.card, len(leads), leads[len(leads) // 2], leads[0],
                                      leads[-1]))


if __name__ == "__main__":
    main()
