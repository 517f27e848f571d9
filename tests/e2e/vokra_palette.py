#!/usr/bin/python3
"""vokra palette export, loaded as paint programs load palettes.

    vokra_palette.py WORK      (WORK/original: a demo game)

The expected colours come from the game's files and the editor's own
exports, never from vokra's palette code: the title picture holds the
program's standard colours divided by 4 (the sprite colours are its first
sixteen), a picture's .256 file its 6-bit palette, and PITCH MODE's F2 the
pitch palette of a type.
"""
import json
import os
import re
import subprocess
import sys

from PIL import GimpPaletteFile

from vokra_run import BUILD, fail, failures, vokra_in

WORK = sys.argv[1]
GAME = os.path.join(WORK, "original")
OUT = os.path.join(WORK, "out")
os.makedirs(OUT)
vokra = vokra_in(WORK)

# SPRITE MODE's keys 0..9: the standard-palette index each shows behind a
# sprite.
BACKGROUNDS = [3, 2, 1, 114, 66, 15, 10, 11, 50, 46]
PITCH_TYPES = ["frozen", "muddy", "wet", "soft", "normal", "dry", "hard"]
# The nine entries a pitch type recolours, and wet's colours for them (each
# component's even part, doubled, is what the screen shows).
PATCHED = [0, 7, 9, 78, 79, 80, 81, 106, 107]
WET = [(24, 72, 0), (56, 72, 0), (24, 72, 0), (92, 97, 80), (66, 87, 24),
       (30, 45, 0), (36, 55, 0), (51, 62, 0), (90, 91, 75)]


def six_bit_palette(name):
    """The palette of a .256 file as the editor shows it: each 6-bit value
    four times, kept to a byte."""
    data = open(os.path.join(GAME, name), "rb").read()[64000:64768]
    return [tuple((v << 2) & 0xFF for v in data[3 * i:3 * i + 3])
            for i in range(256)]


STANDARD = six_bit_palette("vokratitle.256")


def sprite_colours(key):
    return STANDARD[:16] + [STANDARD[BACKGROUNDS[key]]]


def bmp_table(path):
    d = open(path, "rb").read()
    at = 14 + int.from_bytes(d[14:18], "little")
    return [(d[at + 4 * i + 2], d[at + 4 * i + 1], d[at + 4 * i])
            for i in range(256)]


def editor_pitch_palette(type_number):
    """The colour table of PITCH MODE's F2 export in that type."""
    game = os.path.join(WORK, f"pitch-export-{type_number}")
    subprocess.run(["cp", "-r", GAME, game], check=True)
    script = "key F7\n" + "key Add\n" * type_number + "key F2\nkey Esc\n"
    subprocess.run([os.path.join(BUILD, "vokra-script"), "--dir", game, "-"],
                   input=script, text=True, capture_output=True, check=True)
    return bmp_table(os.path.join(
        game, f"pitch1-{PITCH_TYPES[type_number]}.bmp"))


def expected_files(colours, transparent):
    """The .pal, .act and .hex bytes of these colours, as the programs that
    read them expect."""
    pal = "JASC-PAL\r\n0100\r\n%d\r\n" % len(colours)
    pal += "".join("%d %d %d\r\n" % c for c in colours)
    act = bytearray(768)
    for i, c in enumerate(colours):
        act[3 * i:3 * i + 3] = bytes(c)
    act += len(colours).to_bytes(2, "big")
    act += (0xFFFF if transparent is None else transparent).to_bytes(2, "big")
    hexes = "".join("%02x%02x%02x\n" % c for c in colours)
    return {".pal": pal.encode(), ".act": bytes(act), ".hex": hexes.encode()}


def difference(got, want):
    """Where two lists of colours (or byte strings) first differ, in words."""
    for i, (g, w) in enumerate(zip(got, want)):
        if g != w:
            return f"entry {i} is {g!r}, not {w!r}"
    return f"{len(got)} entries, not {len(want)}"


def gpl_entries(path):
    """(colour, name) of each colour line of a .gpl, and its Name:."""
    text = open(path, "rb").read().decode()
    lines = text.split("\n")
    if lines[0] != "GIMP Palette" or lines[-1] != "":
        fail(f"{path}: not a GIMP palette ending in a new line")
    name = next(l[6:] for l in lines if l.startswith("Name: "))
    if "Columns: 16" not in lines:
        fail(f"{path}: no Columns: line")
    entries = []
    for l in lines[1:-1]:
        if re.match(r"\w+:|#", l):
            continue
        rgb, tab, label = l.partition("\t")
        if not tab:
            fail(f"{path}: no tab before the name in {l!r}")
        entries.append((tuple(int(v) for v in rgb.split()), label))
    return name, entries


