"""What the end-to-end scripts of vokra share: failures kept and counted,
vokra run on a game with the exit status it must end with, and fresh
copies of the demo game to work on."""
import os
import shutil
import struct
import subprocess
import sys

BUILD = os.environ["VOKRA_BUILD"]
VOKRA = os.path.join(BUILD, "vokra")

failures = []


def fail(msg):
    failures.append(msg)
    print("FAIL:", msg)


def vokra_in(work):
    """vokra(*ARGS, game=DIR, status=N), run in work: its output, a failure
    noted when it ends other than with status."""
    def vokra(*args, game=None, status=0):
        cmd = [VOKRA] + (["--game", game] if game else []) + list(args)
        out = subprocess.run(cmd, capture_output=True, text=True, cwd=work)
        if out.returncode != status:
            fail(f"{' '.join(args)}: exit {out.returncode}, not {status}: "
                 f"{out.stdout}{out.stderr}")
        return out
    return vokra


def copy_game(work, name, source):
    """A fresh copy of the game in source as work/name."""
    game = os.path.join(work, name)
    shutil.rmtree(game, ignore_errors=True)
    shutil.copytree(source, game)
    return game


def files_of(game):
    """The game's own files (not the record, nor anything hidden)."""
    return {n: open(os.path.join(game, n), "rb").read()
            for n in sorted(os.listdir(game))
            if not n.startswith(".") and n != "vokra-mods"}


def sprite_offsets(data, count):
    """Where each sprite's pixels start in a data file, and their size."""
    at, out = 0, []
    for _ in range(count):
        height, units = struct.unpack_from("<hh", data, at + 12)
        size = height * units * 8
        out.append((at + 24, size))
        at += 24 + size
    return out


def edit_sprite_pixels(game, name, count, places, value):
    path = os.path.join(game, name)
    data = bytearray(open(path, "rb").read())
    for place in places:
        at, size = sprite_offsets(data, count)[place]
        for k in range(min(size, 16)):
            data[at + k] ^= value
    open(path, "wb").write(data)


def reader_only(work):
    """How to run vokra as a user who may read a game but not write it: the
    command's prefix, and what makes a game so for that user. As root (as
    the tests run here), the user nobody on games root owns; as anyone
    else, that user on a copy without write permission (its give_back
    puts it back, so that the copy can be removed). None under Wine, whose
    files are the same user's."""
    if os.environ.get("VOKRA_WINDOWS") == "1":
        return None

    def walk(game, dirs, files):
        for top, _, names in os.walk(game):
            os.chmod(top, dirs)
            for n in names:
                os.chmod(os.path.join(top, n), files)

    if os.geteuid() != 0:
        return ([], lambda game: walk(game, 0o555, 0o444),
                lambda game: walk(game, 0o755, 0o644))
    if shutil.which("setpriv") is None:
        return None
    # nobody reaches the games and the vokra in the work directory.
    os.chmod(work, 0o755)
    return (["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"],
            lambda game: walk(game, 0o755, 0o644), lambda game: None)


def finish(what):
    """Ends the script: 1 with the count of failures, else 0."""
    if failures:
        print(f"{len(failures)} failures")
        sys.exit(1)
    print(f"{what}: every check passed")
