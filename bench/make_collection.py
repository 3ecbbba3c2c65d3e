#!/usr/bin/env python3
"""Writes a collection of N faces that all share one font's tables: a collection as large as a
CJK superfamily's, or larger, for timing and measuring --all-faces without hundreds of megabytes.

Usage: bench/make_collection.py FONT N OUT.ttc
"""
import struct
import sys


def main():
    font, count, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    data = bytearray(open(font, "rb").read())
    if data[:4] == b"ttcf":
        sys.exit("make_collection: give a single font, not a collection")
    header = 12 + 4 * count
    header += -header % 4  # tables stay 4-byte aligned
    # The face's table offsets count from the start of the file, which the header now precedes.
    tables = struct.unpack(">H", data[4:6])[0]
    for i in range(tables):
        entry = 12 + 16 * i + 8
        (offset,) = struct.unpack(">I", data[entry:entry + 4])
        data[entry:entry + 4] = struct.pack(">I", offset + header)
    head = b"ttcf" + struct.pack(">II", 0x00010000, count) + struct.pack(">I", header) * count
    with open(out, "wb") as f:
        f.write(head + bytes(header - len(head)) + data)


if __name__ == "__main__":
    main()
