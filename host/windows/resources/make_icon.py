#!/usr/bin/env python3
"""Draws the program icon: a rounded dark tile with three rising bars and a play triangle, in seven sizes.

Usage: make_icon.py <output.ico>. Each image is a 32-bit PNG inside the icon file.
"""

import math
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)
TILE = (0x1B, 0x1F, 0x2A)
BARS = (0x3F, 0xC8, 0xB0)
PLAY = (0xF2, 0xA5, 0x3A)


def rounded_box(px, py, cx, cy, half_w, half_h, radius):
    """Signed distance from a point to a rounded rectangle (negative inside)."""
    qx = abs(px - cx) - half_w + radius
    qy = abs(py - cy) - half_h + radius
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def triangle(px, py, points):
    """Signed distance from a point to a triangle whose points run clockwise on screen (negative inside)."""
    best = float("inf")
    sign = -1.0
    for i in range(3):
        ax, ay = points[i]
        bx, by = points[(i + 1) % 3]
        ex, ey = bx - ax, by - ay
        wx, wy = px - ax, py - ay
        t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
        best = min(best, math.hypot(wx - ex * t, wy - ey * t))
        if ex * wy - ey * wx > 0:
            sign = 1.0
    return sign * best


def coverage(distance, pixel):
    return max(0.0, min(1.0, 0.5 - distance / pixel))


def over(base, colour, alpha):
    r, g, b, a = base
    out_a = alpha + a * (1.0 - alpha)
    if out_a == 0.0:
        return (0.0, 0.0, 0.0, 0.0)
    mix = [(c * alpha + bc * a * (1.0 - alpha)) / out_a for c, bc in zip(colour, (r, g, b))]
    return (mix[0], mix[1], mix[2], out_a)


def render(size):
    pixel = 1.0 / size
    bars = [(0.25, 0.16), (0.38, 0.26), (0.51, 0.36)]
    play = [(0.60, 0.30), (0.60, 0.70), (0.84, 0.50)]
    rows = []
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            px, py = (x + 0.5) * pixel, (y + 0.5) * pixel
            colour = (0.0, 0.0, 0.0, 0.0)
            colour = over(colour, TILE, coverage(rounded_box(px, py, 0.5, 0.5, 0.47, 0.47, 0.16), pixel))
            for bx, height in bars:
                d = rounded_box(px, py, bx - 0.06, 0.74 - height / 2, 0.045, height / 2, 0.03)
                colour = over(colour, BARS, coverage(d, pixel))
            colour = over(colour, PLAY, coverage(triangle(px, py, play), pixel))
            r, g, b, a = colour
            row += bytes((round(r), round(g), round(b), round(a * 255)))
        rows.append(bytes(row))
    return b"".join(rows)


def png(size):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(render(size), 9)) +
            chunk(b"IEND", b""))


def main():
    images = [png(size) for size in SIZES]
    offset = 6 + 16 * len(images)
    directory = struct.pack("<HHH", 0, 1, len(images))
    for size, image in zip(SIZES, images):
        side = 0 if size == 256 else size
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(sys.argv[1], "wb") as output:
        output.write(directory + b"".join(images))


if __name__ == "__main__":
    main()
