#!/usr/bin/python3
"""The editor's exports through real paint programs and back.

    paint_programs.py WORK [png]

Two sprites (307 on background 114; the player 341 on background 3, black
as its colour 3 is, so that colours alone cannot tell transparent from
black), a picture (crowd), a pitch (2) and a pattern (pitch 1, pattern 0)
are exported by vokra-script F2. Each is then
edited (one pixel to another colour of the exported table, where the
program can) and saved by ImageMagick, GraphicsMagick, GIMP in batch mode
(one start for every file) and Pillow in the ways listed in VARIANTS,
imported back with INSERT (all items of one program and setting in one
run, on a fresh copy of the game) and saved, and the game files are
compared with the bytes expected from the export and the
edit, worked out here: the edit lands exactly, nothing else changes.
Prints the matrix of what each program wrote and how it came back.

With "png" the exports are PNG files (vokra-script --png) and the programs
save PNG, in the ways listed in PNG_VARIANTS; INSERT reads NAME.png, there
being no NAME.bmp.
"""
import hashlib
import os
import shutil
import struct
import subprocess
import sys

from PIL import Image

WORK = sys.argv[1]
PNG = sys.argv[2:] == ["png"]
EXT = ".png" if PNG else ".bmp"
BUILD = os.environ["VOKRA_BUILD"]
SOURCE = os.environ["VOKRA_SOURCE"]
ORIGINAL = os.path.join(WORK, "original")
EXPORTS = os.path.join(WORK, "exports")
MADE = os.path.join(WORK, "made")
# What the programs made of each export, kept between runs by the file's
# bytes, the variant and this script (the Linux and the Windows runs export
# the same bytes, and the paint programs are the slow part of either).
CACHE = os.environ.get("VOKRA_PAINT_CACHE")

# name: export file, import file, keys to the item, edited pixel.
ITEMS = {
    "player": dict(export="spr0341" + EXT, target="spr0341" + EXT, number=341,
                   keys=["G", "3", "4", "1", "Enter", "0"], at=(2, 5)),
    "sprite": dict(export="spr0307" + EXT, target="spr0307" + EXT, number=307,
                   keys=["G", "3", "0", "7", "Enter", "3"], at=(20, 30)),
    "picture": dict(export="crowd" + EXT, target="crowd" + EXT,
                    keys=["F6", "wait 700"], at=(100, 60)),
    "pattern": dict(export="pt1-0" + EXT, target="pt1-0" + EXT,
                    keys=["F8", "wait 700"], at=(7, 9)),
    "pitch": dict(export="pitch2-frozen" + EXT, target="pitch2" + EXT,
                  keys=["F7", "wait 700", "Space"], at=(40, 70)),
}

failures = []


def fail(msg):
    failures.append(msg)


def run_script(game, lines, options=()):
    script = "\n".join(("key " + l) if not l.startswith("wait") else l
                       for l in lines) + "\n"
    out = subprocess.run([os.path.join(BUILD, "vokra-script"), *options,
                          "--dir", game, "-"], input=script,
                         capture_output=True, text=True, cwd=game)
    return out.stdout


def bmp_fields(path):
    d = open(path, "rb").read()
    size, = struct.unpack_from("<I", d, 14)
    bits, comp = struct.unpack_from("<HI", d, 28)
    used, = struct.unpack_from("<I", d, 46)
    return dict(header=size, bits=bits, compression=comp, colours=used)


PNG_TYPES = {0: "grey", 2: "RGB", 3: "indexed", 4: "grey+alpha", 6: "RGBA"}


def describe_png(path):
    d = open(path, "rb").read()
    _, _, depth, ctype, _, _, interlace = struct.unpack_from(">IIBBBBB", d, 16)
    at, extra = 8, ""
    while at + 8 <= len(d):
        n, kind = struct.unpack_from(">I4s", d, at)
        if kind == b"PLTE":
            extra += f", {n // 3} colours"
        elif kind == b"tRNS":
            extra += ", tRNS"
        at += 12 + n
    return (f"PNG {PNG_TYPES.get(ctype, ctype)} {depth} bits{extra}"
            f"{', interlaced' if interlace else ''}")


