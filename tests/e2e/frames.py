#!/usr/bin/python3
"""The expected frames of the end-to-end cases.

Frames are 8-bit uncompressed BMPs. Two frames are the same when their size,
their index image and the RGB values of their palette are, whatever the rest
of the headers says. tests/golden holds one folder per case; each distinct
frame is stored once, as CASE/NAME.bmp, and every other place that expects
it holds CASE/NAME.bmp.ref instead: one line, the path of the picture
relative to tests/golden (e.g. "modes/sprite.bmp"), never another reference.

  frames.py compare EXPECTED ACTUAL [DIFF.png]
      exit 0 when the two frames are the same, 1 (with a summary) when not
  frames.py check GOLDEN CASE SHOTS KEEP
      compares the frames a case shot with the ones it expects; on a
      mismatch keeps the actual frame, the expected one and a diff image in
      KEEP
  frames.py update GOLDEN [STAGE]
      replaces the frames of each case with a folder STAGE/CASE by the BMPs
      in it, then stores each distinct frame once; files whose frame did not
      change are left as they are
  frames.py verify GOLDEN
      fails, naming each problem, unless GOLDEN is in stored form
"""
import collections
import contextlib
import fcntl
import os
import re
import shutil
import struct
import sys
import tempfile
import zlib

PICTURE = ".bmp"
REFERENCE = ".bmp.ref"
# What a reference may name: a picture in a case folder, nothing outside.
REFERENCE_TARGET = re.compile(r"[A-Za-z0-9_][A-Za-z0-9_.-]*/[A-Za-z0-9_][A-Za-z0-9_.-]*\.bmp")

# The diff image: pixels whose index differs, pixels that keep their index
# but whose palette entry changed, the outline around all of them (a single
# pixel is easy to miss), the gap between the panels, and the scale.
INDEX_CHANGED = (255, 0, 255)
COLOUR_CHANGED = (255, 255, 0)
OUTLINE = (0, 255, 255)
OUTLINE_MARGIN = 2
GAP = 4
GAP_COLOUR = (255, 255, 255)
SCALE = 2


class FrameError(Exception):
    pass


# palette: 256 RGB triples (768 bytes); entries a shorter colour table lacks
# are black. pixels: one index per byte, the top row first.
Frame = collections.namedtuple("Frame", "width height palette pixels")


def decode(data):
    """Reads an 8-bit uncompressed BMP into a Frame; FrameError if it is not one."""
    if len(data) < 18 or data[:2] != b"BM":
        raise FrameError("not a BMP file")
    offset, info_size = struct.unpack_from("<II", data, 10)
    if info_size not in (40, 108, 124):
        raise FrameError(f"info header of {info_size} bytes")
    if len(data) < 14 + info_size:
        raise FrameError("info header cut short")
    width, height, planes, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    colours = struct.unpack_from("<I", data, 46)[0] or 256
    if planes != 1:
        raise FrameError(f"{planes} planes")
    if bits != 8:
        raise FrameError(f"{bits} bits per pixel")
    if compression != 0:
        raise FrameError(f"compression {compression}")
    if width <= 0 or height == 0:
        raise FrameError(f"size {width} x {height}")
    if colours > 256:
        raise FrameError(f"colour table of {colours} entries")
    table = 14 + info_size
    if table + 4 * colours > min(offset, len(data)):
        raise FrameError("colour table overlaps the pixels or is cut short")
    rows = abs(height)
    stride = (width + 3) & ~3
    if offset + stride * rows > len(data):
        raise FrameError("pixel rows cut short")

    entries = data[table:table + 4 * colours]
    palette = bytearray(768)
    palette[0:3 * colours:3] = entries[2::4]
    palette[1:3 * colours:3] = entries[1::4]
    palette[2:3 * colours:3] = entries[0::4]
    order = range(rows) if height < 0 else range(rows - 1, -1, -1)
    pixels = b"".join(data[offset + r * stride:offset + r * stride + width] for r in order)
    return Frame(width, rows, bytes(palette), pixels)


