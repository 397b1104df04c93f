#!/usr/bin/env python3
"""sponge-farm on a real Slurm cluster (scripts/test-cluster.sh starts a one-node one): a
render submitted as an array of parts and a join, as an image sequence and as a lossless
video, is byte for byte the uninterrupted run; a camera that stands still across a part's
start is repaired by the join; what sponge-farm cannot do it says before submitting.

Usage: farm_test.py --farm PATH --render PATH --conf SLURM_CONF [unittest arguments]
"""

import argparse
import glob
import os
import re
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

FARM = RENDER = CONF = ""
JOBS_TIMEOUT = 1200  # a deadline for the jobs, not a duration: far beyond what they take


def env():
    return dict(os.environ, SLURM_CONF=CONF)


def run(*args, check=True):
    return subprocess.run(list(args), env=env(), capture_output=True, text=True, check=check, timeout=JOBS_TIMEOUT)


def png_pixels(path):
    """The RGB bytes of an 8-bit RGB PNG without interlacing, as sponge-render writes them."""
    with open(path, "rb") as f:
        data = f.read()
    at, idat, width, height = 8, b"", 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"IHDR":
            width, height = struct.unpack(">II", data[at + 8:at + 16])
        elif kind == b"IDAT":
            idat += data[at + 8:at + 8 + length]
        at += 12 + length
    raw, stride, rows, previous = zlib.decompress(idat), 3 * width, [], bytearray(3 * width)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b, c = previous[i], previous[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return b"".join(rows)


def ppm_pixels(path):
    with open(path, "rb") as f:
        data = f.read()
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    return data[header.end():]


def submit(args):
    """sponge-farm's job ids, after it submitted args."""
    out = run(FARM, "--render", RENDER, *args).stdout
    return re.findall(r"^(?:parts|join): job (\d+)", out, re.M)


def wait_for_jobs(ids):
    deadline = time.monotonic() + JOBS_TIMEOUT
    while run("squeue", "-h", "-j", ",".join(ids)).stdout.strip():
        if time.monotonic() > deadline:
            raise AssertionError(f"jobs {ids} still queued or running after {JOBS_TIMEOUT} s")
        time.sleep(0.5)


class FarmTest(unittest.TestCase):

    def whole_run(self, folder, args):
        os.makedirs(folder)
        subprocess.run([RENDER, *args, "--quiet", "--output", os.path.join(folder, "f-%d.ppm")], check=True)

    def test_a_sequence_in_parts_is_the_uninterrupted_run(self):
        settings = ["--size", "64x48", "--frames", "720", "--filter", "quad"]
        with tempfile.TemporaryDirectory() as folder:
            self.whole_run(os.path.join(folder, "whole"), settings)
            ids = submit(["--parts", "4", "--", *settings, "--output", os.path.join(folder, "seq", "f-%d.png")])
            self.assertEqual(len(ids), 2)
            wait_for_jobs(ids)
            with open(os.path.join(folder, "seq", "sponge-farm-logs", "join.log")) as log:
                joined = log.read()
            self.assertEqual(len(re.findall(r"part [1-4]/4: (proven|from frame 1)", joined)), 4, joined)
            for n in range(1, 721):
                self.assertEqual(png_pixels(os.path.join(folder, "seq", f"f-{n}.png")),
                                 ppm_pixels(os.path.join(folder, "whole", f"f-{n}.ppm")), f"frame {n}")

    def test_a_lossless_video_in_parts_decodes_to_the_uninterrupted_run(self):
        settings = ["--size", "48x36", "--frames", "600"]
        with tempfile.TemporaryDirectory() as folder:
            self.whole_run(os.path.join(folder, "whole"), settings)
            video = os.path.join(folder, "fly.mkv")
            wait_for_jobs(submit(["--parts", "3", "--", *settings, "--lossless", "--output", video]))
            decoded = subprocess.run(["ffmpeg", "-v", "error", "-i", video, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                                     capture_output=True, check=True).stdout
            whole = b"".join(ppm_pixels(os.path.join(folder, "whole", f"f-{n}.ppm")) for n in range(1, 601))
            self.assertEqual(len(decoded), len(whole))
            self.assertTrue(decoded == whole, "the video's frames are not the uninterrupted run's")

    def test_a_camera_standing_still_across_a_parts_start_is_repaired(self):
        with tempfile.TemporaryDirectory() as folder:
            flight = os.path.join(folder, "still.flight")
            with open(flight, "w") as f:
                f.write("1 0.5 0.2 0.5 0.1 0.0 0\n40 0.5 0.5 0.5 0.3 0.2 0\n"
                        "41 0.5 0.5 0.5 0.3 0.2 0\n1600 0.5 0.5 0.5 0.3 0.2 0\n")
            settings = ["--size", "48x36", "--flight", flight]
            self.whole_run(os.path.join(folder, "whole"), settings)
            wait_for_jobs(submit(["--parts", "2", "--", *settings, "--output", os.path.join(folder, "seq", "f-%d.png")]))
            with open(os.path.join(folder, "seq", "sponge-farm-logs", "join.log")) as log:
                self.assertRegex(log.read(), r"part 2/2: repaired [1-9][0-9]* frames")
            for n in (1, 800, 801, 1200, 1600):
                self.assertEqual(png_pixels(os.path.join(folder, "seq", f"f-{n}.png")),
                                 ppm_pixels(os.path.join(folder, "whole", f"f-{n}.ppm")), f"frame {n}")

    def test_what_it_cannot_do_is_said_before_anything_is_submitted(self):
        queued = run("squeue", "-h").stdout
        cases = [
            (["--", "--frames", "9"], "--output: a farm's render must be written somewhere"),
            (["--", "--frames", "9", "--output", "x.png"], "--output: expected an image sequence"),
            (["--", "--frames", "9", "--output", "f-%d.png", "--resume"], "--resume: sponge-farm renders in parts"),
            (["--parts", "20", "--", "--frames", "9", "--output", "f-%d.png"], "20 parts of 9 frames"),
            (["--parts", "x", "--", "--output", "f-%d.png"], "--parts: expected a whole number"),
        ]
        for args, said in cases:
            with self.subTest(args=args):
                done = run(FARM, "--render", RENDER, *args, check=False)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(said, done.stderr)
        # Without sbatch on the PATH: only what the script needs before it looks for sbatch.
        with tempfile.TemporaryDirectory() as bin:
            for tool in ("env", "bash", "readlink", "dirname"):
                os.symlink(subprocess.run(["which", tool], capture_output=True, text=True).stdout.strip(),
                           os.path.join(bin, tool))
            done = subprocess.run([FARM, "--render", RENDER, "--", "--frames", "9", "--output", "f-%d.png"],
                                  env=dict(env(), PATH=bin), capture_output=True, text=True)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("sbatch was not found", done.stderr)
        self.assertEqual(run("squeue", "-h").stdout, queued)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--farm", required=True)
    parser.add_argument("--render", required=True)
    parser.add_argument("--conf", required=True)
    options, rest = parser.parse_known_args()
    FARM, RENDER, CONF = (os.path.abspath(p) for p in (options.farm, options.render, options.conf))
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
