#!/usr/bin/python3
"""vokra clip checked against the editor's own frames.

    vokra_clip.py WORK      (WORK/game: a demo game)
"""
import glob
import os
import shutil
import re
import subprocess
import sys

from PIL import Image

import vokra_run

BUILD = os.environ["VOKRA_BUILD"]
WORK = sys.argv[1]
GAME = os.path.join(WORK, "game")
STEPS = 120  # frames compared with the editor's, from the first

failures = []


def fail(msg):
    failures.append(msg)
    print("FAIL:", msg)


def run(cmd, status=0, **kw):
    out = subprocess.run(cmd, capture_output=True, **kw)
    if out.returncode != status:
        fail(f"{cmd}: exit {out.returncode}: {out.stdout[-500:]!r} "
             f"{out.stderr[-500:]!r}")
    return out


def vokra(*args, status=0):
    return run([os.path.join(BUILD, "vokra"), "--game", GAME, *args],
               status=status, text=True, cwd=WORK)


def editor_frames(menu_keys, count, scale=1):
    """The first count frames REPLAY MODE shows, stepped with P and N."""
    shots = os.path.join(WORK, "shots")
    os.makedirs(shots, exist_ok=True)
    for f in glob.glob(os.path.join(shots, "*")):
        os.remove(f)
    lines = ["key F9", "wait 700", *menu_keys, "key P"]
    for k in range(count):
        if k:
            lines.append("key N")
        lines.append(f"shot {shots}/{k:04d}.bmp")
    run([os.path.join(BUILD, "vokra-script"), "--dir", GAME, "-"],
        input="\n".join(lines + ["key Esc"]) + "\n", text=True)
    frames = []
    for k in range(count):
        im = Image.open(os.path.join(shots, f"{k:04d}.bmp")).convert("RGB")
        if scale > 1:
            im = im.resize((320 * scale, 200 * scale), Image.NEAREST)
        frames.append(im.tobytes())
    return frames


def split_by_apngdis(path):
    """The folder apngdis wrote an animated PNG's frames and delays into,
    holding nothing else."""
    out = os.path.join(WORK, "apngdis")
    os.makedirs(out, exist_ok=True)
    for f in glob.glob(os.path.join(out, "*")):
        os.remove(f)
    target = os.path.join(out, "clip.png")
    os.link(path, target)
    run(["apngdis", target])
    return out


def start_ms(k):
    """When frame k of a recording starts, rounded to the millisecond, as
    an animated PNG's delays have it."""
    return (2 * k * 1000 + 70) // 140


def by_start_ms(name, pictures, delays):
    """Every 1/70 s of pictures lasting delays (in ms): each must start at
    a frame's time rounded to the millisecond."""
    frames, elapsed = [], 0
    for rgb, ms in zip(pictures, delays):
        if start_ms(len(frames)) != elapsed:
            fail(f"{name}: a frame at {elapsed} ms, not at a frame's start")
            return frames
        elapsed += ms
        while start_ms(len(frames)) < elapsed:
            frames.append(rgb)
    return frames


def apngdis_frames(path):
    """Every 1/70 s of an animated PNG, as apngdis composes its frames."""
    out = split_by_apngdis(path)
    pictures, delays = [], []
    for png in sorted(glob.glob(os.path.join(out, "apngframe*.png"))):
        num, den = open(png[:-4] + ".txt").read().strip()[6:].split("/")
        if den != "1000":
            fail(f"{png}: a delay of {num}/{den} s, not in milliseconds")
        pictures.append(Image.open(png).convert("RGB").tobytes())
        delays.append(int(num))
    return by_start_ms(path, pictures, delays)


def played(out):
    """The 1/70 s a clip plays, from the line vokra clip prints."""
    return round(float(out.stdout.split(", ")[-1].split(" ")[0]) * 70)


def told_count(out):
    """The frames or images vokra clip says the file holds."""
    return int(out.stdout.split(": ")[1].split(" ")[0])


def file_length(path):
    """A clip's frames (APNG) or images (GIF) and its time in seconds, as
    the file itself has them."""
    if path.endswith(".gif"):
        info = run(["gifsicle", "--info", path], text=True).stdout
        images = int(re.search(r" (\d+) images?\n", info).group(1))
        delays = [float(d) for d in re.findall(r"delay ([\d.]+)s", info)]
        return images, sum(delays)
    out = split_by_apngdis(path)
    seconds = 0
    texts = sorted(glob.glob(os.path.join(out, "apngframe*.txt")))
    for txt in texts:
        num, den = open(txt).read().strip()[6:].split("/")
        seconds += int(num) / int(den)
    return len(texts), seconds