def describe(path):
    if PNG:
        return describe_png(path)
    f = bmp_fields(path)
    kind = {0: "", 1: " RLE8", 2: " RLE4", 3: " bit fields"}.get(
        f["compression"], f" compression {f['compression']}")
    table = f", {f['colours'] or 'full'} colours" if f["bits"] <= 8 else ""
    return f"{f['bits']} bits{kind}, {f['header']}-byte header{table}"


def export_table(item):
    """The colour table of an export, as (r, g, b) tuples."""
    im = Image.open(os.path.join(EXPORTS, ITEMS[item]["export"]))
    raw = im.getpalette()
    return [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]


def export_indices(item):
    im = Image.open(os.path.join(EXPORTS, ITEMS[item]["export"]))
    return im.size, list(im.getdata())


def pick_colour(item):
    """The edit: an index whose colour no other entry has, not the one the
    pixel shows (a sprite colour, not transparent, for the sprite)."""
    table = export_table(item)
    (w, _), px = export_indices(item)
    x, y = ITEMS[item]["at"]
    now = px[y * w + x]
    limit = 16 if "number" in ITEMS[item] else len(table)
    used = set(px)
    for k in list(used) + list(range(limit)):
        if k < limit and k != now and table.count(table[k]) == 1 and \
                table[k] != table[now]:
            return k
    raise SystemExit(f"{item}: no colour to edit to")


# --- the programs ----------------------------------------------------------

def pillow_index(src, dst, item, k):
    im = Image.open(src)
    im.putpixel(ITEMS[item]["at"], k)
    im.save(dst)


def pillow_rgba(src, dst, item, k):
    """A sprite's transparent entry made alpha 0, an RGBA file."""
    im = Image.open(src).convert("RGBA")
    r, g, b = export_table(item)[k]
    im.putpixel(ITEMS[item]["at"], (r, g, b, 255))
    im.save(dst)


def pillow_then(tool):
    """An edit by Pillow, then the file through another program."""
    def make(src, dst, item, k):
        edited = dst + ".pillow" + EXT
        pillow_index(src, edited, item, k)
        subprocess.run([*tool(edited, dst)], check=True, capture_output=True)
    return make


def pngquant(src, dst, item, k):
    """A palette rebuilt from the colours of an RGB file."""
    edited = dst + ".rgb.png"
    im = Image.open(src).convert("RGB")
    im.putpixel(ITEMS[item]["at"], export_table(item)[k])
    # Without the colour key Pillow carries over: pngquant would make every
    # pixel of that colour transparent, a sprite's black outline too.
    im.info.pop("transparency", None)
    im.save(edited)
    subprocess.run(["pngquant", "--force", "--speed", "1", "--nofs",
                    "--output", dst, "256", edited], check=True,
                   capture_output=True)


def pillow_rgb(src, dst, item, k):
    im = Image.open(src).convert("RGB")
    im.putpixel(ITEMS[item]["at"], export_table(item)[k])
    im.save(dst)


def pillow_quantize(colours):
    def make(src, dst, item, k):
        im = Image.open(src).convert("RGB")
        im.putpixel(ITEMS[item]["at"], export_table(item)[k])
        n = len(im.getcolors(1 << 16))
        if colours < n:
            return f"{n} colours, more than {colours}"
        quantized = im.quantize(colours)
        # The RGB image's colour key names no entry of the new palette.
        quantized.info.pop("transparency", None)
        quantized.save(dst)
    return make


def magick(tool, *args, pre_edit=True):
    def make(src, dst, item, k):
        if pre_edit:
            edited = dst + ".pillow" + EXT
            pillow_index(src, edited, item, k)
            subprocess.run([*tool, edited, *args, dst], check=True)
        else:
            x, y = ITEMS[item]["at"]
            r, g, b = export_table(item)[k]
            subprocess.run([*tool, src, "-fill", f"rgb({r},{g},{b})", "-draw",
                            f"point {x},{y}", *args, dst], check=True)
    return make


