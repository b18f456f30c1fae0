#!/usr/bin/env python3
"""Draws the application icon, resources/Vantoro.icns: a gold rounded square
with a dark laptop and phone, as PNG entries of 16 to 512 pixels. Plain
Python (zlib only), so the drawing can be changed and rerun anywhere:

    python3 scripts/draw-icon.py resources/Vantoro.icns
"""
import struct
import sys
import zlib

INK = (31, 31, 31)
GOLD_TOP = (244, 197, 86)
GOLD_BOTTOM = (217, 150, 32)
# The ICNS entry type of each PNG size.
ENTRIES = [("icp4", 16), ("icp5", 32), ("icp6", 64), ("ic07", 128), ("ic08", 256), ("ic09", 512)]
SAMPLES = 3  # per side of a pixel, for smooth edges


def in_rounded_rect(x, y, left, top, right, bottom, radius):
    if not (left <= x <= right and top <= y <= bottom):
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def in_rect(x, y, left, top, right, bottom):
    return left <= x <= right and top <= y <= bottom


def ink_at(x, y):
    """Whether the point (in 0..1 of the icon's side) is drawn in ink."""
    # The phone, standing in front of the laptop's right side, with a gold
    # gap around it and a gold screen.
    phone = (0.62, 0.38, 0.84, 0.78)
    if in_rounded_rect(x, y, *phone, 0.04):
        return not in_rounded_rect(x, y, 0.65, 0.43, 0.81, 0.70, 0.01)
    if in_rounded_rect(x, y, phone[0] - 0.03, phone[1] - 0.03, phone[2] + 0.03, phone[3] + 0.03, 0.06):
        return False
    # The laptop: the screen's frame and the base.
    screen = in_rounded_rect(x, y, 0.20, 0.27, 0.72, 0.62, 0.03)
    glass = in_rect(x, y, 0.255, 0.325, 0.665, 0.565)
    base = in_rounded_rect(x, y, 0.13, 0.655, 0.79, 0.72, 0.03)
    return (screen and not glass) or base


def colour_at(x, y):
    """The RGBA of one sample point."""
    if not in_rounded_rect(x, y, 0.04, 0.04, 0.96, 0.96, 0.2):
        return (0, 0, 0, 0)
    if ink_at(x, y):
        return INK + (255,)
    gold = tuple(round(top + (bottom - top) * y) for top, bottom in zip(GOLD_TOP, GOLD_BOTTOM))
    return gold + (255,)


def pixels(size):
    rows = []
    for row in range(size):
        line = bytearray([0])  # PNG filter: none
        for column in range(size):
            total = [0, 0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    r, g, b, a = colour_at((column + (sx + 0.5) / SAMPLES) / size, (row + (sy + 0.5) / SAMPLES) / size)
                    total[0] += r * a
                    total[1] += g * a
                    total[2] += b * a
                    total[3] += a
            alpha = total[3]
            count = SAMPLES * SAMPLES
            if alpha == 0:
                line += bytes(4)
            else:
                line += bytes([round(total[0] / alpha), round(total[1] / alpha), round(total[2] / alpha), round(alpha / count)])
        rows.append(bytes(line))
    return b"".join(rows)


def png(size):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixels(size), 9)) + chunk(b"IEND", b"")


def icns():
    body = b""
    for kind, size in ENTRIES:
        data = png(size)
        body += kind.encode("ascii") + struct.pack(">I", len(data) + 8) + data
    return b"icns" + struct.pack(">I", len(body) + 8) + body


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: draw-icon.py OUTPUT.icns")
    with open(sys.argv[1], "wb") as output:
        output.write(icns())
