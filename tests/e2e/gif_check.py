#!/usr/bin/env python3
"""Reads a GIF of gif_frames with another program and compares it with the
frames gif_frames dumped (frames.raw, palette.raw, delays.txt).

  gif_check.py pillow   GIF DUMP SCALE   every composed frame and its time
  gif_check.py ffmpeg   GIF DUMP SCALE   every decoded frame and its time
  gif_check.py gifsicle GIF DUMP SCALE   image count, loop, times; no warning
  gif_check.py chromium GIF DUMP SCALE WORK   every frame as the browser's
                        own decoder composes it, and its time (WORK: a
                        directory for the page and the browser's profile)

What a player must show: runs of equal frames as one frame, their times
summed (at most 65535 hundredths a frame).
"""
import hashlib
import re
import subprocess
import sys

from PIL import Image

W, H = 320, 200


def timeline(dump, scale):
    """[(rgb bytes at the scale, delay)] as a player shows them."""
    frames = open(f"{dump}/frames.raw", "rb").read()
    palette = open(f"{dump}/palette.raw", "rb").read()
    delays = [int(x) for x in open(f"{dump}/delays.txt").read().split()]
    size = W * H
    assert len(frames) == size * len(delays), "dump sizes differ"
    out = []
    for i, d in enumerate(delays):
        f = frames[i * size:(i + 1) * size]
        if out and out[-1][0] == f:
            total = out[-1][1] + d
            out[-1][1] = min(total, 65535)
            if total > 65535:
                out.append([f, total - 65535])
        else:
            out.append([f, d])
    result = []
    for f, d in out:
        im = Image.frombytes("P", (W, H), f)
        im.putpalette(palette)
        im = im.convert("RGB")
        if scale != 1:
            im = im.resize((W * scale, H * scale), Image.NEAREST)
        result.append((im.tobytes(), d))
    return result


def fail(why):
    print(why, file=sys.stderr)
    sys.exit(1)


def first_difference(a, b, width):
    for i in range(0, min(len(a), len(b)), 3):
        if a[i:i + 3] != b[i:i + 3]:
            p = i // 3
            return f"pixel {p % width},{p // width}: {a[i:i+3].hex()} vs {b[i:i+3].hex()}"
    return f"lengths {len(a)} vs {len(b)}"


def check_frames(got, want, scale, who):
    if len(got) != len(want):
        fail(f"{who}: {len(got)} frames, expected {len(want)}")
    for i, ((g, gd), (w, wd)) in enumerate(zip(got, want)):
        if g != w:
            fail(f"{who}: frame {i} differs, {first_difference(g, w, W * scale)}")
        if gd != wd:
            fail(f"{who}: frame {i} shown for {gd}, expected {wd}")


