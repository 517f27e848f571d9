#!/usr/bin/python3
"""vokra mod make / apply / remove / list / show / verify.

    vokra_mod.py WORK      (WORK/original: a demo game)
"""
import io
import json
import os
import shutil
import struct
import subprocess
import sys
import zipfile

from vokra_run import BUILD, VOKRA, fail, finish, vokra_in
from vokra_run import edit_sprite_pixels, files_of, sprite_offsets
import vokra_run

WORK = sys.argv[1]
ORIGINAL = os.path.join(WORK, "original")
HAS_STRACE = shutil.which("strace") is not None and \
    os.environ.get("VOKRA_WINDOWS") != "1"
vokra = vokra_in(WORK)


def copy_game(name, source=ORIGINAL):
    return vokra_run.copy_game(WORK, name, source)


def differing(a, b):
    fa, fb = files_of(a), files_of(b)
    return sorted(n for n in set(fa) | set(fb) if fa.get(n) != fb.get(n))


def tree(game):
    """Every file and folder under game, as diff -r sees them."""
    out = {}
    for top, dirs, names in os.walk(game):
        rel = os.path.relpath(top, game)
        for d in dirs:
            out[os.path.normpath(os.path.join(rel, d)) + "/"] = None
        for n in names:
            out[os.path.normpath(os.path.join(rel, n))] = \
                open(os.path.join(top, n), "rb").read()
    return out


def diff_r(a, b):
    """What diff -r a b would name: [] when the two are the same."""
    ta, tb = tree(a), tree(b)
    return sorted(n for n in set(ta) | set(tb) if ta.get(n, 0) != tb.get(n, 0))


def is_device_name(name):
    """A name Windows opens as a device, with any extension."""
    base = name.split(".")[0].rstrip(" ").upper()
    return base in ("CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$") or (
        len(base) == 4 and base[:3] in ("COM", "LPT") and
        base[3] in "0123456789\u00b9\u00b2\u00b3")


def edit_picture(game, name, value):
    path = os.path.join(game, name)
    data = bytearray(open(path, "rb").read())
    for k in range(2000, 2600):
        data[k] = (data[k] + value) % 256
    open(path, "wb").write(data)


def mod_dir(name, edits):
    game = copy_game(name)
    for e in edits:
        e(game)
    return game


# --- two mods on different items, one that overlaps the first ---------------
red = mod_dir("red", [
    lambda g: edit_sprite_pixels(g, "TEAM1.DAT", 303, range(0, 40), 0x5A),
    lambda g: edit_picture(g, "vokratitle.256", 3)])
blue = mod_dir("blue", [
    lambda g: edit_sprite_pixels(g, "BENCH.DAT", 155, [3, 4], 0x0F),
    lambda g: edit_sprite_pixels(g, "TEAM2.DAT", 303, [7], 0x33)])
green = mod_dir("green", [
    lambda g: edit_sprite_pixels(g, "TEAM1.DAT", 303, range(30, 50), 0x24)])
open(os.path.join(red, "readme.txt"), "w").write("not the game's")

out = vokra("mod", "make", "original", "red", "red.vokramod", "--name",
            "Red Kits", "--version", "1.2", "--author", "A Modder")
if "readme.txt is not in the original game: left out" not in out.stderr:
    fail(f"make did not name the extra file: {out.stderr}")
os.remove(os.path.join(red, "readme.txt"))
if "40 sprites in TEAM1.DAT, picture vokratitle" not in out.stdout:
    fail(f"make said: {out.stdout}")
vokra("mod", "make", "original", "blue", "blue.vokramod", "--name", "Blue")
vokra("mod", "make", "original", "green", "green.vokramod", "--name", "Green")
out = vokra("mod", "make", "original", "original", "none.vokramod", status=1)
if "same" not in out.stderr or os.path.exists(os.path.join(WORK, "none.vokramod")):
    fail(f"make of two equal games: {out.stderr}")

# The package as any zip tool reads it.
with zipfile.ZipFile(os.path.join(WORK, "red.vokramod")) as z:
    if z.testzip() is not None:
        fail("the package fails its CRC check")
    manifest = json.loads(z.read("vokramod.json"))
    if manifest["name"] != "Red Kits" or len(manifest["items"]) != 41:
        fail(f"manifest: {manifest['name']}, {len(manifest['items'])} items")
    for item in manifest["items"]:
        if "preview" not in item or not z.read(item["preview"]).startswith(
                b"\x89PNG"):
            fail(f"no preview for {item['entry']}")
            break

