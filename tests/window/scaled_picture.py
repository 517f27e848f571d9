#!/usr/bin/python3
"""scaled_picture.py HEADLESS.bmp CAPTURE.png WIDTH HEIGHT SCALE LEFT TOP WORK

Exits 0 when the capture (WIDTH x HEIGHT) is the 320x200 frame enlarged
SCALE times with no smoothing at (LEFT, TOP), black everywhere else, pixel
for pixel; otherwise says where they differ and keeps an expected picture
and a diff in WORK. The window tests of both systems use it.
"""
import sys
from PIL import Image, ImageChops

shot_path, capture_path = sys.argv[1:3]
width, height, scale, left, top = map(int, sys.argv[3:8])
work = sys.argv[8]
shot = Image.open(shot_path)
if shot.size != (320, 200):
    sys.exit(f"{shot_path} is {shot.size}, not 320x200")
expected = Image.new("RGB", (width, height), (0, 0, 0))
expected.paste(shot.convert("RGB").resize((320 * scale, 200 * scale),
                                          Image.NEAREST), (left, top))
capture = Image.open(capture_path).convert("RGB")
if capture.size != (width, height):
    sys.exit(f"{capture_path} is {capture.size}, not {width}x{height}")
difference = ImageChops.difference(expected, capture)
box = difference.getbbox()
if box is None:
    sys.exit(0)
differing = [i for i, p in enumerate(difference.getdata()) if p != (0, 0, 0)]
name = capture_path.rsplit("/", 1)[-1].rsplit(".", 1)[0]
expected.save(f"{work}/{name}-expected.png")
difference.point(lambda v: 255 if v else 0).save(f"{work}/{name}-diff.png")
x, y = differing[0] % width, differing[0] // width
shown = capture.point(lambda v: 255 if v else 0).getbbox()
print(f"{len(differing)} pixels differ, within {box}; first at ({x}, {y}): "
      f"expected {expected.getpixel((x, y))}, shown {capture.getpixel((x, y))}; "
      f"the capture's non-black part is {shown}", file=sys.stderr)
sys.exit(1)