IM = ["/usr/bin/convert"]
GM = ["/usr/bin/gm", "convert"]

# GIMP: the files are queued here and written by one batch run.
gimp_jobs = []


def gimp(mode):
    def make(src, dst, item, k):
        x, y = ITEMS[item]["at"]
        gimp_jobs.append((src, dst, x, y, k, mode))
        return None
    return make


GIMP_LIB = """
(define (vk-layer image) (car (gimp-image-get-active-drawable image)))
(define (vk-job in out x y idx mode)
  (let ((image (car (gimp-file-load RUN-NONINTERACTIVE in in))))
    ; An indexed PNG with transparent entries loads with an alpha channel.
    (let ((bpp (car (gimp-drawable-bpp (vk-layer image)))))
      (gimp-drawable-set-pixel (vk-layer image) x y bpp
                               (if (= bpp 2) (vector idx 255) (vector idx))))
    (cond ((= mode 2)
           (gimp-image-convert-rgb image)
           (gimp-image-convert-indexed image 0 0 256 FALSE TRUE ""))
          ((= mode 3) (gimp-image-convert-rgb image)))
    (cond ((= mode 4)
           (file-png-save-defaults RUN-NONINTERACTIVE image (vk-layer image)
                                   out out))
          ((= mode 1)
           (file-bmp-save2 RUN-NONINTERACTIVE image (vk-layer image) out out
                           1 1 0))
          (else
           (file-bmp-save RUN-NONINTERACTIVE image (vk-layer image) out out)))
    (gimp-image-delete image)))
"""


def run_gimp():
    if not gimp_jobs:
        return
    calls = " ".join(f'(vk-job "{s}" "{d}" {x} {y} {k} {m})'
                     for s, d, x, y, k, m in gimp_jobs)
    env = dict(os.environ, HOME=os.path.join(WORK, "gimp-home"))
    os.makedirs(env["HOME"], exist_ok=True)
    subprocess.run(["/usr/bin/gimp", "-i", "-d", "-f", "-b",
                    f"(begin {GIMP_LIB} {calls})", "-b", "(gimp-quit 0)"],
                   check=True, capture_output=True, timeout=300, env=env)


VARIANTS = [
    ("ImageMagick default", magick(IM)),
    ("ImageMagick -compress none", magick(IM, "-compress", "none")),
    ("ImageMagick -draw", magick(IM, pre_edit=False)),
    ("GraphicsMagick default", magick(GM)),
    ("GraphicsMagick -draw", magick(GM, pre_edit=False)),
    ("GIMP defaults", gimp(0)),
    ("GIMP with RLE", gimp(1)),
    ("GIMP indexed, unused colours removed", gimp(2)),
    ("GIMP RGB", gimp(3)),
    ("Pillow mode P", pillow_index),
    ("Pillow quantize", pillow_quantize(256)),
    ("Pillow 16-colour quantize", pillow_quantize(16)),
    ("Pillow RGB", pillow_rgb),
]

PNG_VARIANTS = [
    ("Pillow mode P", pillow_index),
    ("Pillow RGB", pillow_rgb),
    ("Pillow RGBA", pillow_rgba),
    ("Pillow quantize", pillow_quantize(256)),
    ("ImageMagick", magick(IM)),
    ("ImageMagick -draw", magick(IM, pre_edit=False)),
    ("GraphicsMagick", magick(GM)),
    ("GIMP defaults", gimp(4)),
    ("optipng -o7", pillow_then(lambda a, b: ["optipng", "-quiet", "-o7",
                                              "-out", b, a])),
    ("pngquant", pngquant),
]
if PNG:
    VARIANTS = PNG_VARIANTS


# --- what the game files must hold -----------------------------------------

def read(path):
    return open(path, "rb").read()


