#!/usr/bin/python3
"""Tests of frames.py on tiny BMPs built here, and of tests/golden itself."""
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import frames  # noqa: E402

PAL16 = [(17 * i, 200 - 11 * i, 3 * i + 1) for i in range(16)]
PAL256 = PAL16 + [(0, 0, 0)] * 240
# 5 wide: rows padded by 3 bytes; every pixel different, so flips show.
WIDE = [[1, 2, 3, 4, 5], [6, 7, 8, 9, 10], [11, 12, 13, 14, 15]]
PICTURES = {
    "5x3": WIDE,
    "4x2": [[0, 15, 1, 14], [2, 13, 3, 12]],
    "1x1": [[9]],
}


def bmp(rows, palette=PAL256, *, info=40, top_down=False, clr_used=None, ppm=2835,
        reserved=0, size_image=True, file_size=None, gap=0, pad=0, bits=8,
        compression=0, planes=1, width=None):
    """An 8-bit BMP of rows (top row first) with the given colour table."""
    stride = (len(rows[0]) + 3) & ~3
    pixels = b"".join(bytes(row) + bytes([pad]) * (stride - len(row))
                      for row in (rows if top_down else rows[::-1]))
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    if clr_used is None:
        clr_used = 0 if len(palette) == 256 else len(palette)
    offset = 14 + info + len(table) + gap
    header = struct.pack("<IiiHHIIiiII", info, len(rows[0]) if width is None else width,
                         -len(rows) if top_down else len(rows), planes, bits, compression,
                         len(pixels) if size_image else 0, ppm, ppm, clr_used, 0)
    header += b"\xab" * (info - 40)  # colour space fields: not part of the picture
    size = offset + len(pixels)
    return (b"BM" + struct.pack("<IHHI", size if file_size is None else file_size,
                                reserved, reserved, offset)
            + header + table + bytes(gap) + pixels)


def frame_of(rows, palette=PAL256):
    """The Frame the decoder must give, written out without it."""
    flat = bytes(c for entry in palette for c in entry)
    return frames.Frame(len(rows[0]), len(rows), flat + bytes(768 - len(flat)),
                        bytes(p for row in rows for p in row))


def patched(data, offset, fmt, value):
    data = bytearray(data)
    struct.pack_into(fmt, data, offset, value)
    return bytes(data)


def edited(rows=WIDE, palette=PAL256, pixels=(), entries=None):
    rows = [list(row) for row in rows]
    for x, y, v in pixels:
        rows[y][x] = v
    palette = list(palette)
    for i, rgb in (entries or {}).items():
        palette[i] = rgb
    return rows, palette


# The same picture in the layouts writers use; none of them may change it.
LAYOUTS = [
    ("bottom-up, 40-byte header, 256 entries", dict()),
    ("top-down", dict(top_down=True)),
    ("108-byte header", dict(info=108)),
    ("124-byte header, top-down", dict(info=124, top_down=True)),
    ("16-entry table, the rest black", dict(palette=PAL16)),
    ("biClrUsed 256 written out", dict(clr_used=256)),
    ("biSizeImage 0", dict(size_image=False)),
    ("other resolution, reserved bytes set", dict(ppm=0, reserved=0x1234)),
    ("wrong bfSize", dict(file_size=1)),
    ("gap before the pixels, junk in the row padding", dict(gap=6, pad=0xEE)),
]


class Decode(unittest.TestCase):
    def test_every_layout_gives_the_picture(self):
        for picture, rows in PICTURES.items():
            want = frame_of(rows)
            for layout, options in LAYOUTS:
                with self.subTest(picture=picture, layout=layout):
                    got = frames.decode(bmp(rows, **options))
                    self.assertEqual(got, want)
                    self.assertIsNone(frames.differences(want, got))

    def test_refused(self):
        good = bmp(WIDE, PAL16)
        cases = [
            ("not a BMP", b"XX" + good[2:]),
            ("12-byte header", patched(good, 14, "<I", 12)),
            ("64-byte header", patched(good, 14, "<I", 64)),
            ("4 bits per pixel", bmp(WIDE, PAL16, bits=4)),
            ("24 bits per pixel", bmp(WIDE, PAL16, bits=24)),
            ("run-length encoded", bmp(WIDE, PAL16, compression=1)),
            ("two planes", bmp(WIDE, PAL16, planes=2)),
            ("257 colours", bmp(WIDE, PAL16, clr_used=257)),
            ("width 0", bmp(WIDE, PAL16, width=0)),
            ("height 0", patched(good, 22, "<i", 0)),
            ("pixels cut short", good[:-1]),
            ("header cut short", good[:40]),
            ("colour table runs into the pixels", patched(good, 10, "<I", 14 + 40 + 4 * 15)),
            ("colour table past the end", patched(good, 46, "<I", 200)),
        ]
        for name, data in cases:
            with self.subTest(name):
                with self.assertRaises(frames.FrameError):
                    frames.decode(data)