# make -> apply gives the modded files; remove gives the original.
for name, modded in (("red", red), ("blue", blue), ("green", green)):
    game = copy_game("apply-" + name)
    vokra("mod", "apply", name + ".vokramod", game=game)
    if differing(game, modded):
        fail(f"{name} applied differs from the modded game in "
             f"{differing(game, modded)}")
    out = vokra("mod", "verify", game=game)
    mod_name = {"red": "Red Kits", "blue": "Blue", "green": "Green"}[name]
    vokra("mod", "remove", mod_name, game=game)
    if diff_r(game, ORIGINAL):
        fail(f"{name} removed differs from the original in "
             f"{diff_r(game, ORIGINAL)}")

# Two mods on different items, in either order, removed in either order.
for order in (("red", "blue"), ("blue", "red")):
    for removal in (order, order[::-1]):
        game = copy_game("two")
        for name in order:
            vokra("mod", "apply", name + ".vokramod", game=game)
        if set(differing(game, ORIGINAL)) != set(differing(red, ORIGINAL)) | \
                set(differing(blue, ORIGINAL)):
            fail(f"{order} applied changed {differing(game, ORIGINAL)}")
        for name in removal:
            vokra("mod", "remove", {"red": "red kits", "blue": "BLUE"}[name],
                  game=game)
        if diff_r(game, ORIGINAL):
            fail(f"{order} removed as {removal}: {diff_r(game, ORIGINAL)}")

# A conflict is refused with both mods named; --over puts the new one on top
# and the one under it is removed only after it.
game = copy_game("conflict")
vokra("mod", "apply", "red.vokramod", game=game)
before = files_of(game)
out = vokra("mod", "apply", "green.vokramod", game=game, status=1)
if "changed by the mod 'Red Kits' (vokra mod list)" not in out.stderr or \
        "'Green' and 'Red Kits' both change" not in out.stderr:
    fail(f"conflict said: {out.stderr}")
if files_of(game) != before:
    fail("a refused apply changed the game")
out = vokra("mod", "apply", "green.vokramod", "--over", game=game)
if "over 'Red Kits'" not in out.stdout:
    fail(f"--over said: {out.stdout}")
out = vokra("mod", "list", game=game)
if "under 'Green': 10 sprites in TEAM1.DAT" not in out.stdout:
    fail(f"list after --over: {out.stdout}")
# verify counts as list does: items under another mod are no fault.
out = vokra("mod", "verify", game=game)
if "Red Kits: 31 items as the mod wrote them, 10 under 'Green'" \
        not in out.stdout:
    fail(f"verify after --over: {out.stdout}")
out = vokra("mod", "remove", "Red Kits", game=game, status=1)
if "remove 'Green' first" not in out.stderr:
    fail(f"removing the mod under another: {out.stderr}")
vokra("mod", "remove", "Green", game=game)
if files_of(game) != before:
    fail("removing the mod on top did not give back the one under it")
vokra("mod", "remove", "Red Kits", game=game)
if differing(game, ORIGINAL):
    fail(f"both removed: {differing(game, ORIGINAL)}")
out = vokra("mod", "verify", game=game)
if out.stdout != "no mod is applied\n":
    fail(f"verify with no mod applied: {out.stdout}")

# A mod made on top of another: the modder's original has Red Kits applied,
# the patch changes ten of its sprites and five more. It applies on Red
# Kits, which stays while it does; the game is byte for byte what each step
# makes.
base = copy_game("on-base")
vokra("mod", "apply", "red.vokramod", game=base)
patch = copy_game("on-patch", base)
edit_sprite_pixels(patch, "TEAM1.DAT", 303, range(30, 45), 0x11)
out = vokra("mod", "make", "on-base", "on-patch", "patch.vokramod",
            "--name", "Red Kits Patch")
if "15 sprites in TEAM1.DAT" not in out.stdout or \
        "made on the mod 'Red Kits'" not in out.stdout:
    fail(f"make on an applied mod said: {out.stdout}")
out = vokra("mod", "make", "original", "blue", "blue-again.vokramod")
if "made on" in out.stdout:
    fail(f"make on no mod said: {out.stdout}")
game = copy_game("on-top")
vokra("mod", "apply", "red.vokramod", game=game)
out = vokra("mod", "apply", "patch.vokramod", game=game)
if "(on 'Red Kits')" not in out.stdout or differing(game, patch):
    fail(f"the patch applied: {out.stdout} {differing(game, patch)}")
out = vokra("mod", "list", game=game)
if "2. Red Kits Patch (on Red Kits), applied" not in out.stdout:
    fail(f"list of a mod on another: {out.stdout}")
vokra("mod", "verify", game=game)
before = tree(game)
out = vokra("mod", "remove", "Red Kits", game=game, status=1)
if "'Red Kits Patch' was applied on 'Red Kits': remove 'Red Kits Patch' " \
        "first" not in out.stderr or tree(game) != before:
    fail(f"removing the mod under a patch: {out.stderr}")
vokra("mod", "remove", "Red Kits Patch", game=game)
if differing(game, base):
    fail(f"the patch removed: {differing(game, base)}")
