"""Structural mutations of image files, for tools/fuzz_readers.py: each one breaks a file the way
a buggy writer or a damaged copy does, in the structure a reader walks rather than in random
bytes. FITS: header cards dropped, doubled or moved, NAXIS/BITPIX/BZERO/BSCALE/BLANK lies, the
END card lost, data cut inside its padding. TIFF: IFD offsets, entry counts, tag types and
values, strip and tile offsets and byte counts. PNG: chunk lengths, CRCs, IHDR fields, chunks
dropped, doubled or reordered. JPEG: markers removed, doubled or changed, segment lengths,
frame and scan headers, bytes after the end. RAW/DNG: its TIFF structure."""
import struct, zlib

FITS_KEYS = [b"NAXIS", b"NAXIS1", b"NAXIS2", b"NAXIS3", b"BITPIX", b"BZERO", b"BSCALE", b"BLANK", b"EXTEND",
             b"BAYERPAT", b"XBAYROFF", b"YBAYROFF", b"ROWORDER", b"EXPTIME", b"PCOUNT", b"GCOUNT"]
FITS_VALUES = [b"0", b"1", b"2", b"3", b"4", b"-1", b"8", b"16", b"-16", b"32", b"-32", b"64", b"-64", b"7",
               b"32768", b"-32768", b"2147483648", b"1E30", b"-1E30", b"NaN", b"0.0", b"1E-30", b"'RGGB'", b"'rggb'",
               b"'XYZW'", b"'R'", b"'BOTTOM-UP'", b"T", b"F", b"99999999999999999999", b"''"]
TIFF_TAGS = [256, 257, 258, 259, 262, 273, 277, 278, 279, 284, 317, 322, 323, 324, 325, 338, 339, 320,
             33421, 33422, 50706, 50829]
TIFF_VALUES = [0, 1, 2, 3, 4, 5, 7, 8, 16, 32, 64, 255, 256, 65535, 65536, 2**31 - 1, 2**31, 2**32 - 1,
               34892, 50000, 32773, 32946]
JPEG_MARKERS = [0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC9, 0xCC, 0xD8, 0xD9, 0xDA, 0xDB, 0xDD, 0xE0, 0xE1, 0xEE, 0xFE,
                0xD0, 0x01]


def _cards(b):
    """Offsets of the cards of the primary header, up to END."""
    out = []
    for at in range(0, min(len(b), 2880 * 40) - 79, 80):
        out.append(at)
        if b[at:at + 8] == b"END     ": break
    return out