def read_frame(path):
    with open(path, "rb") as f:
        data = f.read()
    return decode(data), data


# --- Comparing --------------------------------------------------------------

Difference = collections.namedtuple(
    "Difference", "size pixels box entries colour_pixels")
# size: (expected, actual) sizes when they differ, else None (and nothing
# else is compared). pixels: how many indices differ; box: (x0, y0, x1, y1)
# around them, inclusive, or None. entries: palette indices whose RGB
# differs; colour_pixels: pixels that keep their index but show such an entry.


def differences(expected, actual):
    """None when the frames are the same, else a Difference."""
    if (expected.width, expected.height) != (actual.width, actual.height):
        return Difference(((expected.width, expected.height), (actual.width, actual.height)),
                          0, None, [], 0)
    if expected.pixels == actual.pixels and expected.palette == actual.palette:
        return None
    entries = [i for i in range(256)
               if expected.palette[3 * i:3 * i + 3] != actual.palette[3 * i:3 * i + 3]]
    changed = set(entries)
    count = colour_pixels = 0
    x0 = y0 = x1 = y1 = None
    width = expected.width
    for i, (e, a) in enumerate(zip(expected.pixels, actual.pixels)):
        if e != a:
            count += 1
            x, y = i % width, i // width
            if x0 is None:
                x0 = x1 = x
                y0 = y
            x0, x1, y1 = min(x0, x), max(x1, x), y
        elif e in changed:
            colour_pixels += 1
    box = None if x0 is None else (x0, y0, x1, y1)
    return Difference(None, count, box, entries, colour_pixels)


def _rgb(palette, i):
    return "#%02x%02x%02x" % tuple(palette[3 * i:3 * i + 3])


def summary(diff, expected, actual):
    """The difference in one line."""
    if diff.size:
        (ew, eh), (aw, ah) = diff.size
        return f"size {aw} x {ah}, expected {ew} x {eh}"
    parts = []
    if diff.pixels:
        x0, y0, x1, y1 = diff.box
        noun = "pixel differs" if diff.pixels == 1 else "pixels differ"
        parts.append(f"{diff.pixels} {noun} in x {x0}-{x1}, y {y0}-{y1}")
    else:
        parts.append("no pixel index differs")
    if diff.entries:
        shown = ", ".join(f"{i} {_rgb(expected.palette, i)}->{_rgb(actual.palette, i)}"
                          for i in diff.entries[:6])
        more = f" and {len(diff.entries) - 6} more" if len(diff.entries) > 6 else ""
        noun = "entry differs" if len(diff.entries) == 1 else "entries differ"
        seen = "pixel" if diff.colour_pixels == 1 else "pixels"
        parts.append(f"{len(diff.entries)} palette {noun} ({shown}{more}), "
                     f"seen in {diff.colour_pixels} unchanged {seen}")
    return "; ".join(parts)