vokra("mod", "remove", "Red Kits", game=game)
if diff_r(game, ORIGINAL):
    fail(f"both removed: {diff_r(game, ORIGINAL)}")
# Without Red Kits under it, the patch does not fit, and says why: the
# package knows what it was made on. --over does not change that.
for extra in ([], ["--over"]):
    out = vokra("mod", "apply", "patch.vokramod", *extra, game=game, status=1)
    if "it is made on the mod 'Red Kits', which is not applied to this " \
            "game: apply it first, then this one" not in out.stderr:
        fail(f"the patch without its mod {extra}: {out.stderr}")
if diff_r(game, ORIGINAL):
    fail(f"a refused patch changed the game: {diff_r(game, ORIGINAL)}")
out = vokra("mod", "show", "patch.vokramod")
if "made on the mod 'Red Kits': it applies only where that mod is" \
        not in out.stdout:
    fail(f"show of a patch: {out.stdout}")
# A mod made from the original goes on top of the patch's items with
# --over: what it was made from is what lies under the mods there. Taken
# out in turn, the game is each step's again.
game = copy_game("over-patch")
vokra("mod", "apply", "red.vokramod", game=game)
vokra("mod", "apply", "patch.vokramod", game=game)
out = vokra("mod", "apply", "green.vokramod", game=game, status=1)
if "--over puts 'Green' on top of 'Red Kits Patch'" not in out.stderr:
    fail(f"a mod over a patch without --over: {out.stderr}")
out = vokra("mod", "apply", "green.vokramod", "--over", game=game)
team1 = lambda g: open(os.path.join(g, "TEAM1.DAT"), "rb").read()
spans = sprite_offsets(team1(green), 303)[30:50]
if "(over 'Red Kits Patch')" not in out.stdout or any(
        team1(game)[a:a + n] != team1(green)[a:a + n] for a, n in spans):
    fail(f"a mod over a patch: {out.stdout}")
for name, then in (("Green", patch), ("Red Kits Patch", base),
                   ("Red Kits", ORIGINAL)):
    vokra("mod", "remove", name, game=game)
    if differing(game, then):
        fail(f"{name} taken out from over a patch: {differing(game, then)}")
# A package of an applied mod's name and version that is another one is no
# second copy of it.
vokra("mod", "make", "original", "blue", "red-fake.vokramod", "--name",
      "Red Kits", "--version", "1.2")
game = copy_game("fake")
vokra("mod", "apply", "red.vokramod", game=game)
out = vokra("mod", "apply", "red-fake.vokramod", game=game, status=1)
if "Red Kits 1.2 is applied already, from another package of that name " \
        "and version" not in out.stderr or differing(game, red):
    fail(f"another package of the same name and version: {out.stderr}")
# Outside a game there is nothing to list or change.
nowhere = os.path.join(WORK, "not-a-game")
os.makedirs(nowhere, exist_ok=True)
for words in (["list"], ["verify"], ["remove", "Red Kits"],
              ["apply", "red.vokramod"]):
    out = vokra("mod", *words, game=nowhere, status=1)
    if "there is no game in " not in out.stderr or os.listdir(nowhere):
        fail(f"mod {words[0]} outside a game: {out.stdout}{out.stderr}")
# A record written before a mod could be on another has no "on": read as
# on none.
game = copy_game("old-record")
vokra("mod", "apply", "red.vokramod", game=game)
listed = os.path.join(game, "vokra-mods", "applied.json")
old_list = json.load(open(listed))
for entry in old_list["mods"]:
    entry.pop("on", None)
json.dump(old_list, open(listed, "w"))
out = vokra("mod", "list", game=game)
if "1. Red Kits 1.2, applied" not in out.stdout:
    fail(f"an old record: {out.stdout}")
vokra("mod", "remove", "Red Kits", game=game)
if diff_r(game, ORIGINAL):
    fail(f"an old record removed: {diff_r(game, ORIGINAL)}")

# A new version of an applied mod replaces it in one commit; the same again
# is applied already, an older one only with --downgrade; removing the
# last gives the original.
red13 = mod_dir("red13", [
    lambda g: edit_sprite_pixels(g, "TEAM1.DAT", 303, range(0, 50), 0x66)])
vokra("mod", "make", "original", "red13", "red13.vokramod", "--name",
      "Red Kits", "--version", "1.10")
game = copy_game("upgrade")
vokra("mod", "apply", "red.vokramod", game=game)
out = vokra("mod", "apply", "red13.vokramod", game=game)
if out.stdout != "Red Kits 1.2 -> 1.10: 50 sprites in TEAM1.DAT\n" or \
        differing(game, red13):
    fail(f"the upgrade: {out.stdout} {differing(game, red13)}")
out = vokra("mod", "list", game=game)
if "1. Red Kits 1.10, applied" not in out.stdout or "2." in out.stdout:
    fail(f"list after the upgrade: {out.stdout}")
