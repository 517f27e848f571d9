#!/usr/bin/python3
"""vokra sheet export and import, tried as a modder recolouring a kit.

    vokra_sheet.py WORK      (WORK/original: a demo game)
"""
import json
import os
import shutil
import subprocess
import sys

from PIL import Image

from vokra_run import BUILD, VOKRA, fail, failures, vokra_in
import vokra_run

WORK = sys.argv[1]
ORIGINAL = os.path.join(WORK, "original")
vokra = vokra_in(WORK)


def fresh_game(name):
    return vokra_run.copy_game(WORK, name, ORIGINAL)


def files_of(game):
    return {n: open(os.path.join(game, n), "rb").read()
            for n in sorted(os.listdir(game))}


def changed_files(game):
    before, after = files_of(ORIGINAL), files_of(game)
    return sorted(n for n in set(before) | set(after)
                  if before.get(n) != after.get(n))


def cells_of(doc):
    """A sheet JSON's cells: sprite, file, place, size and hot spot."""
    return [dict(sprite=f["vokra"]["sprite"], file=f["vokra"]["file"],
                 x=f["frame"]["x"], y=f["frame"]["y"], width=f["frame"]["w"],
                 height=f["frame"]["h"], centreX=f["vokra"]["centreX"],
                 centreY=f["vokra"]["centreY"]) for f in doc["frames"]]


def sheet_indices(path):
    """The sheet's pixels as indices of the export's table, by colour."""
    doc = json.load(open(os.path.splitext(path)[0] + ".json"))
    meta = dict(doc["meta"]["vokra"], cells=cells_of(doc))
    table = [tuple(int(c[i:i + 2], 16) for i in (1, 3, 5))
             for c in meta["palette"]]
    im = Image.open(path)
    alpha = im.convert("RGBA")
    rgb = im.convert("RGB")
    w, h = im.size
    out = []
    for y in range(h):
        for x in range(w):
            if alpha.getpixel((x, y))[3] == 0:
                out.append(meta["transparentIndex"])
                continue
            c = rgb.getpixel((x, y))
            out.append(table.index(c) if c in table else -1)
    return meta, w, out


def cell_values(meta, w, indices, cell):
    return [indices[(cell["y"] + r) * w + cell["x"] + c]
            for r in range(cell["height"]) for c in range(cell["width"])]


def sprites_of(game, rng, name):
    """Every sprite of a range as the game holds it: exported again."""
    out = os.path.join(WORK, name)
    vokra("sheet", "export", rng, out, game=game)
    meta, w, idx = sheet_indices(out)
    return {c["sprite"]: (c["width"], c["height"], c["centreX"],
                          c["centreY"], cell_values(meta, w, idx, c))
            for c in meta["cells"]}


def standard(doc, image):
    """What engines read of a sheet's JSON: frames named by sprite, each its
    cell untrimmed and unrotated, the hot spot as a pivot (and as the anchor
    PixiJS reads); the image and its
    size."""
    for f in doc["frames"]:
        n, r = f["vokra"]["sprite"], f["frame"]
        size = {"w": r["w"], "h": r["h"]}
        want = dict(filename="sprite-%04d" % n, rotated=False, trimmed=False,
                    spriteSourceSize=dict(x=0, y=0, **size), sourceSize=size)
        if {k: f[k] for k in want} != want:
            fail(f"frame of sprite {n}: {f}")
            return
        pivot = (f["vokra"]["centreX"] / r["w"] if r["w"] else 0,
                 f["vokra"]["centreY"] / r["h"] if r["h"] else 0)
        for key in ("pivot", "anchor"):
            if abs(f[key]["x"] - pivot[0]) > 1e-9 or \
                    abs(f[key]["y"] - pivot[1]) > 1e-9:
                fail(f"the {key} of sprite {n} is {f[key]}, not {pivot}")
    meta = doc["meta"]
    w, h = Image.open(os.path.join(WORK, image)).size
    if (meta["app"], meta["image"], meta["format"], meta["size"],
            meta["scale"]) != ("vokra", image, "I8", {"w": w, "h": h}, "1"):
        fail(f"the sheet's meta is {dict(meta, vokra=None)}")
    if (meta["vokra"]["format"], meta["vokra"]["version"],
            meta["vokra"]["backgroundKey"]) != ("vokra-sprite-sheet", 2, 3):
        fail(f"our own meta is {meta['vokra']}")


