#!/usr/bin/env bash
# The zip layer with other programs' archives and checks:
#  - archives written by Python's zipfile (stored, deflated at several
#    levels, with data descriptors from writing to a stream it can't seek,
#    with a comment, with folder entries, with names outside ASCII), by
#    Info-ZIP's zip (extra fields; from a pipe), by 7-Zip and by bsdtar
#    read to exactly the entries they hold; encrypted ones, other methods
#    and hostile names refused with their kind;
#  - archives of ours pass unzip -t, zipfile's testzip(), 7z t and bsdtar,
#    and each of them unpacks our entries exactly;
#  - the digests of vokra-zip-tool sha256 are sha256sum's.
# Only on POSIX systems: the tools are Linux programs.
set -euo pipefail
py=/usr/bin/python3
tool="$VOKRA_BUILD/vokra-zip-tool"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$py" - "$work" "$tool" <<'PY'
import hashlib
import io
import os
import random
import subprocess
import sys
import warnings
import zipfile

work, tool = sys.argv[1:3]
failures = []


def fail(what):
    failures.append(what)
    print("FAIL:", what)


def read(path):
    out = subprocess.run([tool, "read", path], check=True,
                         capture_output=True).stdout.decode("utf-8")
    lines = out.rstrip("\n").split("\n")
    head = lines[0].split(" ", 2)
    if head[0] == "fault":
        return head[1], head[2] if len(head) > 2 else ""
    got = []
    for line in lines[1:int(head[1]) + 1]:
        digest, size, name = line.split(" ", 2)
        got.append((name, digest, int(size)))
    return "ok", got


def expect(path, entries, what):
    """entries: (name, bytes) in archive order, folders left out."""
    kind, got = read(path)
    want = [(n, hashlib.sha256(d).hexdigest(), len(d)) for n, d in entries]
    if kind != "ok":
        fail(f"{what}: refused ({kind}: {got})")
    elif got != want:
        fail(f"{what}: read {got}, expected {want}")


def expect_fault(path, kind, words, what):
    got_kind, reason = read(path)
    if got_kind != kind or words not in reason:
        fail(f"{what}: {got_kind} {reason!r}, expected {kind} with {words!r}")


rng = random.Random(7)
noise = bytes(rng.randrange(256) for _ in range(3000))
entries = [
    ("manifest.json", b'{"name": "Red kits", "version": 1}\n'),
    ("sprites/0012.bmp", bytes(range(256)) * 40),
    ("sprites/noise.bin", noise),
    ("empty.dat", b""),
    ("\u00e9quipes/k\u00f6ln.txt", "K\u00f6ln".encode() * 20),
]


def python_zip(path, compression, level=None, comment=b"", folders=False,
               stream=False):
    class Unseekable(io.RawIOBase):
        def __init__(self):
            self.data = bytearray()

        def writable(self):
            return True

        def write(self, b):
            self.data += b
            return len(b)

    target = Unseekable() if stream else path
    with zipfile.ZipFile(target, "w", compression, compresslevel=level) as z:
        if folders:
            z.mkdir("sprites")
            z.mkdir("\u00e9quipes")
        for name, data in entries:
            z.writestr(name, data)
        z.comment = comment
    if stream:
        with open(path, "wb") as f:
            f.write(target.data)
    with zipfile.ZipFile(path) as z:
        infos = z.infolist()
        if stream and not all(i.flag_bits & 8 for i in infos):
            fail("the unseekable stream gave no data descriptors")
        if folders and not any(i.is_dir() for i in infos):
            fail("no folder entries were written")


cases = [
    ("stored", dict(compression=zipfile.ZIP_STORED)),
    ("deflated", dict(compression=zipfile.ZIP_DEFLATED)),
    ("deflated-1", dict(compression=zipfile.ZIP_DEFLATED, level=1)),
    ("deflated-9", dict(compression=zipfile.ZIP_DEFLATED, level=9)),
    ("descriptors", dict(compression=zipfile.ZIP_DEFLATED, stream=True)),
    ("descriptors-stored", dict(compression=zipfile.ZIP_STORED, stream=True)),
    ("comment", dict(compression=zipfile.ZIP_DEFLATED,
                     comment=b"made for the league")),
    ("folders", dict(compression=zipfile.ZIP_DEFLATED, folders=True)),
]
for name, args in cases:
    path = os.path.join(work, f"py-{name}.zip")
    python_zip(path, **args)
    expect(path, entries, f"zipfile {name}")

# The other programs, from a folder of the entries.
src = os.path.join(work, "src")
for name, data in entries:
    os.makedirs(os.path.dirname(os.path.join(src, name)) or src, exist_ok=True)
    with open(os.path.join(src, name), "wb") as f:
        f.write(data)
names = [n for n, _ in entries]
run = lambda *cmd, **kw: subprocess.run(cmd, check=True, cwd=src,
                                        stderr=subprocess.PIPE,
                                        stdout=kw.pop("stdout",
                                                      subprocess.PIPE), **kw)