before = tree(game)
out = vokra("mod", "apply", "red13.vokramod", game=game, status=1)
if "Red Kits 1.10 is applied already" not in out.stderr:
    fail(f"the same version again: {out.stderr}")
out = vokra("mod", "apply", "red.vokramod", game=game, status=1)
if "--downgrade" not in out.stderr or tree(game) != before:
    fail(f"an older version: {out.stderr}")
out = vokra("mod", "apply", "red.vokramod", "--downgrade", game=game)
if out.stdout != "Red Kits 1.10 -> 1.2: 40 sprites in TEAM1.DAT, " \
        "picture vokratitle\n" or differing(game, red):
    fail(f"the downgrade: {out.stdout} {differing(game, red)}")
vokra("mod", "apply", "red13.vokramod", game=game)
vokra("mod", "remove", "Red Kits", game=game)
if diff_r(game, ORIGINAL):
    fail(f"upgraded, then removed: {diff_r(game, ORIGINAL)}")
# A new version of a mod applied over another goes over it again, with
# --over as the first did; both taken out give the original.
green2 = mod_dir("green2", [
    lambda g: edit_sprite_pixels(g, "TEAM1.DAT", 303, range(30, 50), 0x24),
    lambda g: edit_sprite_pixels(g, "TEAM1.DAT", 303, [100], 0x24)])
vokra("mod", "make", "original", "green2", "green2.vokramod", "--name",
      "Green", "--version", "2")
game = copy_game("upgrade-over")
vokra("mod", "apply", "red.vokramod", game=game)
vokra("mod", "apply", "green.vokramod", "--over", game=game)
before = tree(game)
out = vokra("mod", "apply", "green2.vokramod", game=game, status=1)
if "--over puts 'Green' on top of 'Red Kits'" not in out.stderr or \
        tree(game) != before:
    fail(f"an upgrade over another without --over: {out.stderr}")
out = vokra("mod", "apply", "green2.vokramod", "--over", game=game)
expected = copy_game("upgrade-over-expected")
vokra("mod", "apply", "red.vokramod", game=expected)
vokra("mod", "apply", "green2.vokramod", "--over", game=expected)
if not out.stdout.startswith("Green -> 2: 21 sprites") or \
        "(over 'Red Kits')" not in out.stdout or differing(game, expected):
    fail(f"an upgrade over another: {out.stdout} {differing(game, expected)}")
vokra("mod", "remove", "Green", game=game)
vokra("mod", "remove", "Red Kits", game=game)
if diff_r(game, ORIGINAL):
    fail(f"an upgrade over another, then both removed: {diff_r(game, ORIGINAL)}")
# Refused as a removal of the old version would be, each named.
for name, spoil, said in (
        ("upgrade-under", lambda g: vokra("mod", "apply", "patch.vokramod",
                                          game=g),
         "the mod 'Red Kits Patch' was applied on 'Red Kits'"),
        ("upgrade-edited",
         lambda g: edit_sprite_pixels(g, "TEAM1.DAT", 303, [2], 0x01),
         "sprite 343 (TEAM1.DAT) was changed since the mod 'Red Kits'")):
    game = copy_game(name)
    vokra("mod", "apply", "red.vokramod", game=game)
    spoil(game)
    before = tree(game)
    out = vokra("mod", "apply", "red13.vokramod", game=game, status=1)
    if "Red Kits 1.2 cannot be replaced: " + said not in out.stderr or \
            tree(game) != before:
        fail(f"{name}: {out.stderr}")

# A lost record: the game holds what the mod makes, which apply says
# rather than taking the mod's own bytes for what it replaced.
game = copy_game("lost-record")
vokra("mod", "apply", "red.vokramod", game=game)
shutil.rmtree(os.path.join(game, "vokra-mods"))
before = tree(game)
out = vokra("mod", "apply", "red.vokramod", game=game, status=1)
if "the game already holds what 'Red Kits' 1.2 makes, but its record in " \
        "vokra-mods/ is gone: it cannot be taken out" not in out.stderr or \
        tree(game) != before:
    fail(f"a lost record: {out.stderr}")
# The same with one of its sprites edited since: the edit is named as one,
# the rest as the mod's own output.
edit_sprite_pixels(game, "TEAM1.DAT", 303, [5], 0x11)
out = vokra("mod", "apply", "red.vokramod", game=game, status=1)
if "sprite 346 (TEAM1.DAT) is different: that sprite was changed by an " \
        "edit" not in out.stderr or "were made by this mod already, and its " \
        "record in vokra-mods/ is gone" not in out.stderr:
    fail(f"a lost record and an edit: {out.stderr}")

# show needs no game; in a game it does not fit, it says why and fails.
out = vokra("mod", "show", "red.vokramod")
if "Red Kits 1.2" not in out.stdout or \
        "no game here to check it against" not in out.stdout:
    fail(f"show outside a game: {out.stdout}{out.stderr}")

