"""Builds, byte by byte, the fixture tables of kinds that no Debian package ships: numbers ended by a
NUL byte, dBase III and IV memo files (.dbt), a Visual FoxPro table with date-time, currency,
double, integer fields and a memo file (.fpt), descriptors ended by 0x0A, and language driver
bytes of DOS and Japanese code pages. The layouts follow the published descriptions of the dBase
and FoxPro file formats; dbfread reads every one of them back (see README.md beside this script).

Usage: make_fixtures.py FOLDER    (writes the files into FOLDER)
"""

import datetime
import os
import struct
import sys


def table(version, fields, records, language_driver=0, terminator=b"\r", backlink=False):
    """fields: (name, letter, length, decimals); records: the bytes after the deletion flag (a
    leading '*' in the bytes of a record marks it deleted)."""
    header_length = 32 + 32 * len(fields) + 1 + (263 if backlink else 0)
    record_length = 1 + sum(f[2] for f in fields)
    out = bytearray(32)
    out[0], out[1], out[2], out[3] = version, 124, 3, 15
    struct.pack_into("<IHH", out, 4, len(records), header_length, record_length)
    out[29] = language_driver
    offset = 1
    for name, letter, length, decimals in fields:
        d = bytearray(32)
        d[0:len(name)] = name.encode("ascii")
        d[11] = ord(letter)
        struct.pack_into("<I", d, 12, offset)
        d[16], d[17] = length, decimals
        out += d
        offset += length
    out += terminator
    out += b"\0" * (header_length - len(out))
    for r in records:
        assert len(r) == record_length - 1 or (r[:1] == b"*" and len(r) == record_length), r
        out += r if r[:1] == b"*" else b" " + r
    out += b"\x1a"
    return bytes(out)


def c(text, length, encoding="cp1250"):
    data = text.encode(encoding)
    assert len(data) <= length
    return data.ljust(length, b" ")