# What each export must hold: (file stem, what vokra exports, its options,
# the colours, the transparent index of the .act).
CASES = [
    ("sprites", ["sprites"], [], sprite_colours(3), 16),
    # Key 7's blue is also sprite colour 11: both entries stay.
    ("sprites-7", ["sprites"], ["--background", "7"], sprite_colours(7), 16),
    ("stad", ["picture", "STAD"], [], six_bit_palette("stad.256"), None),
    ("title", ["picture", "vokratitle.256"], [], STANDARD, None),
    ("wet", ["pitch", "wet"], [], editor_pitch_palette(2), None),
    ("hard", ["pitch", "6"], [], editor_pitch_palette(6), None),
]


def check_exports():
    # An old file of the name is replaced whole, not written into.
    open(os.path.join(OUT, "stad.hex"), "w").write("ffffff\n" * 1000)
    for stem, what, options, colours, transparent in CASES:
        expected = expected_files(colours, transparent)
        for ext in (".gpl", ".pal", ".act", ".hex"):
            out = os.path.join(OUT, stem + ext)
            vokra("palette", "export", *what, out, *options, game=GAME)
            if not os.path.exists(out):
                continue  # the failure is noted already
            if ext == ".gpl":
                _, entries = gpl_entries(out)
                if [c for c, _ in entries] != colours:
                    fail(f"{stem}.gpl: "
                         + difference([c for c, _ in entries], colours))
                for i, (_, label) in enumerate(entries):
                    if not label.startswith(f"{i} "):
                        fail(f"{stem}.gpl: entry {i} is named {label!r}")
                continue
            got = open(out, "rb").read()
            if got != expected[ext]:
                fail(f"{stem}{ext}: byte " + difference(got, expected[ext]))


def check_names():
    _, sprites = gpl_entries(os.path.join(OUT, "sprites.gpl"))
    want = {0: "0 sprite colour 0", 10: "10 sprite colour 10",
            16: "16 background"}
    for i, label in want.items():
        if sprites[i][1] != label:
            fail(f"sprites.gpl: entry {i} is {sprites[i][1]!r}, not {label!r}")
    _, wet = gpl_entries(os.path.join(OUT, "wet.gpl"))
    if "wet" not in wet[78][1] or "wet" in wet[77][1]:
        fail(f"wet.gpl: entries 77, 78 named {wet[77][1]!r}, {wet[78][1]!r}: "
             "only the recoloured ones name the type")
    # The pitch type's own colours, from its table here.
    for index, c in zip(PATCHED, WET):
        if wet[index][0] != tuple((v & 0xFE) * 2 for v in c):
            fail(f"wet.gpl: entry {index} is {wet[index][0]}, not from {c}")


def check_sheet_agrees():
    """A sheet's palette (its JSON) is the sprites' palette file."""
    sheet = os.path.join(OUT, "kit.png")
    vokra("sheet", "export", "341-345", sheet, "--background", "7", game=GAME)
    meta = json.load(open(os.path.join(OUT, "kit.json")))["meta"]["vokra"]
    table = [tuple(int(c[i:i + 2], 16) for i in (1, 3, 5))
             for c in meta["palette"]]
    _, entries = gpl_entries(os.path.join(OUT, "sprites-7.gpl"))
    if table != [c for c, _ in entries]:
        fail("the sheet's palette is not sprites-7.gpl's: "
             + difference(table, [c for c, _ in entries]))
    if meta["transparentIndex"] != 16:
        fail("the sheet's transparent index is not the .act's 16")


def check_gimp():
    """GIMP loads each .gpl from its palettes folder: the same colours in
    the same order, and the names."""
    profile = os.path.join(WORK, "gimp-profile")
    for d in ("palettes", "gradients", "brushes", "patterns"):
        os.makedirs(os.path.join(profile, d), exist_ok=True)
    names = {}
    for stem, *_ in CASES:
        src = os.path.join(OUT, stem + ".gpl")
        name, _ = gpl_entries(src)
        names[stem] = name
        # vokra writes it there itself, as a user would.
        dst = os.path.join(profile, "palettes", stem + ".gpl")
        subprocess.run(["cp", src, dst], check=True)
    result = os.path.join(WORK, "gimp-colours.txt")
    calls = " ".join(
        f'(write (list "{stem}" (gimp-palette-get-colors "{name}") '
        f'(gimp-palette-entry-get-name "{name}" 16)) port) (newline port)'
        for stem, name in names.items())
    script = (f'(let ((port (open-output-file "{result}"))) {calls} '
              f'(close-output-port port))')
    env = dict(os.environ, HOME=os.path.join(WORK, "gimp-home"),
               GIMP2_DIRECTORY=profile)
    os.makedirs(env["HOME"], exist_ok=True)
    run = subprocess.run(["/usr/bin/gimp", "-i", "-f", "-b", script, "-b",
                          "(gimp-quit 0)"], capture_output=True, text=True,
                         timeout=300, env=env)
    if not os.path.exists(result):
        fail(f"GIMP read no palette: {run.stdout}{run.stderr}")
        return
    got = {}
    for line in open(result):
        m = re.match(r'\("([\w-]+)" \((\d+) #\((.*)\)\) \("(.*)"\)\)$', line)
        if not m:
            fail(f"GIMP said {line!r}")
            continue
        colours = [tuple(int(v) for v in t.split())
                   for t in re.findall(r"\(([\d ]+)\)", m.group(3))]
        got[m.group(1)] = (int(m.group(2)), colours, m.group(4))
    for stem, _, _, colours, _ in CASES:
        if stem not in got:
            fail(f"GIMP did not list {stem}.gpl")
            continue
        count, loaded, name16 = got[stem]
        if count != len(colours) or loaded != colours:
            fail(f"GIMP loads {stem}.gpl with {count} colours: "
                 + difference(loaded, colours))
        want16 = "16 background" if stem.startswith("sprites") else "16 "
        if not name16.startswith(want16):
            fail(f"GIMP names entry 16 of {stem}.gpl {name16!r}")


