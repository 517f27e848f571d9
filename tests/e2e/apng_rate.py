#!/usr/bin/env python3
"""How fast chromium plays an animated PNG of numbered frames (apng_frames:
frame k a solid colour whose red is k mod 256, green 255 minus it), as a
person watching the page would see it.

  apng_rate.py APNG WORK [SECONDS]

The page shows the file over the whole window; the browser sends each
picture it puts on the screen (its screencast), with the time it was
shown, and the middle pixel of it tells which frame that is. A page
cannot see this itself: drawn to a canvas, an <img> gives its first frame
whatever the screen shows, since the compositor animates it. Pictures
come at most at the display's rate (60 a second headless), fewer when
each waits for the one before to be taken, and the frames at 70, so most
frames are never shown and each is seen up to a picture late: counting
the changes seen would be wrong, and timing only the first and the last
would be off by up to two pictures. Each change seen is instead kept as
(time, frame number), and the rate is the slope of the straight line
fitted through them by least squares: the lateness of each sighting
averages out over hundreds of them.

A run is disturbed when a picture comes far later than the one before
(the machine was busy: the browser then shows the frame due rather than
each one, which says nothing about the file); such a run is measured
again, a few times at most. Prints the rate; fails unless it is 70 frames
a second within 0.2%.
"""
import base64
import io
import os
import sys

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gif_check import fail, run_page  # noqa: E402

RATE, TOLERANCE = 70.0, 0.002
# A picture this long after the one before means the browser was held up
# (they come 25 to 60 a second).
STALL_MS = 150
# More frames than pass in that time between two pictures: a stall too.
MAX_STEP = 12
TRIES = 4

PAGE = """<!doctype html><meta charset=utf-8>
<body style="margin:0;overflow:hidden">
<img id=clip style="width:100vw;height:100vh;display:block" src="%s">
<pre id=out style="display:none">waiting</pre>
<script>
const img = document.getElementById("clip");
const out = document.getElementById("out");
img.onerror = () => { out.textContent = "error loading the clip"; };
const shown = () => setTimeout(() => { out.textContent = "done"; }, %d);
if (img.complete) shown(); else img.onload = shown;
</script>"""


def frame_number(png):
    """The low eight bits of the number of the frame a picture shows."""
    im = Image.open(io.BytesIO(png)).convert("RGB")
    r, g, _ = im.getpixel((im.width // 2, im.height // 2))
    if abs(r + g - 255) > 2:
        fail(f"chromium: a picture of {r},{g}, not of a frame")
    return r


def measure(apng, work, seconds, attempt):
    html = os.path.abspath(f"{work}/rate-{attempt}.html")
    # In the page itself, as a page would have it from its server.
    data = base64.b64encode(open(apng, "rb").read()).decode()
    # Half a second more than measured: loading and the first pictures.
    open(html, "w").write(PAGE % ("data:image/png;base64," + data,
                                  int(seconds * 1000) + 500))
    pictures = []
    text = run_page(html, os.path.abspath(f"{work}/profile-{attempt}"),
                    seconds=seconds + 60, screencast=pictures)
    if text != "done":
        fail("chromium: " + text)
    if not pictures:
        fail("chromium: no picture came")
    begin = pictures[0][0] + 0.5
    samples = [(t, frame_number(png)) for t, png in pictures if t >= begin]
    # Each change seen, the frame numbers from their last eight bits.
    points, frame, gap = [], 0, 0.0
    for i, (t, r) in enumerate(samples):
        if i:
            gap = max(gap, t - samples[i - 1][0])
            step = (r - samples[i - 1][1]) % 256
            if step > MAX_STEP:
                return None, f"a jump of {step} frames at {t - begin:.3f} s"
            if step == 0:
                continue
            frame += step
        points.append((t, frame))
    if gap * 1000 > STALL_MS:
        return None, f"a picture {gap * 1000:.0f} ms after the one before"
    if len(points) < RATE * seconds / 4:
        fail(f"chromium: {len(points)} changes seen in {seconds} s")
    n = len(points)
    mt = sum(t for t, _ in points) / n
    mf = sum(f for _, f in points) / n
    slope = (sum((t - mt) * (f - mf) for t, f in points) /
             sum((t - mt) ** 2 for t, _ in points))
    return slope, (f"{len(points)} changes seen, {points[-1][1]} frames over "
                   f"{points[-1][0] - points[0][0]:.3f} s")


def main():
    apng, work = sys.argv[1], sys.argv[2]
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 15
    for attempt in range(TRIES):
        rate, how = measure(apng, work, seconds, attempt)
        if rate is not None:
            break
        print(f"disturbed run, measured again: {how}", file=sys.stderr)
    else:
        fail(f"chromium: every one of {TRIES} runs disturbed")
    print(f"chromium plays {rate:.4f} frames a second ({how})")
    if abs(rate - RATE) > RATE * TOLERANCE:
        fail(f"chromium: {rate:.4f} frames a second, not {RATE} within "
             f"{TOLERANCE:.1%}")


if __name__ == "__main__":
    main()