def dbt3(memos):
    """dBase III: 512-byte blocks, block 0 the header (next free block), each memo ended by
    0x1A 0x1A. Returns the file and the block number of each memo."""
    blocks, out = [], bytearray(512)
    for memo in memos:
        blocks.append(len(out) // 512)
        data = memo + b"\x1a\x1a"
        out += data + b"\0" * (-len(data) % 512)
    struct.pack_into("<I", out, 0, len(out) // 512)
    return bytes(out), blocks


def dbt4(memos, block_size=512):
    """dBase IV: block size at bytes 20-21 of the header; each memo starts with FF FF 08 00 and
    its length, the 8 bytes of that start included."""
    blocks, out = [], bytearray(block_size)
    out[8:16] = b"MEMO4\0\0\0"
    struct.pack_into("<H", out, 20, block_size)
    for memo in memos:
        blocks.append(len(out) // block_size)
        data = b"\xff\xff\x08\x00" + struct.pack("<I", len(memo) + 8) + memo
        out += data + b"\0" * (-len(data) % block_size)
    struct.pack_into("<I", out, 0, len(out) // block_size)
    return bytes(out), blocks


def fpt(memos, block_size=64):
    """FoxPro: big-endian next free block at 0 and block size at 6; the header takes 512 bytes;
    each memo starts with its type (1: text) and length, big-endian."""
    out = bytearray(512)
    struct.pack_into(">H", out, 6, block_size)
    blocks = []
    for memo in memos:
        blocks.append(len(out) // block_size)
        data = struct.pack(">II", 1, len(memo)) + memo
        out += data + b"\0" * (-len(data) % block_size)
    struct.pack_into(">I", out, 0, len(out) // block_size)
    return bytes(out), blocks


def foxpro_time(moment):
    if moment is None:
        return b"\0" * 8
    day = moment.date().toordinal() + 1721425  # Julian day number
    ms = ((moment.hour * 60 + moment.minute) * 60 + moment.second) * 1000 + moment.microsecond // 1000
    return struct.pack("<II", day, ms)


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def build(folder):
    # Left-aligned numbers ended by NUL, as some shapefile writers leave them.
    write(folder, "nul_numbers.dbf", table(0x03, [("POLY_ID", "N", 2, 0), ("AREA", "N", 16, 3), ("NAME", "C", 8, 0)], [
        b"1\0" + b"72527513755.000\0" + c("Brno", 8),
        b"12" + b"      -12.500000" + c("Jihlava", 8),
        b"\0\0" + b"\0" * 16 + c("", 8),
        b"7\0" + b"3.25\0\0\0\0\0\0\0\0\0\0\0\0" + c("Tábor", 8),
    ]))

    # dBase III with a memo file (version 0x83), the program's Windows-1250 text.
    memos = ["Pšenice ozimá\r\ndruhá řádka".encode("cp1250"), b"", b"x" * 700]
    dbt, blocks = dbt3([m for m in memos if m])
    pointers = [b"%10d" % blocks[0], b" " * 10, b"%10d" % blocks[1]]
    write(folder, "memo3.dbt", dbt)
    write(folder, "memo3.dbf", table(0x83, [("NAME", "C", 8, 0), ("NOTE", "M", 10, 0)], [
        c("První", 8) + pointers[0],
        c("Prázdný", 8) + pointers[1],
        c("Dlouhý", 8) + pointers[2],
    ]))

    # dBase IV with a memo file (version 0x8B), Windows ANSI (0x57).
    dbt, blocks = dbt4(["København og Århus".encode("cp1252"), "é".encode("cp1252") * 1500])
    write(folder, "memo4.dbt", dbt)
    write(folder, "memo4.dbf", table(0x8B, [("CITY", "C", 12, 0), ("NOTE", "M", 10, 0)], [
        c("København", 12, "cp1252") + b"%10d" % blocks[0],
        c("Aarhus", 12, "cp1252") + b"%10d" % blocks[1],
        c("Odense", 12, "cp1252") + b"0".rjust(10),
    ], language_driver=0x57))

    # Visual FoxPro (version 0x30, 263-byte backlink after the descriptors), Windows ANSI (0x03).
    fpt_data, blocks = fpt(["Alto da Nação\r\nPernambuco".encode("cp1252"), b"short"])
    write(folder, "vfp.fpt", fpt_data)
    rows = [
        ("Nação", datetime.datetime(2012, 3, 15, 13, 45, 30, 250000), 9223372036854775807, 12.25, -5, blocks[0]),
        ("Zero", None, -1, -1.5e300, 0, 0),
        ("Max", datetime.datetime(1999, 12, 31, 23, 59, 59, 999000), 123456, 1e-7, 2 ** 31 - 1, blocks[1]),
        ("Min", datetime.datetime(1, 1, 1, 0, 0), -9223372036854775808, 0.1, -(2 ** 31), 0),
    ]
    write(folder, "vfp.dbf", table(0x30, [("NAME", "C", 10, 0), ("STAMP", "T", 8, 0), ("PRICE", "Y", 8, 4),
                                          ("RATIO", "B", 8, 0), ("COUNT", "I", 4, 0), ("NOTE", "M", 4, 0)],
                                   [c(n, 10, "cp1252") + foxpro_time(t) + struct.pack("<qdiI", y, b, i, m)
                                    for n, t, y, b, i, m in rows], language_driver=0x03, backlink=True))

    # Descriptors ended by 0x0A; the header length is right.
    write(folder, "header_lf.dbf", table(0x03, [("KOD", "C", 4, 0), ("KS", "N", 5, 0)], [
        c("A1", 4) + b"   12", c("B2", 4) + b"  -40",
    ], terminator=b"\n"))

    # Language drivers of a DOS Cyrillic (0x26, cp866) and a Japanese (0x13, cp932) code page.
    write(folder, "ld_cp866.dbf", table(0x03, [("GOROD", "C", 12, 0)], [
        c("Москва", 12, "cp866"), c("Санкт-Петер", 12, "cp866")], language_driver=0x26))
    write(folder, "ld_cp932.dbf", table(0x03, [("TOSHI", "C", 10, 0)], [
        c("東京", 10, "cp932"), c("大阪府", 10, "cp932")], language_driver=0x13))


if __name__ == "__main__":
    build(sys.argv[1])
