#!/usr/bin/env python3
"""Keeps the source layers pointing one way.

Reads every #include under src/ and tools/ and fails, naming the file and
the include, on any edge the layer table of the README forbids, and on an
operating-system header outside src/platform/.

  check_layers.py ROOT        check the tree at ROOT
  check_layers.py --self-test check that forbidden edges are caught
"""
import pathlib
import re
import sys
import tempfile

MODES = ("sprite", "picture", "pitch", "pattern", "replay", "test")
BACK_ENDS = ("sdl", "headless", "posix", "win32")

# The C++ standard library (with the C headers it wraps): everything else in
# angle brackets is an operating-system or third-party header.
STANDARD = set("""
algorithm any array atomic bit bitset cassert cctype cerrno cfloat charconv
chrono cinttypes climits clocale cmath compare concepts condition_variable
csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cwchar
cwctype deque exception filesystem format forward_list fstream functional
future initializer_list iomanip ios iosfwd iostream istream iterator limits
list locale map memory mutex new numbers numeric optional ostream queue
random ranges ratio regex scoped_allocator set shared_mutex source_location
span sstream stack stdexcept streambuf string string_view system_error
thread tuple type_traits typeindex typeinfo unordered_map unordered_set
utility valarray variant vector version
""".split())

# Third-party headers and the layers that may use them: the formats
# compress with zlib; the formats (the mod manifest) and the programs read
# and write JSON; the base's hash uses the processor's SHA instructions
# through the compiler's own headers (no system's).
THIRD_PARTY = {"zlib.h": ("formats",), "nlohmann/json.hpp": ("formats", "app"),
               "cpuid.h": ("base",), "immintrin.h": ("base",)}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def layer_of(rel):
    """The layer a path under the root belongs to, as (name, detail)."""
    parts = rel.parts
    if parts[0] == "tools":
        return ("tools", parts[1] if len(parts) > 2 else "")
    if parts[0] != "src" or len(parts) < 3:
        return ("other", "")
    top = parts[1]
    if top == "platform":
        return ("platform", parts[2] if len(parts) > 3 else "")
    if top == "modes":
        return ("modes", parts[2] if len(parts) > 3 else "")
    return (top, "")


def allowed(source, target):
    """Whether a file of layer source may include the header target (a path
    relative to src/ or tools/ as written in the include)."""
    name, detail = source
    t = pathlib.PurePosixPath(target)
    tparts = t.parts
    head = tparts[0]
    if name == "app":
        return True
    if name == "base":
        return head == "base"
    if name == "formats":
        return head in ("base", "formats")
    if name == "platform":
        if head == "base":
            return True
        if head != "platform":
            return False
        if len(tparts) == 2:  # platform.h, scaling.h, crash_report.h
            return True
        back_end = tparts[1]
        if not detail:  # the platform layer itself knows no back end
            return False
        if back_end == detail:
            return True
        # The POSIX pieces serve the back ends that run on POSIX systems.
        return back_end == "posix" and detail in ("sdl", "headless")
    if name == "core":
        return head in ("base", "formats", "core") or target == "platform/platform.h"
    if name == "modes":
        if head in ("base", "formats", "core"):
            return True
        return head == "modes" and len(tparts) > 2 and tparts[1] == detail
    if name == "mods":
        return head in ("base", "formats", "core", "mods")
    if name == "tools":
        return head in ("base", "formats", detail)
    return True


