#!/usr/bin/python3
"""vokra PACKAGE.vokramod...: each package shown and asked about on the
terminal, as a drop asks in a box: applied, put on top of a mod that
changes the same items, replaced by a new or an older version, or, applied
already, taken out; several in the order given; no terminal to ask on.

    vokra_open.py WORK      (WORK/original: a demo game)
"""
import os
import pty
import select
import shutil
import subprocess
import sys

from vokra_run import VOKRA, fail, finish, vokra_in
import vokra_run
from vokra_run import edit_sprite_pixels, files_of

WORK = sys.argv[1]
ORIGINAL = os.path.join(WORK, "original")
vokra = vokra_in(WORK)


def copy_game(name, source=ORIGINAL):
    return vokra_run.copy_game(WORK, name, source)


def on_terminal(game, args, answers):
    """vokra ARGS in game on a terminal, each question answered in turn with
    the next of answers: (exit status, everything it wrote)."""
    leader, follower = pty.openpty()
    proc = subprocess.Popen([VOKRA] + args, cwd=game, stdin=follower,
                            stdout=follower, stderr=follower, close_fds=True)
    os.close(follower)
    out, pending = b"", list(answers)
    while True:
        ready, _, _ = select.select([leader], [], [], 60)
        if not ready:
            proc.kill()
            fail(f"vokra {' '.join(args)}: no output for 60 s: {out!r}")
            break
        try:
            chunk = os.read(leader, 4096)
        except OSError:  # the program is gone and the terminal with it
            break
        if not chunk:
            break
        out += chunk
        # Each question ends its text with "(y/n) ".
        while pending and out.count(b"(y/n) ") > len(answers) - len(pending):
            os.write(leader, pending.pop(0).encode() + b"\n")
    status = proc.wait()
    os.close(leader)
    text = out.decode("utf-8", "replace").replace("\r\n", "\n")
    if pending:
        fail(f"vokra {' '.join(args)}: asked fewer questions than answered: "
             f"{text}")
    return status, text


def expect(what, status, text, want_status, *parts):
    if status != want_status:
        fail(f"{what}: exit {status}, not {want_status}: {text}")
    at = 0
    for p in parts:  # in this order
        found = text.find(p, at)
        if found < 0:
            fail(f"{what}: {p!r} not said (after position {at}): {text}")
            return
        at = found + len(p)


def mod_dir(name, edits, source=ORIGINAL):
    game = copy_game(name, source)
    for e in edits:
        e(game)
    return game


red = mod_dir("red", [
    lambda g: edit_sprite_pixels(g, "TEAM1.DAT", 303, range(0, 40), 0x5A)])
green = mod_dir("green", [
    lambda g: edit_sprite_pixels(g, "TEAM1.DAT", 303, range(30, 50), 0x24)])
blue = mod_dir("blue", [
    lambda g: edit_sprite_pixels(g, "BENCH.DAT", 155, [3, 4], 0x0F)])
blue11 = mod_dir("blue11", [
    lambda g: edit_sprite_pixels(g, "BENCH.DAT", 155, [3, 4, 5], 0x0F)])
vokra("mod", "make", "original", "red", "red.vokramod", "--name", "Red Kits",
      "--version", "1.0")
vokra("mod", "make", "original", "green", "green.vokramod", "--name",
      "Green Shirts")
vokra("mod", "make", "original", "blue", "blue.vokramod", "--name",
      "Blue Kits", "--version", "1.0")
vokra("mod", "make", "original", "blue11", "blue11.vokramod", "--name",
      "Blue Kits", "--version", "1.1")
# A patch made on a copy with Red Kits applied.
red_base = copy_game("red-base")
vokra("mod", "apply", "red.vokramod", game=red_base)
patched = mod_dir("patched", [
    lambda g: edit_sprite_pixels(g, "TEAM1.DAT", 303, [10, 11], 0x11)],
    source=red_base)
vokra("mod", "make", "red-base", "patched", "patch.vokramod", "--name",
      "Red Kits Patch")
pkg = lambda name: os.path.join(WORK, name + ".vokramod")

# --- yes, no, and the way to take it out again ------------------------------
game = copy_game("game")
status, text = on_terminal(game, [pkg("red")], ["n"])
expect("no", status, text, 0, "Red Kits 1.0", "It changes", "Apply it to the",
       "(y/n)", "'Red Kits' 1.0 is not applied")
if files_of(game) != files_of(ORIGINAL):
    fail("an answer of no changed the game")
status, text = on_terminal(game, [pkg("red")], ["y"])
expect("yes", status, text, 0, "Apply it to the game in", "(y/n)",
       "vokra: mod applied", "To take it out again, run vokra " + pkg("red") +
       " again")
