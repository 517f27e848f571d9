#!/usr/bin/python3
"""vokra's outputs: their kinds, what they may not replace, their names.

    vokra_outputs.py WORK      (WORK/original: a demo game)
"""
import json
import os
import shutil
import subprocess
import sys
import zipfile

from PIL import Image

from vokra_run import VOKRA, fail, finish, vokra_in
import vokra_run

WORK = sys.argv[1]
WINDOWS = os.environ.get("VOKRA_WINDOWS") == "1"
ORIGINAL = os.path.join(WORK, "original")
vokra = vokra_in(WORK)


def path(*parts):
    return os.path.join(WORK, *parts)


def copy_game(name, source=ORIGINAL):
    return vokra_run.copy_game(WORK, name, source)


def tree(top):
    """Every file under top by its path there, with its bytes; a symbolic
    link as where it points."""
    out = {}
    for d, _, names in os.walk(top):
        for n in names:
            p = os.path.join(d, n)
            out[os.path.relpath(p, top)] = ("link", os.readlink(p)) \
                if os.path.islink(p) else open(p, "rb").read()
    return out


def run(args, status):
    """vokra with bytes for arguments (names the system gives as bytes)."""
    out = subprocess.run([os.fsencode(VOKRA)] + args, capture_output=True,
                         cwd=WORK)
    if out.returncode != status:
        fail(f"{args}: exit {out.returncode}, not {status}: "
             f"{out.stdout!r} {out.stderr!r}")
    return out


# A mod of one picture, and the game it was made from.
modded = copy_game("modded")
data = bytearray(open(os.path.join(modded, "vokratitle.256"), "rb").read())
for k in range(2000, 2600):
    data[k] ^= 0x15
open(os.path.join(modded, "vokratitle.256"), "wb").write(data)
vokra("mod", "make", "original", "modded", "title.vokramod")
game = copy_game("game")
os.makedirs(os.path.join(game, "vokra-mods"), exist_ok=True)

