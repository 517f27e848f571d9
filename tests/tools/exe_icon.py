#!/usr/bin/python3
"""Rebuilds the .ico file of the one icon group a Windows .exe carries from
its resources (the group's directory and each of its images), so that a
test can compare it with the icon the .exe was built from. Fails when the
.exe has no icon group or more than one (Explorer shows the first).

    exe_icon.py PROGRAM.exe OUT.ico
"""
import struct
import sys

RT_ICON = 3
RT_GROUP_ICON = 14


def fail(message):
    sys.exit(f"exe_icon: {message}")


def main():
    data = open(sys.argv[1], "rb").read()
    if data[:2] != b"MZ":
        fail("not a Windows program")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        fail("no PE header")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    resource_rva, _ = struct.unpack_from("<II", data, directories + 2 * 8)
    if resource_rva == 0:
        fail("no resources")
    table = optional + optional_size
    spans = []
    for k in range(sections):
        size, rva, raw_size, raw = struct.unpack_from("<IIII", data,
                                                      table + 40 * k + 8)
        spans.append((rva, max(size, raw_size), raw))

    def at(rva):
        for start, size, raw in spans:
            if start <= rva < start + size:
                return raw + rva - start
        fail(f"address {rva:#x} in no section")

    base = at(resource_rva)

    def entries(offset):
        named, ids = struct.unpack_from("<HH", data, base + offset + 12)
        for k in range(named + ids):
            name, target = struct.unpack_from("<II", data,
                                              base + offset + 16 + 8 * k)
            yield name, target

    def leaves(type_id):
        """Each resource of that type: its id and its bytes (the first
        language of each)."""
        for name, target in entries(0):
            if name != type_id or not target & 0x80000000:
                continue
            for res_id, sub in entries(target & 0x7FFFFFFF):
                lang_target = next(iter(entries(sub & 0x7FFFFFFF)))[1]
                rva, size = struct.unpack_from("<II", data,
                                               base + lang_target)
                yield res_id, data[at(rva):at(rva) + size]

    groups = list(leaves(RT_GROUP_ICON))
    if len(groups) != 1:
        fail(f"{len(groups)} icon groups, expected 1")
    images = dict(leaves(RT_ICON))
    group = groups[0][1]
    reserved, kind, count = struct.unpack_from("<HHH", group, 0)
    if kind != 1:
        fail("the icon group is of another kind")
    out = struct.pack("<HHH", reserved, kind, count)
    bodies = []
    offset = 6 + 16 * count
    for k in range(count):
        w, h, colours, zero, planes, bits, size, image_id = struct.unpack_from(
            "<BBBBHHIH", group, 6 + 14 * k)
        if image_id not in images:
            fail(f"the group names icon {image_id}, which is not there")
        body = images[image_id]
        if len(body) != size:
            fail(f"icon {image_id} is {len(body)} bytes, its entry says {size}")
        out += struct.pack("<BBBBHHII", w, h, colours, zero, planes, bits,
                           size, offset)
        offset += size
        bodies.append(body)
    with open(sys.argv[2], "wb") as f:
        f.write(out + b"".join(bodies))


if __name__ == "__main__":
    main()
