#!/usr/bin/env python3
"""Draws the pictures of the served ads (services/adnetwork/media/): plain PNGs of coloured blocks and
block letters, so the end-to-end tests can find each picture by its colour. Run from the repository root."""
import os
import struct
import zlib

OUT = os.path.join("services", "adnetwork", "media")

# 5 x 7 block letters, one string per row.
FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "C": ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "G": ["01111", "10000", "10000", "10011", "10001", "10001", "01111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "W": ["10001", "10001", "10001", "10101", "10101", "11011", "10001"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    "Z": ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
    "!": ["00100", "00100", "00100", "00100", "00100", "00000", "00100"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    " ": ["00000"] * 7,
}


class Canvas:
    def __init__(self, w, h, colour):
        self.w, self.h = w, h
        self.px = [list(colour) for _ in range(w * h)]

    def block(self, x, y, w, h, colour):
        for j in range(max(0, y), min(self.h, y + h)):
            for i in range(max(0, x), min(self.w, x + w)):
                self.px[j * self.w + i] = list(colour)

    def text(self, x, y, s, size, colour):
        for ch in s:
            for r, row in enumerate(FONT[ch]):
                for c, bit in enumerate(row):
                    if bit == "1":
                        self.block(x + c * size, y + r * size, size, size, colour)
            x += 6 * size

    def save(self, name):
        raw = b"".join(b"\x00" + bytes(v for p in self.px[j * self.w:(j + 1) * self.w] for v in p)
                       for j in range(self.h))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(png)


def centred(canvas, y, s, size, colour):
    canvas.text((canvas.w - (6 * len(s) - 1) * size) // 2, y, s, size, colour)


os.makedirs(OUT, exist_ok=True)
WHITE = (255, 255, 255)

# The house interstitial: the game's own ad, a dark blue page with an orange band.
c = Canvas(480, 320, (20, 40, 110))
c.block(0, 200, 480, 60, (240, 140, 20))
centred(c, 70, "PLAY ZAVRU", 6, WHITE)
centred(c, 212, "FLY FURTHER", 5, (20, 40, 110))
c.save("house-interstitial.png")

# The plug-in's and the client library's interstitials: green and purple pages.
c = Canvas(480, 320, (20, 120, 60))
centred(c, 130, "PLUG IN AD", 6, WHITE)
c.save("plugin-interstitial.png")
c = Canvas(480, 320, (110, 30, 120))
centred(c, 130, "LIBRARY AD", 6, WHITE)
c.save("library-interstitial.png")

# Banners, 320 x 50.
c = Canvas(320, 50, (240, 140, 20))
centred(c, 11, "PLAY ZAVRU", 4, (20, 40, 110))
c.save("house-banner.png")
c = Canvas(320, 50, (110, 30, 120))
centred(c, 11, "LIBRARY AD", 4, WHITE)
c.save("library-banner.png")

# The rewarded video: four pictures, one per second, each a page of its own colour.
for n, colour in enumerate([(200, 30, 30), (30, 170, 40), (30, 60, 200), (230, 200, 20)], start=1):
    c = Canvas(480, 320, colour)
    centred(c, 100, "REWARD VIDEO", 5, WHITE)
    centred(c, 180, str(n), 10, WHITE)
    c.save("video-%d.png" % n)