def ffmpeg_frames(path, rate, size):
    """The frames ffmpeg decodes, each repeated for as many 1/rate s as it
    lasts by its own time."""
    out = run(["ffmpeg", "-v", "error", "-i", path, "-fps_mode", "passthrough",
               "-f", "rawvideo", "-pix_fmt", "rgb24", "-"])
    n = size[0] * size[1] * 3
    data = out.stdout
    decoded = [data[i:i + n] for i in range(0, len(data), n)]
    times = run(["ffprobe", "-v", "error", "-show_entries",
                 "frame=pkt_duration_time", "-of", "csv=p=0", path],
                text=True).stdout.split()
    if len(times) != len(decoded):
        fail(f"{path}: {len(decoded)} frames but {len(times)} times")
    if path.endswith(".png"):
        return by_start_ms(path, decoded, [round(float(t) * 1000)
                                           for t in times])
    frames = []
    for rgb, t in zip(decoded, times):
        units = float(t) * rate
        if abs(units - round(units)) > 0.01:
            fail(f"{path}: a frame of {t} s is no whole 1/{rate} s")
        frames += [rgb] * round(units)
    return frames


def same(name, got, want):
    if len(got) < len(want):
        fail(f"{name}: {len(got)} frames, fewer than {len(want)}")
    for k, (g, w) in enumerate(zip(got, want)):
        if g != w:
            fail(f"{name}: frame {k} is not the editor's")
            return


def read_faults():
    """EIO at each read of the recording in turn: the clip fails naming it
    and leaves no file, or is the clip of the run without the fault. A GIF
    plays the recording twice, and a part of it leaves the first playback
    where it stopped."""
    recording = os.path.join(GAME, "goals.hil")
    # The sanitizers' leak check does not work under ptrace.
    env = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "")
               + ":detect_leaks=0")
    trace = os.path.join(WORK, "trace")
    for ext, part in [("gif", ["--to", "0.3"]),
                      ("gif", ["--from", "0.1", "--to", "0.3"]),
                      ("png", ["--from", "0.1", "--to", "0.3"]),
                      ("mp4", ["--to", "0.3"])]:
        case = f"{ext} {' '.join(part)}"
        want = os.path.join(WORK, "clean." + ext)
        vokra("clip", "goals.hil", want, *part)
        want = open(want, "rb").read()
        out_dir = os.path.join(WORK, "faulted")
        failed = 0
        for n in range(1, 100):
            if os.path.isdir(out_dir):
                for f in os.listdir(out_dir):
                    os.remove(os.path.join(out_dir, f))
            else:
                os.makedirs(out_dir)
            clip = os.path.join(out_dir, "clip." + ext)
            # Without -f: ffmpeg's reads are not the recording's.
            out = subprocess.run(
                ["strace", "-qq", "-o", trace, "-P", recording, "-e",
                 "trace=read", "-e", f"inject=read:error=EIO:when={n}",
                 os.path.join(BUILD, "vokra"), "--game", GAME, "clip",
                 "goals.hil", clip, *part],
                capture_output=True, text=True, cwd=WORK, env=env)
            if "INJECTED" not in open(trace).read():
                break  # no n-th read
            left = os.listdir(out_dir)
            how = f"{case}, EIO at read {n} of goals.hil"
            if out.returncode == 1:
                failed += 1
                if "goals.hil" not in out.stderr:
                    fail(f"{how}: said {out.stderr!r}")
                if left:
                    fail(f"{how}: failed but left {left}")
            elif out.returncode != 0 or left != ["clip." + ext] or \
                    open(clip, "rb").read() != want:
                fail(f"{how}: exit {out.returncode} {out.stdout!r} "
                     f"{out.stderr!r}, left {left}, not the clean clip")
        else:
            fail(f"{case}: reads goals.hil more than 99 times")
        if not failed:
            fail(f"{case}: no read of goals.hil failed the clip")