class Compare(unittest.TestCase):
    def test_differences(self):
        r, g, b = PAL16[7]
        # (name, pixel edits (x, y, index), palette edits, pixels, box, entries,
        # pixels that show a changed entry)
        cases = [
            ("top left pixel", [(0, 0, 9)], {}, 1, (0, 0, 0, 0), [], 0),
            ("bottom right pixel", [(4, 2, 0)], {}, 1, (4, 2, 4, 2), [], 0),
            ("two far apart", [(3, 0, 1), (1, 2, 1)], {}, 2, (1, 0, 3, 2), [], 0),
            ("red of a shown entry", [], {7: (r + 1, g, b)}, 0, None, [7], 1),
            ("green of a shown entry", [], {7: (r, g - 1, b)}, 0, None, [7], 1),
            ("blue of a shown entry", [], {7: (r, g, b ^ 0x80)}, 0, None, [7], 1),
            ("entry no pixel shows", [], {200: (0, 0, 1)}, 0, None, [200], 0),
            ("pixel and entry", [(0, 0, 2)], {2: (1, 2, 3)}, 1, (0, 0, 0, 0), [2], 1),
        ]
        want = frame_of(WIDE)
        for name, pixels, entries, count, box, changed, shown in cases:
            with self.subTest(name):
                got = frames.decode(bmp(*edited(pixels=pixels, entries=entries)))
                self.assertEqual(frames.differences(want, got),
                                 frames.Difference(None, count, box, changed, shown))

    def test_size(self):
        tall = [[1, 2, 3], [4, 5, 6], [7, 8, 9], [10, 11, 12], [13, 14, 15]]
        diff = frames.differences(frame_of(WIDE), frame_of(tall))
        self.assertEqual(diff.size, ((5, 3), (3, 5)))

    def test_summary(self):
        many = {i: (i, i, i) for i in range(100, 109)}
        cases = [
            ("one pixel", dict(pixels=[(4, 2, 0)]), "1 pixel differs in x 4-4, y 2-2"),
            ("two pixels", dict(pixels=[(3, 0, 1), (1, 2, 1)]),
             "2 pixels differ in x 1-3, y 0-2"),
            ("one entry", dict(entries={7: (1, 2, 3)}),
             "no pixel index differs; 1 palette entry differs (7 #777b16->#010203), "
             "seen in 1 unchanged pixel"),
            ("nine entries", dict(pixels=[(0, 1, 0)], entries=many),
             "1 pixel differs in x 0-0, y 1-1; 9 palette entries differ (100 #000000->"
             "#646464, 101 #000000->#656565, 102 #000000->#666666, 103 #000000->#676767, "
             "104 #000000->#686868, 105 #000000->#696969 and 3 more), "
             "seen in 0 unchanged pixels"),
        ]
        want = frame_of(WIDE)
        for name, edits, line in cases:
            with self.subTest(name):
                got = frame_of(*edited(**edits))
                self.assertEqual(frames.summary(frames.differences(want, got), want, got), line)
        tall = frame_of([[1]] * 15)
        self.assertEqual(frames.summary(frames.differences(want, tall), want, tall),
                         "size 1 x 15, expected 5 x 3")


