#!/usr/bin/env bash
# The clip writer's files as other players take them: a replay's frames
# written as a clip and, one by one, as PNG files. apngdis splits the clip
# into whole frames that Pillow finds equal to the frame files, each
# starting at k/70 s rounded to the millisecond, where k is the replay frame
# it starts at, in delays of whole milliseconds; ffmpeg decodes the same
# pictures at the same times, and apngdis, ffmpeg and Pillow all add the
# delays up to the replay's length to the millisecond. At three times the
# size too.
# Only on POSIX systems: the tools are Linux programs.
set -euo pipefail
py=/usr/bin/python3
tool="$VOKRA_BUILD/vokra-png-tool"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for run in "700 1" "40 3"; do
  set -- $run
  dir="$work/x$2"
  mkdir -p "$dir/split"
  "$tool" clip "$dir" "$1" "$2" >"$dir/written.txt"
  cp "$dir/clip.png" "$dir/split/clip.png"
  (cd "$dir/split" && apngdis clip.png frame >/dev/null)
  ffprobe -v error -select_streams v -show_entries frame=pts_time -of csv=p=0 \
    "$dir/clip.png" >"$dir/times.txt"
  ffprobe -v error -select_streams v -show_entries frame=pkt_duration_time \
    -of csv=p=0 "$dir/clip.png" >"$dir/ends.txt"
  ffmpeg -v error -i "$dir/clip.png" -f rawvideo -pix_fmt rgb24 \
    -fps_mode passthrough "$dir/frames.rgb"
  "$py" - "$dir" "$1" <<'PY'
import glob
import sys

from PIL import Image

dir, count = sys.argv[1], int(sys.argv[2])
written = int(open(f"{dir}/written.txt").read().split()[3])


def rgb(path):
    return Image.open(path).convert("RGB").tobytes()


frames = [rgb(f"{dir}/frame{n:05d}.png") for n in range(count)]
if written >= count and count > 100:
    sys.exit("no frame of the replay was the same as the one before: "
             "the merging of frames is not tried")

# apngdis: one picture a frame of the file with its delay.
split = sorted(glob.glob(f"{dir}/split/frame*.png"))
if len(split) != written:
    sys.exit(f"apngdis split {len(split)} frames, not {written}")
def ms(k):
    """When replay frame k starts, rounded to the millisecond."""
    return (2 * k * 1000 + 70) // 140


start, starts, elapsed = 0, [], 0
for path in split:
    num, den = open(path[:-4] + ".txt").read().strip().split("=")[1].split("/")
    if int(den) != 1000:
        sys.exit(f"{path}: a delay of {num}/{den}, not in milliseconds")
    if ms(start) != elapsed:
        sys.exit(f"{path}: starts at {elapsed} ms, not at frame {start}")
    starts.append(start)
    if rgb(path) != frames[start]:
        sys.exit(f"{path}: not replay frame {start}")
    elapsed += int(num)
    # Each frame it lasts is the same picture.
    end = start
    while end < count and ms(end) < elapsed:
        if frames[end] != frames[start]:
            sys.exit(f"replay frame {end} is merged into {start} but differs")
        end += 1
    if end == start:
        sys.exit(f"{path}: lasts {num} ms, less than a frame")
    start = end
if start != count or elapsed != ms(count):
    sys.exit(f"the delays add up to {elapsed} ms, not {ms(count)} ms")

# Pillow: the same delays, adding up to the same length.
im = Image.open(f"{dir}/clip.png")
durations = []
for n in range(im.n_frames):
    im.seek(n)
    durations.append(im.info["duration"])
if len(durations) != written or sum(durations) != ms(count):
    sys.exit(f"Pillow: {len(durations)} frames of {sum(durations)} ms, not "
             f"{written} of {ms(count)} ms")

# ffmpeg: the same pictures at the same times.
times = [float(t) for t in open(f"{dir}/times.txt").read().split()]
if len(times) != written:
    sys.exit(f"ffprobe shows {len(times)} frames, not {written}")
# Whole milliseconds, which ffmpeg's 1/100000 s hold exactly.
for t, s in zip(times, starts):
    if abs(t - ms(s) / 1000) > 1e-6:
        sys.exit(f"ffprobe: a frame at {t} s, not at {ms(s)} ms")
ends = [float(t) for t in open(f"{dir}/ends.txt").read().split()]
if abs(sum(ends) - ms(count) / 1000) > 1e-6:
    sys.exit(f"ffprobe: the frames last {sum(ends)} s, not {ms(count)} ms")
raw = open(f"{dir}/frames.rgb", "rb").read()
size = len(frames[0])
if len(raw) != size * written:
    sys.exit(f"ffmpeg decoded {len(raw) / size} frames, not {written}")
for i, s in enumerate(starts):
    if raw[i * size:(i + 1) * size] != frames[s]:
        sys.exit(f"ffmpeg's frame {i} is not replay frame {s}")
print(f"{count} frames, {written} in the file: apngdis and ffmpeg agree")
PY
done
