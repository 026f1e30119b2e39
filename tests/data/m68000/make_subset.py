#!/usr/bin/env python3
"""Writes the checked-in subset of the 68000 single-step test vectors.

Usage: make_subset.py FULL_SET_DIR COUNT OUT.tar.xz

Keeps, of every *.json.bin file, the first COUNT tests that do not record an
address error (the core does not model address errors, so the runner skips
those tests anyway), and packs the files into a reproducible tar.xz archive.
"""
import io
import os
import struct
import sys
import tarfile

FILE_MAGIC = 0x1A3F5D71
ADDRESS_ERROR_KINDS = (4, 5)


def block_end(data, pos):
    return pos + struct.unpack_from("<I", data, pos)[0]


def has_address_error(data, record):
    name_block = record + 8
    initial = block_end(data, name_block)
    final = block_end(data, initial)
    bus = block_end(data, final)
    transactions = struct.unpack_from("<I", data, bus + 12)[0]
    pos = bus + 16
    for _ in range(transactions):
        kind = data[pos]
        if kind in ADDRESS_ERROR_KINDS:
            return True
        pos += 5 if kind == 0 else 25
    return False


def subset(data, count):
    magic, total = struct.unpack_from("<II", data, 0)
    if magic != FILE_MAGIC:
        raise ValueError("not a vector file")
    kept = []
    pos = 8
    for _ in range(total):
        end = block_end(data, pos)
        if not has_address_error(data, pos):
            kept.append(data[pos:end])
            if len(kept) == count:
                break
        pos = end
    return struct.pack("<II", FILE_MAGIC, len(kept)) + b"".join(kept)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    source, count, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    names = sorted(n for n in os.listdir(source) if n.endswith(".json.bin"))
    with tarfile.open(out, "w:xz", preset=9) as archive:
        for name in names:
            with open(os.path.join(source, name), "rb") as f:
                payload = subset(f.read(), count)
            info = tarfile.TarInfo(name)
            info.size = len(payload)
            info.mode = 0o644
            archive.addfile(info, io.BytesIO(payload))


if __name__ == "__main__":
    main()