def read_png(data):
    """(width, height, pixel(x, y) -> (r, g, b)) of an 8-bit RGB PNG whose
    rows are not filtered, checking the signature and every chunk's CRC."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "PNG signature"
    at, idat, header = 8, b"", None
    while at < len(data):
        length, = struct.unpack_from(">I", data, at)
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        crc, = struct.unpack_from(">I", data, at + 8 + length)
        assert crc == zlib.crc32(kind + body), f"CRC of {kind}"
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert (depth, colour, interlace) == (8, 2, 0), header
    raw = zlib.decompress(idat)
    stride = 1 + 3 * width
    assert len(raw) == stride * height
    assert all(raw[y * stride] == 0 for y in range(height)), "row filters"
    pixel = lambda x, y: tuple(raw[y * stride + 1 + 3 * x:y * stride + 4 + 3 * x])
    return width, height, pixel


class DiffImage(unittest.TestCase):
    W, H = 12, 10

    def picture(self):
        return [[(x + 3 * y) % 16 for x in range(self.W)] for y in range(self.H)]

    def panels(self, want, got):
        """The three panels of the diff image, each as a function (x, y) of
        frame coordinates, after checking every enlarged pixel is uniform."""
        width, height, pixel = read_png(frames.diff_image(want, got))
        s, gap = frames.SCALE, frames.GAP
        self.assertEqual((width, height), (s * (3 * self.W + 2 * gap), s * self.H))
        for panel in range(3):
            for y in range(self.H):
                for x in range(self.W):
                    left = s * (panel * (self.W + gap) + x)
                    block = {pixel(left + i, s * y + j) for i in range(s) for j in range(s)}
                    self.assertEqual(len(block), 1, (panel, x, y))
        for x in range(s * self.W, s * (self.W + gap)):
            self.assertEqual(pixel(x, 0), frames.GAP_COLOUR)
        return [lambda x, y, p=p: pixel(s * (p * (self.W + gap) + x), s * y) for p in range(3)]

    def check_changes(self, changes, marked, ring):
        strong = {frames.INDEX_CHANGED, frames.COLOUR_CHANGED, frames.OUTLINE}
        for y in range(self.H):
            for x in range(self.W):
                colour = changes(x, y)
                if (x, y) in marked:
                    self.assertEqual(colour, marked[(x, y)], (x, y))
                elif (x, y) in ring:
                    self.assertEqual(colour, frames.OUTLINE, (x, y))
                else:
                    self.assertNotIn(colour, strong, (x, y))
                    self.assertEqual(len(set(colour)), 1, ("dimmed to grey", x, y))

    def ring(self, x0, y0, x1, y1):
        return {(x, y) for x in range(x0, x1 + 1) for y in range(y0, y1 + 1)
                if x in (x0, x1) or y in (y0, y1)}

    def test_pixel_changed(self):
        rows = self.picture()
        want = frame_of(rows)
        got = frame_of(*edited(rows, pixels=[(6, 5, 0)]))
        expected, actual, changes = self.panels(want, got)
        self.assertEqual(expected(6, 5), PAL16[rows[5][6]])
        self.assertEqual(actual(6, 5), PAL16[0])
        self.assertEqual(expected(2, 1), PAL16[rows[1][2]])
        m = frames.OUTLINE_MARGIN
        self.check_changes(changes, {(6, 5): frames.INDEX_CHANGED},
                           self.ring(6 - m, 5 - m, 6 + m, 5 + m))

    def test_palette_changed(self):
        rows = self.picture()
        want = frame_of(rows)
        got = frame_of(*edited(rows, entries={14: (1, 2, 3)}))
        expected, actual, changes = self.panels(want, got)
        shown = {(x, y) for y in range(self.H) for x in range(self.W) if rows[y][x] == 14}
        for x, y in shown:
            self.assertEqual(expected(x, y), PAL16[14])
            self.assertEqual(actual(x, y), (1, 2, 3))
        # Index 14 is at (11, 1), (8, 2), ... (0, 5); the outline is clipped to
        # the frame.
        m = frames.OUTLINE_MARGIN
        xs, ys = [x for x, _ in shown], [y for _, y in shown]
        ring = {(x, y) for x, y in self.ring(min(xs) - m, min(ys) - m, max(xs) + m, max(ys) + m)
                if 0 <= x < self.W and 0 <= y < self.H}
        self.check_changes(changes, {p: frames.COLOUR_CHANGED for p in shown}, ring - shown)


def write_tree(root, files):
    """files: {path under root: bytes}."""
    for path, data in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)


def read_tree(root):
    found = {}
    for folder, _, files in os.walk(root):
        for name in files:
            full = os.path.join(folder, name)
            with open(full, "rb") as f:
                found[os.path.relpath(full, root)] = f.read()
    return found


def identities(root):
    """Each file's inode and modification time: a rewrite changes them."""
    found = {}
    for path in read_tree(root):
        st = os.stat(os.path.join(root, path))
        found[path] = (st.st_ino, st.st_mtime_ns)
    return found