def pillow(gif, dump, scale):
    want = timeline(dump, scale)
    im = Image.open(gif)
    if im.size != (W * scale, H * scale):
        fail(f"pillow: size {im.size}")
    if im.info.get("loop") != 0:
        fail(f"pillow: loop {im.info.get('loop')}")
    got = []
    for i in range(im.n_frames):
        im.seek(i)
        got.append((im.convert("RGB").tobytes(), im.info["duration"] // 10))
    check_frames(got, want, scale, "pillow")


def ffmpeg(gif, dump, scale):
    want = timeline(dump, scale)
    probe = subprocess.run(
        ["ffprobe", "-v", "error", "-show_entries", "frame=pts",
         "-of", "csv=p=0", gif], capture_output=True, text=True, check=True)
    pts = [int(x) for x in probe.stdout.split()]
    raw = subprocess.run(
        ["ffmpeg", "-v", "error", "-i", gif, "-fps_mode", "passthrough",
         "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
        capture_output=True, check=True)
    if raw.stderr:
        fail("ffmpeg: " + raw.stderr.decode(errors="replace"))
    size = W * scale * H * scale * 3
    frames = [raw.stdout[i:i + size] for i in range(0, len(raw.stdout), size)]
    # The time base is a hundredth of a second: each frame's time is the
    # gap to the next one's start; the last one's is the file's end.
    starts = [sum(d for _, d in want[:i]) for i in range(len(want))]
    if pts != starts:
        i = next((i for i, (a, b) in enumerate(zip(pts, starts)) if a != b),
                 min(len(pts), len(starts)))
        fail(f"ffmpeg: frame {i} starts at {pts[i:i+1]}, expected "
             f"{starts[i:i+1]} ({len(pts)} frames, expected {len(starts)})")
    if len(frames) != len(want):
        fail(f"ffmpeg: {len(frames)} frames, expected {len(want)}")
    # The times are the starts checked above.
    check_frames([(f, d) for f, (_, d) in zip(frames, want)], want, scale,
                 "ffmpeg")


def gifsicle(gif, dump, scale):
    want = timeline(dump, scale)
    info = subprocess.run(["gifsicle", "-I", gif], capture_output=True,
                          text=True, check=True)
    if info.stderr:
        fail("gifsicle: " + info.stderr)
    m = re.search(r"(\d+) images", info.stdout)
    if not m or int(m.group(1)) != len(want):
        fail(f"gifsicle: {m and m.group(0)}, expected {len(want)} images")
    if f"logical screen {W * scale}x{H * scale}" not in info.stdout:
        fail("gifsicle: screen size")
    if "loop forever" not in info.stdout:
        fail("gifsicle: not looping forever")
    delays = [round(float(x) * 100) for x in
              re.findall(r"delay ([0-9.]+)s", info.stdout)]
    for i, (got, (_, d)) in enumerate(zip(delays, want)):
        if got != d:
            fail(f"gifsicle: image {i} delay {got}, expected {d}")
    if re.findall(r"disposal (\w+)", info.stdout) != ["asis"] * len(want):
        fail("gifsicle: a disposal other than 'do not dispose'")
    # Decoding it whole again must not find damaged data.
    again = subprocess.run(["gifsicle", "-U", gif, "-o", "/dev/null"],
                           capture_output=True, text=True)
    if again.returncode != 0 or again.stderr:
        fail("gifsicle: " + again.stderr)


PAGE = """<!doctype html><meta charset=utf-8><body><pre id=out>waiting</pre>
<script>
async function digest(bytes) {
  const d = await crypto.subtle.digest("SHA-1", bytes);
  return [...new Uint8Array(d)].map(b => b.toString(16).padStart(2, "0")).join("");
}
(async () => {
  const out = document.getElementById("out");
  try {
    const data = Uint8Array.from(atob("%s"), c => c.charCodeAt(0));
    const decoder = new ImageDecoder({data, type: "image/gif"});
    await decoder.tracks.ready;
    await decoder.completed;
    const n = decoder.tracks.selectedTrack.frameCount;
    const canvas = new OffscreenCanvas(%d, %d);
    const ctx = canvas.getContext("2d");
    const lines = [];
    for (let i = 0; i < n; ++i) {
      const {image} = await decoder.decode({frameIndex: i});
      ctx.clearRect(0, 0, canvas.width, canvas.height);
      ctx.drawImage(image, 0, 0);
      const rgba = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
      const rgb = new Uint8Array(rgba.length / 4 * 3);
      for (let p = 0, q = 0; p < rgba.length; p += 4) {
        rgb[q++] = rgba[p]; rgb[q++] = rgba[p + 1]; rgb[q++] = rgba[p + 2];
      }
      lines.push("frame " + await digest(rgb) + " " + image.duration);
      image.close();
    }
    out.textContent = lines.join("\\n") + "\\ndone";
  } catch (e) {
    out.textContent = "error " + e;
  }
})();
</script>"""


def run_page(html, profile, seconds=90, screencast=None):
    """The text of the page's #out once it says done or error, read over
    the browser's debugging pipe (fd 3 takes commands, fd 4 answers).
    With a list for screencast, each picture the browser puts on the
    screen meanwhile is added to it as (its time in seconds, PNG bytes)."""
    import base64
    import json
    import os
    import select
    import time
    to_browser_r, to_browser_w = os.pipe()
    from_browser_r, from_browser_w = os.pipe()

    def pipes():
        # Copied out of the way first: the pipes may be 3 and 4 already.
        r, w = os.dup(to_browser_r), os.dup(from_browser_w)
        os.dup2(r, 3)
        os.dup2(w, 4)

    args = ["chromium", "--headless", "--disable-gpu", "--remote-debugging-pipe",
            f"--user-data-dir={profile}", "--no-first-run", "about:blank"]
    if os.geteuid() == 0:
        args.insert(1, "--no-sandbox")
    browser = subprocess.Popen(args, preexec_fn=pipes, close_fds=False,
                               stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    os.close(to_browser_r)
    os.close(from_browser_w)
    pending = b""
    ids = iter(range(1, 1 << 30))

    def send(method, params=None, session=None):
        n = next(ids)
        msg = {"id": n, "method": method, "params": params or {}}
        if session:
            msg["sessionId"] = session
        os.write(to_browser_w, json.dumps(msg).encode() + b"\0")
        return n

    def event(message):
        # The browser sends the next picture once this one is answered.
        if message.get("method") == "Page.screencastFrame":
            p = message["params"]
            screencast.append((p["metadata"]["timestamp"],
                               base64.b64decode(p["data"])))
            send("Page.screencastFrameAck", {"sessionId": p["sessionId"]},
                 message.get("sessionId"))

    def receive():
        nonlocal pending
        while b"\0" not in pending:
            chunk = os.read(from_browser_r, 1 << 16)
            if not chunk:
                fail("chromium: the browser went away")
            pending += chunk
        raw, pending = pending.split(b"\0", 1)
        return json.loads(raw)

    def call(method, params=None, session=None):
        n = send(method, params, session)
        while True:
            answer = receive()
            if answer.get("id") == n:
                if "error" in answer:
                    fail(f"chromium: {method}: {answer['error']}")
                return answer["result"]
            event(answer)

    def wait(how_long):
        # Events are taken as they come, not left to stall the browser.
        until = time.time() + how_long
        while True:
            left = until - time.time()
            if left <= 0:
                return
            if b"\0" in pending or select.select([from_browser_r], [], [],
                                                 left)[0]:
                event(receive())

    try:
        target = call("Target.createTarget", {"url": "file://" + html})
        session = call("Target.attachToTarget",
                       {"targetId": target["targetId"], "flatten": True})
        session = session["sessionId"]
        if screencast is not None:
            call("Page.enable", session=session)
            call("Page.startScreencast", {"format": "png", "maxWidth": 32,
                                          "maxHeight": 32}, session)
        deadline = time.time() + seconds
        while time.time() < deadline:
            r = call("Runtime.evaluate", {
                "expression": "(document.getElementById('out') || {}).textContent",
                "returnByValue": True}, session)
            text = r["result"].get("value") or ""
            if text.endswith("done") or text.startswith("error"):
                return text
            wait(0.2)
        fail("chromium: the page did not finish")
    finally:
        try:
            call("Browser.close")
        except SystemExit:
            pass
        browser.wait(timeout=30)


def chromium(gif, dump, scale, work):
    import base64
    import os
    want = timeline(dump, scale)
    html = os.path.abspath(f"{work}/page.html")
    data = base64.b64encode(open(gif, "rb").read()).decode()
    open(html, "w").write(PAGE % (data, W * scale, H * scale))
    text = run_page(html, os.path.abspath(f"{work}/profile"))
    if not text.endswith("done"):
        fail("chromium: " + text)
    got = re.findall(r"frame ([0-9a-f]{40}) (\d+)", text)
    if len(got) != len(want):
        fail(f"chromium: {len(got)} frames, expected {len(want)}")
    for i, ((g, micro), (w, d)) in enumerate(zip(got, want)):
        if g != hashlib.sha1(w).hexdigest():
            fail(f"chromium: frame {i} differs")
        if int(micro) != d * 10000:
            fail(f"chromium: frame {i} shown for {micro} us, expected {d}0 ms")


def main():
    what = sys.argv[1]
    if what == "chromium":
        chromium(sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5])
    else:
        {"pillow": pillow, "ffmpeg": ffmpeg, "gifsicle": gifsicle}[what](
            sys.argv[2], sys.argv[3], int(sys.argv[4]))


if __name__ == "__main__":
    main()
