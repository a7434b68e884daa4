#!/usr/bin/env python3
# Bounded mutation campaign on the disk image readers through `nightloom-cli inspect`: batches
# of mutated files (cut, flipped, zeroed, deleted bytes, rewritten header digits, FITS and
# compression keywords set to hostile values, compression relabelled); a batch that dies by a
# signal, runs for a minute or peaks above 1 GB of resident memory is replayed file by file to
# name the culprit, kept beside it as .crash, .hang or .memory. A share of the batches goes
# through `inspect --pipeline`, the whole pre-process chain a live session runs on a frame.
# Exits with status 1 when any file crashed or hung.
#
# usage: tools/fuzz_readers.py SOURCES_DIR WORK_DIR [FILES [SEED [PIPELINE_SHARE [MUTATOR]]]]
#   PIPELINE_SHARE: the fraction of batches read with --pipeline (default 0.25)
#   MUTATOR: "bytes" (the mutations below, the default), "structure" (those of
#   tools/structural_mutations.py: broken file structure per format) or "both"
#   SOURCES_DIR: valid frames to mutate (FITS, compressed FITS, PNG, JPEG, TIFF, RAW...),
#   for example made with `nightloom-cli simulate` and `fpack`; NIGHTLOOM_CLI points at the
#   program (build/src/cli/nightloom-cli by default). Under AddressSanitizer (ASAN_OPTIONS set)
#   the address-space limit is left to the sanitizer's own hard_rss_limit_mb.
import os, random, subprocess, sys, glob, shutil, resource, time
CLI = os.environ.get("NIGHTLOOM_CLI", os.path.join(os.path.dirname(__file__), "..", "build", "src", "cli", "nightloom-cli"))
source_dir, work = sys.argv[1], sys.argv[2]
total = int(sys.argv[3]) if len(sys.argv) > 3 else 3000
seed = int(sys.argv[4]) if len(sys.argv) > 4 else 1
rng = random.Random(seed)
mode_rng = random.Random(-seed)  # apart, so that a seed mutates the same files whatever the share
pipeline_share = float(sys.argv[5]) if len(sys.argv) > 5 else 0.25
mutator = sys.argv[6] if len(sys.argv) > 6 else "bytes"
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import structural_mutations
sources = [p for p in glob.glob(os.path.join(source_dir, "**", "*"), recursive=True) if os.path.isfile(p)]
ZKEYS = [b"ZTILE1", b"ZTILE2", b"ZNAXIS1", b"ZNAXIS2", b"ZNAXIS", b"ZVAL1", b"ZVAL2", b"ZBITPIX", b"NAXIS1",
         b"NAXIS2", b"PCOUNT", b"THEAP", b"ZDITHER0", b"GCOUNT", b"NAXIS", b"BITPIX", b"ZCMPTYPE", b"ZIMAGE"]
VALUES = [0, 1, -1, 2, 3, 4, 7, 8, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 255, 256, 1000, 65535, 65536,
          2**31 - 1, -2**31, 2**32, 2**40, 23170, "0.5", "F", "T", "'0'", "'32'"]
ALGORITHMS = ["'RICE_1'", "'GZIP_1'", "'GZIP_2'", "'HCOMPRESS_1'", "'PLIO_1'", "'NOCOMPRESS'"]
ONE_GB_KB = 1 << 20
def set_card(b, key, value, form="standard"):
    """The first card of key given value; forms cfitsio still reads: "lower" (the keyword in lower
    case), "glued" (no blank after the "=")."""
    name = key.ljust(8) + b"= "
    for at in range(0, len(b) - 80 + 1, 80):
        if b[at:at + 10] == name:
            v = str(value).encode()
            if form == "glued": return b[:at] + (key.ljust(8) + b"=" + v).ljust(80)[:80] + b[at + 80:]
            if form == "lower": b = b[:at] + key.lower().ljust(8) + b[at + 8:]
            return b[:at + 10] + v.rjust(20) + b[at + 30:]
    return b
def card_form():
    return rng.choice(["standard"] * 8 + ["lower", "glued"])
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
        # Tiles decoded by another algorithm than the one that wrote them, with its parameters.
        if rng.random() < 0.3:
            out = set_card(out, b"ZCMPTYPE", rng.choice(ALGORITHMS))
            if rng.random() < 0.5: return out  # alone: other lies would be refused first
        for _ in range(rng.randint(1, 3)):
            key = rng.choice(ZKEYS)
            out = set_card(out, key, rng.choice(ALGORITHMS if key == b"ZCMPTYPE" else VALUES), card_form())
        return out
    for _ in range(rng.randint(1, 4)):
        at = rng.randrange(min(len(b), 256)); b[at] = rng.randrange(256)
    return bytes(b)
shutil.rmtree(work, ignore_errors=True); os.makedirs(work)
tried = crashes = hangs = memory_hogs = 0; batch = []; crashers = []
tried_by_mode = {"inspect": 0, "inspect --pipeline": 0}
def limit_address_space():
    if "ASAN_OPTIONS" not in os.environ:
        resource.setrlimit(resource.RLIMIT_AS, (4 << 30, 4 << 30))
def run(files, mode):
    """The exit status (negative for a signal) or "timeout", and the peak resident memory in KB."""
    child = subprocess.Popen([CLI] + mode.split() + files, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             preexec_fn=limit_address_space)
    deadline = time.monotonic() + 60
    while True:
        pid, status, usage = os.wait4(child.pid, os.WNOHANG)
        if pid:
            child.returncode = os.waitstatus_to_exitcode(status)
            return child.returncode, usage.ru_maxrss
        if time.monotonic() > deadline:
            child.kill()
            _, _, usage = os.wait4(child.pid, 0)
            child.returncode = -9
            return "timeout", usage.ru_maxrss
        time.sleep(0.02)
def flush():
    global crashes, hangs, memory_hogs
    mode = "inspect --pipeline" if mode_rng.random() < pipeline_share else "inspect"
    tried_by_mode[mode] += len(batch)
    rc, peak = run(batch, mode)
    if rc == "timeout" or rc < 0 or peak > ONE_GB_KB:
        for f in batch:
            rc1, peak1 = run([f], mode)
            if rc1 == "timeout": hangs += 1; crashers.append((f, mode, "timeout")); shutil.copy(f, f + ".hang")
            elif rc1 < 0: crashes += 1; crashers.append((f, mode, rc1)); shutil.copy(f, f + ".crash")
            if peak1 > ONE_GB_KB:
                memory_hogs += 1; crashers.append((f, mode, "%d MB" % (peak1 >> 10))); shutil.copy(f, f + ".memory")
    for f in batch:
        if os.path.exists(f): os.remove(f)
    batch.clear()
while tried < total:
    src = rng.choice(sources); ext = os.path.splitext(src)[1]
    data = open(src, "rb").read()
    path = os.path.join(work, "m%05d%s" % (tried, ext))
    structural = mutator == "structure" or (mutator == "both" and rng.random() < 0.5)
    mutated = structural_mutations.mutate(data, ext, rng) if structural else mutate(data, ext)
    open(path, "wb").write(mutated); batch.append(path); tried += 1
    if len(batch) == 50: flush()
if batch: flush()
print("files tried:", tried, "(%s)" % ", ".join("%d through %s" % (n, m) for m, n in tried_by_mode.items()),
      "crashes:", crashes, "hangs:", hangs, "over 1 GB:", memory_hogs)
for c in crashers: print(c)
sys.exit(1 if crashes or hangs else 0)
