#!/usr/bin/python3
"""vokra pitch export and import, checked against Tiled itself.

    vokra_pitch.py WORK      (WORK/original: a demo game)
"""
import base64
import copy
import gzip
import json
import os
import subprocess
import sys
import zlib

from PIL import Image

from vokra_run import BUILD, fail, failures, files_of, vokra_in
import vokra_run

WORK = sys.argv[1]
ORIGINAL = os.path.join(WORK, "original")
SCRIPT = os.path.join(BUILD, "vokra-script")
TYPES = ["frozen", "muddy", "wet", "soft", "normal", "dry", "hard"]
H, V, D = 0x80000000, 0x40000000, 0x20000000
vokra = vokra_in(WORK)

QT_ENV = dict(os.environ, QT_QPA_PLATFORM="offscreen",
              HOME=os.path.join(WORK, "home"),
              XDG_RUNTIME_DIR=os.path.join(WORK, "runtime"))
os.makedirs(QT_ENV["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)


def run_tool(*cmd):
    out = subprocess.run(list(cmd), capture_output=True, text=True,
                         env=QT_ENV, timeout=120)
    if out.returncode != 0:
        fail(f"{' '.join(cmd)}: exit {out.returncode}: {out.stderr}")
    return out


def tiled_passed(src, dst, *options):
    """The map as Tiled's own reader and writer leave it."""
    run_tool("tiled", *options, "--export-map", "json", src, dst)
    return dst


def rasterized(tmj):
    png = tmj + ".render.png"
    run_tool("tmxrasterizer", tmj, png)
    return Image.open(png).convert("RGB")


def fresh_game(name, source=ORIGINAL):
    return vokra_run.copy_game(WORK, name, source)


def script(game, lines):
    out = subprocess.run([SCRIPT, "--dir", game, "-"], input="\n".join(lines)
                         + "\n", capture_output=True, text=True, timeout=120)
    if out.returncode != 0:
        fail(f"vokra-script: exit {out.returncode}: {out.stdout}{out.stderr}")
    return out


def f2_picture(game, pitch, type_index):
    """What the editor's F2 in PITCH MODE writes for the pitch and type."""
    script(game, ["key F7"] + ["key Space"] * (pitch - 1)
           + ["key Add"] * type_index + ["key F2", "key Esc"])
    for ext in ("bmp", "png"):
        path = os.path.join(game, f"pitch{pitch}-{TYPES[type_index]}.{ext}")
        if os.path.exists(path):
            im = Image.open(path).convert("RGB")
            os.remove(path)
            return im
    fail(f"F2 wrote no picture of pitch {pitch}")
    return None


def pitch_files(game, n):
    return tuple(open(os.path.join(game, f"pitch{n}.{e}"), "rb").read()
                 for e in ("dat", "blk"))


def export(game, n, name, *extra):
    os.makedirs(os.path.join(WORK, name), exist_ok=True)
    tmj = os.path.join(WORK, name, "pitch.tmj")
    vokra("pitch", "export", str(n), tmj, *extra, game=game)
    return tmj


def load(tmj):
    return json.load(open(tmj))


def save(doc, path):
    json.dump(doc, open(path, "w"))
    return path


def tileset_of(doc):
    return doc["tilesets"][0]


def expect_import(game, tmj, said, status=0):
    out = vokra("pitch", "import", tmj, game=game, status=status)
    text = out.stdout + out.stderr
    if said not in text:
        fail(f"import of {os.path.basename(tmj)} said {text!r}, not {said!r}")
    return out


def tile_pixels(im, n, columns=16):
    x, y = 16 * (n % columns), 16 * (n // columns)
    return im.crop((x, y, x + 16, y + 16))


def check_renders():
    """tmxrasterizer draws the map as F2 draws the pitch, in two types."""
    for n, t in ((1, 4), (3, 0)):
        tmj = export(ORIGINAL, n, f"render{n}", "--type", TYPES[t])
        game = fresh_game(f"g-render{n}")
        want = f2_picture(game, n, t)
        got = rasterized(tmj)
        if want is None or got.size != want.size or got.tobytes() != want.tobytes():
            fail(f"pitch {n} in {TYPES[t]}: Tiled's picture is not F2's")
        # The tileset is an indexed PNG in the type's colours.
        ts = Image.open(os.path.join(os.path.dirname(tmj),
                                     "pitch-patterns.png"))
        if ts.mode != "P" or ts.size[0] != 256:
            fail(f"the tileset is {ts.mode} {ts.size}, not indexed, 16 wide")


def layer_variants(doc):
    """The map with its layer in each of Tiled's formats but zstd."""
    layer = doc["layers"][0]
    raw = b"".join(g.to_bytes(4, "little") for g in layer["data"])
    out = {"array": doc}
    for name, data in (("base64", raw), ("zlib", zlib.compress(raw)),
                       ("gzip", gzip.compress(raw))):
        d = copy.deepcopy(doc)
        d["layers"][0]["data"] = base64.b64encode(data).decode()
        d["layers"][0]["encoding"] = "base64"
        if name != "base64":
            d["layers"][0]["compression"] = name
        out[name] = d
    return out


def edit_like_the_keys(tmj, game_keys):
    """Tiles moved and one pattern drawn anew in the map, and the same with
    the editor's keys in game_keys: PITCH MODE's Ctrl+Up/Down, PATTERN MODE's
    Insert of the pattern's bitmap. The edited map's path."""
    doc = load(tmj)
    data = doc["layers"][0]["data"]
    count = tileset_of(doc)["tilecount"]
    keys = ["key F7", "key Ctrl+E"]
    moves = 0
    # Tiles within the first screen of edit mode, each a few patterns on.
    for c, r, step in ((2, 1, 2), (7, 3, 1), (11, 6, -1), (15, 10, 3)):
        i = r * 42 + c
        p = data[i] - 1
        step = step if 0 <= p + step < count else -step
        if not 0 <= p + step < count:
            continue
        data[i] = p + step + 1
        moves += 1
        keys += ["key Home"] + ["key Right"] * c + ["key Down"] * r
        keys += ["key Ctrl+" + ("Up" if step > 0 else "Down")] * abs(step)
    # A pattern the pitch shows, drawn anew in the tileset.
    q = data[20 * 42 + 20] - 1
    tpath = os.path.join(os.path.dirname(tmj), tileset_of(doc)["image"])
    ts = Image.open(tpath)
    px = ts.load()
    x0, y0 = 16 * (q % 16), 16 * (q // 16)
    for k in range(16):
        px[x0 + k, y0 + k] = (px[x0 + k, y0 + k] + 1) % 256
        px[x0 + 15 - k, y0 + 3] = 7
    ts.save(tpath)
    tile_pixels(ts, q).save(os.path.join(game_keys, f"pt1-{q}.bmp"))
    keys += ["key Ctrl+E", "key F8", "key G"] + [f"key {d}" for d in str(q)]
    keys += ["key Enter", "key Insert", "key Esc", "key Y"]
    script(game_keys, keys)
    os.remove(os.path.join(game_keys, f"pt1-{q}.bmp"))
    return save(doc, os.path.join(os.path.dirname(tmj), "edited.tmj")), moves


def main():
    check_renders()

    # --- through Tiled unchanged: nothing changes, nothing is written -------
    tmj = export(ORIGINAL, 1, "same")
    game = fresh_game("g-same")
    expect_import(game, tiled_passed(tmj, tmj + ".passed.tmj"),
                  "pitch 1: nothing changed")
    if files_of(game) != files_of(ORIGINAL):
        fail("an unchanged map wrote files")

    # --- edited as the keys would edit it -----------------------------------
    edit = export(ORIGINAL, 1, "edit")
    keyed = fresh_game("g-keys")
    edited, moves = edit_like_the_keys(edit, keyed)
    game_a = fresh_game("g-edited")
    expect_import(game_a, tiled_passed(edited, edited + ".passed.tmj"),
                  f"pitch 1: {moves} tiles placed anew, 1 pattern replaced")
    if pitch_files(game_a, 1) != pitch_files(keyed, 1):
        fail("the edited map is not the pitch the editor's keys make")
    if pitch_files(game_a, 1) == pitch_files(ORIGINAL, 1):
        fail("the edited map changed nothing")

    # --- the original map, in every form Tiled keeps, restores the pitch ----
    doc = load(tmj)
    for name, variant in layer_variants(doc).items():
        src = save(variant, os.path.join(WORK, "same", f"{name}.tmj"))
        passed = tiled_passed(src, src + ".passed.tmj")
        layer = load(passed)["layers"][0]
        if name != "array" and (layer.get("encoding") != "base64" or
                                layer.get("compression", "") !=
                                ("" if name == "base64" else name)):
            fail(f"Tiled saved the {name} layer as {layer.get('encoding')} "
                 f"{layer.get('compression')}")
        game = fresh_game(f"g-restore-{name}", game_a)
        expect_import(game, passed, "pitch 1:")
        if pitch_files(game, 1) != pitch_files(ORIGINAL, 1):
            fail(f"the {name} map did not restore the pitch byte for byte")
    # A detached tileset, kept so by Tiled and embedded again by it.
    detached = copy.deepcopy(doc)
    ts = dict(tileset_of(detached), type="tileset")
    del ts["firstgid"]
    save(ts, os.path.join(WORK, "same", "patterns.tsj"))
    detached["tilesets"] = [{"firstgid": 1, "source": "patterns.tsj"}]
    src = save(detached, os.path.join(WORK, "same", "detached.tmj"))
    for options in ((), ("--embed-tilesets",)):
        passed = tiled_passed(src, src + f".passed{len(options)}.tmj",
                              *options)
        if ("source" in tileset_of(load(passed))) == bool(options):
            fail(f"Tiled {options} did not keep the tileset as asked")
        game = fresh_game(f"g-detached{len(options)}", game_a)
        expect_import(game, passed, "pitch 1:")
        if pitch_files(game, 1) != pitch_files(ORIGINAL, 1):
            fail(f"the detached map {options} did not restore the pitch")

    # --- flipped and added tiles: the pitch shows what Tiled draws ----------
    flip = export(ORIGINAL, 1, "flip")
    doc = load(flip)
    data = doc["layers"][0]["data"]
    t = tileset_of(doc)
    count = t["tilecount"]
    tpath = os.path.join(WORK, "flip", t["image"])
    ts = Image.open(tpath)
    tiles = [tile_pixels(ts, n).tobytes() for n in range(count)]
    asym = [n for n in range(count)
            if tile_pixels(ts, n).transpose(Image.FLIP_LEFT_RIGHT).tobytes()
            not in tiles]
    grown = Image.new("P", (256, ts.size[1] + 16))
    grown.putpalette(ts.getpalette())
    grown.paste(ts, (0, 0))
    gp = grown.load()
    # A new tile, and the mirror image of a pattern, which a flipped tile
    # shows too.
    new_x, new_y = 16 * (count % 16), 16 * (count // 16)
    for k in range(16):
        for j in range(16):
            gp[new_x + j, new_y + k] = (j * 16 + k) % 256
    copy_x, copy_y = 16 * ((count + 1) % 16), 16 * ((count + 1) // 16)
    grown.paste(tile_pixels(ts, asym[0]).transpose(Image.FLIP_LEFT_RIGHT),
                (copy_x, copy_y))
    grown.save(tpath)
    t["imageheight"] = grown.size[1]
    t["tilecount"] = count + 2
    at = lambda c, r: r * 42 + c
    edits = {at(3, 4): (asym[0] + 1) | H, at(9, 30): (asym[-1] + 1) | D | H,
             at(20, 40): (asym[1] + 1) | V, at(30, 12): count + 1,
             at(31, 12): count + 2}
    placed = sum(1 for i, g in edits.items() if data[i] != g)
    for i, g in edits.items():
        data[i] = g
    passed = tiled_passed(save(doc, os.path.join(WORK, "flip", "e.tmj")),
                          os.path.join(WORK, "flip", "e.passed.tmj"))
    drawn = rasterized(passed)
    # The patterns the pitch needs anew: tiles as Tiled draws them that no
    # pattern of the pitch shows already.
    old = rasterized(flip)
    known = {tile_pixels(old, n, 42).tobytes() for n in range(42 * 53)}
    known |= {tile_pixels(ts.convert("RGB"), n).tobytes()
              for n in range(count)}
    new = {tile_pixels(drawn, i, 42).tobytes() for i in edits} - known
    game = fresh_game("g-flip")
    expect_import(game, passed, f"pitch 1: {placed} tiles placed anew, "
                  f"{len(new)} pattern{'s' if len(new) != 1 else ''} added")
    if f2_picture(game, 1, 4).tobytes() != drawn.tobytes():
        fail("flipped and added tiles are not what Tiled draws")
    blk = len(pitch_files(game, 1)[1]) - len(pitch_files(ORIGINAL, 1)[1])
    if blk != 256 * len(new):
        fail(f"the block grew by {blk} bytes, not {len(new)} patterns")

    # The same map, saved by Tiled (which counts its tileset's tiles to the
    # end of the image's last row), imported again: the pitch it made.
    again = fresh_game("g-flip-again", game)
    expect_import(again, passed, "pitch 1: nothing changed")
    if pitch_files(again, 1) != pitch_files(game, 1):
        fail("a second import of the same map changed the pitch")

    # --- erased tiles keep their patterns, and say so -----------------------
    doc = load(tmj)
    doc["layers"][0]["data"][7] = 0
    doc["layers"][0]["data"][42 * 3 + 5] = 0
    # Tiled's int property names the pitch as its string one does.
    doc["properties"] = [dict(p, type="int", value=int(p["value"]))
                         if p["name"] == "pitch" else p
                         for p in doc["properties"]]
    game = fresh_game("g-erased")
    out = expect_import(game, save(doc, os.path.join(WORK, "same", "e.tmj")),
                        "pitch 1: nothing changed")
    if "2 tiles of the map are empty (the first at 7,0)" not in out.stdout:
        fail(f"erased tiles were kept unsaid: {out.stdout!r}")

    # --- past the patterns the game handles: written, with its warning -----
    many = export(ORIGINAL, 4, "many")
    doc = load(many)
    t = tileset_of(doc)
    tpath = os.path.join(WORK, "many", t["image"])
    ts = Image.open(tpath)
    count, rows = t["tilecount"], 10
    grown = Image.new("P", (256, ts.size[1] + 16 * rows))
    grown.putpalette(ts.getpalette())
    grown.paste(ts, (0, 0))
    gp = grown.load()
    for k in range(16 * rows):
        x0, y0 = 16 * ((count + k) % 16), 16 * ((count + k) // 16)
        for y in range(16):
            for x in range(16):
                gp[x0 + x, y0 + y] = (k + 3 * x * y + 40) % 256
    grown.save(tpath)
    t["imageheight"], t["tilecount"] = grown.size[1], count + 16 * rows
    for k in range(16 * rows):
        doc["layers"][0]["data"][42 * 10 + k] = count + k + 1
    game = fresh_game("g-many")
    out = expect_import(game, save(doc, os.path.join(WORK, "many", "m.tmj")),
                        f"{16 * rows} patterns added")
    total = count + 16 * rows
    if f"pitch 4 has {total} patterns; VOKRA can handle only 296" \
            not in out.stdout or total <= 296:
        fail(f"no warning past 296 patterns: {out.stdout!r}")
    if len(pitch_files(game, 4)[1]) != 256 * total:
        fail("a pitch past 296 patterns was not written whole")

    # --- colours: another type's palette, and by colour ---------------------
    frozen = export(ORIGINAL, 2, "frozen", "--type", "frozen")
    game = fresh_game("g-colours")
    expect_import(game, frozen, "pitch 2: nothing changed")
    rgb_path = os.path.join(WORK, "frozen", "pitch-patterns.png")
    Image.open(rgb_path).convert("RGB").save(rgb_path)
    expect_import(game, frozen, "pitch 2: nothing changed")
    rgb = Image.open(rgb_path)
    rgb.putpixel((16 * 5 + 3, 7), (1, 2, 3))
    rgb.save(rgb_path)
    expect_import(game, frozen, "tile 5, pixel 3,7 is #010203", status=1)

    # --- refusals ----------------------------------------------------------
    doc = load(tmj)
    doc["layers"][0].update(data="AAAA", encoding="base64",
                            compression="zstd")
    expect_import(game, save(doc, os.path.join(WORK, "same", "zstd.tmj")),
                  "save the map with a layer format other than zstd",
                  status=1)
    tmx = os.path.join(WORK, "same", "pitch.tmx")
    run_tool("tiled", "--export-map", tmj, tmx)
    expect_import(game, tmx,
                  "save it as a JSON map (.tmj): File > Save As in Tiled",
                  status=1)
    xml = copy.deepcopy(detached)
    xml["tilesets"] = [{"firstgid": 1, "source": "patterns.tsx"}]
    expect_import(game, save(xml, os.path.join(WORK, "same", "tsx.tmj")),
                  "save the tileset as a JSON tileset (.tsj)", status=1)
    if files_of(game) != files_of(ORIGINAL):
        fail("a refused import wrote files")
    # A map whose name is not UTF-8 could not name its tileset image (a
    # name Windows cannot even pass on).
    if os.environ.get("VOKRA_WINDOWS") != "1":
        out = vokra("pitch", "export", "1", os.fsdecode(
            os.path.join(os.fsencode(WORK), b"bad\xff.tmj")), game=ORIGINAL,
            status=1)
        if "not UTF-8" not in out.stderr or any(
                n.startswith(b"bad") for n in os.listdir(os.fsencode(WORK))):
            fail(f"a map of a name that is not UTF-8: {out.stderr}")

    if failures:
        print(f"{len(failures)} failure(s)")
        sys.exit(1)
    print("vokra pitch: all checks passed")


main()