def check(root):
    root = pathlib.Path(root)
    problems = []
    files = sorted(p for d in ("src", "tools") for p in (root / d).rglob("*")
                   if p.suffix in (".h", ".cpp"))
    for path in files:
        rel = path.relative_to(root)
        source = layer_of(rel)
        for number, line in enumerate(path.read_text().splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, target = m.groups()
            where = f"{rel.as_posix()}:{number}"
            if kind == "<":
                if source[0] == "platform" or target in STANDARD:
                    continue
                if source[0] in THIRD_PARTY.get(target, ()):
                    continue
                if source[0] == "tools" or target.endswith(".h") or "/" in target:
                    problems.append(f"{where}: #include <{target}>: a system "
                                    "header outside src/platform/")
                continue
            if not allowed(source, target):
                problems.append(f'{where}: #include "{target}": '
                                f"{describe(source)} may not use it")
    return problems


def describe(source):
    name, detail = source
    if name == "modes":
        return f"the {detail} mode"
    if name == "platform":
        return f"the {detail} back end" if detail else "the platform layer"
    if name == "tools":
        return f"tools/{detail}"
    return f"src/{name}/"


SELF_TEST = [
    # (file, include, must be refused)
    ("src/base/strings.cpp", '"core/shell.h"', True),
    ("src/base/strings.cpp", '"base/files.h"', False),
    ("src/formats/bmp.cpp", '"core/frame.h"', True),
    ("src/formats/bmp.cpp", '"base/little_endian.h"', False),
    ("src/core/shell.cpp", '"modes/sprite/sprite_mode.h"', True),
    ("src/core/shell.cpp", '"platform/platform.h"', False),
    ("src/core/shell.cpp", '"platform/sdl/sdl_platform.h"', True),
    ("src/core/shell.cpp", "<unistd.h>", True),
    ("src/core/shell.cpp", "<vector>", False),
    ("src/formats/png.cpp", "<zlib.h>", False),
    ("src/core/shell.cpp", "<zlib.h>", True),
    ("src/app/vokra_sheet.cpp", "<nlohmann/json.hpp>", False),
    ("src/formats/mod_manifest.cpp", "<nlohmann/json.hpp>", False),
    ("src/core/shell.cpp", "<nlohmann/json.hpp>", True),
    ("src/base/sha256.cpp", "<immintrin.h>", False),
    ("src/core/display.cpp", "<immintrin.h>", True),
    ("src/mods/mod_apply.cpp", '"core/commit_files.h"', False),
    ("src/mods/mod_apply.cpp", '"modes/sprite/sprite_bitmaps.h"', True),
    ("src/mods/mod_apply.cpp", '"app/vokra_cli.h"', True),
    ("src/mods/mod_apply.cpp", '"platform/platform.h"', True),
    ("src/core/shell.cpp", '"mods/game_items.h"', True),
    ("src/modes/pitch/pitch_mode.cpp", '"modes/sprite/sprite_mode.h"', True),
    ("src/modes/pitch/pitch_mode.cpp", '"modes/pitch/pitch_bitmaps.h"', False),
    ("src/modes/pitch/pitch_mode.cpp", '"app/composition.h"', True),
    ("src/platform/headless/headless_platform.cpp", '"core/shell.h"', True),
    ("src/platform/headless/headless_platform.cpp", '"platform/posix/file_sync.h"', False),
    ("src/platform/headless/headless_platform.cpp", '"platform/sdl/sdl_keymap.h"', True),
    ("src/platform/posix/file_sync.cpp", '"platform/sdl/sdl_keymap.h"', True),
    ("src/platform/crash_report.cpp", '"platform/posix/crash_handler.h"', True),
    ("src/platform/sdl/sdl_platform.cpp", "<SDL2/SDL.h>", False),
    ("src/app/editor_main.cpp", '"modes/sprite/sprite_mode.h"', False),
    ("tools/mkgame/mkgame.cpp", '"core/sprite_table.h"', True),
    ("tools/mkgame/mkgame.cpp", '"formats/sprite_format.h"', False),
]


def self_test():
    failures = 0
    for file, include, refused in SELF_TEST:
        with tempfile.TemporaryDirectory() as tmp:
            path = pathlib.Path(tmp, file)
            path.parent.mkdir(parents=True)
            path.write_text(f"// a file\n#include {include}\n")
            problems = check(tmp)
            caught = any(p.startswith(f"{file}:2: #include {include}")
                         for p in problems)
            if caught != refused or (not refused and problems):
                failures += 1
                print(f"self-test: {file} including {include}: "
                      f"{'not refused' if refused else problems}")
    if failures:
        return 1
    print("check_layers self-test: every edge judged as expected")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    problems = check(argv[1])
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) break the layers")
        return 1
    print("the layers point one way")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
