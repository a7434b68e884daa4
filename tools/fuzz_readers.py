#!/usr/bin/env python3
# Bounded mutation campaign on the disk image readers through `nightloom-cli inspect`: batches
# of mutated files (cut, flipped, zeroed, deleted bytes, rewritten header digits, FITS and
# compression keywords set to hostile values); a batch that dies by a signal or runs for a
# minute is replayed file by file to name the culprit, kept beside it as .crash or .hang.
#
# usage: tools/fuzz_readers.py SOURCES_DIR WORK_DIR [FILES [SEED]]
#   SOURCES_DIR: valid frames to mutate (FITS, compressed FITS, PNG, JPEG, TIFF, RAW...),
#   for example made with `nightloom-cli simulate`; NIGHTLOOM_CLI points at the program
#   (build/src/cli/nightloom-cli by default).
import os, random, subprocess, sys, glob, shutil, resource
CLI = os.environ.get("NIGHTLOOM_CLI", os.path.join(os.path.dirname(__file__), "..", "build", "src", "cli", "nightloom-cli"))
source_dir, work = sys.argv[1], sys.argv[2]
total = int(sys.argv[3]) if len(sys.argv) > 3 else 3000
rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 1)
sources = [p for p in glob.glob(os.path.join(source_dir, "**", "*"), recursive=True) if os.path.isfile(p)]
ZKEYS = [b"ZTILE1", b"ZTILE2", b"ZNAXIS1", b"ZNAXIS2", b"ZNAXIS", b"ZVAL1", b"ZVAL2", b"ZBITPIX", b"NAXIS1",
         b"NAXIS2", b"PCOUNT", b"THEAP", b"ZDITHER0", b"GCOUNT", b"NAXIS", b"BITPIX"]
VALUES = [0, 1, -1, 2, 3, 4, 7, 8, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 255, 256, 1000, 65535, 65536,
          2**31 - 1, -2**31, 2**32, 2**40, 23170]
def set_card(b, key, value):
    name = key.ljust(8) + b"= "
    for at in range(0, len(b) - 80 + 1, 80):
        if b[at:at + 10] == name:
            v = str(value).encode().rjust(20)
            return b[:at + 10] + v + b[at + 30:]
    return b
def mutate(b, ext):
    kind = rng.randrange(8)
    b = bytearray(b)
    if kind == 0: return bytes(b[:rng.randrange(len(b))])
    if kind == 1:
        for _ in range(rng.randint(1, 16)): b[rng.randrange(len(b))] = rng.randrange(256)
        return bytes(b)
    if kind == 2:
        n = min(len(b), 3000)
        for _ in range(rng.randint(1, 6)):
            at = rng.randrange(n)
            for k in range(4):
                if at + k < len(b): b[at + k] = ord(rng.choice("0123456789-"))
        return bytes(b)
    if kind == 3:
        at = rng.randrange(len(b)); b[at:at + rng.randint(1, 200)] = bytes(rng.randint(1, 200)); return bytes(b)
    if kind == 4:  # header-region byte values: small or huge
        n = min(len(b), 512)
        for _ in range(rng.randint(1, 4)):
            b[rng.randrange(n)] = rng.choice([0, 1, 0x7f, 0x80, 0xff])
        return bytes(b)
    if kind == 5:
        at = rng.randrange(len(b)); del b[at:at + rng.randint(1, 64)]; return bytes(b)
    # 6, 7: keyword mutations for FITS (compressed ones above all); bytes otherwise
    if ext == ".fits":
        out = bytes(b)
        for _ in range(rng.randint(1, 3)):
            out = set_card(out, rng.choice(ZKEYS), rng.choice(VALUES))
        return out
    for _ in range(rng.randint(1, 4)):
        at = rng.randrange(min(len(b), 256)); b[at] = rng.randrange(256)
    return bytes(b)
shutil.rmtree(work, ignore_errors=True); os.makedirs(work)
tried = crashes = hangs = 0; batch = []; crashers = []
def run(files):
    try:
        r = subprocess.run([CLI, "inspect"] + files, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60,
                           preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (4 << 30, 4 << 30)))
        return r.returncode
    except subprocess.TimeoutExpired:
        return "timeout"
def flush():
    global crashes, hangs
    rc = run(batch)
    if rc == "timeout" or (isinstance(rc, int) and rc < 0):
        for f in batch:
            rc1 = run([f])
            if rc1 == "timeout": hangs += 1; crashers.append((f, "timeout")); shutil.copy(f, f + ".hang")
            elif rc1 < 0: crashes += 1; crashers.append((f, rc1)); shutil.copy(f, f + ".crash")
    for f in batch:
        if os.path.exists(f): os.remove(f)
    batch.clear()
while tried < total:
    src = rng.choice(sources); ext = os.path.splitext(src)[1]
    data = open(src, "rb").read()
    path = os.path.join(work, "m%05d%s" % (tried, ext))
    open(path, "wb").write(mutate(data, ext)); batch.append(path); tried += 1
    if len(batch) == 50: flush()
if batch: flush()
print("files tried:", tried, "crashes:", crashes, "hangs:", hangs)
for c in crashers: print(c)