if files_of(game) != files_of(red):
    fail("yes did not give the modded game")

# --- opened again: taken out ------------------------------------------------
status, text = on_terminal(game, [pkg("red")], ["n"])
expect("remove, no", status, text, 0, "'Red Kits' 1.0 is applied",
       "Remove 'Red Kits' 1.0?", "(y/n)", "'Red Kits' 1.0 stays applied")
if files_of(game) != files_of(red):
    fail("no to the removal changed the game")
status, text = on_terminal(game, [pkg("red")], ["y"])
expect("remove, yes", status, text, 0, "Remove 'Red Kits' 1.0?",
       "vokra: mod removed", "To put it back in, run vokra")
if files_of(game) != files_of(ORIGINAL) or \
        os.path.exists(os.path.join(game, "vokra-mods")):
    fail("the removal did not give the original game back")

# --- a conflict is a question, and --over its consent -----------------------
game = copy_game("game")
vokra("mod", "apply", "red.vokramod", game=game)
status, text = on_terminal(game, [pkg("green")], ["y"])
expect("on top", status, text, 0, "'Red Kits', applied to this game, changes",
       "Apply it on top of 'Red Kits'?", "(y/n)", "vokra: mod applied",
       "(over 'Red Kits')")
over_game = copy_game("over-game")
vokra("mod", "apply", "red.vokramod", game=over_game)
vokra("mod", "apply", "green.vokramod", "--over", game=over_game)
if files_of(game) != files_of(over_game):
    fail("the answer yes to 'on top' is not what --over gives")
# Green Shirts is on top: Red Kits cannot come out, and says why.
status, text = on_terminal(game, [pkg("red")], [])
expect("under another", status, text, 1, "vokra: mod not removed",
       "cannot be taken out", "Green Shirts")
# With --over given, the plain question.
game = copy_game("game")
vokra("mod", "apply", "red.vokramod", game=game)
status, text = on_terminal(game, [pkg("green"), "--over"], ["y"])
expect("--over", status, text, 0, "Apply it on top of 'Red Kits'?",
       "vokra: mod applied")
if files_of(game) != files_of(over_game):
    fail("vokra PKG --over is not what mod apply --over gives")
# Another option is refused, even one whose name ends as a package's.
status, text = on_terminal(game, [pkg("green"), "--x.vokramod"], [])
expect("an option named as a package", status, text, 2,
       "packages take only --over and --downgrade, not --x.vokramod")

# --- a mod made on another: applies on it -----------------------------------
game = copy_game("game")
vokra("mod", "apply", "red.vokramod", game=game)
status, text = on_terminal(game, [pkg("patch")], ["y"])
expect("on a mod", status, text, 0, "It is made on 'Red Kits'",
       "Apply it to the game in", "vokra: mod applied")
if files_of(game) != files_of(patched):
    fail("the patch did not give the patched game")

# --- new and older versions replace the applied one -------------------------
game = copy_game("game")
vokra("mod", "apply", "blue.vokramod", game=game)
status, text = on_terminal(game, [pkg("blue11")], ["y"])
expect("upgrade", status, text, 0, "Replace 'Blue Kits' 1.0 with 1.1?",
       "vokra: mod applied", "Blue Kits 1.0 -> 1.1")
if files_of(game) != files_of(blue11):
    fail("the upgrade did not give the new version's game")
status, text = on_terminal(game, [pkg("blue")], ["n"])
expect("downgrade, no", status, text, 0,
       "Replace 'Blue Kits' 1.1 with the older 1.0?", "is not applied",
       "'Blue Kits' 1.1 stays")
if files_of(game) != files_of(blue11):
    fail("no to the downgrade changed the game")
status, text = on_terminal(game, [pkg("blue")], ["y"])
expect("downgrade", status, text, 0, "with the older 1.0?",
       "vokra: mod applied")
if files_of(game) != files_of(blue):
    fail("the downgrade did not give the old version's game")

# --- several at once: each in turn, one question and one answer each -------
game = copy_game("game")
status, text = on_terminal(game, [pkg("red"), pkg("blue"), pkg("green")],
                           ["y", "n", "y"])
expect("several", status, text, 0,
       "Red Kits 1.0", "(y/n)", "vokra: mod applied",
       "Blue Kits 1.0", "(y/n)", "'Blue Kits' 1.0 is not applied",
       "Green Shirts", "Apply it on top of 'Red Kits'?", "(y/n)",
       "vokra: mod applied")
if files_of(game) != files_of(over_game):
    fail("several packages did not give each answer's game")
