#!/usr/bin/env python3
"""Draws the program icon (a shield with a check mark) as a 16-colour ICO with
32x32 and 16x16 images. Usage: make-icon.py OUT.ico"""
import struct
import sys

# The standard 16-colour palette (BGRX order in the file).
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
           (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
           (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
TRANSPARENT, OUTLINE, BODY, LIGHT, MARK = -1, 0, 4, 12, 15


def shield(size):
    """Rows of palette indices, top row first."""
    rows = []
    for y in range(size):
        row = []
        t = y / (size - 1)
        # Straight sides for the upper 55 %, then a curve to the point.
        half = 0.42 if t < 0.55 else 0.42 * (1 - ((t - 0.55) / 0.45) ** 1.6)
        for x in range(size):
            u = (x + 0.5) / size - 0.5
            inside = abs(u) <= half and t >= 0.06
            edge = inside and (abs(u) > half - 1.5 / size or t < 0.06 + 1.5 / size)
            if not inside:
                row.append(TRANSPARENT)
            elif edge:
                row.append(OUTLINE)
            else:
                row.append(LIGHT if u < 0 else BODY)
        rows.append(row)
    # A check mark across the middle.
    s = size / 32.0
    for i in range(int(6 * s), int(12 * s) + 1):
        for w in range(max(1, int(2 * s))):
            y = int(14 * s) + (i - int(6 * s)) + w
            if 0 <= y < size:
                rows[y][i] = MARK
    for i in range(int(12 * s), int(25 * s) + 1):
        for w in range(max(1, int(2 * s))):
            y = int(20 * s) - (i - int(12 * s)) * 0.85 + w
            y = int(y)
            if 0 <= y < size:
                rows[y][i] = MARK
    return rows


def image(size):
    rows = shield(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b"".join(struct.pack("BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    xor_stride = ((size * 4 + 31) // 32) * 4
    and_stride = ((size + 31) // 32) * 4
    xor = b""
    mask = b""
    for row in reversed(rows):  # bottom-up
        bits = bytearray(xor_stride)
        mbits = bytearray(and_stride)
        for x, index in enumerate(row):
            value = 0 if index == TRANSPARENT else index
            bits[x // 2] |= value << (4 if x % 2 == 0 else 0)
            if index == TRANSPARENT:
                mbits[x // 8] |= 0x80 >> (x % 8)
        xor += bytes(bits)
        mask += bytes(mbits)
    return header + palette + xor + mask


def main():
    images = [image(32), image(16)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip((32, 16), images):
        out += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
