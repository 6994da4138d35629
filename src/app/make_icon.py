#!/usr/bin/env python3
"""Writes tarnwick.ico: a rounded blue tile with a white "T", at 16, 32 and 48 pixels.

Run it again only to change the icon; the .ico it writes is committed."""
import struct
from pathlib import Path


def image(size):
    pixels = []
    radius = size / 5
    for y in range(size - 1, -1, -1):  # bottom-up rows
        for x in range(size):
            cx = min(max(x + 0.5, radius), size - radius)
            cy = min(max(y + 0.5, radius), size - radius)
            inside = (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius**2
            bar = size * 0.22 <= y < size * 0.36 and size * 0.2 <= x < size * 0.8
            stem = size * 0.36 <= y < size * 0.8 and size * 0.41 <= x < size * 0.59
            if not inside:
                pixels.append((0, 0, 0, 0))
            elif bar or stem:
                pixels.append((255, 255, 255, 255))
            else:
                pixels.append((200, 120, 30, 255))  # BGRA
    xor = b"".join(struct.pack("<4B", *p) for p in pixels)
    mask_row = ((size + 31) // 32) * 4
    mask = b"\0" * mask_row * size
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + xor + mask


sizes = [16, 32, 48]
images = [image(s) for s in sizes]
out = struct.pack("<HHH", 0, 1, len(sizes))
offset = 6 + 16 * len(sizes)
for size, data in zip(sizes, images):
    out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
out += b"".join(images)
Path(__file__).with_name("tarnwick.ico").write_bytes(out)