run("zip", "-q", "-9", os.path.join(work, "infozip.zip"), *names)
expect(os.path.join(work, "infozip.zip"), entries, "zip")
# From a pipe, zip writes the entry as "-" with a data descriptor.
with open(os.path.join(work, "infozip-pipe.zip"), "wb") as out:
    run("zip", "-q", "-", "-", input=noise, stdout=out)
expect(os.path.join(work, "infozip-pipe.zip"), [("-", noise)], "zip from a pipe")
run("7z", "a", "-tzip", "-mx=9", os.path.join(work, "7z.zip"), *names)
kind, got = read(os.path.join(work, "7z.zip"))
if kind != "ok" or sorted(got) != sorted(
        (n, hashlib.sha256(d).hexdigest(), len(d)) for n, d in entries):
    fail(f"7z: {kind} {got}")
run("bsdtar", "-a", "-cf", os.path.join(work, "bsdtar.zip"), *names)
expect(os.path.join(work, "bsdtar.zip"), entries, "bsdtar")

# Refused, with the kind of the fault.
run("zip", "-q", "-P", "secret", os.path.join(work, "zipcrypto.zip"), names[0])
expect_fault(os.path.join(work, "zipcrypto.zip"), "encrypted", "encrypted",
             "zip -P")
run("7z", "a", "-tzip", "-psecret", "-mem=AES256",
    os.path.join(work, "aes.zip"), names[0])
expect_fault(os.path.join(work, "aes.zip"), "encrypted", "encrypted", "7z AES")
for method, words in ((zipfile.ZIP_BZIP2, "bzip2"),
                      (zipfile.ZIP_LZMA, "LZMA")):
    path = os.path.join(work, f"method-{method}.zip")
    with zipfile.ZipFile(path, "w", method) as z:
        z.writestr("kit.dat", noise)
    expect_fault(path, "unsupported", words, f"method {method}")
hostile = [
    (["../evil.dat"], "unsafe-name", "the entry ../evil.dat leaves the package"),
    (["sprites/../../evil.dat"], "unsafe-name", "leaves the package"),
    (["/etc/passwd"], "unsafe-name", "outside the package"),
    (["kit.dat", "KIT.dat"], "duplicate-name", "differ only in case"),
    (["kit.dat", "kit.dat"], "duplicate-name", "twice"),
]
for i, (hnames, kind, words) in enumerate(hostile):
    path = os.path.join(work, f"hostile-{i}.zip")
    with warnings.catch_warnings(), zipfile.ZipFile(path, "w") as z:
        warnings.simplefilter("ignore")  # the duplicate names are meant
        for n in hnames:
            # zipfile itself would strip the slash of an absolute name.
            info = zipfile.ZipInfo("x")
            info.filename = n
            z.writestr(info, b"data")
    expect_fault(path, kind, words, f"names {hnames}")

# Ours, checked by each of the others and unpacked by them exactly.
ours = os.path.join(work, "ours.zip")
subprocess.run([tool, "write", ours, src, *names], check=True)
with zipfile.ZipFile(ours) as z:
    if z.testzip() is not None:
        fail(f"testzip: {z.testzip()}")
    got = [(i.filename, z.read(i)) for i in z.infolist()]
    if got != entries:
        fail(f"zipfile reads ours as {[n for n, _ in got]}")
for check in (["unzip", "-tq", ours], ["7z", "t", ours],
              ["bsdtar", "-tf", ours]):
    r = subprocess.run(check, capture_output=True)
    if r.returncode != 0:
        fail(f"{check[0]} refuses ours: {r.stdout[-500:]} {r.stderr[-500:]}")
for unpack in (["unzip", "-q", ours, "-d"], ["bsdtar", "-xf", ours, "-C"],
               ["7z", "x", ours, "-o"]):
    dest = os.path.join(work, "out-" + unpack[0])
    os.makedirs(dest)
    if unpack[0] == "7z":
        cmd = unpack[:-1] + ["-o" + dest]
    else:
        cmd = unpack + [dest]
    subprocess.run(cmd, check=True, capture_output=True)
    for name, data in entries:
        path = os.path.join(dest, name)
        got = open(path, "rb").read() if os.path.exists(path) else None
        if got != data:
            fail(f"{unpack[0]} unpacks {name} of ours to "
                 f"{'nothing' if got is None else len(got)}")
again = os.path.join(work, "again.zip")
subprocess.run([tool, "write", again, src, *names], check=True)
if open(again, "rb").read() != open(ours, "rb").read():
    fail("the same entries wrote other bytes")

# Digests against sha256sum, of sizes around the block and a large file.
files = []
for n in (0, 1, 55, 56, 63, 64, 65, 65535, 65536, 65537, 3 << 20):
    path = os.path.join(work, f"hash-{n}")
    with open(path, "wb") as f:
        f.write(rng.randbytes(n))
    files.append(path)
ours_sums = subprocess.run([tool, "sha256", *files], check=True,
                           capture_output=True, text=True).stdout
theirs = subprocess.run(["sha256sum", *files], check=True,
                        capture_output=True, text=True).stdout
if ours_sums != theirs:
    fail(f"sha256: ours\n{ours_sums}theirs\n{theirs}")

if failures:
    sys.exit(f"{len(failures)} failures")
print("zip interop: all good")
PY