# One that fails does not stop the next; the exit says one failed.
game = copy_game("game")
status, text = on_terminal(game, [pkg("missing"), pkg("red")], ["y"])
expect("one missing", status, text, 1, "missing.vokramod", "no such file",
       "Red Kits 1.0", "vokra: mod applied")
if files_of(game) != files_of(red):
    fail("a missing package stopped the next one")

# --- what opening again must not take out ----------------------------------
vokra("mod", "make", "original", "green", "red-fake.vokramod", "--name",
      "Red Kits", "--version", "1.0")
game = copy_game("game")
vokra("mod", "apply", "red.vokramod", game=game)
status, text = on_terminal(game, [pkg("red-fake")], [])
expect("another package of the name", status, text, 1,
       "vokra: mod not applied", "from another package of that name")
if "Remove" in text or files_of(game) != files_of(red):
    fail("another package of the applied name and version took it out: " +
         text)
# Changed since: the way to take it out all the same is a command.
edit_sprite_pixels(game, "TEAM1.DAT", 303, [2], 0x01)
status, text = on_terminal(game, [pkg("red")], [])
expect("changed since", status, text, 1, "vokra: mod not removed",
       "changed since the mod 'Red Kits'",
       'vokra mod remove "Red Kits" --force puts back')
# A package under another name is opened as a package, and a file that is
# none is said to be none.
game = copy_game("game")
zipped = os.path.join(WORK, "red-kits.zip")
with open(pkg("red"), "rb") as f, open(zipped, "wb") as z:
    z.write(f.read())
with open(os.path.join(WORK, "readme.txt"), "w") as f:
    f.write("not a package\n")
status, text = on_terminal(game, [os.path.join(WORK, "readme.txt"), zipped],
                           ["y"])
expect("not named .vokramod", status, text, 1,
       "vokra: cannot read the package", "readme.txt is no mod package",
       "Red Kits 1.0",
       "vokra: mod applied")
if files_of(game) != files_of(red):
    fail("a package named .zip was not applied")
# A game that cannot be opened is said to be that, not a mod not applied.
game = copy_game("game")
shutil.copy(os.path.join(game, "vokratitle.256"),
            os.path.join(game, "VOKRATITLE.256"))
status, text = on_terminal(game, [pkg("red")], [])
expect("case twins", status, text, 1, "vokra: cannot open the game")

# --- no one to ask: what it changes, then the command -----------------------
game = copy_game("game")
for args, command in [
        ([pkg("red")], "vokra mod apply " + pkg("red") + " applies it"),
        ([pkg("green")], "vokra mod apply " + pkg("green") + " --over")]:
    if "green" in args[0]:
        vokra("mod", "apply", "red.vokramod", game=game)
    out = subprocess.run([VOKRA] + args, cwd=game, stdin=subprocess.DEVNULL,
                         capture_output=True, text=True)
    expect("no terminal " + args[0], out.returncode, out.stdout + out.stderr,
           1, "It changes", "not applied, with no one to answer", command)
    if out.stdout.find("It changes") < 0:
        fail("with no terminal, what the mod changes is not shown: " +
             out.stdout)
    if "green" in args[0] and files_of(game) != files_of(red):
        fail("with no terminal, the game changed")

# The commands it names work from where it was run: with --game.
game = copy_game("game")
out = subprocess.run([VOKRA, "--game", "game", pkg("red")], cwd=WORK,
                     stdin=subprocess.DEVNULL, capture_output=True, text=True)
expect("--game, no terminal", out.returncode, out.stderr, 1,
       "vokra --game game mod apply " + pkg("red") + " applies it")

# --- the command line -------------------------------------------------------
out = vokra("--over", "red.vokramod", "--bogus", status=2)
if "--bogus" not in out.stderr:
    fail("a stray option after packages is not named: " + out.stderr)
out = vokra("--over", "mod", "list", status=2)
if "--over goes with" not in out.stderr:
    fail("--over before a command is not refused with a reason: " + out.stderr)

# --- no game here ------------------------------------------------------------
empty = os.path.join(WORK, "not-a-game")
os.makedirs(empty, exist_ok=True)
status, text = on_terminal(empty, [pkg("red"), pkg("blue")], [])
expect("no game", status, text, 1, "There is no game in " + empty + ":",
       "it holds no SPRITE.DAT", "Run vokra in the game's directory")
if text.count("There is no game") != 1:
    fail("no game is said more than once: " + text)
if os.listdir(empty):
    fail("vokra wrote into a directory with no game: " +
         str(os.listdir(empty)))

finish("vokra PACKAGE")
