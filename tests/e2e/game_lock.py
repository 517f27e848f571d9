#!/usr/bin/python3
"""The lock every program holds on the game it works on.

    game_lock.py WORK      (WORK/original: a demo game)
"""
import os
import shutil
import subprocess
import sys

from vokra_run import BUILD, VOKRA, fail, finish, vokra_in
import vokra_run

WORK = sys.argv[1]
ORIGINAL = os.path.join(WORK, "original")
SCRIPT = os.path.join(BUILD, "vokra-script")
WINDOWS = os.environ.get("VOKRA_WINDOWS") == "1"
vokra = vokra_in(WORK)


def files_of(game):
    return {n: open(os.path.join(game, n), "rb").read()
            for n in sorted(os.listdir(game))
            if os.path.isfile(os.path.join(game, n))}


def copy_game(name):
    return vokra_run.copy_game(WORK, name, ORIGINAL)


def env_with(display):
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    if display is not None:
        env["DISPLAY"] = display
    return env


def run(cmd, display, stdin_text=None):
    return subprocess.run(cmd, capture_output=True, text=True, cwd=WORK,
                          env=env_with(display), input=stdin_text)


def apply(game, display):
    return run([VOKRA, "--game", game, "mod", "apply", "kits.vokramod"],
               display)


# A mod of one sprite, to apply while the game is held.
modded = copy_game("modded")
with open(os.path.join(modded, "TEAM1.DAT"), "r+b") as f:
    f.seek(24 + 40)
    byte = f.read(1)[0]
    f.seek(24 + 40)
    f.write(bytes([byte ^ 0x11]))
vokra("mod", "make", "original", "modded", "kits.vokramod", "--name", "Kits")

DISPLAYS = [None, ":77", "localhost:77.0", os.environ.get("DISPLAY", ":0")]


def expect_refused(game, who, before):
    """vokra and vokra-script refused on game, held by who, whatever the
    display; another game is worked on meanwhile."""
    for display in DISPLAYS:
        out = apply(game, display)
        want = f"vokra: mod apply: {who}\n"
        if out.returncode != 1 or out.stderr != want:
            fail(f"apply beside {who!r} with DISPLAY={display}: exit "
                 f"{out.returncode}, said {out.stdout}{out.stderr!r}")
        other = copy_game("other")
        out = apply(other, display)
        if out.returncode != 0:
            fail(f"apply on another game with DISPLAY={display}: exit "
                 f"{out.returncode}: {out.stderr}")
    out = run([SCRIPT, "--dir", game, "-"], None, "key Esc\n")
    if out.returncode != 1 or f"vokra-script: {who}" not in out.stderr:
        fail(f"vokra-script beside {who!r}: exit {out.returncode}, said "
             f"{out.stdout}{out.stderr!r}")
    if files_of(game) != before:
        fail(f"beside {who!r} the game was changed")


# --- a vokra-script run holds its game until it ends -----------------------
game = copy_game("held")
before = files_of(game)
holder = subprocess.Popen([SCRIPT, "--dir", game, "-"], stdin=subprocess.PIPE,
                          stdout=subprocess.PIPE, text=True, cwd=WORK,
                          env=env_with(None))
holder.stdin.write("window\n")
holder.stdin.flush()
started = holder.stdout.readline()
if not started.startswith("window "):
    fail(f"the holding run said {started!r}")
expect_refused(game, "vokra-script is working on this game: try again once it "
               "has finished", before)
# mod make reads two games: neither may be held by another program.
out = run([VOKRA, "mod", "make", "original", game, "made.vokramod"], None)
if out.returncode != 1 or not out.stderr.endswith(
        "held: vokra-script is working on this game: try again once it "
        "has finished\n") or \
        os.path.exists(os.path.join(WORK, "made.vokramod")):
    fail(f"mod make of a held game: exit {out.returncode}, said {out.stderr!r}")
# Killed, however it ends, the lock goes with it.
holder.kill()
holder.wait()
out = apply(game, None)
if out.returncode != 0:
    fail(f"apply after the holder was killed: {out.stderr}")

# --- a vokra command holds its game while it works --------------------------
# A clip to MP4 waits for the ffmpeg program; a stand-in that waits for a
# word from here keeps vokra at work for as long as the test needs. (vokra.exe
# under Wine would look for a Windows program.)
if not WINDOWS:
    game = copy_game("clipped")
    before = files_of(game)
    bin_dir = os.path.join(WORK, "bin")
    os.makedirs(bin_dir)
    gate = os.path.join(WORK, "gate")
    os.mkfifo(gate)
    ready = os.path.join(WORK, "ffmpeg-started")
    with open(os.path.join(bin_dir, "ffmpeg"), "w") as f:
        f.write(f"#!/bin/sh\ntouch '{ready}'\nread word < '{gate}'\n"
                "cat >/dev/null\n")
    os.chmod(os.path.join(bin_dir, "ffmpeg"), 0o755)
    env = env_with(None)
    env["PATH"] = bin_dir + os.pathsep + env["PATH"]
    clip = subprocess.Popen([VOKRA, "--game", game, "clip", "goals.hil",
                             os.path.join(WORK, "goals.mp4")], env=env,
                            cwd=WORK, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    for _ in range(600):
        if os.path.exists(ready) or clip.poll() is not None:
            break
        subprocess.run(["sleep", "0.1"])
    if not os.path.exists(ready):
        fail("vokra clip never started ffmpeg")
    expect_refused(game, "another vokra command is working on this game: try "
                   "again once it has finished",
                   before)
    # The stand-in ffmpeg lives on; the lock is vokra's own and goes with
    # it.
    clip.kill()
    clip.wait()
    out = apply(game, None)
    if out.returncode != 0:
        fail(f"apply after vokra clip was killed: {out.stderr}")
    with open(gate, "w") as f:
        f.write("go\n")

finish("game lock")
