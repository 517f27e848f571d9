#!/usr/bin/python3
"""A sheet loaded by PixiJS in headless Chromium, as a web game loads it.

    sheet_pixi.py WORK

PixiJS comes from npm into a cache in the build directory, once. The page
loads kit.json with PixiJS's own asset loader, draws each sprite's texture
and sends its pixels back; they must be the editor's F2 bitmap of the
sprite in colour, clear where the bitmap has the background entry.
"""
import http.server
import json
import os
import shutil
import signal
import subprocess
import sys
import threading

from PIL import Image

from vokra_run import BUILD, fail, failures, vokra_in
import vokra_run

WORK = sys.argv[1]
SPRITES = (341, 946)
# In the build directory's cache, which the Linux and the Wine runs share.
CACHE = os.path.join(os.environ.get("VOKRA_PAINT_CACHE") or
                     os.path.join(BUILD, "cache"), "pixi")
PIXI = os.path.join(CACHE, "node_modules", "pixi.js", "dist", "pixi.min.js")

PAGE = """<!doctype html>
<script src="pixi.min.js"></script>
<script>
const send = (o) => fetch("/result", {method: "POST", body: JSON.stringify(o)});
(async () => {
  try {
    PIXI.TextureSource.defaultOptions.scaleMode = "nearest";
    const app = new PIXI.Application();
    await app.init({width: 64, height: 64, backgroundAlpha: 0,
                    antialias: false, preference: "webgl"});
    const sheet = await PIXI.Assets.load("kit.json");
    const out = {renderer: app.renderer.name, frames: {}};
    // PixiJS names the textures of a list of frames by their place in it.
    for (const [name, key] of NAMES) {
      const texture = sheet.textures[key];
      if (!texture) {
        out.frames[name] = {missing: Object.keys(sheet.textures || sheet)};
        continue;
      }
      const sprite = new PIXI.Sprite(texture);
      const got = app.renderer.extract.pixels(sprite);
      out.frames[name] = {width: got.width, height: got.height,
                          anchor: [sprite.anchor.x, sprite.anchor.y],
                          pixels: Array.from(got.pixels)};
    }
    send(out);
  } catch (e) {
    send({error: String(e && e.stack || e)});
  }
})();
</script>
"""


def install_pixi():
    """npm installs into a folder of its own, renamed into place whole, so
    that two runs at once never see half of it."""
    if os.path.exists(PIXI):
        return
    os.makedirs(os.path.dirname(CACHE), exist_ok=True)
    staging = f"{CACHE}.{os.getpid()}"
    shutil.rmtree(staging, ignore_errors=True)
    os.makedirs(staging)
    subprocess.run(["npm", "install", "--prefix", staging, "--no-audit",
                    "--no-fund", "--loglevel=error", "pixi.js@8"],
                   check=True, cwd=staging, timeout=600,
                   env=dict(os.environ,
                            npm_config_cache=os.path.join(staging, "npm")))
    try:
        os.rename(staging, CACHE)
    except OSError:  # another run put it there first
        shutil.rmtree(staging, ignore_errors=True)


def expected(game, n):
    """The sprite's F2 bitmap as RGBA: its colours, clear on entry 16."""
    script = os.path.join(WORK, f"f2-{n}.vks")
    digits = "".join(f"key {d}\n" for d in "%04d" % n)
    open(script, "w").write(f"wait 700\nkey G\n{digits}key Enter\nkey F2\n"
                            "key Esc\nkey N\n")
    subprocess.run([os.path.join(BUILD, "vokra-script"), "--dir", game,
                    script], check=True, capture_output=True)
    im = Image.open(os.path.join(game, "spr%04d.bmp" % n))
    if im.mode != "P":
        fail(f"spr{n:04d}.bmp is {im.mode}")
    table = im.getpalette()
    out = []
    for i in im.getdata():
        out += [0, 0, 0, 0] if i == 16 else table[3 * i:3 * i + 3] + [255]
    return im.size, out


def serve(root):
    """A local HTTP server of root; the page's POST is its answer."""
    answer, done = {}, threading.Event()

    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *args, **kw):
            super().__init__(*args, directory=root, **kw)

        def do_POST(self):
            body = self.rfile.read(int(self.headers["Content-Length"]))
            answer.update(json.loads(body))
            self.send_response(204)
            self.end_headers()
            done.set()

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, answer, done


def main():
    install_pixi()
    game = vokra_run.copy_game(WORK, "game", os.environ["VOKRA_TEST_GAME"])
    site = os.path.join(WORK, "site")
    os.makedirs(site)
    vokra = vokra_in(WORK)
    vokra("sheet", "export", ",".join(map(str, SPRITES)),
          os.path.join(site, "kit.png"), game=game)
    doc = json.load(open(os.path.join(site, "kit.json")))
    names = ["sprite-%04d" % n for n in SPRITES]
    if [f["filename"] for f in doc["frames"]] != names:
        fail(f"the frames are {[f['filename'] for f in doc['frames']]}")
    shutil.copy(PIXI, site)
    open(os.path.join(site, "index.html"), "w").write(
        PAGE.replace("NAMES", json.dumps(
            [[f["filename"], str(i)] for i, f in enumerate(doc["frames"])])))

    server, answer, done = serve(site)
    args = ["chromium", "--headless", "--no-first-run",
            "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
            f"--user-data-dir={os.path.join(WORK, 'profile')}",
            f"http://127.0.0.1:{server.server_address[1]}/index.html"]
    if os.geteuid() == 0:
        args.insert(1, "--no-sandbox")
    browser = subprocess.Popen(args, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL,
                               start_new_session=True)
    try:
        if not done.wait(120):
            fail("the page sent no pixels within two minutes")
    finally:
        os.killpg(browser.pid, signal.SIGTERM)
        browser.wait(timeout=30)
        server.shutdown()
    if "error" in answer:
        fail(f"PixiJS: {answer['error']}")
    frames = answer.get("frames", {})
    for n, name in zip(SPRITES, names):
        got = frames.get(name)
        if not got or "missing" in got:
            fail(f"PixiJS has no texture {name}: it read "
                 f"{(got or {}).get('missing')}")
            continue
        (w, h), want = expected(game, n)
        if (got["width"], got["height"]) != (w, h):
            fail(f"{name}: PixiJS drew {got['width']}x{got['height']}, "
                 f"the sprite is {w}x{h}")
            continue
        pixels = got["pixels"]
        # A clear pixel's colour is nobody's business.
        for i in range(w * h):
            a, b = pixels[4 * i:4 * i + 4], want[4 * i:4 * i + 4]
            if (a[3], a[:3] if a[3] else None) != (b[3], b[:3] if b[3] else
                                                   None):
                fail(f"{name}: pixel {i % w},{i // w} is {a}, not {b}")
                break
        ours = next(f["vokra"] for f in doc["frames"]
                    if f["filename"] == name)
        anchor = [ours["centreX"] / w, ours["centreY"] / h]
        if any(abs(x - y) > 1e-6 for x, y in zip(got["anchor"], anchor)):
            fail(f"{name}: PixiJS anchors it at {got['anchor']}, the hot "
                 f"spot is {anchor}")
    if failures:
        sys.exit(1)
    print(f"PixiJS ({answer.get('renderer')}) drew {', '.join(names)} as "
          "the editor has them")


main()