def fits(b, rng):
    b = bytearray(b)
    cards = _cards(b)
    kind = rng.randrange(7)
    if kind == 0:  # a layout keyword set to a lie
        key = rng.choice(FITS_KEYS)
        card = (key.ljust(8) + b"= " + rng.choice(FITS_VALUES).rjust(20)).ljust(80)
        for at in cards:
            if b[at:at + 8] == key.ljust(8):
                b[at:at + 80] = card; return bytes(b)
        end = cards[-1]  # not there: added before END
        b[end:end + 80] = card
        if end + 160 <= len(b): b[end + 80:end + 160] = b"END".ljust(80)
        return bytes(b)
    if kind == 1 and len(cards) > 2:  # a card dropped (the header shifts) or doubled
        at = rng.choice(cards[1:-1])
        card = bytes(b[at:at + 80])
        del b[at:at + 80]
        if rng.random() < 0.5: b[at:at] = card + card
        return bytes(b)
    if kind == 2 and len(cards) > 3:  # two cards swapped
        i, j = rng.sample(cards[:-1], 2)
        b[i:i + 80], b[j:j + 80] = bytes(b[j:j + 80]), bytes(b[i:i + 80])
        return bytes(b)
    if kind == 3:  # END lost
        at = cards[-1]
        if b[at:at + 3] == b"END": b[at:at + 3] = b"   "
        return bytes(b)
    if kind == 4:  # bytes deleted inside the data, or the data cut inside its padding
        data = (cards[-1] // 2880 + 1) * 2880
        if data < len(b):
            at = rng.randrange(data, len(b))
            del b[at:at + rng.choice([1, 2, 3, 86, 2880])]
        return bytes(b)
    if kind == 5:  # a value text garbled
        at = rng.choice(cards)
        b[at + 10:at + 30] = rng.choice([b"'", b"=", b"/", b"(1,2)", b"1 2", b"  -"]).rjust(20)
        return bytes(b)
    b.extend(bytes(rng.choice([1, 80, 2880])))  # a trailing block or a stray byte after the data
    return bytes(b)


def _tiff_entries(b):
    """(endianness, IFD offset, [entry offsets]) of the first directory of a classic TIFF."""
    e = "<" if b[:2] == b"II" else ">"
    ifd = struct.unpack(e + "I", b[4:8])[0]
    if ifd + 2 > len(b): return e, ifd, []
    n = struct.unpack(e + "H", b[ifd:ifd + 2])[0]
    return e, ifd, [ifd + 2 + 12 * i for i in range(n) if ifd + 14 + 12 * i <= len(b)]


def tiff(b, rng):
    if len(b) < 8 or b[:2] not in (b"II", b"MM"): return b
    b = bytearray(b)
    e, ifd, entries = _tiff_entries(b)
    kind = rng.randrange(6)
    if kind == 0 or not entries:  # the IFD offset, or the entry count
        if rng.random() < 0.5: struct.pack_into(e + "I", b, 4, rng.choice([0, 1, 7, 8, len(b) - 2, len(b), ifd + 1, 2**31]))
        elif ifd + 2 <= len(b): struct.pack_into(e + "H", b, ifd, rng.choice([0, 1, 0xFFFF, len(entries) + 1, len(entries) * 2]))
        return bytes(b)
    at = rng.choice(entries)
    tag = struct.unpack(e + "H", b[at:at + 2])[0]
    if kind == 1:  # the value of a tag (a strip offset, a count, the compression...)
        target = [x for x in entries if struct.unpack(e + "H", b[x:x + 2])[0] == rng.choice(TIFF_TAGS)]
        at = target[0] if target else at
        kind_of = struct.unpack(e + "H", b[at + 2:at + 4])[0]
        value = rng.choice(TIFF_VALUES + [len(b), len(b) - 1, len(b) + 1])
        if kind_of == 3 and struct.unpack(e + "I", b[at + 4:at + 8])[0] == 1: struct.pack_into(e + "H", b, at + 8, value & 0xFFFF)
        else: struct.pack_into(e + "I", b, at + 8, value & 0xFFFFFFFF)
        return bytes(b)
    if kind == 2:  # the type of an entry
        struct.pack_into(e + "H", b, at + 2, rng.choice([0, 1, 2, 3, 4, 5, 7, 11, 12, 13, 16, 17, 99]))
        return bytes(b)
    if kind == 3:  # the count of an entry
        struct.pack_into(e + "I", b, at + 4, rng.choice([0, 2, 3, 1000, 2**30, 2**32 - 1]))
        return bytes(b)
    if kind == 4:  # the tag number itself (entries out of order, duplicated, unknown)
        struct.pack_into(e + "H", b, at, rng.choice(TIFF_TAGS + [0, 65535, tag + 1]))
        return bytes(b)
    # strip data damaged where it is: bytes of the first strip rewritten
    offsets = [x for x in entries if struct.unpack(e + "H", b[x:x + 2])[0] in (273, 324)]
    if offsets:
        start = struct.unpack(e + "I", b[offsets[0] + 8:offsets[0] + 12])[0]
        if struct.unpack(e + "I", b[offsets[0] + 4:offsets[0] + 8])[0] > 1 and start + 4 <= len(b):
            start = struct.unpack(e + "I", b[start:start + 4])[0]
        for _ in range(rng.randint(1, 8)):
            p = start + rng.randrange(64)
            if p < len(b): b[p] = rng.choice([0, 0xFF, rng.randrange(256)])
    return bytes(b)


def _png_chunks(b):
    out, at = [], 8
    while at + 12 <= len(b):
        n = struct.unpack(">I", b[at:at + 4])[0]
        out.append((at, n, bytes(b[at + 4:at + 8])))
        if n > len(b): break
        at += 12 + n
    return out


def _chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(b, rng):
    if not b.startswith(b"\x89PNG"): return b
    chunks = _png_chunks(b)
    if not chunks: return b
    kind = rng.randrange(6)
    b = bytearray(b)
    at, n, name = rng.choice(chunks)
    if kind == 0:  # a chunk's length
        struct.pack_into(">I", b, at, rng.choice([0, 1, n - 1, n + 1, n * 2, 2**31 - 1, 2**31, 2**32 - 1]) & 0xFFFFFFFF)
        return bytes(b)
    if kind == 1:  # a CRC, or the data under a good CRC
        if rng.random() < 0.5: struct.pack_into(">I", b, at + 8 + n, rng.randrange(2**32))
        elif n:
            b[at + 8 + rng.randrange(n)] ^= 1 << rng.randrange(8)
            struct.pack_into(">I", b, at + 8 + n, zlib.crc32(bytes(b[at + 4:at + 8 + n])) & 0xFFFFFFFF)
        return bytes(b)
    if kind == 2 and chunks[0][2] == b"IHDR":  # IHDR fields, CRC kept right: the header lies
        ihdr = bytearray(b[16:29])
        field = rng.randrange(5)
        if field == 0: struct.pack_into(">I", ihdr, 0, rng.choice([0, 1, struct.unpack(">I", ihdr[0:4])[0] + 1, 2**31]))
        elif field == 1: struct.pack_into(">I", ihdr, 4, rng.choice([0, 1, struct.unpack(">I", ihdr[4:8])[0] - 1,
                                                                     struct.unpack(">I", ihdr[4:8])[0] + 1, 2**31]))
        elif field == 2: ihdr[8] = rng.choice([0, 1, 2, 4, 8, 16, 3, 32])
        elif field == 3: ihdr[9] = rng.choice([0, 2, 3, 4, 6, 1, 5, 7])
        else: ihdr[12] = rng.choice([0, 1, 2])
        b[16:29] = ihdr
        struct.pack_into(">I", b, 29, zlib.crc32(b"IHDR" + bytes(ihdr)) & 0xFFFFFFFF)
        return bytes(b)
    if kind == 3:  # a chunk dropped or doubled
        piece = bytes(b[at:at + 12 + n])
        del b[at:at + 12 + n]
        if rng.random() < 0.5: b[at:at] = piece + piece
        return bytes(b)
    if kind == 4:  # a palette of few colours, or a transparency chunk too long, put in
        extra = _chunk(b"PLTE", bytes(rng.choice([3, 6, 768, 771]))) if rng.random() < 0.5 else \
            _chunk(b"tRNS", bytes(rng.choice([1, 2, 6, 300])))
        b[33:33] = extra
        return bytes(b)
    # IDAT split or its zlib stream cut and re-closed with good CRCs
    idats = [c for c in chunks if c[2] == b"IDAT"]
    if idats:
        at, n, _ = idats[0]
        data = bytes(b[at + 8:at + 8 + n])
        cut = data[:rng.randrange(1, max(2, n))]
        b[at:at + 12 + n] = _chunk(b"IDAT", cut)
    return bytes(b)


def _jpeg_segments(b):
    out, at = [], 2
    while at + 4 <= len(b) and b[at] == 0xFF:
        marker = b[at + 1]
        if marker == 0xD9: break
        n = struct.unpack(">H", b[at + 2:at + 4])[0]
        out.append((at, marker, n))
        if marker == 0xDA: break
        at += 2 + n
    return out


def jpeg(b, rng):
    if not b.startswith(b"\xff\xd8"): return b
    segments = _jpeg_segments(b)
    b = bytearray(b)
    kind = rng.randrange(6)
    if not segments: kind = 5
    if kind == 0:  # a segment length
        at, _, n = rng.choice(segments)
        struct.pack_into(">H", b, at + 2, rng.choice([0, 1, 2, n - 1, n + 1, 0xFFFF]))
        return bytes(b)
    if kind == 1:  # a marker changed into another
        at, _, _ = rng.choice(segments)
        b[at + 1] = rng.choice(JPEG_MARKERS)
        return bytes(b)
    if kind == 2:  # a segment dropped or doubled
        at, _, n = rng.choice(segments)
        piece = bytes(b[at:at + 2 + n])
        del b[at:at + 2 + n]
        if rng.random() < 0.5: b[at:at] = piece + piece
        return bytes(b)
    if kind == 3:  # frame header: precision, size, components, sampling, table numbers
        frames = [s for s in segments if 0xC0 <= s[1] <= 0xCF and s[1] not in (0xC4, 0xC8, 0xCC)]
        if frames:
            at = frames[0][0]
            field = rng.randrange(at + 4, min(at + 4 + frames[0][2] - 2, len(b)))
            b[field] = rng.choice([0, 1, 2, 3, 4, 8, 12, 16, 0x11, 0x22, 0x44, 0xFF])
        return bytes(b)
    if kind == 4:  # scan header: components and their tables, spectral selection
        scans = [s for s in segments if s[1] == 0xDA]
        if scans:
            at = scans[0][0]
            field = rng.randrange(at + 4, min(at + 2 + scans[0][2], len(b)))
            b[field] = rng.choice([0, 1, 2, 3, 4, 0x11, 0x3F, 0xFF])
        return bytes(b)
    # entropy-coded data rewritten near the end, or junk after (or instead of) the end marker
    end = len(b) - 2 if b[-2:] == b"\xff\xd9" else len(b)
    if rng.random() < 0.5:
        for _ in range(rng.randint(1, 8)):
            p = max(0, end - 1 - rng.randrange(min(end, 400)))
            b[p] = rng.choice([0xFF, 0x00, rng.randrange(256)])
    else:
        junk = bytes(rng.randrange(256) for _ in range(rng.choice([1, 7, 100])))
        b[end:end] = junk if rng.random() < 0.5 else b""
        if rng.random() < 0.5: b.extend(junk)
    return bytes(b)


def mutate(data, ext, rng):
    ext = ext.lower()
    if ext in (".fits", ".fit", ".fts"): return fits(data, rng)
    if ext in (".tif", ".tiff", ".dng", ".nef", ".cr2", ".arw"): return tiff(data, rng)
    if ext == ".png": return png(data, rng)
    if ext in (".jpg", ".jpeg"): return jpeg(data, rng)
    return data