# The wrong base: an item changed by an edit, and another version of the
# game, each named; nothing changes.
game = copy_game("edited")
edit_sprite_pixels(game, "TEAM1.DAT", 303, [5], 0x11)
before = files_of(game)
out = vokra("mod", "apply", "red.vokramod", game=game, status=1)
if "whose sprite 346 (TEAM1.DAT) is different: that sprite was changed " \
        "by an edit saved on" not in out.stderr:
    fail(f"an edited game: {out.stderr}")
if files_of(game) != before or os.path.exists(os.path.join(game, "vokra-mods", "applied.json")):
    fail("an apply to the wrong base changed the game")
game = copy_game("version")
edit_sprite_pixels(game, "TEAM1.DAT", 303, range(0, 303), 0x42)
out = vokra("mod", "apply", "red.vokramod", game=game, status=1)
if "the game files are another version" not in out.stderr:
    fail(f"another version: {out.stderr}")
out = vokra("mod", "show", "red.vokramod", "--preview", "sheet.png", game=game,
            status=1)
if "does not apply" not in out.stdout or \
        not open(os.path.join(WORK, "sheet.png"), "rb").read().startswith(b"\x89PNG"):
    fail(f"show: {out.stdout}")

# An edit saved over a modded item: list shows it, remove needs --force.
game = copy_game("edit-after")
vokra("mod", "apply", "red.vokramod", game=game)
edit_sprite_pixels(game, "TEAM1.DAT", 303, [2], 0x01)
out = vokra("mod", "list", game=game)
if "changed since the mod: sprite 343 (TEAM1.DAT)" not in out.stdout:
    fail(f"list after an edit: {out.stdout}")
vokra("mod", "verify", game=game, status=1)
out = vokra("mod", "remove", "Red Kits", game=game, status=1)
if "--force" not in out.stderr:
    fail(f"remove over an edit: {out.stderr}")
vokra("mod", "remove", "Red Kits", "--force", game=game)
if differing(game, ORIGINAL):
    fail(f"forced removal: {differing(game, ORIGINAL)}")

# The editor and mods: starting it on a modded game changes nothing; an
# edit it saves over a modded item shows in the list as changed since.
SCRIPT = os.path.join(BUILD, "vokra-script")


def editor(game, *keys):
    path = os.path.join(WORK, "editor.vks")
    open(path, "w").write("".join(f"key {k}\n" for k in keys))
    return subprocess.run([SCRIPT, "--dir", game, path], capture_output=True,
                          text=True, cwd=WORK)


def tree_of(game):
    out = files_of(game)
    for n in os.listdir(os.path.join(game, "vokra-mods")):
        out["vokra-mods/" + n] = open(os.path.join(game, "vokra-mods", n),
                                      "rb").read()
    return out


game = copy_game("editor")
vokra("mod", "apply", "red.vokramod", game=game)
before = tree_of(game)
editor(game, "F6", "Right", "F5", "Esc")
if tree_of(game) != before:
    fail("starting the editor on a modded game changed it")
editor(game, "G", "3", "4", "2", "Enter", "F2")
bmp_path = os.path.join(game, "spr0342.bmp")
bmp = bytearray(open(bmp_path, "rb").read())
at = struct.unpack_from("<I", bmp, 10)[0]
bmp[at] = 2 if bmp[at] != 2 else 3
open(bmp_path, "wb").write(bmp)
out = editor(game, "G", "3", "4", "2", "Enter", "Insert", "Esc", "Y")
if "exit 0" not in out.stdout:
    fail(f"the editor's save: {out.stdout}{out.stderr}")
out = vokra("mod", "list", game=game)
if "changed since the mod: sprite 342 (TEAM1.DAT)" not in out.stdout or \
        "intact: 39 sprites in TEAM1.DAT, picture vokratitle" not in out.stdout:
    fail(f"list after the editor's save: {out.stdout}")

# Damaged and hostile packages: each refused in words, the game unchanged.
red_bytes = open(os.path.join(WORK, "red.vokramod"), "rb").read()
with zipfile.ZipFile(io.BytesIO(red_bytes)) as z:
    red_entries = [(i.filename, z.read(i.filename)) for i in z.infolist()]


def package(name, entries, method=zipfile.ZIP_DEFLATED):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", method) as z:
        for n, data in entries:
            z.writestr(n, data)
    open(os.path.join(WORK, name), "wb").write(buf.getvalue())


lying = json.loads(dict(red_entries)["vokramod.json"])
lying["items"][0]["after"]["sha256"] = "0" * 64
package("lying.vokramod", [("vokramod.json", json.dumps(lying))] +
        [e for e in red_entries if e[0] != "vokramod.json"])
traversal = json.loads(dict(red_entries)["vokramod.json"])
traversal["items"][0]["entry"] = "../TEAM1.DAT"
package("traversal.vokramod", [("vokramod.json", json.dumps(traversal)),
                               ("../TEAM1.DAT", b"x")])