# --- outputs that are refused: the wrong kind, a game's file, an input -----
# Each case: what it is, the arguments, the exit status and the words of
# the refusal, with the files and links it names made first. Nothing may
# change.
shutil.copy(path("title.vokramod"), path("title.png"))
os.makedirs(path("dir.png"))
os.makedirs(path("sub"))
shutil.copytree(modded, path("modded.vokramod"))
os.link(os.path.join(game, "stad.256"), path("hard.png"))
os.link(os.path.join(game, "goals.hil"), path("hard.gif"))
os.link(os.path.join(game, "TEAM1.DAT"), path("hard.vokramod"))
# (Windows programs under Wine see symbolic links as the files they name.)
os.symlink(os.path.join(game, "TEAM1.DAT"), path("link.vokramod"))
os.symlink(os.path.join(game, "SPRITE.DAT"), path("linked.json"))
os.symlink(path("title.png"), path("title-link.png"))
cases = [
    ("a game file as a package",
     ["mod", "make", "original", "modded", "game/TEAM1.DAT"], 2,
     "the package is a .vokramod file"),
    ("a package of another kind",
     ["mod", "make", "original", "modded", "title.zip"], 2,
     "the package is a .vokramod file"),
    ("a picture as a preview",
     ["mod", "show", "title.vokramod", "--preview", "game/stad.256"], 2,
     "the preview is a .png or a .bmp file"),
    ("a preview of another kind",
     ["mod", "show", "title.vokramod", "--preview", "p.gif"], 2,
     "the preview is a .png or a .bmp file"),
    ("a sheet of another kind", ["sheet", "export", "341", "s.gif"], 2,
     "the sheet is a .png or a .bmp file"),
    ("a clip of another kind", ["clip", "goals.hil", "c.avi"], 2,
     "the clip is a .png, a .gif or a .mp4 file"),
    ("a package over a game file by a hard link",
     ["mod", "make", "game", "modded", "hard.vokramod"], 1,
     "it is TEAM1.DAT of the game in"),
    ("a preview over the game's picture by a hard link",
     ["mod", "show", "title.vokramod", "--preview", "hard.png"], 1,
     "it is stad.256 of the game in"),
    ("a clip over its recording by a hard link",
     ["clip", "goals.hil", "hard.gif"], 1,
     "it is goals.hil of the game in"),
    ("a preview over the package it shows",
     ["mod", "show", "title.png", "--preview", "title.png"], 1,
     "it is the package it shows"),
    ("the package by another spelling",
     ["mod", "show", "title.png", "--preview", "sub/../title.png"], 1,
     "it is the package it shows"),
    ("a sheet in the game's record",
     ["sheet", "export", "341", "game/vokra-mods/kit.png"], 1,
     "in the record of applied mods of the game in"),
    ("a sheet over a directory", ["sheet", "export", "341", "dir.png"], 1,
     "it is a directory"),
    ("a package over the modded game itself",
     ["mod", "make", "original", "modded.vokramod", "modded.vokramod"], 1,
     "it is a directory"),
    ("a package over a game file by a symbolic link",
     ["mod", "make", "original", "modded", "link.vokramod"], 1,
     "it is TEAM1.DAT of the game in"),
    ("a sheet whose JSON links to the sprite index",
     ["sheet", "export", "341", "linked.png"], 1,
     "it is SPRITE.DAT of the game in"),
    ("a preview over the package by a symbolic link",
     ["mod", "show", "title.png", "--preview", "title-link.png"], 1,
     "it is the package it shows"),
]
for what, args, status, words in cases:
    before = tree(WORK)
    out = vokra(*args, game=game, status=status)
    if words not in out.stderr or not out.stderr.startswith("vokra: "):
        fail(f"{what}: said {out.stderr.strip()!r}, not {words!r}")
    if tree(WORK) != before:
        changed = sorted(n for n in set(tree(WORK)) | set(before)
                         if tree(WORK).get(n) != before.get(n))
        fail(f"{what}: changed {changed}")

# --- outputs that are written ----------------------------------------------
# An old sheet in the game directory, the editor's way of working, is
# replaced whole.
open(os.path.join(game, "kit.png"), "wb").write(b"an old sheet")
vokra("sheet", "export", "341-350", os.path.join(game, "kit.png"), game=game)
if not open(os.path.join(game, "kit.png"), "rb").read().startswith(
        b"\x89PNG") or len(json.load(open(os.path.join(game, "kit.json")))[
            "frames"]) != 10:
    fail("the sheet in the game directory was not replaced")
# A preview as a PNG and as a BMP: the same picture, each of its kind.
vokra("mod", "show", "title.vokramod", "--preview", "prev.png", game=game)
vokra("mod", "show", "title.vokramod", "--preview", "prev.BMP", game=game)
bmp = open(path("prev.BMP"), "rb").read()
png = Image.open(path("prev.png"))
if not bmp.startswith(b"BM") or Image.open(path("prev.BMP")).format != "BMP":
    fail(f"the .bmp preview is not a BMP: {bmp[:8]!r}")
elif Image.open(path("prev.BMP")).convert("RGB").tobytes() != \
        png.convert("RGB").tobytes():
    fail("the BMP preview is not the PNG's picture")

# --- a set of outputs replaced whole or not at all, through every fault ----
# Each case: what it is, the command, the outputs it writes (in the folder
# faults/, outside the game) and what they held before it. A failure at
# each rename, link and unlink in turn, an error or a kill, must leave no
# mixed set: exit 1 the old files, byte for byte, and nothing beside them;
# exit 0 the new ones; a kill each file old or new, and the next run (which
# must succeed) the new set, with nothing of ours left beside it.
FAULTS = path("faults")


def outputs_now(names):
    return {n: open(os.path.join(FAULTS, n), "rb").read()
            if os.path.exists(os.path.join(FAULTS, n)) else None
            for n in names}


