#!/usr/bin/env bash
# The clip writer's files as other players take them: a replay's frames
# written as a clip and, one by one, as PNG files. apngdis splits the clip
# into whole frames that Pillow finds equal to the frame files, each lasting
# whole 1/70 s; ffmpeg decodes the same pictures, one per frame of the file,
# at k/70 s, where k is the replay frame each starts at. At three times the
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
start, starts = 0, []
for path in split:
    num, den = open(path[:-4] + ".txt").read().strip().split("=")[1].split("/")
    if int(den) != 70:
        sys.exit(f"{path}: a delay of {num}/{den}")
    starts.append(start)
    if rgb(path) != frames[start]:
        sys.exit(f"{path}: not replay frame {start}")
    # Each frame it lasts is the same picture.
    for k in range(start, start + int(num)):
        if frames[k] != frames[start]:
            sys.exit(f"replay frame {k} is merged into {start} but differs")
    start += int(num)
if start != count:
    sys.exit(f"the delays add up to {start} frames, not {count}")

# ffmpeg: the same pictures at the same times.
times = [float(t) for t in open(f"{dir}/times.txt").read().split()]
if len(times) != written:
    sys.exit(f"ffprobe shows {len(times)} frames, not {written}")
# ffmpeg counts in 1/100000 s, rounding each frame's delay on its own: the
# error grows by at most half a unit a frame.
for i, (t, s) in enumerate(zip(times, starts)):
    if abs(t - s / 70) > (i + 1) * 0.5e-5 + 1e-6:
        sys.exit(f"ffprobe: a frame at {t} s, not at {s}/70 s")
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