bomb = io.BytesIO()
with zipfile.ZipFile(bomb, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("vokramod.json", b"{}")
    z.writestr("sprites/TEAM1.DAT/000", b"\0" * (20 << 20))
open(os.path.join(WORK, "bomb.vokramod"), "wb").write(bomb.getvalue())
open(os.path.join(WORK, "cut.vokramod"), "wb").write(red_bytes[:len(red_bytes) // 2])
package("nomanifest.vokramod", [("readme.txt", b"hello")])
cases = [("lying.vokramod", "not what its manifest says"),
         ("traversal.vokramod", "leaves the package"),
         ("bomb.vokramod", "over"),
         ("cut.vokramod",
          "cut.vokramod is cut short or damaged (download it again)"),
         ("nomanifest.vokramod", "has no vokramod.json"),
         ("missing.vokramod", "missing.vokramod: no such file"),
         (os.path.join(WORK, "no-dir", "missing.vokramod"),
          os.path.join(WORK, "no-dir", "missing.vokramod") +
          ": no such file")]
game = copy_game("hostile")
before = files_of(game)
for name, words in cases:
    out = vokra("mod", "apply", name, game=game, status=1)
    if words not in out.stderr:
        fail(f"{name}: {out.stderr.strip()} (wanted '{words}')")
if files_of(game) != before or os.path.exists(os.path.join(game, "vokra-mods", "applied.json")):
    fail("a hostile package changed the game")

# Mods named as the devices Windows keeps: each record is a plain file,
# found again by every later command, the mods before and after it too, and
# removing them all leaves the game as it was.
devices = ["CON", "nul", "Aux", "PRN", "COM1", "LPT9", "COM0", "con.txt"]
# (Windows hands a program its arguments in the system's code page, not in
# UTF-8: there a name beyond ASCII is not the one typed.)
if os.environ.get("VOKRA_WINDOWS") != "1":
    devices.append("COM\u00b9")
for i, device in enumerate(devices):
    package_file = f"device-{i}.vokramod"
    vokra("mod", "make", "original", "red", package_file, "--name", device)
    game = copy_game("device")
    vokra("mod", "apply", "blue.vokramod", game=game)
    vokra("mod", "apply", package_file, game=game)
    records = sorted(os.listdir(os.path.join(game, "vokra-mods")))
    if any(is_device_name(n) for n in records):
        fail(f"the record of {device!r} is one of {records}")
    out = vokra("mod", "list", game=game)
    if f"2. {device}, applied" not in out.stdout or \
            "1. Blue, applied" not in out.stdout:
        fail(f"list with {device!r}: {out.stdout}")
    vokra("mod", "verify", game=game)
    vokra("mod", "remove", device, game=game)
    vokra("mod", "apply", package_file, game=game)
    vokra("mod", "remove", "Blue", game=game)
    vokra("mod", "remove", device, game=game)
    if diff_r(game, ORIGINAL):
        fail(f"{device!r} and Blue removed: {diff_r(game, ORIGINAL)}")

# Two files whose names differ only in case, in the game or in its record:
# every command that opens the game refuses it and names both.
game = copy_game("twins")
vokra("mod", "apply", "blue.vokramod", game=game)
shutil.copy(os.path.join(game, "vokratitle.256"),
            os.path.join(game, "VOKRATITLE.256"))
twins_before = tree(game)
commands = [("mod", "apply", "red.vokramod"), ("mod", "remove", "Blue"),
            ("mod", "list"), ("mod", "verify"), ("mod", "show", "red.vokramod"),
            ("sheet", "export", "team1", "twins.png"),
            ("clip", "goals.hil", "twins.gif")]
for args in commands:
    out = vokra(*args, game=game, status=1)
    if "VOKRATITLE.256 and vokratitle.256" not in out.stderr or \
            "differ only in case" not in out.stderr:
        fail(f"{' '.join(args)} on case twins: {out.stderr.strip()}")
out = vokra("mod", "make", "original", "twins", "twins.vokramod", status=1)
if "VOKRATITLE.256 and vokratitle.256" not in out.stderr:
    fail(f"make from case twins: {out.stderr.strip()}")
os.remove(os.path.join(game, "VOKRATITLE.256"))
shutil.copy(os.path.join(game, "vokra-mods", "applied.json"),
            os.path.join(game, "vokra-mods", "Applied.json"))
out = vokra("mod", "list", game=game, status=1)
if "vokra-mods/Applied.json and vokra-mods/applied.json" not in out.stderr:
    fail(f"list on case twins in the record: {out.stderr.strip()}")
os.remove(os.path.join(game, "vokra-mods", "Applied.json"))
twins_before.pop("VOKRATITLE.256")
if tree(game) != twins_before:
    fail("a refused command on case twins changed the game")

# A package's texts with control characters: shown as escapes wherever
# they are shown, so that none can clear, retitle or overwrite the
# terminal, nor hide the verdict; a description keeps its paragraphs.
evil = json.loads(dict(red_entries)["vokramod.json"])
evil["name"] = "Evil\x1b[2J\rKits"
evil["version"] = "1\x1b]0;owned\x07"
evil["author"] = "A\u202eB"
evil["description"] = "One line.\nAnother\x1b[8m hidden\r\x9b2K"
package("evil.vokramod", [("vokramod.json", json.dumps(evil))] +
        [e for e in red_entries if e[0] != "vokramod.json"])
game = copy_game("evil")


def shown_by(*args):
    """What vokra printed, byte for byte (text mode would turn a carriage
    return into a new line)."""
    out = subprocess.run([VOKRA, "--game", game] + list(args),
                         capture_output=True, cwd=WORK)
    if out.returncode != 0:
        fail(f"{args}: exit {out.returncode}: {out.stderr!r}")
    return out.stdout.decode("utf-8", "replace")


shown = [shown_by("mod", "show", "evil.vokramod"),
         shown_by("mod", "apply", "evil.vokramod"),
         shown_by("mod", "list"),
         shown_by("mod", "verify"),
         shown_by("mod", "remove", evil["name"])]
for text in shown:
    acting = [c for c in text if (ord(c) < 0x20 and c != "\n") or
              0x7f <= ord(c) <= 0x9f or c in "\u202e\u2066"]
    if acting:
        fail(f"shown with {acting}: {text!r}")
if "Evil\\x1B[2J\\rKits 1\\x1B]0;owned\\x07\nby A\\u202EB\n  One line.\n" \
        "  Another\\x1B[8m hidden\\r\\u009B2K\nchanges:" not in shown[0] or \
        "it applies to the game in" not in shown[0]:
    fail(f"show of control characters: {shown[0]!r}")
if not shown[1].startswith("Evil\\x1B[2J\\rKits 1\\x1B]0;owned\\x07: ") or \
        "1. Evil\\x1B[2J\\rKits 1\\x1B]0;owned\\x07, applied" not in shown[2] \
        or not shown[4].startswith("removed Evil\\x1B[2J\\rKits"):
    fail(f"apply, list and remove of control characters: {shown[1:]}")

# A package whose preview is damaged (its CRC no longer fits its bytes) is
# refused by apply as by show, before anything is used.
def damaged_preview(name, method):
    package(name, red_entries, method)
    data = bytearray(open(os.path.join(WORK, name), "rb").read())
    with zipfile.ZipFile(io.BytesIO(bytes(data))) as z:
        info = next(i for i in z.infolist()
                    if i.filename.startswith("previews/"))
    name_length, extra_length = struct.unpack_from(
        "<HH", data, info.header_offset + 26)
    at = info.header_offset + 30 + name_length + extra_length
    data[at + info.compress_size // 2] ^= 0x01
    open(os.path.join(WORK, name), "wb").write(bytes(data))
    return info.filename


for name, method in (("preview-stored.vokramod", zipfile.ZIP_STORED),
                     ("preview-deflated.vokramod", zipfile.ZIP_DEFLATED)):
    entry = damaged_preview(name, method)
    game = copy_game("damaged-preview")
    for args in (("mod", "apply", name), ("mod", "show", name)):
        out = vokra(*args, game=game, status=1)
        if f"the entry {entry} is damaged" not in out.stderr:
            fail(f"{' '.join(args)}: {out.stderr.strip()}")
    if diff_r(game, ORIGINAL):
        fail(f"a damaged preview changed {diff_r(game, ORIGINAL)}")

# A first apply that fails (a file it would replace is read-only) leaves the
# game directory as it was: no record, no empty vokra-mods/.
game = copy_game("read-only-file")
os.chmod(os.path.join(game, "TEAM1.DAT"), 0o444)
out = vokra("mod", "apply", "red.vokramod", game=game, status=1)
if "nothing was changed" not in out.stderr:
    fail(f"apply over a read-only file: {out.stderr.strip()}")
if diff_r(game, ORIGINAL):
    fail(f"a failed first apply left {diff_r(game, ORIGINAL)}")
os.chmod(os.path.join(game, "TEAM1.DAT"), 0o644)

# Fault injection: the real vokra killed or failed at every rename, fsync
# and unlink of an apply and of a remove; after the next start of vokra
# the game and the record are all old or all new.
if HAS_STRACE:
    def snapshot(game):
        """Every file of the game and of its record but what a commit
        leaves only while it runs, the time of each apply left out."""
        out = {}
        for n, data in tree(game).items():
            if data is None or ".saving-" in n or ".backup-" in n or \
                    n.startswith(".vokra-commit"):
                continue
            if n == os.path.join("vokra-mods", "applied.json"):
                mods = json.loads(data)["mods"]
                for m in mods:
                    m.pop("applied")
                data = json.dumps(mods)
            out[n] = data
        return out

    def state(game, old, new):
        now = snapshot(game)
        if now == old:
            return "old"
        if now == new:
            return "new"
        return "mixed"

    def leftovers(game):
        found = []
        for d in (game, os.path.join(game, "vokra-mods")):
            if os.path.isdir(d):
                found += [n for n in os.listdir(d)
                          if ".saving-" in n or ".backup-" in n or
                          n.startswith(".vokra-commit")]
        return found

    applied_game = copy_game("fault-applied")
    vokra("mod", "apply", "red.vokramod", game=applied_game)
    steps = {
        "apply": (ORIGINAL, ["mod", "apply", os.path.join(WORK, "red.vokramod")],
                  snapshot(ORIGINAL), snapshot(applied_game)),
        "remove": (applied_game, ["mod", "remove", "Red Kits"],
                   snapshot(applied_game), snapshot(ORIGINAL)),
    }
    trace = os.path.join(WORK, "trace")
    for what, (source, args, old, new) in steps.items():
        for call in ("rename", "fsync", "unlink"):
            for mode in ("error=EIO", "signal=KILL"):
                # strace counts each call apart: the n-th call of each in
                # turn, until the step makes no n-th one.
                reached = 0
                for when in range(1, 64):
                    game = copy_game("fault", source)
                    cmd = ["strace", "-f", "-qq", "-o", trace, "-e",
                           f"trace={call}", "-e",
                           f"inject={call}:{mode}:when={when}", VOKRA,
                           "--game", game] + args
                    subprocess.run(cmd, capture_output=True, cwd=WORK)
                    made = open(trace).read()
                    if "INJECTED" not in made and "killed by SIGKILL" not in made:
                        break
                    reached += 1
                    # The next start, of vokra or of the editor, finishes
                    # or undoes what was left.
                    if when % 2:
                        subprocess.run([VOKRA, "--game", game, "mod", "list"],
                                       capture_output=True, cwd=WORK)
                    else:
                        editor(game, "Esc")
                    s = state(game, old, new)
                    if s == "mixed" or leftovers(game):
                        fail(f"{what}, {call} {mode} at {when}: {s}, "
                             f"left {leftovers(game)}")
                if not reached:
                    fail(f"{what} made no {call} call to stop at")

# The real system's refusals, said in words.
if HAS_STRACE:
    for call, error, words in (("fsync", "ENOSPC", "no space left on the disk"),
                               ("rename", "EACCES", "permission denied"),
                               ("rename", "EROFS", "the disk is read-only")):
        game = copy_game("refused")
        out = subprocess.run(
            ["strace", "-f", "-o", "/dev/null", "-e", f"trace={call}", "-e",
             f"inject={call}:error={error}:when=1", VOKRA, "--game", game,
             "mod", "apply", os.path.join(WORK, "red.vokramod")],
            capture_output=True, text=True, cwd=WORK)
        if out.returncode != 1 or f"({words}): nothing was changed" not in out.stderr:
            fail(f"{call} {error}: {out.returncode} {out.stderr.strip()}")
        if diff_r(game, ORIGINAL):
            fail(f"{call} {error} changed {diff_r(game, ORIGINAL)}")

# A record directory that is there but cannot be read is no answer: taken
# for "no mod applied", the next apply would write a list without the mods
# it holds. The commands stop on it and change nothing.
if HAS_STRACE:
    game = copy_game("unreadable-record")
    vokra("mod", "apply", "red.vokramod", game=game)
    kept = tree(game)
    for args in (["mod", "apply", os.path.join(WORK, "blue.vokramod")],
                 ["mod", "list"], ["mod", "verify"]):
        probe = copy_game("probe", game)
        subprocess.run(["strace", "-f", "-qq", "-y", "-o", trace, "-e",
                        "trace=openat", VOKRA, "--game", probe] + args,
                       capture_output=True, cwd=WORK)
        calls = [line for line in open(trace) if "openat(" in line]
        at = next((i + 1 for i, line in enumerate(calls)
                   if '"./vokra-mods"' in line and "O_DIRECTORY" in line), None)
        if at is None:
            fail(f"{args}: no open of vokra-mods/ seen")
            continue
        out = subprocess.run(
            ["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=openat",
             "-e", f"inject=openat:error=EIO:when={at}", VOKRA, "--game",
             game] + args, capture_output=True, text=True, cwd=WORK)
        if out.returncode != 1 or "vokra-mods: the disk failed" not in \
                out.stderr:
            fail(f"{args} with vokra-mods/ unreadable: exit {out.returncode}: "
                 f"{out.stdout}{out.stderr}")
        if tree(game) != kept:
            fail(f"{args} with vokra-mods/ unreadable changed the game")

finish("vokra mod")