def check_pillow():
    """Pillow's GIMP palette reader. Pillow 9 counts the header's Name: and
    Columns: lines as entries too, so its colours may start after those two;
    either way every colour that fits in its 256 follows in order."""
    for stem, _, _, colours, _ in CASES:
        path = os.path.join(OUT, stem + ".gpl")
        with open(path, "rb") as f:
            data, mode = GimpPaletteFile.GimpPaletteFile(f).getpalette()
        if mode != "RGB":
            fail(f"Pillow reads {stem}.gpl as {mode}")
        loaded = [tuple(data[3 * i:3 * i + 3]) for i in range(len(data) // 3)]
        ok = False
        for skip in (0, 2):
            n = min(len(colours), 256 - skip)
            ok = ok or loaded[skip:skip + n] == colours[:n]
        if not ok:
            fail(f"Pillow reads {stem}.gpl: " + difference(loaded, colours))


def check_refusals():
    link = os.path.join(OUT, "link.gpl")
    os.symlink(os.path.join(GAME, "TEAM1.DAT"), link)
    before = open(os.path.join(GAME, "TEAM1.DAT"), "rb").read()
    wrong = [
        # (words, status, what stderr says)
        (["export", "colours", "x.gpl"], 2, '"colours": export sprites'),
        (["export", "sprites", "x.png"], 2, ".gpl, .pal, .act or .hex"),
        (["export", "pitch", "wet", "x.txt"], 2, ".gpl, .pal, .act or .hex"),
        (["export", "pitch", "sunny", "x.gpl"], 2, '"sunny" is no pitch type'),
        (["export", "pitch", "7", "x.gpl"], 2, '"7" is no pitch type'),
        (["export", "sprites", "x.gpl", "--background", "10"], 2,
         "--background is a key of SPRITE MODE, 0..9"),
        (["export", "pitch", "dry", "x.gpl", "--background", "1"], 2,
         "--background goes with sprites"),
        (["export", "picture", "x.gpl"], 2, "takes its NAME and an OUT"),
        (["export"], 2, "export sprites, picture or pitch?"),
        (["import", "x.gpl"], 2, "export what?"),
        (["export", "picture", "nothere", "x.gpl"], 1,
         "the game has no picture nothere.256 (its pictures: crowd.256, "
         "fill.256, stad.256, sunset.256, vokratitle.256)"),
        (["export", "sprites", link], 1, "TEAM1.DAT of the game"),
        (["export", "pitch", "wet", os.path.join(GAME, "pitch1.dat")], 2,
         ".gpl, .pal, .act or .hex"),
    ]
    for words, status, said in wrong:
        out = vokra("palette", *words, game=GAME, status=status)
        if said not in out.stderr:
            fail(f"palette {' '.join(words)}: said {out.stderr!r}, not {said!r}")
        if os.path.exists(os.path.join(WORK, "x.gpl")):
            fail(f"palette {' '.join(words)} wrote x.gpl")
    if open(os.path.join(GAME, "TEAM1.DAT"), "rb").read() != before:
        fail("a palette was written over TEAM1.DAT")
    help_text = vokra("palette", "--help").stdout
    for part in ("sprites", "picture NAME", "pitch TYPE", ".gpl", ".act"):
        if part not in help_text:
            fail(f"vokra palette --help says nothing of {part}")
    if "palette export" not in vokra("--help").stdout:
        fail("vokra --help lists no palette command")


def main():
    check_exports()
    check_names()
    check_sheet_agrees()
    check_gimp()
    check_pillow()
    check_refusals()
    if failures:
        print(f"{len(failures)} failures")
        sys.exit(1)
    print("palette files: every colour at its index, in GIMP and Pillow too")


main()