def legacy_sheets():
    """Sheets written by earlier releases ("format": "vokra-sprite-sheet",
    version 1, a list of "cells"), kept as that export wrote them from the
    demo game: read as they are, a moved hot spot taken, a wrong one
    refused."""
    src = os.path.join(os.environ["VOKRA_SOURCE"], "tests", "e2e", "sheets")
    game = fresh_game("g-legacy")
    for ext in (".png", ".json"):
        shutil.copy(os.path.join(src, "legacy-kit" + ext),
                    os.path.join(WORK, "legacy" + ext))
    sheet = os.path.join(WORK, "legacy.png")
    out = vokra("sheet", "import", sheet, game=game)
    if "nothing replaced" not in out.stdout or changed_files(game):
        fail(f"an earlier release's sheet: {out.stdout!r}, "
             f"changed {changed_files(game)}")
    old = json.load(open(os.path.join(src, "legacy-kit.json")))
    for what, change, status, message in [
        ("a wrong count", lambda d: d.update(count=4), 1,
         "the JSON lists 5 cells but its count says 4"),
        ("a later version", lambda d: d.update(version=2), 1,
         "the JSON is of version 2"),
        ("no file", lambda d: d["cells"][1].pop("file"), 1,
         "cell 2 (sprite 342): \"file\" is missing"),
        ("a moved hot spot", lambda d: d["cells"][1].update(centreY=3), 0,
         "replaced 1 sprite in TEAM1.DAT: 342"),
    ]:
        doc = json.loads(json.dumps(old))
        change(doc)
        json.dump(doc, open(os.path.join(WORK, "legacy.json"), "w"))
        out = vokra("sheet", "import", sheet, game=game, status=status)
        if message not in (out.stderr if status else out.stdout):
            fail(f"an earlier release's sheet with {what}: {out}")
    after = sprites_of(game, "342", "legacy-after.png")
    if after[342][3] != 3:
        fail(f"the earlier sheet's hot spot was not taken: {after[342]}")


