#!/usr/bin/env python3
# A small uncompressed DNG of an RGGB sensor with a few stars on a sky, active area and EXIF
# exposure included, for tools/fuzz_readers.py to mutate: the RAW reader's way in
# (TIFF structure, CFA tags, offsets and counts) gets the same lies as the other formats.
#
# usage: tools/make_fuzz_dng.py OUTPUT [SEED]
import math, random, struct, sys

BYTE, ASCII, SHORT, LONG, RATIONAL, SRATIONAL = 1, 2, 3, 4, 5, 10
WIDTH, HEIGHT, MARGIN = 96, 64, 4


def sensor(rng):
    stars = [(rng.uniform(MARGIN, WIDTH - MARGIN), rng.uniform(MARGIN, HEIGHT - MARGIN), rng.uniform(2000, 40000))
             for _ in range(12)]
    pixels = []
    for y in range(HEIGHT):
        for x in range(WIDTH):
            light = 1200 + rng.gauss(0, 30)
            for sx, sy, flux in stars:
                light += flux * math.exp(-((x - sx) ** 2 + (y - sy) ** 2) / 4.5)
            pixels.append(max(0, min(65535, int(light))))
    return struct.pack("<%dH" % len(pixels), *pixels)


def entry(tag, kind, values):
    if kind == ASCII:
        data = values.encode() + b"\0"
        return tag, kind, len(data), data
    if kind in (RATIONAL, SRATIONAL):
        flat = [v for pair in values for v in pair]
        return tag, kind, len(values), struct.pack("<%d%s" % (len(flat), "I" if kind == RATIONAL else "i"), *flat)
    return tag, kind, len(values), struct.pack("<%d%s" % (len(values), {BYTE: "B", SHORT: "H", LONG: "I"}[kind]), *values)


def ifd_size(entries):
    return 2 + 12 * len(entries) + 4 + sum(len(d) + len(d) % 2 for _, _, _, d in entries if len(d) > 4)


def ifd_bytes(entries, offset):
    table = struct.pack("<H", len(entries))
    extra = b""
    extra_offset = offset + 2 + 12 * len(entries) + 4
    for tag, kind, count, data in sorted(entries):
        table += struct.pack("<HHI", tag, kind, count)
        if len(data) <= 4:
            table += data.ljust(4, b"\0")
        else:
            table += struct.pack("<I", extra_offset + len(extra))
            extra += data + b"\0" * (len(data) % 2)
    return table + struct.pack("<I", 0) + extra


def main_entries(strip_offset, exif_offset):
    return [
        entry(254, LONG, [0]), entry(256, LONG, [WIDTH]), entry(257, LONG, [HEIGHT]), entry(258, SHORT, [16]),
        entry(259, SHORT, [1]), entry(262, SHORT, [32803]), entry(271, ASCII, "Nightloom"),
        entry(272, ASCII, "Fuzz source"), entry(273, LONG, [strip_offset]), entry(274, SHORT, [1]),
        entry(277, SHORT, [1]), entry(278, LONG, [HEIGHT]), entry(279, LONG, [WIDTH * HEIGHT * 2]),
        entry(284, SHORT, [1]), entry(33421, SHORT, [2, 2]), entry(33422, BYTE, [0, 1, 1, 2]),
        entry(34665, LONG, [exif_offset]), entry(50706, BYTE, [1, 4, 0, 0]), entry(50708, ASCII, "Nightloom Fuzz source"),
        entry(50710, BYTE, [0, 1, 2]), entry(50711, SHORT, [1]),
        entry(50721, SRATIONAL, [(10000, 10000), (0, 10000), (0, 10000), (0, 10000), (10000, 10000), (0, 10000),
                                 (0, 10000), (0, 10000), (10000, 10000)]),
        entry(50778, SHORT, [21]), entry(50829, LONG, [MARGIN, MARGIN, HEIGHT - MARGIN, WIDTH - MARGIN]),
    ]


def write(path, seed):
    exif = [entry(33434, RATIONAL, [(30, 1)])]
    ifd0_offset = 8
    exif_offset = ifd0_offset + ifd_size(main_entries(0, 0))
    strip_offset = exif_offset + ifd_size(exif)
    data = b"II" + struct.pack("<HI", 42, ifd0_offset)
    data += ifd_bytes(main_entries(strip_offset, exif_offset), ifd0_offset) + ifd_bytes(exif, exif_offset)
    data += sensor(random.Random(seed))
    with open(path, "wb") as out:
        out.write(data)


write(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 1)