def fault_runs(what, cmd, old):
    """The command's new outputs, run without a fault over the old ones;
    then each of its calls that could replace or remove a file failed in
    turn."""
    def start_over():
        shutil.rmtree(FAULTS, ignore_errors=True)
        os.makedirs(FAULTS)
        for n, data in old.items():
            open(os.path.join(FAULTS, n), "wb").write(data)

    def others():
        return sorted(set(os.listdir(FAULTS)) - set(old))

    # The sanitizers' leak check cannot work under ptrace, which strace
    # uses; the runs after the faults have it.
    traced = dict(os.environ)
    traced["ASAN_OPTIONS"] = ":".join(
        filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    start_over()
    trace = path("faults.trace")
    calls = ("rename", "renameat", "renameat2", "link", "linkat", "unlink",
             "unlinkat")
    out = subprocess.run(["strace", "-f", "-qq", "-o", trace, "-e",
                          "trace=" + ",".join(calls)] + cmd,
                         capture_output=True, cwd=WORK, env=traced)
    new = outputs_now(old)
    if out.returncode != 0 or others() or any(
            new[n] is None or new[n] == old[n] for n in old):
        fail(f"{what}: the run without a fault: exit {out.returncode}, "
             f"left {others()}, {out.stderr!r}")
        return
    counts = {}
    for line in open(trace):
        call = line.split(None, 1)[1].split("(", 1)[0]
        counts[call] = counts.get(call, 0) + 1
    for call, count in sorted(counts.items()):
        for n in range(1, count + 1):
            for fault in ("error=EIO", "signal=KILL"):
                start_over()
                case = f"{what}, {fault} at {call} {n}"
                out = subprocess.run(
                    ["strace", "-f", "-qq", "-o", os.devnull, "-e",
                     "trace=" + call, "-e", f"inject={call}:{fault}:when={n}"]
                    + cmd, capture_output=True, cwd=WORK, env=traced)
                now = outputs_now(old)
                if fault == "signal=KILL":
                    if out.returncode != -9:
                        fail(f"{case}: not killed: exit {out.returncode}")
                    mixed = [k for k in old if now[k] not in (old[k], new[k])]
                    if mixed:
                        fail(f"{case}: {mixed} neither old nor new")
                elif out.returncode == 1:
                    if now != old or others():
                        fail(f"{case}: exit 1, but the old files are not "
                             f"all there as they were, or it left "
                             f"{others()}")
                    if b"cannot write" not in out.stderr:
                        fail(f"{case}: said {out.stderr!r}")
                elif out.returncode != 0 or now != new:
                    fail(f"{case}: exit {out.returncode}, the new files "
                         f"{'not ' if now != new else ''}there")
                again = subprocess.run(cmd, capture_output=True, cwd=WORK)
                if again.returncode != 0 or outputs_now(old) != new or \
                        others():
                    fail(f"{case}: the next run: exit {again.returncode}, "
                         f"left {others()}, {again.stderr!r}")


if not WINDOWS:
    charset = path("faults-charset")
    os.makedirs(charset)
    vokra("sheet", "export", "charset", os.path.join(charset, "s.png"),
          game=game)
    fault_runs("a sheet over an older sheet",
               [VOKRA, "--game", game, "sheet", "export", "team1",
                os.path.join(FAULTS, "s.png")],
               {n: open(os.path.join(charset, n), "rb").read()
                for n in ("s.png", "s.json")})
    fault_runs("a preview over an older file",
               [VOKRA, "--game", game, "mod", "show", "title.vokramod",
                "--preview", os.path.join(FAULTS, "p.png")],
               {"p.png": b"an older preview"})
    fault_runs("a package over an older file",
               [VOKRA, "mod", "make", "original", "modded",
                os.path.join(FAULTS, "t.vokramod")],
               {"t.vokramod": b"an older package"})

# --- names and texts that are not ASCII -------------------------------------
# Names as the system gives them: UTF-8 here, UTF-16 on Windows.
name = "caf\u00e9"
out = vokra("mod", "make", "original", "modded", name + ".vokramod",
            "--name", "Caf\u00e9 \u20ac", "--author", "J\u00f6rg")
if not os.path.exists(path(name + ".vokramod")):
    fail(f"no {name}.vokramod: {os.listdir(WORK)}")
else:
    with zipfile.ZipFile(path(name + ".vokramod")) as z:
        m = json.loads(z.read("vokramod.json"))
    if (m["name"], m["author"]) != ("Caf\u00e9 \u20ac", "J\u00f6rg"):
        fail(f"the manifest says {m['name']!r} by {m['author']!r}")
vokra("sheet", "export", "341-345", "\u00e9t\u00e9.png", game=game)
if not os.path.exists(path("\u00e9t\u00e9.json")) or json.load(
        open(path("\u00e9t\u00e9.json")))["meta"]["image"] != "\u00e9t\u00e9.png":
    fail("the sheet's JSON does not name its image")
out = vokra("sheet", "import", "\u00e9t\u00e9.png", game=game)
if "nothing replaced" not in out.stdout:
    fail(f"the sheet of a name not ASCII: {out.stdout!r}")

if not WINDOWS:
    # Names that are not UTF-8 are the user's files all the same: written
    # under those bytes; in JSON, which holds only UTF-8, as %XX.
    run([b"--game", game.encode(), b"sheet", b"export", b"341-345",
         b"\xff.png"], 0)
    written = os.path.join(os.fsencode(WORK), b"\xff")
    if not os.path.exists(written + b".png") or \
            not os.path.exists(written + b".json") or \
            json.load(open(written + b".json"))["meta"]["image"] != "%FF.png":
        fail("the sheet \\xff.png is not written under its name, or its "
             "JSON does not name it")
    out = run([b"--game", game.encode(), b"sheet", b"import", b"\xff.png"], 0)
    if b"nothing replaced" not in out.stdout:
        fail(f"importing \\xff.png: {out.stdout!r}")
    # A package named in Latin-1: its mod named as the JSON can hold it,
    # and that name takes it out again.
    out = run([b"mod", b"make", b"original", b"modded", b"caf\xe9.vokramod"], 0)
    if b"the mod is named caf%E9" not in out.stderr:
        fail(f"make of caf\\xe9.vokramod said {out.stderr!r}")
    target = copy_game("latin")
    run([b"--game", target.encode(), b"mod", b"apply", b"caf\xe9.vokramod"], 0)
    run([b"--game", target.encode(), b"mod", b"remove", b"caf%E9"], 0)
    if tree(target) != {**tree(ORIGINAL), **{
            k: v for k, v in tree(target).items()
            if k.startswith("vokra-mods")}}:
        fail("the Latin-1 mod did not come out again")
    # Text for the manifest is refused, naming its option.
    for option in (b"--name", b"--version", b"--author", b"--description"):
        out = run([b"mod", b"make", b"original", b"modded", b"bad.vokramod",
                   option, b"caf\xe9"], 2)
        if option + b" is not UTF-8 text" not in out.stderr:
            fail(f"{option}: said {out.stderr!r}")
    # A game's picture of such a name cannot be named in a manifest.
    for name, source in (("latin-original", ORIGINAL), ("latin-modded", modded)):
        g = copy_game(name, source)
        shutil.copy(os.path.join(g, "vokratitle.256"),
                    os.path.join(os.fsencode(g), b"caf\xe9.256"))
    out = run([b"mod", b"make", b"latin-original", b"latin-modded",
               b"bad.vokramod"], 1)
    if b"is not UTF-8, which a package cannot hold" not in out.stderr:
        fail(f"a picture named in Latin-1: said {out.stderr!r}")
    if os.path.exists(path("bad.vokramod")):
        fail("a package with text not UTF-8 was written")

finish("vokra's outputs")
