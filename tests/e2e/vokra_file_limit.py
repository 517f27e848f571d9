#!/usr/bin/python3
"""The programs under a file-size limit (ulimit -f), and after a kill.

    vokra_file_limit.py WORK      (WORK/original: a demo game)
"""
import os
import resource
import shutil
import subprocess
import sys
import zipfile

from vokra_run import BUILD, VOKRA, fail, finish
import vokra_run

WORK = sys.argv[1]
ORIGINAL = os.path.join(WORK, "original")
LIMIT = 4096  # bytes: less than any game file, package, sheet or clip


def copy_game(name, source=ORIGINAL):
    return vokra_run.copy_game(WORK, name, source)


def tree(top):
    """Every file under top, by its path there, with its bytes."""
    out = {}
    for d, _, names in os.walk(top):
        for n in names:
            p = os.path.join(d, n)
            out[os.path.relpath(p, top)] = open(p, "rb").read()
    return out


def leftovers(top):
    return sorted(p for p in tree(top)
                  if ".vokra-writing" in p or ".vokra-keeping" in p or
                  ".saving-" in p or
                  ".backup-" in p or os.path.basename(p).startswith(
                      ".vokra-commit"))


def limited():
    resource.setrlimit(resource.RLIMIT_FSIZE, (LIMIT, LIMIT))


def run(cmd, limit=True):
    return subprocess.run(cmd, capture_output=True, text=True, cwd=WORK,
                          preexec_fn=limited if limit else None)


# What each limited run starts from: a modded game, its package, the
# package applied to a copy.
modded = copy_game("modded")
data = bytearray(open(os.path.join(modded, "vokratitle.256"), "rb").read())
for k in range(2000, 2600):
    data[k] ^= 0x15
open(os.path.join(modded, "vokratitle.256"), "wb").write(data)
package = os.path.join(WORK, "title.vokramod")
out = run([VOKRA, "mod", "make", ORIGINAL, modded, package], limit=False)
if out.returncode != 0:
    fail(f"make without a limit: {out.stderr}")
applied = copy_game("applied")
run([VOKRA, "--game", applied, "mod", "apply", package], limit=False)

TOO_LARGE = "the file is too large for the system"
outs = os.path.join(WORK, "outs")
os.makedirs(outs)
script = os.path.join(WORK, "shot.vks")
open(script, "w").write(f"shot {os.path.join(outs, 'shot.bmp')}\n")
# Each case: what it is, the game it works on (copied fresh), the command
# (GAME for that copy), the words of its failure.
cases = [
    ("mod make", None,
     [VOKRA, "mod", "make", ORIGINAL, modded, os.path.join(outs, "m.vokramod")],
     TOO_LARGE),
    ("mod apply", ORIGINAL, [VOKRA, "--game", "GAME", "mod", "apply", package],
     TOO_LARGE),
    ("mod remove", applied,
     [VOKRA, "--game", "GAME", "mod", "remove", "title"], TOO_LARGE),
    ("mod show --preview", ORIGINAL,
     [VOKRA, "--game", "GAME", "mod", "show", package, "--preview",
      os.path.join(outs, "preview.png")], TOO_LARGE),
    ("sheet export", ORIGINAL,
     [VOKRA, "--game", "GAME", "sheet", "export", "team1",
      os.path.join(outs, "kit.png")], TOO_LARGE),
    ("clip", ORIGINAL,
     [VOKRA, "--game", "GAME", "clip", "goals.hil",
      os.path.join(outs, "goals.gif"), "--to", "2"], TOO_LARGE),
    # ffmpeg writes the video, with the limit and its signal ignored
    # as vokra has them.
    ("clip through ffmpeg", ORIGINAL,
     [VOKRA, "--game", "GAME", "clip", "goals.hil",
      os.path.join(outs, "goals.mp4"), "--to", "1"], "ffmpeg failed"),
    ("vokra-mkgame", None,
     [os.path.join(BUILD, "vokra-mkgame"), os.path.join(outs, "demo")],
     "File too large"),
    ("vokra-script shot", ORIGINAL,
     [os.path.join(BUILD, "vokra-script"), "--dir", "GAME", script],
     TOO_LARGE),
]
for what, source, cmd, words in cases:
    game = copy_game("game", source) if source else None
    before = tree(game) if game else None
    cmd = [game if a == "GAME" else a for a in cmd]
    out = run(cmd)
    expected = 2 if what == "vokra-script shot" else 1
    if out.returncode != expected or words not in out.stderr:
        fail(f"{what}: status {out.returncode}, said {out.stderr.strip()!r}")
    if game and tree(game) != before:
        fail(f"{what}: the game changed")
    for top in [outs] + ([game] if game else []):
        if leftovers(top):
            fail(f"{what}: left {leftovers(top)}")
    # The demo writer may leave the files it wrote whole, none cut short.
    left = [p for p in tree(outs) if not p.startswith("demo")]
    if left:
        fail(f"{what}: wrote {left}")
    shutil.rmtree(outs)
    os.makedirs(outs)

# A make killed before its package is renamed into place leaves its
# temporary file; the next make of that package, one that fails and one that does
# not, leaves none.
target = os.path.join(outs, "killed.vokramod")
subprocess.run(["strace", "-f", "-o", "/dev/null", "-e", "trace=rename", "-e",
                "inject=rename:signal=KILL:when=1", VOKRA, "mod", "make",
                ORIGINAL, modded, target], capture_output=True, cwd=WORK)
if leftovers(outs) != ["killed.vokramod.vokra-writing"]:
    fail(f"the killed make left {leftovers(outs)}, not its temporary file")
out = run([VOKRA, "mod", "make", ORIGINAL, modded, target])
if out.returncode != 1 or leftovers(outs):
    fail(f"a failed make after a killed one: {out.returncode}, "
         f"left {leftovers(outs)}")
out = run([VOKRA, "mod", "make", ORIGINAL, modded, target], limit=False)
if out.returncode != 0 or leftovers(outs) or \
        zipfile.ZipFile(target).testzip() is not None:
    fail(f"a make after a killed one: {out.returncode}, left {leftovers(outs)}")

finish("the programs under a file-size limit")