def main():
    # --- export, and an unchanged import changes nothing ---------------------
    game = fresh_game("g-roundtrip")
    out = vokra("sheet", "export", "team1", os.path.join(WORK, "kit.bmp"),
                game=game)
    if "wrote 303 sprites (341-643)" not in out.stdout:
        fail(f"export said {out.stdout!r}")
    one = vokra("sheet", "export", "346", os.path.join(WORK, "one.bmp"),
                game=game)
    if one.stdout != "wrote 1 sprite (346) to one.bmp and one.json\n":
        fail(f"an export of one sprite said {one.stdout!r}")
    doc = json.load(open(os.path.join(WORK, "kit.json")))
    meta = doc["meta"]["vokra"]
    cells = cells_of(doc)
    if [c["sprite"] for c in cells] != list(range(341, 644)):
        fail("the cells are not sprites 341..643 in order")
    if len(cells) != 303 or len(meta["palette"]) != 17:
        fail(f"{len(cells)} frames, palette {len(meta['palette'])}")
    standard(doc, "kit.bmp")
    if any(c["file"] != "TEAM1.DAT" for c in cells):
        fail("a team1 cell names another file")
    for i, a in enumerate(cells):
        for b in cells[i + 1:]:
            if (a["x"] < b["x"] + b["width"] and b["x"] < a["x"] + a["width"]
                    and a["y"] < b["y"] + b["height"]
                    and b["y"] < a["y"] + a["height"]):
                fail(f"cells of {a['sprite']} and {b['sprite']} overlap")
    out = vokra("sheet", "import", os.path.join(WORK, "kit.bmp"), game=game)
    if "nothing replaced" not in out.stdout:
        fail(f"an unchanged import said {out.stdout!r}")
    if changed_files(game):
        fail(f"an unchanged import changed {changed_files(game)}")
    before = sprites_of(ORIGINAL, "team1", "before.bmp")

    # --- one colour recoloured across the sheet --------------------------------
    red, blue = meta["palette"][10], meta["palette"][11]
    recolours = {
        "ImageMagick": lambda src, dst: subprocess.run(
            ["/usr/bin/convert", src, "-fill", blue, "-opaque", red, dst],
            check=True),
        "GIMP": gimp_recolour,
    }
    # The same sheet as a PNG, its background transparent.
    out = vokra("sheet", "export", "team1", os.path.join(WORK, "kitp.png"),
                game=ORIGINAL)
    sheet = Image.open(os.path.join(WORK, "kitp.png"))
    # (Pillow gives a table with one clear entry as that entry's index.)
    if sheet.mode != "P" or sheet.info.get("transparency") != 16:
        fail(f"the PNG sheet is {sheet.mode}, {sheet.info}")
    if cells_of(json.load(open(os.path.join(WORK, "kitp.json")))) != cells:
        fail("the PNG sheet's cells are not the BMP sheet's")
    out = vokra("sheet", "import", os.path.join(WORK, "kitp.png"),
                game=fresh_game("g-png"))
    if "nothing replaced" not in out.stdout or changed_files(
            os.path.join(WORK, "g-png")):
        fail(f"an unchanged PNG sheet: {out.stdout!r}")
    for program, recolour, ext in [(p, r, e) for p, r in recolours.items()
                                   for e in (".bmp", ".png")]:
        game = fresh_game("g-" + program)
        base = "kit" if ext == ".bmp" else "kitp"
        edited = os.path.join(WORK, f"kit-{program}{ext}")
        recolour(os.path.join(WORK, base + ext), edited)
        shutil.copy(os.path.join(WORK, base + ".json"),
                    os.path.join(WORK, f"kit-{program}.json"))
        program += " " + ext
        out = vokra("sheet", "import", edited, game=game)
        reds = {n for n, s in before.items() if 10 in s[4]}
        want = "replaced %d sprites in TEAM1.DAT" % len(reds)
        if want not in out.stdout:
            fail(f"{program}: said {out.stdout!r}, not {want!r}")
        if changed_files(game) != ["TEAM1.DAT"]:
            fail(f"{program}: changed {changed_files(game)}")
        after = sprites_of(game, "team1", "after.bmp")
        for n, (w, h, cx, cy, values) in before.items():
            expected = [11 if v == 10 else v for v in values]
            if after[n] != (w, h, cx, cy, expected):
                fail(f"{program}: sprite {n} is not the recoloured one")
                break

    # --- a larger cell and a moved hot spot ------------------------------------
    game = fresh_game("g-size")
    sheet = Image.open(os.path.join(WORK, "kit.bmp"))
    w, h = sheet.size
    big = Image.new("P", (w, h + 24), 16)
    big.putpalette(sheet.getpalette())
    big.paste(sheet, (0, 0))
    for y in range(20):
        for x in range(12):
            big.putpixel((4 + x, h + 2 + y), 14 if (x + y) % 3 else 3)
    big.save(os.path.join(WORK, "big.bmp"))
    edited = json.load(open(os.path.join(WORK, "kit.json")))
    edited["meta"]["size"]["h"] = h + 24
    edited["frames"][0]["frame"].update(x=4, y=h + 2, w=12, h=20)
    edited["frames"][1]["vokra"]["centreX"] += 3
    json.dump(edited, open(os.path.join(WORK, "big.json"), "w"))
    out = vokra("sheet", "import", os.path.join(WORK, "big.bmp"), game=game)
    if "replaced 2 sprites in TEAM1.DAT: 341-342" not in out.stdout:
        fail(f"a larger cell: said {out.stdout!r}")
    after = sprites_of(game, "341-343", "after-size.bmp")
    want = [14 if (i % 12 + i // 12) % 3 else 3 for i in range(240)]
    if after[341][:2] != (12, 20) or after[341][4] != want:
        fail(f"sprite 341 is {after[341][:2]}, not the 12x20 cell")
    if after[342][2] != before[342][2] + 3 or after[342][4] != before[342][4]:
        fail("sprite 342's hot spot did not move alone")
    if sorted(changed_files(game)) != ["SPRITE.DAT", "TEAM1.DAT"]:
        fail(f"a larger sprite changed {changed_files(game)}")

    legacy_sheets()

    # What follows is the same code on every system; under Wine, where each
    # start costs seconds, the files made above are what is compared.
    if os.environ.get("VOKRA_WINDOWS"):
        if failures:
            sys.exit(1)
        return

    # --- sheets and JSON that do not fit: refused, nothing changes -------------
    game = fresh_game("g-refused")
    good = json.load(open(os.path.join(WORK, "kit.json")))

    def spoiled(change):
        doc = json.loads(json.dumps(good))
        change(doc)
        return doc

    def frame(i, **change):
        return lambda d: d["frames"][i]["frame"].update(change)

    def ours(i, **change):
        return lambda d: d["frames"][i]["vokra"].update(change)

    def overlap(d):
        d["frames"][1]["frame"]["x"] = d["frames"][0]["frame"]["x"] + 1

    cases = [
        ("sprite out of range", ours(5, sprite=1334),
         "frame 6 (sprite-0346): \"sprite\" is 1334, not within 0..1333"),
        ("a sprite twice", ours(5, sprite=341),
         "frame 6 (sprite 341): the sprite has another frame already"),
        ("overlapping cells", overlap,
         "the frames of sprites 341 and 342 overlap"),
        ("past the sheet", frame(0, x=w - 2),
         "reaches past the %dx%d sheet" % (w, h)),
        ("another size of sheet", lambda d: d["meta"]["size"].update(w=w + 1),
         "the sheet is %dx%d, its JSON says %dx%d" % (w, h, w + 1, h)),
        ("the wrong file", ours(0, file="BENCH.DAT"),
         "the sprite is in TEAM1.DAT, not BENCH.DAT"),
        ("too large a sprite", frame(0, w=321),
         "\"w\" is 321, not within 0..320"),
        ("a rotated frame", lambda d: d["frames"][2].update(rotated=True),
         "frame 3 (sprite-0343) is rotated: its pixels are no longer"),
        ("a trimmed frame", lambda d: d["frames"][2].update(trimmed=True),
         "frame 3 (sprite-0343) is trimmed"),
        ("a frame without our fields", lambda d: d["frames"][4].pop("vokra"),
         "frame 5 (sprite-0345): \"vokra\" is missing or not an object "
         "(the sprite it is)"),
        ("a packer's JSON without ours", lambda d: d["meta"].pop("vokra"),
         "not a sprite sheet's JSON of vokra"),
        ("a format that is no text",
         lambda d: d["meta"]["vokra"].update(format=1),
         "not a sprite sheet's JSON of vokra"),
        ("frames as a hash", lambda d: d.update(frames={}),
         "the JSON has no list of \"frames\""),
        ("a number past 64 bits", frame(0, x=18446744073709551615),
         "\"x\" is 18446744073709551615, not"),
        ("a later version", lambda d: d["meta"]["vokra"].update(version=3),
         "the JSON is of version 3"),
    ]
    shutil.copy(os.path.join(WORK, "kit-ImageMagick.bmp"),
                os.path.join(WORK, "bad.bmp"))
    for what, change, message in cases:
        json.dump(spoiled(change), open(os.path.join(WORK, "bad.json"), "w"))
        out = vokra("sheet", "import", os.path.join(WORK, "bad.bmp"),
                    game=game, status=1)
        if message not in out.stderr or not out.stderr.startswith("vokra: "):
            fail(f"{what}: said {out.stderr!r}, not {message!r}")
    open(os.path.join(WORK, "bad.json"), "w").write("{ not json")
    out = vokra("sheet", "import", os.path.join(WORK, "bad.bmp"), game=game,
                status=1)
    if "bad.json is not valid JSON" not in out.stderr:
        fail(f"broken JSON: said {out.stderr!r}")
    os.remove(os.path.join(WORK, "bad.json"))
    out = vokra("sheet", "import", os.path.join(WORK, "bad.bmp"), game=game,
                status=1)
    want = ("vokra: sheet: bad.json (written beside bad.bmp by vokra sheet "
            "export) is missing\n")
    if out.stderr != want:
        fail(f"no JSON: said {out.stderr!r}, not {want!r}")
    # A cell in a colour no sprite has, after pixels that are right: the
    # first such pixel is named, in the sheet and by its cell.
    img = Image.open(os.path.join(WORK, "kit.bmp")).convert("RGB")
    c = cells_of(good)[7]
    img.putpixel((c["x"] + 2, c["y"] + 1), (1, 2, 3))
    img.putpixel((c["x"] + 1, c["y"] + 2), (4, 5, 6))
    img.save(os.path.join(WORK, "odd.bmp"))
    shutil.copy(os.path.join(WORK, "kit.json"), os.path.join(WORK, "odd.json"))
    out = vokra("sheet", "import", os.path.join(WORK, "odd.bmp"), game=game,
                status=1)
    want = (f"vokra: sheet: odd.bmp: pixel {c['x'] + 2},{c['y'] + 1} (in the "
            f"cell of sprite 348 at {c['x']},{c['y']}) is #010203, no colour "
            "of the sheet's palette: paint with the palette's colours only\n")
    if out.stderr != want:
        fail(f"an odd colour: said {out.stderr!r}, not {want!r}")
    if changed_files(game):
        fail(f"refused imports changed {changed_files(game)}")

    # --- command lines ---------------------------------------------------------
    for args, message in [
        (["sheet"], "export or import?"),
        (["sheet", "export", "team9", "x.bmp"], "\"team9\" is no range"),
        (["sheet", "export", "700-600", "x.bmp"], "\"700-600\" is no range"),
        (["sheet", "export", "team3,team2", "x.bmp"],
         "team2 and team3 are the same sprites (644-946)"),
        (["sheet", "export", "team1", "x.gif"], "a .png or a .bmp file"),
        (["sheet", "export", "team1", "x.bmp", "--background", "10"],
         "--background is a key"),
        (["sheet", "export", "team1", "x.bmp", "--colour", "1"],
         "unknown option --colour"),
        (["paint"], "unknown command paint"),
    ]:
        out = vokra(*args, game=game, status=2)
        if message not in out.stderr:
            fail(f"{args}: said {out.stderr!r}")
    for args in (["--help"], ["sheet", "--help"]):
        out = vokra(*args)
        if "usage: vokra" not in out.stdout:
            fail(f"{args}: no usage in {out.stdout!r}")
    out = vokra("sheet", "export", "team1", "x.bmp",
                game=os.path.join(WORK, "nowhere"), status=1)
    if "vokra: sheet: cannot enter" not in out.stderr:
        fail(f"a missing game: said {out.stderr!r}")
    empty = os.path.join(WORK, "empty")
    os.makedirs(empty)
    out = vokra("sheet", "export", "team1", "x.bmp", game=empty, status=1)
    if "cannot open the game in" not in out.stderr or \
            "SPRITE.DAT" not in out.stderr:
        fail(f"a directory without the game: said {out.stderr!r}")

    # --- a game the user may read and not write -------------------------------
    read_only_game()

    # --- not beside the editor: the lock it holds on its game -------------------
    beside_the_editor(game)

    if failures:
        sys.exit(1)


def read_only_game():
    """A game its user may read but not write: export reads it; one whose
    sprite index the user may not read says so."""
    reader = vokra_run.reader_only(WORK)
    if reader is None:
        return
    prefix, lock, give_back = reader
    game = fresh_game("g-read-only")
    lock(game)
    out_dir = os.path.join(WORK, "reader-out")
    os.makedirs(out_dir, exist_ok=True)
    os.chmod(out_dir, 0o777)
    for rng in ("team1", "team2"):
        sheet = os.path.join(out_dir, rng + ".png")
        out = subprocess.run(prefix + [VOKRA, "--game", game, "sheet",
                                       "export", rng, sheet],
                             capture_output=True, text=True, cwd=WORK)
        if out.returncode != 0:
            fail(f"export of {rng} from a game that cannot be written: "
                 f"{out.stderr.strip()}")
            continue
        vokra("sheet", "export", rng, os.path.join(WORK, rng + "-rw.png"),
              game=ORIGINAL)
        if open(sheet, "rb").read() != open(
                os.path.join(WORK, rng + "-rw.png"), "rb").read():
            fail(f"the sheet of {rng} read from a game that cannot be "
                 "written is not the same")
    if changed_files(game):
        fail(f"an export changed {changed_files(game)}")
    index = os.path.join(game, "SPRITE.DAT")
    os.chmod(index, 0o600 if os.geteuid() == 0 else 0o000)
    out = subprocess.run(prefix + [VOKRA, "--game", game, "sheet", "export",
                                   "team1", os.path.join(out_dir, "x.png")],
                         capture_output=True, text=True, cwd=WORK)
    if out.returncode != 1 or \
            "SPRITE.DAT: permission denied" not in out.stderr:
        fail(f"a sprite index that cannot be read: {out.returncode} "
             f"{out.stderr.strip()}")
    os.chmod(index, 0o644)
    give_back(game)


def beside_the_editor(game):
    """A run of the editor (driven by vokra-script, which holds the game as
    the editor does) keeps vokra off its game, whatever the display."""
    holder = subprocess.Popen(
        [os.path.join(BUILD, "vokra-script"), "--dir", game, "-"],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    holder.stdin.write("window\n")
    holder.stdin.flush()
    holder.stdout.readline()
    out = vokra("sheet", "import", os.path.join(WORK, "kit-GIMP.png"),
                game=game, status=1)
    if "vokra: sheet: vokra-script is working on this game" not in out.stderr:
        fail(f"beside the editor: said {out.stderr!r}")
    holder.stdin.close()
    holder.wait()
    if changed_files(game):
        fail(f"beside the editor, vokra changed {changed_files(game)}")


GIMP_RECOLOUR = """
(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE "%s" "%s")))
       (map (cadr (gimp-image-get-colormap image))))
  (vector-set! map 30 (vector-ref map 33))
  (vector-set! map 31 (vector-ref map 34))
  (vector-set! map 32 (vector-ref map 35))
  (gimp-image-set-colormap image (vector-length map) map)
  (%s RUN-NONINTERACTIVE image
      (car (gimp-image-get-active-drawable image)) "%s" "%s")
  (gimp-image-delete image))
"""


def gimp_recolour(src, dst):
    """GIMP gives palette entry 10 the colour of entry 11."""
    env = dict(os.environ, HOME=os.path.join(WORK, "gimp-home"))
    os.makedirs(env["HOME"], exist_ok=True)
    subprocess.run(["/usr/bin/gimp", "-i", "-d", "-f", "-b",
                    GIMP_RECOLOUR % (src, src, "file-png-save-defaults"
                                     if dst.endswith(".png") else
                                     "file-bmp-save", dst, dst),
                    "-b", "(gimp-quit 0)"],
                   check=True, capture_output=True, timeout=300, env=env)


main()
