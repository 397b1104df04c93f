#!/usr/bin/env python3
"""Makes the program's icon at each size it is installed at: a dome view (fisheye) of one
bright, raw frame of the fly-through, where the sponge's square holes show plainly, rendered
by sponge-render at four times the size and averaged down, so that it stays legible at 48
pixels; outside the circle it is transparent.

Usage: scripts/make_icons.py SPONGE_RENDER [OUT_DIR]  (default packaging/icons/hicolor)
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

FRAME = 1466  # bright, with large holes in a wall seen at a slant
FOV = 160
SIZES = (48, 64, 128, 256)
SUPER = 4


def render(program, size, path):
    subprocess.run([program, "--camera", "fisheye", "--fov", str(FOV), "--size", f"{size}x{size}",
                    "--frames", str(FRAME), "--raw", f"{FRAME}-{FRAME}", "--quiet", "--output", path], check=True)
    with open(path, "rb") as ppm:
        data = ppm.read()
    header, width, height, depth, pixels = data.split(maxsplit=4)
    assert header == b"P6" and int(width) == size and int(height) == size and depth == b"255"
    return pixels


def icon(program, size, folder):
    big = size * SUPER
    pixels = render(program, big, os.path.join(folder, f"icon-{size}.ppm"))
    centre = big / 2
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            inside, rgb = 0, [0, 0, 0]
            for sy in range(y * SUPER, (y + 1) * SUPER):
                for sx in range(x * SUPER, (x + 1) * SUPER):
                    if (sx + 0.5 - centre) ** 2 + (sy + 0.5 - centre) ** 2 > centre * centre:
                        continue
                    inside += 1
                    at = 3 * (sy * big + sx)
                    for c in range(3):
                        rgb[c] += pixels[at + c]
            # Colour from the pixels inside the circle alone, so that its edge is not darkened.
            row += bytes([round(v / inside) for v in rgb] if inside else [0, 0, 0])
            row.append(round(255 * inside / (SUPER * SUPER)))
        rows.append(bytes(row))
    return rows


def png(rows, size):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    program = sys.argv[1]
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "..", "packaging", "icons",
                                                              "hicolor")
    with tempfile.TemporaryDirectory() as folder:
        for size in SIZES:
            path = os.path.join(out, f"{size}x{size}", "apps", "sponge.png")
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as file:
                file.write(png(icon(program, size, folder), size))
            print(path)


if __name__ == "__main__":
    main()