def main():
    replay = ["key Down", "key Enter", "key Home", "key Enter"]  # cup.rpl
    highlight = ["key Enter", "key Home", "key Down", "key Enter"]  # goals
    shown = {
        "cup.rpl": editor_frames(replay, STEPS),
        "goals.hil": editor_frames(highlight, STEPS),
    }
    for name, editor in shown.items():
        # The whole recording: its frames' times add up to its length.
        clip = os.path.join(WORK, name + ".png")
        out = vokra("clip", name, clip)
        total = played(out)
        times = run(["ffprobe", "-v", "error", "-show_entries",
                     "frame=pkt_duration_time", "-of", "csv=p=0", clip],
                    text=True).stdout.split()
        # Whole milliseconds, which ffprobe's 1/100000 s hold exactly.
        ms = sum(round(float(t) * 1000) for t in times)
        if ms != start_ms(total):
            fail(f"{name}: the frames last {ms} ms, not {start_ms(total)} ms")
        run(["pngcheck", "-q", clip])
        # Its first seconds frame by frame, as the editor shows them.
        clip = os.path.join(WORK, name + "-start.png")
        vokra("clip", name, clip, "--to", "2")
        frames = apngdis_frames(clip)
        if len(frames) != 140:
            fail(f"{name}: apngdis gives {len(frames)} frames for 2 s")
        same(f"{name} by apngdis", frames, editor)
        same(f"{name} by ffmpeg", ffmpeg_frames(clip, 70, (320, 200)),
             editor)
        stream = run(["ffprobe", "-v", "error", "-show_entries",
                      "stream=codec_name,width,height", "-of", "csv=p=0",
                      clip], text=True).stdout.strip()
        if stream != "apng,320,200":
            fail(f"{name}: ffprobe sees {stream!r}")

    # Every frame of the highlight, both its clips, as the editor shows
    # them one by one; but the last, the recording's closing frame, which
    # the editor draws and at once replaces with its menu (its shot is the
    # menu), while the clip ends on the recording.
    total = played(vokra("clip", "goals.hil", os.path.join(WORK, "all.png")))
    editor = editor_frames(highlight, total)
    frames = apngdis_frames(os.path.join(WORK, "all.png"))
    if len(frames) != total:
        fail(f"goals.hil: apngdis gives {len(frames)} frames, not {total}")
    same("every frame of goals.hil", frames[:-1], editor[:-1])
    if frames[-1] == editor[-1]:
        fail("goals.hil: the clip ends on the menu")

    # A bare name is the game's recording, even with a file of that name
    # where vokra runs; a path is that file.
    shutil.copy(os.path.join(GAME, "derby.hil"), os.path.join(WORK, "goals.hil"))
    if played(vokra("clip", "goals.hil", os.path.join(WORK, "bare.png"))) \
            != total:
        fail("a bare name did not play the game's recording")
    if played(vokra("clip", "./goals.hil", os.path.join(WORK, "path.png"))) \
            == total:
        fail("a path did not play the file it names")
    os.remove(os.path.join(WORK, "goals.hil"))

    # A part of it, enlarged.
    clip = os.path.join(WORK, "part.png")
    out = vokra("clip", "cup.rpl", clip, "--from", "0.5", "--to", "1.2",
                "--scale", "3")
    if "wrote part.png: 49 frames, 0.70 s" not in out.stdout:
        fail(f"--from 0.5 --to 1.2: said {out.stdout!r}")
    editor = editor_frames(replay, 84, scale=3)[35:84]
    same("cup.rpl 0.5..1.2 s at 3x", apngdis_frames(clip), editor)

    # GIF: frame j at j/50 s is the editor's frame at that time.
    clip = os.path.join(WORK, "cup.gif")
    vokra("clip", "cup.rpl", clip, "--to", "2")
    editor = shown["cup.rpl"]
    want = [editor[(j * 7) // 5] for j in range((STEPS * 5) // 7)]
    same("cup.rpl as GIF", ffmpeg_frames(clip, 50, (320, 200)), want)
    # A camera pan at twice the size: its frames are keyed (the pixels the
    # pan leaves as they were are transparent), and still the editor's.
    derby = ["key Enter", "key Home", "key Enter"]
    clip = os.path.join(WORK, "derby.gif")
    vokra("clip", "derby.hil", clip, "--to", "1", "--scale", "2")
    editor = editor_frames(derby, 70, scale=2)
    info = run(["gifsicle", "--info", clip], text=True).stdout
    if len(re.findall(r"transparent \d+", info)) < 5:
        fail("derby.hil as GIF: fewer than five keyed images")
    same("derby.hil as GIF", ffmpeg_frames(clip, 50, (640, 400)),
         [editor[(j * 7) // 5] for j in range(50)])
    # MP4, where ffmpeg makes it.
    clip = os.path.join(WORK, "goals.mp4")
    vokra("clip", "goals.hil", clip, "--scale", "2")
    stream = run(["ffprobe", "-v", "error", "-count_frames", "-show_entries",
                  "stream=codec_name,width,height,pix_fmt,r_frame_rate,"
                  "nb_read_frames", "-of", "csv=p=0", clip],
                 text=True).stdout.strip()
    apng = vokra("clip", "goals.hil", os.path.join(WORK, "goals.png"))
    total = played(apng)
    if stream != f"h264,640,400,yuv420p,70/1,{total}":
        fail(f"goals.mp4: ffprobe sees {stream!r}")

    # The line names what the file holds: the GIF's images once frames are
    # left out and merged, the APNG's frames once repeats are merged, and
    # the time they play by the file's own delays.
    # (a clip of one frame is one of either, in the singular)
    for name, clip_args, ext, one in [
        ("final.rpl", [], ".png", False), ("final.rpl", [], ".gif", False),
        ("cup.rpl", ["--to", "2"], ".gif", False),
        ("goals.hil", [], ".png", False), ("goals.hil", [], ".gif", False),
        ("cup.rpl", ["--to", "0.01"], ".png", True),
        ("cup.rpl", ["--to", "0.01"], ".gif", True),
    ]:
        clip = os.path.join(WORK, "told" + ext)
        out = vokra("clip", name, clip, *clip_args)
        count, seconds = file_length(clip)
        noun = {".png": "frame", ".gif": "image"}[ext]
        noun += "" if count == 1 else "s"
        want = f"wrote told{ext}: {count} {noun}, {seconds:.2f} s"
        if out.stdout.strip() != want or (count == 1) != one:
            fail(f"{name} {clip_args} as {ext}: said {out.stdout!r}, "
                 f"the file holds {want!r}")

    read_faults()

    # What is refused.
    for args, status, message in [
        (["clip", "cup.rpl", "x.avi"], 2, "a .png, a .gif or a .mp4 file"),
        (["clip", "cup.txt", "x.png"], 2, "a .hil or a .rpl file"),
        (["clip", "cup.rpl", "x.png", "--scale", "9"], 2, "--scale is"),
        (["clip", "cup.rpl", "x.png", "--from", "2", "--to", "1"], 2,
         "--to must come after --from"),
        (["clip", "none.rpl", "x.png"], 1, "cannot open"),
        (["clip", "cup.rpl", "x.png", "--from", "3000"], 1,
         "no frames in that time"),
    ]:
        out = vokra(*args, status=status)
        if message not in out.stderr:
            fail(f"{args}: said {out.stderr!r}, not {message!r}")
    env = dict(os.environ, PATH="/nonexistent")
    out = run([os.path.join(BUILD, "vokra"), "--game", GAME, "clip",
               "cup.rpl", "x.mp4"], status=1, text=True, env=env)
    if "vokra: clip: .mp4 needs the ffmpeg program" not in out.stderr:
        fail(f"no ffmpeg: said {out.stderr!r}")

    # A game its user may read but not write: the same clip; one whose
    # recording the user may not read says so.
    reader = vokra_run.reader_only(WORK)
    if reader is not None:
        prefix, lock, give_back = reader
        game = vokra_run.copy_game(WORK, "read-only", GAME)
        lock(game)
        out_dir = os.path.join(WORK, "reader-out")
        os.makedirs(out_dir, exist_ok=True)
        os.chmod(out_dir, 0o777)
        clip = os.path.join(out_dir, "cup.gif")
        run(prefix + [os.path.join(BUILD, "vokra"), "--game", game, "clip",
                      os.path.join(game, "cup.rpl"), clip, "--to", "1"],
            text=True)
        vokra("clip", "cup.rpl", "cup-rw.gif", "--to", "1")
        if not os.path.exists(clip) or open(clip, "rb").read() != open(
                os.path.join(WORK, "cup-rw.gif"), "rb").read():
            fail("the clip of a game that cannot be written is not the same")
        index = os.path.join(game, "SPRITE.DAT")
        os.chmod(index, 0o600 if os.geteuid() == 0 else 0o000)
        out = run(prefix + [os.path.join(BUILD, "vokra"), "--game", game,
                            "clip", os.path.join(game, "cup.rpl"), clip],
                  status=1, text=True)
        if "SPRITE.DAT: permission denied" not in out.stderr:
            fail(f"a sprite index that cannot be read: said {out.stderr!r}")
        os.chmod(index, 0o644)
        give_back(game)

    if failures:
        sys.exit(1)


main()