def write_bmp8(path, w, h, px, table):
    stride = (w + 3) & ~3
    rows = b"".join(bytes(px[y * w:(y + 1) * w]) + bytes(stride - w)
                    for y in range(h - 1, -1, -1))
    colours = b"".join(bytes([b, g, r, 0]) for r, g, b in table)
    off = 54 + len(colours)
    open(path, "wb").write(
        struct.pack("<HIHHI", 0x4D42, off + len(rows), 0, 0, off) +
        struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, len(rows), 0, 0,
                    len(table), len(table)) + colours + rows)


def edited_export(item, k):
    (w, h), px = export_indices(item)
    x, y = ITEMS[item]["at"]
    px[y * w + x] = k
    return w, h, px


def check(item, variant, made, game, k):
    """The files of an item other than a sprite are exactly what they must
    be; returns their names."""
    w, h, px = edited_export(item, k)
    x, y = ITEMS[item]["at"]
    if item == "pitch":
        want = os.path.join(WORK, "want-pitch.bmp")
        write_bmp8(want, w, h, px, export_table(item))
        r = subprocess.run(["/usr/bin/python3",
                            os.path.join(SOURCE, "tests/e2e/pitch_fixtures.py"),
                            "saved", "2", "-", want], cwd=game,
                           capture_output=True, text=True)
        if r.returncode:
            fail(f"{item} / {variant}: {(r.stdout + r.stderr).strip()}")
        return {"pitch2.dat", "pitch2.blk"}
    if item == "pattern":
        old = read(os.path.join(ORIGINAL, "pitch1.blk"))
        want = bytearray(old)
        want[y * 16 + x] = k
        if read(os.path.join(game, "pitch1.blk")) != bytes(want):
            fail(f"{item} / {variant}: pitch1.blk is not the original with "
                 f"pattern 0's pixel ({x},{y}) made {k}")
        return {"pitch1.blk"}
    # The picture: an indexed file brings its palette, read here by Pillow;
    # colours alone must come back in the picture's own.
    old = read(os.path.join(ORIGINAL, "crowd.256"))
    im = Image.open(made)
    if im.mode == "P":
        raw = im.getpalette()
        pal = [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]
        pal += [(0, 0, 0)] * (256 - len(pal))
        pixels = bytes(im.getdata())
        palette6 = bytes(c >> 2 for rgb in pal[:256] for c in rgb)
    else:
        pixels = bytes(px)
        palette6 = old[64000:64768]
    want = pixels + palette6 + old[64768:]
    got = read(os.path.join(game, "crowd.256"))
    if got != want:
        fail(f"{item} / {variant}: crowd.256 is not the expected bytes")
    # Whatever the indices, every pixel shows the export's colour but the
    # edited one.
    table = export_table(item)
    shown = [tuple(got[64000 + 3 * v + i] << 2 for i in range(3))
             for v in got[:64000]]
    expect = [table[v] for v in px]
    bad = [i for i in range(64000) if shown[i] != expect[i]]
    if bad:
        fail(f"{item} / {variant}: {len(bad)} pixels show another colour, "
             f"first ({bad[0] % 320},{bad[0] // 320})")
    return {"crowd.256"}


def check_sprites(variant, game, edits):
    """Every sprite file and the index hold what the edited exports give
    (check_sprite_save.py works them out); returns their names."""
    pairs = []
    for item, k in edits:
        w, h, px = edited_export(item, k)
        want = os.path.join(WORK, f"want-{item}.bmp")
        write_bmp8(want, w, h, px, export_table(item))
        pairs += [str(ITEMS[item]["number"]), want]
    r = subprocess.run(["/usr/bin/python3",
                        os.path.join(SOURCE, "tests/e2e/check_sprite_save.py"),
                        ORIGINAL, game, *pairs], capture_output=True, text=True)
    if r.returncode:
        fail(f"sprites / {variant}: {r.stdout.strip()}")
    return {"CHARSET.DAT", "SCORE.DAT", "TEAM1.DAT", "TEAM3.DAT", "GOAL1.DAT",
            "BENCH.DAT", "SPRITE.DAT"}


