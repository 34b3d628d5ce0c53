#!/usr/bin/env python3
"""Draws the installer's logo (resources/logo.png), icon (resources/MIRVAInstaller.icns) and the
desktop menu's icons (resources/hicolor/SIZE/apps/mirva-installer.png).

A blue-violet tile with a white stylised "M" under an arc. Pure standard library: the PNG is
written with zlib and the icon holds PNG images, as the icns format allows.
"""
import math
import struct
import sys
import zlib
from pathlib import Path


def inside_polygon(x, y, points):
    inside = False
    j = len(points) - 1
    for i, (xi, yi) in enumerate(points):
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


# The "M" in unit coordinates (0..1), drawn as one polygon.
LETTER = [(0.22, 0.78), (0.22, 0.34), (0.33, 0.34), (0.50, 0.58), (0.67, 0.34), (0.78, 0.34),
          (0.78, 0.78), (0.67, 0.78), (0.67, 0.53), (0.50, 0.76), (0.33, 0.53), (0.33, 0.78)]


def shade(u, v):
    """Colour (r, g, b, a) of the point (u, v) of the unit tile."""
    if inside_polygon(u, v, LETTER):
        return (255, 255, 255, 255)
    radius = math.hypot(u - 0.5, v - 0.62)
    if 0.36 < radius < 0.41 and v < 0.40:
        return (255, 255, 255, 200)
    t = (u + v) / 2
    return (int(43 + (122 - 43) * t), int(108 + (60 - 108) * t), 255, 255)


def render(size, samples=3):
    rows = []
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            total = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    colour = shade((x + (sx + 0.5) / samples) / size, (y + (sy + 0.5) / samples) / size)
                    for k in range(4):
                        total[k] += colour[k]
            row.extend(c // (samples * samples) for c in total)
        rows.append(bytes(row))
    return b"".join(rows)


def png(size):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(render(size), 9))
            + chunk(b"IEND", b""))


def icns(images):
    body = b"".join(kind + struct.pack(">I", len(data) + 8) + data for kind, data in images)
    return b"icns" + struct.pack(">I", len(body) + 8) + body


def main():
    resources = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "resources")
    (resources / "logo.png").write_bytes(png(176))
    (resources / "MIRVAInstaller.icns").write_bytes(icns([(b"ic07", png(128)), (b"ic08", png(256))]))
    for size in (48, 128, 256):
        folder = resources / "hicolor" / f"{size}x{size}" / "apps"
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "mirva-installer.png").write_bytes(png(size))


if __name__ == "__main__":
    main()