P = bmp(WIDE)
P_OTHER_HEADER = bmp(WIDE, PAL16, top_down=True, info=124)  # the same frame as P
Q = bmp(*edited(pixels=[(0, 0, 0)]))
R = bmp(*edited(entries={3: (9, 9, 9)}))


def ref(target):
    return (target + "\n").encode()


class Store(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.golden = os.path.join(self.dir.name, "golden")
        self.stage = os.path.join(self.dir.name, "stage")
        os.mkdir(self.golden)

    def tearDown(self):
        self.dir.cleanup()

    def reset(self, tree, staged=None):
        self.tearDown()
        self.setUp()
        write_tree(self.golden, tree)
        for case, shots in (staged or {}).items():
            os.makedirs(os.path.join(self.stage, case), exist_ok=True)
            write_tree(os.path.join(self.stage, case), shots)

    def test_update(self):
        # (name, tree before, staged shots per case, tree after, files that
        # must not even be rewritten)
        cases = [
            ("duplicates stored once, the first name holds the picture",
             {"a/x.bmp": P, "a/y.bmp": Q, "b/x.bmp": P_OTHER_HEADER, "b/z.bmp": Q, "c/w.bmp": P},
             None,
             {"a/x.bmp": P, "a/y.bmp": Q, "b/x.bmp.ref": ref("a/x.bmp"),
              "b/z.bmp.ref": ref("a/y.bmp"), "c/w.bmp.ref": ref("a/x.bmp")},
             ["a/x.bmp", "a/y.bmp"]),
            ("frames shot again unchanged leave every file alone",
             {"a/x.bmp": P, "b/y.bmp.ref": ref("a/x.bmp"), "b/z.bmp": Q},
             {"a": {"x.bmp": P_OTHER_HEADER}, "b": {"y.bmp": P, "z.bmp": Q}},
             {"a/x.bmp": P, "b/y.bmp.ref": ref("a/x.bmp"), "b/z.bmp": Q},
             ["a/x.bmp", "b/y.bmp.ref", "b/z.bmp"]),
            ("the holder's frame changes: the next name takes the old picture",
             {"a/x.bmp": P, "b/y.bmp.ref": ref("a/x.bmp"), "c/z.bmp.ref": ref("a/x.bmp")},
             {"a": {"x.bmp": R}},
             {"a/x.bmp": R, "b/y.bmp": P, "c/z.bmp.ref": ref("b/y.bmp")},
             []),
            ("a new frame equal to a stored one refers to it, even if sorted first",
             {"b/y.bmp": P, "c/z.bmp.ref": ref("b/y.bmp")},
             {"a": {"x.bmp": P_OTHER_HEADER}},
             {"a/x.bmp.ref": ref("b/y.bmp"), "b/y.bmp": P, "c/z.bmp.ref": ref("b/y.bmp")},
             ["b/y.bmp", "c/z.bmp.ref"]),
            ("a reference whose frame changes gets a picture of its own",
             {"a/x.bmp": P, "b/y.bmp.ref": ref("a/x.bmp")},
             {"b": {"y.bmp": Q}},
             {"a/x.bmp": P, "b/y.bmp": Q},
             ["a/x.bmp"]),
            ("a case that shoots nothing loses its folder, not the frames others need",
             {"a/x.bmp": P, "a/q.bmp": Q, "b/y.bmp.ref": ref("a/x.bmp")},
             {"a": {}},
             {"b/y.bmp": P},
             []),
            ("equal new frames of two cases are stored once",
             {"a/x.bmp": P, "b/y.bmp": Q},
             {"a": {"x.bmp": R}, "b": {"y.bmp": R}},
             {"a/x.bmp": R, "b/y.bmp.ref": ref("a/x.bmp")},
             []),
            ("a renamed shot",
             {"a/x.bmp": P},
             {"a": {"w.bmp": P_OTHER_HEADER}},
             {"a/w.bmp": P_OTHER_HEADER},
             []),
            ("a new case",
             {"a/x.bmp": P},
             {"b": {"y.bmp": Q, "z.bmp": P}},
             {"a/x.bmp": P, "b/y.bmp": Q, "b/z.bmp.ref": ref("a/x.bmp")},
             ["a/x.bmp"]),
            ("a broken file of a case being replaced is no obstacle",
             {"a/x.bmp.ref": ref("gone/x.bmp"), "a/y.bmp": b"junk"},
             {"a": {"x.bmp": P}},
             {"a/x.bmp": P},
             []),
        ]
        for name, before, staged, after, untouched in cases:
            with self.subTest(name):
                self.reset(before, staged)
                seen = identities(self.golden)
                frames.update(self.golden, self.stage if staged else None)
                self.assertEqual(read_tree(self.golden), after)
                now = identities(self.golden)
                for path in untouched:
                    self.assertEqual(now[path], seen[path], path)
                self.assertEqual(frames.verify(self.golden), [])
                self.assertEqual(frames.update(self.golden), (0, 0), "a second pass changes nothing")
                self.assertEqual(identities(self.golden), now)

    def test_update_refuses_a_damaged_store(self):
        tree = {"a/x.bmp.ref": ref("b/q.bmp"), "c/y.bmp": P}
        self.reset(tree, {"c": {"y.bmp": Q}})
        with self.assertRaisesRegex(frames.FrameError, "a/x.bmp: refers to b/q.bmp"):
            frames.update(self.golden, self.stage)
        self.assertEqual(read_tree(self.golden), tree)

    def test_update_refuses_a_shot_it_cannot_store(self):
        cases = [
            ("cut short", {"x.bmp": P[:-1]}, "shot a/x.bmp cannot be read"),
            ("name with a space", {"x y.bmp": P}, "shot a/x y.bmp: a name"),
        ]
        for name, shots, message in cases:
            with self.subTest(name):
                tree = {"a/x.bmp": P, "b/y.bmp.ref": ref("a/x.bmp")}
                self.reset(tree, {"a": shots})
                with self.assertRaisesRegex(frames.FrameError, message):
                    frames.update(self.golden, self.stage)
                self.assertEqual(read_tree(self.golden), tree)

    def test_verify(self):
        cases = [
            ("stored form", {"a/x.bmp": P, "a/y.bmp.ref": ref("a/x.bmp"), "b/z.bmp": Q}, []),
            ("missing picture", {"a/x.bmp.ref": ref("b/q.bmp")},
             ["a/x.bmp: refers to b/q.bmp, which does not exist"]),
            ("reference to a reference",
             {"a/x.bmp": P, "b/y.bmp.ref": ref("a/x.bmp"), "c/z.bmp.ref": ref("b/y.bmp")},
             ["c/z.bmp: refers to b/y.bmp, which is a reference itself"]),
            ("reference to a broken picture", {"a/x.bmp": b"BMjunk", "b/y.bmp.ref": ref("a/x.bmp")},
             ["a/x.bmp: cannot be read: not a BMP file",
              "b/y.bmp: refers to a/x.bmp, which cannot be read"]),
            ("path out of the store", {"a/x.bmp.ref": ref("../x.bmp")},
             ["a/x.bmp: a/x.bmp.ref holds '../x.bmp\\n', not the path of a picture in tests/golden"]),
            ("two lines", {"a/x.bmp": P, "b/y.bmp.ref": ref("a/x.bmp") + ref("a/x.bmp")},
             ["b/y.bmp: b/y.bmp.ref holds 'a/x.bmp\\na/x.bmp\\n', not the path of a picture "
              "in tests/golden"]),
            ("blank line after the path", {"a/x.bmp": P, "b/y.bmp.ref": ref("a/x.bmp") + b"\n"},
             ["b/y.bmp: b/y.bmp.ref holds 'a/x.bmp\\n\\n', not the path of a picture "
              "in tests/golden"]),
            ("one frame twice", {"a/x.bmp": P, "b/y.bmp": P_OTHER_HEADER},
             ["a/x.bmp, b/y.bmp: the same frame stored more than once"]),
            ("picture and reference of one name",
             {"a/x.bmp": P, "a/x.bmp.ref": ref("b/y.bmp"), "b/y.bmp": Q},
             ["a/x.bmp: both a picture and a reference"]),
            ("stray file", {"a/x.bmp": P, "a/notes.txt": b""},
             ["a/notes.txt: neither a picture nor a reference"]),
            ("file beside the cases", {"a/x.bmp": P, "README": b""},
             ["README: not a case folder"]),
        ]
        for name, tree, problems in cases:
            with self.subTest(name):
                self.reset(tree)
                self.assertEqual(frames.verify(self.golden), problems)


class Check(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        root = self.dir.name
        self.golden, self.shots = os.path.join(root, "golden"), os.path.join(root, "shots")
        self.keep = os.path.join(root, "keep", "k")

    def tearDown(self):
        self.dir.cleanup()

    def run_check(self, tree, shots):
        write_tree(self.golden, tree)
        os.makedirs(self.shots, exist_ok=True)
        write_tree(self.shots, shots)
        lines = []

        class Out:
            def write(self, text):
                lines.append(text)
        failed = frames.check(self.golden, "k", self.shots, self.keep, out=Out())
        return failed, "".join(lines).splitlines()

    def test_mismatches(self):
        shot_b = bmp(*edited(pixels=[(2, 1, 0)]))
        write_tree(self.keep, {"old.diff.png": b"from an earlier run"})
        failed, lines = self.run_check(
            {"k/a.bmp": P, "k/b.bmp.ref": ref("o/x.bmp"), "o/x.bmp": Q, "k/c.bmp": R,
             "k/e.bmp.ref": ref("o/gone.bmp")},
            {"a.bmp": P_OTHER_HEADER, "b.bmp": shot_b, "d.bmp": P, "e.bmp": P,
             "f.bmp": b"not a picture"})
        diff = os.path.join(self.keep, "b.diff.png")
        self.assertEqual(failed, 1)
        self.assertEqual(lines, [
            "frame b.bmp differs from tests/golden/k/b.bmp (a reference to o/x.bmp): "
            "2 pixels differ in x 0-2, y 0-1",
            f"  diff image {diff} (expected | actual | changes)",
            "no expected frame for d.bmp",
            "the expected frame tests/golden/k/e.bmp cannot be read: "
            "it refers to o/gone.bmp, which does not exist",
            "no expected frame for f.bmp",
            "frame c.bmp was not shot",
        ])
        kept = read_tree(self.keep)
        self.assertEqual(sorted(kept), ["b.bmp", "b.diff.png", "b.expected.bmp"])
        self.assertEqual(kept["b.bmp"], shot_b)
        self.assertEqual(kept["b.expected.bmp"], Q)
        read_png(kept["b.diff.png"])

    def test_unreadable_shot_is_kept(self):
        failed, lines = self.run_check({"k/a.bmp": P}, {"a.bmp": P[:-2]})
        self.assertEqual(failed, 1)
        self.assertEqual(lines, ["frame a.bmp cannot be read: pixel rows cut short"])
        self.assertEqual(read_tree(self.keep), {"a.bmp": P[:-2]})

    def test_match_leaves_nothing(self):
        write_tree(self.keep, {"a.bmp": b"from an earlier run"})
        failed, lines = self.run_check(
            {"k/a.bmp": P, "k/b.bmp.ref": ref("k/a.bmp")},
            {"a.bmp": P_OTHER_HEADER, "b.bmp": bmp(WIDE, info=108)})
        self.assertEqual((failed, lines), (0, []))
        self.assertFalse(os.path.exists(self.keep))

    def test_no_frames(self):
        self.assertEqual(self.run_check({"other/a.bmp": P}, {}), (0, []))


class CommandLine(unittest.TestCase):
    def test_compare(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {"p.bmp": P, "p2.bmp": P_OTHER_HEADER, "q.bmp": Q, "bad.bmp": b"BM"})
            path = lambda name: os.path.join(root, name)
            cases = [
                ("same frame", ["p.bmp", "p2.bmp"], 0, ""),
                ("one pixel", ["p.bmp", "q.bmp", "d.png"], 1, "1 pixel differs in x 0-0, y 0-0\n"),
                ("unreadable", ["p.bmp", "bad.bmp"], 2, ""),
            ]
            for name, args, status, output in cases:
                with self.subTest(name):
                    done = subprocess.run(
                        [sys.executable, os.path.join(HERE, "frames.py"), "compare"]
                        + [path(a) for a in args], capture_output=True, text=True)
                    self.assertEqual((done.returncode, done.stdout), (status, output), done.stderr)
            with open(path("d.png"), "rb") as f:
                read_png(f.read())


class GoldenTree(unittest.TestCase):
    def test_stored_form(self):
        golden = os.path.join(HERE, "..", "golden")
        self.assertEqual(frames.verify(golden), [])


if __name__ == "__main__":
    unittest.main()