def _png(width, height, rows):
    """An 8-bit RGB PNG of the given rows (bytes of 3 * width each)."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body)))
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def diff_image(expected, actual):
    """A PNG of three panels, SCALE times the frame: the expected frame, the
    actual one, and the expected one dimmed with each differing index in
    INDEX_CHANGED, each pixel whose palette entry changed in COLOUR_CHANGED
    and an OUTLINE around them. The frames must be of one size."""
    w, h = expected.width, expected.height
    colour = lambda pal: [pal[3 * i:3 * i + 3] for i in range(256)]
    shown_expected, shown_actual = colour(expected.palette), colour(actual.palette)
    changed = [shown_expected[i] != shown_actual[i] for i in range(256)]
    dimmed = []
    for r, g, b in shown_expected:
        grey = 40 + (30 * r + 59 * g + 11 * b) // 300
        dimmed.append(bytes((grey, grey, grey)))
    marks = [[INDEX_CHANGED if e != a else COLOUR_CHANGED if changed[e] else None
              for e, a in zip(expected.pixels[y * w:(y + 1) * w],
                              actual.pixels[y * w:(y + 1) * w])]
             for y in range(h)]
    marked = [(x, y) for y in range(h) for x in range(w) if marks[y][x]]
    if marked:
        m = OUTLINE_MARGIN
        x0, x1 = min(x for x, _ in marked) - m, max(x for x, _ in marked) + m
        y0, y1 = min(y for _, y in marked) - m, max(y for _, y in marked) + m
        for y in range(max(y0, 0), min(y1, h - 1) + 1):
            for x in range(max(x0, 0), min(x1, w - 1) + 1):
                if (x in (x0, x1) or y in (y0, y1)) and not marks[y][x]:
                    marks[y][x] = OUTLINE
    gap = bytes(GAP_COLOUR) * GAP * SCALE
    rows = []
    for y in range(h):
        e_row = expected.pixels[y * w:(y + 1) * w]
        a_row = actual.pixels[y * w:(y + 1) * w]
        row = b"".join(
            (b"".join(shown_expected[e] * SCALE for e in e_row), gap,
             b"".join(shown_actual[a] * SCALE for a in a_row), gap,
             b"".join((bytes(mark) if mark else dimmed[e]) * SCALE
                      for e, mark in zip(e_row, marks[y]))))
        rows += [row] * SCALE
    return _png(SCALE * (3 * w + 2 * GAP), SCALE * h, rows)


# --- The store --------------------------------------------------------------

def _write(path, data):
    """Replaces path in one step, so that no reader sees half a file."""
    fd, temporary = tempfile.mkstemp(dir=os.path.dirname(path), prefix=".frames-")
    with os.fdopen(fd, "wb") as f:
        f.write(data)
    os.chmod(temporary, 0o644)
    os.replace(temporary, path)


@contextlib.contextmanager
def _locked(golden, exclusive):
    """Cases updated one by one (ctest -j) take turns on the store."""
    if not os.path.isdir(golden):
        yield
        return
    fd = os.open(golden, os.O_RDONLY)
    try:
        fcntl.flock(fd, fcntl.LOCK_EX if exclusive else fcntl.LOCK_SH)
        yield
    finally:
        os.close(fd)


def read_reference(path):
    with open(path, "rb") as f:
        text = f.read().decode("utf-8", "replace")
    target = text[:-1] if text.endswith("\n") else text
    if not REFERENCE_TARGET.fullmatch(target):
        raise FrameError(f"holds {text!r}, not the path of a picture in tests/golden")
    return target


def expected_frame(golden, name):
    """The frame tests/golden expects at name ("CASE/NAME.bmp"): (Frame,
    bytes of its picture, the picture it refers to or None)."""
    picture = os.path.join(golden, name)
    if os.path.isfile(picture):
        return (*read_frame(picture), None)
    target = read_reference(picture + ".ref")
    path = os.path.join(golden, target)
    if not os.path.isfile(path):
        if os.path.isfile(path + ".ref"):
            raise FrameError(f"it refers to {target}, which is a reference itself")
        raise FrameError(f"it refers to {target}, which does not exist")
    return (*read_frame(path), target)


def scan(golden):
    """{name: "picture" | "reference"} for every file of the store, and the
    problems with files that have no place in it."""
    kinds, problems = {}, []
    if not os.path.isdir(golden):
        return kinds, problems
    for case in sorted(os.listdir(golden)):
        folder = os.path.join(golden, case)
        if not os.path.isdir(folder):
            problems.append(f"{case}: not a case folder")
            continue
        for entry in sorted(os.listdir(folder)):
            if entry.endswith(REFERENCE) and os.path.isfile(os.path.join(folder, entry)):
                name, kind = f"{case}/{entry[:-4]}", "reference"
            elif entry.endswith(PICTURE) and os.path.isfile(os.path.join(folder, entry)):
                name, kind = f"{case}/{entry}", "picture"
            else:
                problems.append(f"{case}/{entry}: neither a picture nor a reference")
                continue
            if name in kinds:
                problems.append(f"{name}: both a picture and a reference")
            kinds[name] = kind
    return kinds, problems


def load(golden):
    """Reads the whole store: ({name: "picture" | "reference"}, {name: (Frame,
    bytes)} for every name that resolves, {name: problem} for the others,
    other problems)."""
    kinds, problems = scan(golden)
    frames, broken = {}, {}
    for name, kind in kinds.items():
        if kind == "picture":
            try:
                frames[name] = read_frame(os.path.join(golden, name))
            except (FrameError, OSError) as e:
                broken[name] = f"cannot be read: {e}"
    for name, kind in kinds.items():
        if kind == "reference":
            try:
                target = read_reference(os.path.join(golden, name + ".ref"))
            except (FrameError, OSError) as e:
                broken[name] = f"{name}.ref {e}"
                continue
            if kinds.get(target) == "picture" and target in frames:
                frames[name] = frames[target]
            elif target in broken:
                broken[name] = f"refers to {target}, which cannot be read"
            elif kinds.get(target) == "reference":
                broken[name] = f"refers to {target}, which is a reference itself"
            else:
                broken[name] = f"refers to {target}, which does not exist"
    return kinds, frames, broken, problems


def verify(golden):
    """The problems that keep golden from being in stored form."""
    with _locked(golden, exclusive=False):
        kinds, frames, broken, problems = load(golden)
    problems = problems + [f"{name}: {why}" for name, why in sorted(broken.items())]
    holders = collections.defaultdict(list)
    for name, kind in sorted(kinds.items()):
        if kind == "picture" and name in frames:
            holders[frames[name][0]].append(name)
    for names in holders.values():
        if len(names) > 1:
            problems.append(f"{', '.join(names)}: the same frame stored more than once")
    return problems


def update(golden, stage=None):
    """Gives each case with a folder in stage the frames in it, then stores
    every distinct frame once. A frame that stays is left in the file it is
    in; a picture only moves when the frame it held is gone from there.
    Returns how many files were written and removed."""
    staged = {}
    if stage and os.path.isdir(stage):
        for case in sorted(os.listdir(stage)):
            folder = os.path.join(stage, case)
            if os.path.isdir(folder):
                staged[case] = sorted(f for f in os.listdir(folder) if f.endswith(PICTURE))
    os.makedirs(golden, exist_ok=True)
    with _locked(golden, exclusive=True):
        kinds, frames, broken, problems = load(golden)
        # Files of the cases being replaced may be broken: they go anyway.
        keep = lambda name: name.split("/")[0] not in staged
        problems += [f"{n}: {why}" for n, why in sorted(broken.items()) if keep(n)]
        if problems:
            raise FrameError("tests/golden is damaged, nothing changed:\n  "
                             + "\n  ".join(problems))
        wanted = {name: got for name, got in frames.items() if keep(name)}
        for case, shots in staged.items():
            for shot in shots:
                if not REFERENCE_TARGET.fullmatch(f"{case}/{shot}"):
                    raise FrameError(f"the shot {case}/{shot}: a name a reference cannot hold")
                try:
                    wanted[f"{case}/{shot}"] = read_frame(os.path.join(stage, case, shot))
                except FrameError as e:
                    raise FrameError(f"the shot {case}/{shot} cannot be read: {e}")

        groups = collections.defaultdict(list)
        for name in sorted(wanted):
            groups[wanted[name][0]].append(name)
        plan = {}
        for frame, names in groups.items():
            standing = [n for n in names if kinds.get(n) == "picture"
                        and n in frames and frames[n][0] == frame]
            holder = standing[0] if standing else names[0]
            plan[holder] = ("picture", None if standing else wanted[holder][1])
            for name in names:
                if name != holder:
                    plan[name] = ("reference", holder)

        written = removed = 0
        for name, (kind, value) in sorted(plan.items()):
            path = os.path.join(golden, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            if kind == "picture":
                if value is not None:
                    _write(path, value)
                    written += 1
                if kinds.get(name) == "reference":
                    os.remove(path + ".ref")
                    removed += 1
            else:
                text = (value + "\n").encode()
                current = None
                if kinds.get(name) == "reference":
                    with open(path + ".ref", "rb") as f:
                        current = f.read()
                if current != text:
                    _write(path + ".ref", text)
                    written += 1
                if kinds.get(name) == "picture":
                    os.remove(path)
                    removed += 1
        for name, kind in kinds.items():
            if name not in plan:
                os.remove(os.path.join(golden, name + (".ref" if kind == "reference" else "")))
                removed += 1
        for case in os.listdir(golden):
            folder = os.path.join(golden, case)
            if os.path.isdir(folder) and not os.listdir(folder):
                os.rmdir(folder)
    problems = verify(golden)
    if problems:
        raise FrameError("tests/golden is not in stored form after the update:\n  "
                         + "\n  ".join(problems))
    return written, removed


# --- A case's frames --------------------------------------------------------

def check(golden, case, shots, keep, out=sys.stdout):
    """Compares the frames in shots with those golden expects for case and
    prints each problem; returns 1 if there was one, else 0. A mismatch
    leaves NAME.bmp (actual), NAME.expected.bmp and NAME.diff.png in keep."""
    shutil.rmtree(keep, ignore_errors=True)
    failed = 0
    taken = sorted(f for f in os.listdir(shots) if f.endswith(PICTURE))
    with _locked(golden, exclusive=False):
        folder = os.path.join(golden, case)
        expected = set()
        if os.path.isdir(folder):
            for entry in os.listdir(folder):
                if entry.endswith(REFERENCE):
                    expected.add(entry[:-4])
                elif entry.endswith(PICTURE):
                    expected.add(entry)
        for shot in taken:
            name = f"{case}/{shot}"
            if shot not in expected:
                print(f"no expected frame for {shot}", file=out)
                failed = 1
                continue
            try:
                want, want_bytes, target = expected_frame(golden, name)
            except (FrameError, OSError) as e:
                print(f"the expected frame tests/golden/{name} cannot be read: {e}", file=out)
                failed = 1
                continue
            where = f"tests/golden/{name}" + (f" (a reference to {target})" if target else "")
            stem = shot[:-len(PICTURE)]
            try:
                got = read_frame(os.path.join(shots, shot))[0]
            except FrameError as e:
                got, problem = None, f"frame {shot} cannot be read: {e}"
            diff = None if got is None else differences(want, got)
            if got is not None and diff is None:
                continue
            failed = 1
            os.makedirs(keep, exist_ok=True)
            shutil.copy(os.path.join(shots, shot), keep)
            if got is None:
                print(problem, file=out)
                continue
            with open(os.path.join(keep, stem + ".expected.bmp"), "wb") as f:
                f.write(want_bytes)
            print(f"frame {shot} differs from {where}: {summary(diff, want, got)}", file=out)
            if diff.size is None:
                path = os.path.join(keep, stem + ".diff.png")
                with open(path, "wb") as f:
                    f.write(diff_image(want, got))
                print(f"  diff image {path} (expected | actual | changes)", file=out)
        for name in sorted(expected):
            if name not in taken:
                print(f"frame {name} was not shot", file=out)
                failed = 1
    return failed


def main(argv):
    usage = __doc__.split("\n\n", 1)[1]
    try:
        if len(argv) in (3, 4) and argv[0] == "compare":
            want, got = read_frame(argv[1])[0], read_frame(argv[2])[0]
            diff = differences(want, got)
            if diff is None:
                return 0
            print(summary(diff, want, got))
            if len(argv) == 4 and diff.size is None:
                with open(argv[3], "wb") as f:
                    f.write(diff_image(want, got))
            return 1
        if len(argv) == 5 and argv[0] == "check":
            return check(*argv[1:])
        if len(argv) in (2, 3) and argv[0] == "update":
            written, removed = update(*argv[1:])
            if written or removed:
                print(f"tests/golden: {written} files written, {removed} removed")
            return 0
        if len(argv) == 2 and argv[0] == "verify":
            problems = verify(argv[1])
            for problem in problems:
                print(problem)
            return 1 if problems else 0
    except (FrameError, OSError) as e:
        print(f"frames.py: {e}", file=sys.stderr)
        return 2
    print(usage, file=sys.stderr, end="")
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