def compare_rest(variant, game, allowed):
    for name in os.listdir(ORIGINAL):
        if name in allowed:
            continue
        if read(os.path.join(ORIGINAL, name)) != read(os.path.join(game, name)):
            fail(f"{variant}: {name} changed")


def main():
    os.makedirs(EXPORTS)
    os.makedirs(MADE)
    export_game = os.path.join(WORK, "export")
    shutil.copytree(ORIGINAL, export_game)
    keys = []
    for item in ITEMS.values():
        keys += [*item["keys"], "F2"]
    run_script(export_game, keys, ["--png"] if PNG else [])
    for item in ITEMS.values():
        shutil.copy(os.path.join(export_game, item["export"]), EXPORTS)

    edits = {item: pick_colour(item) for item in ITEMS}
    plan = []
    fresh = []
    script = read(os.path.abspath(__file__))
    for n, (variant, make) in enumerate(VARIANTS):
        made = {}
        for item, k in edits.items():
            src = os.path.join(EXPORTS, ITEMS[item]["export"])
            dst = os.path.join(MADE, f"{item}-{n}{EXT}")
            key = hashlib.sha256(script + read(src) +
                                 f"|{variant}|{item}|{k}".encode()).hexdigest()
            kept = os.path.join(CACHE, key) if CACHE else None
            if kept and os.path.exists(kept + EXT):
                shutil.copy(kept + EXT, dst)
                made[item] = (dst, None)
            elif kept and os.path.exists(kept + ".skipped"):
                made[item] = (dst, open(kept + ".skipped").read())
            else:
                made[item] = (dst, make(src, dst, item, k))
                fresh.append((kept, dst, made[item][1]))
        plan.append((variant, made))
    run_gimp()
    if CACHE:
        os.makedirs(CACHE, exist_ok=True)
        for kept, dst, skipped in fresh:
            # Written aside and renamed, for a run beside this one.
            part = f"{kept}.{os.getpid()}"
            if skipped:
                open(part, "w").write(skipped)
                os.replace(part, kept + ".skipped")
            elif os.path.exists(dst):
                shutil.copy(dst, part)
                os.replace(part, kept + EXT)

    matrix = []
    for variant, made in plan:
        game = os.path.join(WORK, "game")
        shutil.rmtree(game, ignore_errors=True)
        shutil.copytree(ORIGINAL, game)
        keys = []
        for item, (dst, skipped) in made.items():
            if skipped:
                continue
            if not os.path.exists(dst):
                fail(f"{item} / {variant}: the program wrote nothing")
                continue
            shutil.copy(dst, os.path.join(game, ITEMS[item]["target"]))
            keys += [*ITEMS[item]["keys"], "Insert", "wait 1000"]
            if item == "picture":
                # A palette the program rebuilt asks first (Y has no other
                # use in PICTURE MODE).
                keys += ["Y"]
        out = run_script(game, keys + ["Esc", "Y"])
        if "exit 0" not in out:
            fail(f"{variant}: the script ended with {out!r}")
        allowed = set()
        sprites = []
        for item, (dst, skipped) in made.items():
            if skipped or not os.path.exists(dst):
                continue
            before = len(failures)
            allowed.add(ITEMS[item]["target"])
            if "number" in ITEMS[item]:
                sprites.append((item, edits[item]))
            else:
                allowed |= check(item, variant, dst, game, edits[item])
            matrix.append([item, variant, describe(dst),
                           "exact" if len(failures) == before else "FAILED"])
        before = len(failures)
        allowed |= check_sprites(variant, game, sprites)
        if len(failures) > before:
            for row in matrix:
                if row[1] == variant and row[0] in ("sprite", "player"):
                    row[3] = "FAILED"
        compare_rest(variant, game, allowed)
        for item, (dst, skipped) in made.items():
            if skipped:
                matrix.append([item, variant, "not made", skipped])

    for row in matrix:
        print(" | ".join(row))
    if failures:
        print("\n".join(failures))
        sys.exit(1)


main()
