#!/usr/bin/env python3
# Valid frames of the shapes the simulator does not write, for tools/fuzz_readers.py: colour
# mosaics in floats, 32-bit integers and signed 16 bits with BLANK pixels; a palette PNG and a
# 16-bit grey one; 16-bit colour TIFFs stored plane after plane, in strips and in tiles.
#
# usage: tools/make_fuzz_shapes.py OUTDIR [SEED]
import os, random, struct, sys, zlib

out = sys.argv[1]
rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 1)
os.makedirs(out, exist_ok=True)
W, H = 48, 32


def fits(name, bitpix, values, extra=()):
    cards = ["SIMPLE  =                    T", "BITPIX  = %20d" % bitpix, "NAXIS   =                    2",
             "NAXIS1  = %20d" % W, "NAXIS2  = %20d" % H, "BAYERPAT= 'rggb'", "EXPTIME =                  5.0", *extra]
    header = "".join(card.ljust(80) for card in cards) + "END".ljust(80)
    header = header.ljust(-(-len(header) // 2880) * 2880).encode()
    data = b"".join(struct.pack({16: ">h", 32: ">i", -32: ">f", -64: ">d"}[bitpix], v) for v in values)
    open(os.path.join(out, name), "wb").write(header + data.ljust(-(-len(data) // 2880) * 2880, b"\0"))


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(name, colour_type, depth, rows, palette=b""):
    body = chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, depth, colour_type, 0, 0, 0))
    if palette: body += chunk(b"PLTE", palette)
    body += chunk(b"IDAT", zlib.compress(b"".join(b"\0" + row for row in rows))) + chunk(b"IEND", b"")
    open(os.path.join(out, name), "wb").write(b"\x89PNG\r\n\x1a\n" + body)


def tiff(name, tile=0):
    """16-bit RGB, planar, little-endian, uncompressed: strips of 8 rows, or tiles of tile pixels."""
    across, down = (-(-W // tile), -(-H // tile)) if tile else (1, -(-H // 8))
    block = (tile * tile if tile else W * 8) * 2
    pieces = [bytes(rng.randrange(256) for _ in range(block)) for _ in range(3 * across * down)]
    data_at = 8
    offsets = [data_at + i * block for i in range(len(pieces))]
    extra_at = data_at + len(pieces) * block
    arrays = struct.pack("<3H", 16, 16, 16) + struct.pack("<%dI" % len(pieces), *offsets) + \
        struct.pack("<%dI" % len(pieces), *[block] * len(pieces))
    bits_at, offsets_at, counts_at = extra_at, extra_at + 6, extra_at + 6 + 4 * len(pieces)
    entries = [(256, 3, 1, W), (257, 3, 1, H), (258, 3, 3, bits_at), (259, 3, 1, 1), (262, 3, 1, 2), (277, 3, 1, 3),
               (284, 3, 1, 2)]
    if tile: entries += [(322, 3, 1, tile), (323, 3, 1, tile), (324, 4, len(pieces), offsets_at),
                         (325, 4, len(pieces), counts_at)]
    else: entries += [(273, 4, len(pieces), offsets_at), (278, 3, 1, 8), (279, 4, len(pieces), counts_at)]
    entries.sort()
    directory_at = extra_at + len(arrays)
    directory = struct.pack("<H", len(entries)) + b"".join(
        struct.pack("<HHIHH", t, k, n, v, 0) if k == 3 and n == 1 else struct.pack("<HHII", t, k, n, v)
        for t, k, n, v in entries) + b"\0\0\0\0"
    open(os.path.join(out, name), "wb").write(b"II*\0" + struct.pack("<I", directory_at) + b"".join(pieces) + arrays +
                                              directory)


levels = [rng.randrange(4096) for _ in range(W * H)]
fits("mosaic_float.fits", -32, [v / 4096 for v in levels])
fits("mosaic_int32.fits", 32, [v * 1000 for v in levels])
fits("mosaic_int16_blank.fits", 16, [-32768 if i % 97 == 0 else v for i, v in enumerate(levels)],
     ["BLANK   =               -32768"])
png("palette.png", 3, 4, [bytes(rng.randrange(256) for _ in range(W // 2)) for _ in range(H)],
    bytes(rng.randrange(256) for _ in range(48)))
png("grey16.png", 0, 16, [bytes(rng.randrange(256) for _ in range(2 * W)) for _ in range(H)])
tiff("planar16_strips.tif")
tiff("planar16_tiles.tif", tile=16)
