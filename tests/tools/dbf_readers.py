"""kvor-dbf against independent dBase readers and writers.

A table that `kvor-dbf create` writes must read back with the same values in dbfread and in
GDAL; a table that GDAL writes must read back with the same values in `kvor-dbf dump`; the tables
of other programs under tests/tablestore/fixtures dump as dbfread and GDAL read them.

Usage: dbf_readers.py PATH-TO-kvor-dbf [RUNNER]
RUNNER starts a kvor-dbf built for another system (the Wine runner of a Windows build).
"""

import csv
import datetime
import decimal
import io
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import dbfread

KVOR_DBF = None  # the command that runs kvor-dbf, as a list

FIELDS = "NAZEV:C:28,NC:N:19:4,MNOZSTVI:N:10:2,KS:N:5,DATUM:D,OK:L"

# (NAZEV, NC, MNOZSTVI, KS, DATUM, OK) with None for null.
ROWS = [
    ("Pšenice ozimá", 12.5, 1234567.89, 7, datetime.date(2012, 3, 15), True),
    ("Žito, \"Dańkowskie\"", -3.25, 0.5, -12, datetime.date(1999, 12, 31), False),
    ("Ječmen jarní – sladovnický", 0.0, None, 0, None, None),
    (None, None, None, None, None, None),
    ("Čočka ŘĚŠČŽÝÁÍÉ ůú", 99999999999999.0, -999999.99, 99999, datetime.date(1, 1, 1), True),
]


def cell(value):
    if value is None:
        return ""
    if isinstance(value, bool):
        return "T" if value else "F"
    if isinstance(value, datetime.date):
        return "%04d-%02d-%02d" % (value.year, value.month, value.day)
    return str(value)


# What `info` and `dump` printed for the fixtures, which no test changes: a kvor-dbf built for
# Windows takes seconds to start under Wine, and the fixtures are read by many tests.
FIXTURE_OUTPUT = {}


def tool_output(args, text):
    key = (tuple(args), text)
    reads_a_fixture = len(args) > 1 and args[0] in ("info", "dump") and \
        os.path.abspath(args[1]).startswith(FIXTURES + os.sep)
    if reads_a_fixture and key in FIXTURE_OUTPUT:
        return FIXTURE_OUTPUT[key]
    proc = subprocess.run([*KVOR_DBF, *args], capture_output=True,
                          **({"text": True, "encoding": "utf-8"} if text else {}))
    if reads_a_fixture and proc.returncode == 0:
        FIXTURE_OUTPUT[key] = proc
    return proc


def run_tool(*args, check=True):
    proc = tool_output(args, text=True)
    if check and proc.returncode != 0:
        raise AssertionError("kvor-dbf %s failed (%d): %s" % (" ".join(args), proc.returncode, proc.stderr))
    return proc


def ogr_rows(path, encoding="CP1250"):
    """The table as GDAL reads it, through its CSV writer."""
    proc = subprocess.run(
        ["ogr2ogr", "-f", "CSV", "/vsistdout/", path, "-oo", "ENCODING=" + encoding],
        capture_output=True, text=True, encoding="utf-8", check=True)
    return list(csv.DictReader(io.StringIO(proc.stdout)))


class KvorDbfTablesReadElsewhere(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.dir.name, "cenik.dbf")
        source = os.path.join(self.dir.name, "in.csv")
        with open(source, "w", encoding="utf-8", newline="") as f:
            w = csv.writer(f, lineterminator="\n")
            w.writerow(["NAZEV", "NC", "MNOZSTVI", "KS", "DATUM", "OK"])
            for row in ROWS:
                w.writerow([cell(v) for v in row])
        run_tool("create", self.path, "--fields", FIELDS, "--csv", source)

    def tearDown(self):
        self.dir.cleanup()

    def test_dbfread_reads_the_same_values(self):
        table = dbfread.DBF(self.path, encoding="cp1250")
        self.assertEqual(table.field_names, ["NAZEV", "NC", "MNOZSTVI", "KS", "DATUM", "OK"])
        self.assertEqual([(f.type, f.length, f.decimal_count) for f in table.fields],
                         [("C", 28, 0), ("N", 19, 4), ("N", 10, 2), ("N", 5, 0), ("D", 8, 0), ("L", 1, 0)])
        records = list(table)
        self.assertEqual(len(records), len(ROWS))
        for record, expected in zip(records, ROWS):
            name, nc, amount, count, date, ok = expected
            # dbfread gives '' for a blank C field and None for blank numbers, dates and logicals.
            self.assertEqual(record["NAZEV"], name or "")
            self.assertEqual(record["NC"], nc)
            self.assertEqual(record["MNOZSTVI"], amount)
            self.assertEqual(record["KS"], count)
            self.assertEqual(record["DATUM"], date)
            self.assertEqual(record["OK"], ok)

    def test_gdal_reads_the_same_values(self):
        rows = ogr_rows(self.path)
        self.assertEqual(len(rows), len(ROWS))
        for row, expected in zip(rows, ROWS):
            name, nc, amount, count, date, ok = expected
            # GDAL trims a C field on both sides; these names have no leading blanks.
            self.assertEqual(row["NAZEV"], name or "")
            for key, value in (("NC", nc), ("MNOZSTVI", amount), ("KS", count)):
                if value is None:
                    self.assertEqual(row[key], "")
                else:
                    self.assertAlmostEqual(float(row[key]), value, places=4)
            expected_date = "" if date is None else "%04d/%02d/%02d" % (date.year, date.month, date.day)
            self.assertEqual(row["DATUM"], expected_date)
            self.assertEqual(row["OK"], "" if ok is None else ("T" if ok else "F"))

    def test_ogrinfo_lists_the_fields_and_values(self):
        summary = subprocess.run(["ogrinfo", "-so", "-al", "-oo", "ENCODING=CP1250", self.path],
                                 capture_output=True, text=True, encoding="utf-8", check=True).stdout
        self.assertIn("Feature Count: 5", summary)
        for line in ("NAZEV: String (28.0)", "NC: Real (19.4)", "MNOZSTVI: Real (10.2)", "KS: Integer (5.0)",
                     "DATUM: Date (10.0)", "OK: String (1.0)"):
            self.assertIn(line, summary)
        features = subprocess.run(["ogrinfo", "-q", "-al", "-oo", "ENCODING=CP1250", self.path],
                                  capture_output=True, text=True, encoding="utf-8", check=True).stdout
        for line in ("NAZEV (String) = Pšenice ozimá", "NC (Real) = 12.5000", "MNOZSTVI (Real) = 1234567.89",
                     "KS (Integer) = -12", "DATUM (Date) = 2012/03/15", "NAZEV (String) = Čočka ŘĚŠČŽÝÁÍÉ ůú",
                     "NAZEV (String) = (null)"):
            self.assertIn("  " + line + "\n", features)

    def test_info_and_dump_round_trip(self):
        info = run_tool("info", self.path).stdout.splitlines()
        self.assertIn("version: 0x03", info)
        self.assertIn("records: 5", info)
        self.assertIn("header length: %d" % (32 + 32 * 6 + 1), info)
        self.assertIn("record length: %d" % (1 + 28 + 19 + 10 + 5 + 8 + 1), info)
        self.assertEqual(info[-6:], ["NAZEV C 28 0", "NC N 19 4", "MNOZSTVI N 10 2", "KS N 5 0", "DATUM D 8 0",
                                     "OK L 1 0"])
        dumped = list(csv.reader(io.StringIO(run_tool("dump", self.path).stdout)))
        self.assertEqual(dumped[0], ["NAZEV", "NC", "MNOZSTVI", "KS", "DATUM", "OK"])
        self.assertEqual(dumped[1], ["Pšenice ozimá", "12.5000", "1234567.89", "7", "2012-03-15", "T"])
        self.assertEqual(dumped[4], ["", "", "", "", "", ""])
        # A second table made from the dump is the same file apart from its creation date.
        again = os.path.join(self.dir.name, "znovu.dbf")
        source = os.path.join(self.dir.name, "dump.csv")
        with open(source, "w", encoding="utf-8") as f:
            f.write(run_tool("dump", self.path).stdout)
        run_tool("create", again, "--fields", FIELDS, "--csv", source)
        with open(self.path, "rb") as a, open(again, "rb") as b:
            first, second = a.read(), b.read()
        self.assertEqual(first[:1] + first[4:], second[:1] + second[4:])


class LargeTablesReadElsewhere(unittest.TestCase):
    """kvor-dbf create writes a new table in blocks: a table of several blocks must read back
    record for record in dbfread and GDAL."""

    def test_every_record_reads_back(self):
        count = 10000
        expected = [("Odrůda č. %d" % i, i * 0.25 - 100.0, i % 1000, datetime.date(2012, 3, 15)
                     + datetime.timedelta(days=i), i % 2 == 0) for i in range(1, count + 1)]
        with tempfile.TemporaryDirectory() as d:
            source = os.path.join(d, "in.csv")
            with open(source, "w", encoding="utf-8", newline="") as f:
                w = csv.writer(f, lineterminator="\n")
                w.writerow(["NAZEV", "NC", "KS", "DATUM", "OK"])
                for row in expected:
                    w.writerow([cell(v) for v in row])
            path = os.path.join(d, "velka.dbf")
            run_tool("create", path, "--fields", "NAZEV:C:28,NC:N:19:4,KS:N:5,DATUM:D,OK:L", "--csv", source)
            theirs = [(r["NAZEV"], r["NC"], r["KS"], r["DATUM"], r["OK"])
                      for r in dbfread.DBF(path, encoding="cp1250")]
            self.assertEqual(theirs, expected)
            rows = ogr_rows(path)
            self.assertEqual(len(rows), count)
            for row, (name, nc, ks, date, ok) in zip(rows, expected):
                self.assertEqual((row["NAZEV"], float(row["NC"]), int(row["KS"]), row["DATUM"], row["OK"]),
                                 (name, nc, ks, date.strftime("%Y/%m/%d"), "T" if ok else "F"))


class GdalTablesReadByKvorDbf(unittest.TestCase):
    def test_ogr2ogr_table_dumps_the_same_values(self):
        with tempfile.TemporaryDirectory() as d:
            source = os.path.join(d, "odrudy.csv")
            with open(source, "w", encoding="utf-8", newline="") as f:
                f.write("NAZEV,CENA,POCET,DATUM\n")
                f.write("Pšenice ozimá,12.5,7,2012-03-15\n")
                f.write("\"Žito, jarní\",-3.25,-12,1999-12-31\n")
                f.write("Oves,,,\n")
            target = os.path.join(d, "odrudy.dbf")
            subprocess.run(["ogr2ogr", "-f", "ESRI Shapefile", target, source, "-oo", "AUTODETECT_TYPE=YES",
                            "-lco", "ENCODING=CP1250"], check=True, capture_output=True)
            info = run_tool("info", target).stdout
            self.assertIn("records: 3", info)
            rows = list(csv.DictReader(io.StringIO(run_tool("dump", target).stdout)))
            self.assertEqual([r["NAZEV"] for r in rows], ["Pšenice ozimá", "Žito, jarní", "Oves"])
            self.assertEqual([float(r["CENA"]) if r["CENA"] else None for r in rows], [12.5, -3.25, None])
            self.assertEqual([int(float(r["POCET"])) if r["POCET"] else None for r in rows], [7, -12, None])
            self.assertEqual([r["DATUM"] for r in rows], ["2012-03-15", "1999-12-31", ""])


def foreign_table(path, version, fields, records):
    """A table laid out byte by byte: fields as (name, letter, length, decimals), records as the
    bytes after the deletion flag."""
    import struct
    header_length = 32 + 32 * len(fields) + 1 + (263 if version == 0x30 else 0)
    record_length = 1 + sum(f[2] for f in fields)
    out = bytearray(32)
    out[0], out[1], out[2], out[3] = version, 124, 3, 15
    struct.pack_into("<IHH", out, 4, len(records), header_length, record_length)
    offset = 1
    for name, letter, length, decimals in fields:
        d = bytearray(32)
        d[0:len(name)] = name.encode("ascii")
        d[11] = ord(letter)
        struct.pack_into("<I", d, 12, offset)
        d[16], d[17] = length, decimals
        out += d
        offset += length
    out += b"\r"
    out += b"\0" * (header_length - len(out))
    for r in records:
        out += b" " + r
    out += b"\x1a"
    with open(path, "wb") as f:
        f.write(out)


class ForeignTablesReadAsOthersReadThem(unittest.TestCase):
    """Field kinds the program never writes, in files of other programs: kvor-dbf must give the
    values that dbfread gives (binary I, O and Y fields) and that GDAL gives (wide N fields)."""

    def test_foxpro_binary_fields_match_dbfread(self):
        import struct
        rows = [(-5, 12.25, 123456), (0, 0.0, -1), (2 ** 31 - 1, -1.5e300, 0), (-(2 ** 31), 1e-7, 2 ** 62)]
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "vfp.dbf")
            foreign_table(path, 0x30, [("CISLO", "I", 4, 0), ("DBL", "O", 8, 0), ("CENA", "Y", 8, 4)],
                          [struct.pack("<idq", *r) for r in rows])
            expected = list(dbfread.DBF(path))
            dumped = list(csv.DictReader(io.StringIO(run_tool("dump", path).stdout)))
            self.assertEqual(len(dumped), len(expected))
            for ours, theirs in zip(dumped, expected):
                self.assertEqual(int(ours["CISLO"]), theirs["CISLO"])
                self.assertEqual(float(ours["DBL"]), theirs["DBL"])
                self.assertEqual(round(float(ours["CENA"]), 4), float(theirs["CENA"]))

    def test_wide_numbers_match_gdal(self):
        texts = [b"1234567890.12", b"-98765432109876543210.5", b"abc", b"", b"12345678901234567890123456789012345.5"]
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "siroke.dbf")
            foreign_table(path, 0x03, [("SIROKE", "N", 40, 2)], [t.rjust(40) for t in texts])
            theirs = [r["SIROKE"] for r in ogr_rows(path)]
            # A row of one null cell is an empty line, which csv.reader gives as [].
            ours = [r[0] if r else "" for r in csv.reader(io.StringIO(run_tool("dump", path).stdout))][1:]
            self.assertEqual(len(ours), len(theirs))
            for a, b in zip(ours, theirs):
                if b == "":
                    self.assertEqual(a, "")
                else:
                    self.assertAlmostEqual(float(a), float(b), delta=abs(float(b)) * 1e-15)

    def test_upper_case_file_name_is_found(self):
        with tempfile.TemporaryDirectory() as d:
            foreign_table(os.path.join(d, "CENIK.DBF"), 0x03, [("DRUH", "C", 5, 0)], [b"Oves "])
            for name in ("CENIK.DBF", "cenik.dbf", "Cenik.Dbf"):
                with self.subTest(name=name):
                    info = run_tool("info", os.path.join(d, name)).stdout
                    self.assertIn("records: 1", info)
            self.assertEqual(os.listdir(d), ["CENIK.DBF"])


class Failures(unittest.TestCase):
    def test_bad_files_and_arguments_fail_with_a_message(self):
        with tempfile.TemporaryDirectory() as d:
            bad = os.path.join(d, "spatny.dbf")
            with open(bad, "wb") as f:
                f.write(b"\x31" + b"\0" * 40)
            cases = [
                (("info", bad), "Invalid database file"),
                (("dump", os.path.join(d, "chybi.dbf")), "Cannot open file"),
                (("create", os.path.join(d, "x.dbf"), "--fields", "A:C:300"), "Invalid field size"),
                (("create", os.path.join(d, "y.dbf"), "--fields", "A:X:3"), "A:X:3"),
                (("nic",), "kvor-dbf"),
            ]
            for args, message in cases:
                with self.subTest(args=args):
                    proc = run_tool(*args, check=False)
                    self.assertEqual(proc.returncode, 1)
                    self.assertIn(message, proc.stderr)
                    self.assertEqual(proc.stdout, "")

    def test_a_number_too_wide_stops_create(self):
        with tempfile.TemporaryDirectory() as d:
            source = os.path.join(d, "in.csv")
            with open(source, "w", encoding="utf-8") as f:
                f.write("KS\n12\n123456\n")
            target = os.path.join(d, "ks.dbf")
            proc = run_tool("create", target, "--fields", "KS:N:5", "--csv", source, check=False)
            self.assertEqual(proc.returncode, 1)
            self.assertIn("KS", proc.stderr)
            # The rows before the refused one are in the table, and nothing was cut.
            self.assertEqual([r["KS"] for r in dbfread.DBF(target)], [12])


FIXTURES = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tablestore", "fixtures"))

# Each fixture with the code page that its .cpg file or language driver byte names (what dbfread
# is told, since it reads no .cpg), whether dbfread and GDAL read it, and whether `create` can
# make its fields again (N fields wider than 20 it cannot).
FIXTURE_CASES = [
    # file, code page, dbfread, gdal, round trip
    ("co45_d90.dbf", "cp437", True, True, True),
    ("fylk-val.dbf", "cp437", True, True, True),
    ("world.dbf", "cp1252", True, True, False),
    ("boundaries.dbf", "cp1250", True, True, True),
    ("naturalearth_cities.dbf", "latin1", True, True, True),
    ("rgdal_point.dbf", "cp852", True, True, True),
    ("goshp_polygon.dbf", "cp1252", True, True, True),
    ("ncp.dbf", "cp1252", True, True, True),
    ("nul_numbers.dbf", "cp1250", False, True, True),
    ("memo3.dbf", "cp1250", True, False, False),
    ("memo4.dbf", "cp1252", True, False, False),
    ("vfp.dbf", "cp1252", True, False, False),
    ("header_lf.dbf", "cp1250", True, True, True),
    ("ld_cp866.dbf", "cp866", True, True, True),
    ("ld_cp932.dbf", "cp932", True, True, True),
]


def raw_numbers(path, name):
    """The text of number field `name` in every live record, straight from the bytes: cut at a NUL,
    blanks and asterisks taken away."""
    import struct
    with open(path, "rb") as f:
        data = f.read()
    count, header_length, record_length = struct.unpack_from("<IHH", data, 4)
    pos, offset = 32, 1
    while data[pos] not in (0x0D, 0x0A):
        field = data[pos:pos + 11].split(b"\0")[0].decode("ascii")
        length = data[pos + 16]
        if field == name:
            break
        offset += length
        pos += 32
    texts = []
    for r in range(count):
        record = data[header_length + r * record_length:header_length + (r + 1) * record_length]
        if record[:1] == b"*":
            continue
        texts.append(record[offset:offset + length].split(b"\0")[0].strip(b" *").decode("ascii"))
    return texts


def dumped(path, *extra):
    """The rows of `kvor-dbf dump`, line breaks inside values as they are."""
    proc = tool_output(("dump", path, *extra), text=False)
    proc.check_returncode()
    return list(csv.DictReader(io.StringIO(proc.stdout.decode("utf-8"), newline="")))


class FixturesReadAsOthersReadThem(unittest.TestCase):
    """Tables other programs wrote: every value of `kvor-dbf dump` is the one dbfread and GDAL
    read, every number has exactly the digits of the file."""

    def check_value(self, field, ours, theirs, where):
        if field.type == "C":
            self.assertEqual(ours, theirs or "", where)
        elif field.type in "NF":
            if theirs is None:
                self.assertEqual(ours, "", where)
            else:
                self.assertEqual(float(ours), float(theirs), where)
        elif field.type == "D":
            self.assertEqual(ours, theirs.isoformat() if theirs else "", where)
        elif field.type == "L":
            self.assertEqual(ours, {True: "T", False: "F", None: ""}[theirs], where)
        elif field.type == "T":
            self.assertEqual(ours, theirs.isoformat(timespec="milliseconds") if theirs else "", where)
        elif field.type == "Y":
            self.assertEqual(decimal.Decimal(ours), theirs, where)
        elif field.type in "BI":
            self.assertEqual(float(ours), float(theirs), where)
        elif field.type == "M":
            # dBase IV memo lengths count their 8-byte block header; dbfread reads 8 bytes more,
            # the padding NULs after the memo.
            self.assertEqual(ours, (theirs or "").rstrip("\0"), where)
        else:
            self.fail("%s: no comparison for type %s" % (where, field.type))

    def test_values_agree_with_dbfread(self):
        for name, codepage, by_dbfread, _, _ in FIXTURE_CASES:
            if not by_dbfread:
                continue
            with self.subTest(fixture=name):
                path = os.path.join(FIXTURES, name)
                table = dbfread.DBF(path, encoding=codepage, char_decode_errors="strict")
                theirs = list(table)
                ours = dumped(path)
                self.assertEqual(len(ours), len(theirs))
                for i, (mine, other) in enumerate(zip(ours, theirs)):
                    for field in table.fields:
                        self.check_value(field, mine[field.name], other[field.name],
                                         "%s record %d field %s" % (name, i + 1, field.name))

    def test_values_agree_with_gdal(self):
        for name, codepage, _, by_gdal, _ in FIXTURE_CASES:
            if not by_gdal:
                continue
            with self.subTest(fixture=name):
                path = os.path.join(FIXTURES, name)
                ours = dumped(path)
                theirs = ogr_rows(path, codepage.replace("latin1", "ISO-8859-1"))
                self.assertEqual(len(ours), len(theirs))
                for mine, other in zip(ours, theirs):
                    other.pop("", None)  # GDAL ends the rows of a one-field table with a comma
                    self.assertEqual(set(mine), set(other))
                    for key in mine:
                        if mine[key] and other[key] and mine[key][0] in "-0123456789" and \
                                other[key].replace(".", "", 1).lstrip("-").isdigit():
                            # GDAL writes a number with the decimals the field declares.
                            places = len(other[key].partition(".")[2])
                            # It passes them through a double, which may add digits beyond
                            # the 17th that the file does not hold.
                            self.assertEqual(float(round(decimal.Decimal(mine[key]), places)), float(other[key]), key)
                        elif "/" in other[key]:
                            self.assertEqual(mine[key], other[key].replace("/", "-"), key)
                        else:
                            # GDAL trims text on both sides.
                            self.assertEqual(mine[key].strip(), other[key].strip(), key)

    def test_numbers_keep_the_digits_of_the_file(self):
        for name, _, _, _, _ in FIXTURE_CASES:
            path = os.path.join(FIXTURES, name)
            table = dbfread.DBF(path, encoding="latin1", load=False)
            ours = dumped(path)
            for field in table.fields:
                if field.type not in "NF":
                    continue
                with self.subTest(fixture=name, field=field.name):
                    raw = raw_numbers(path, field.name)
                    for mine, text in zip(ours, raw):
                        if text:
                            self.assertEqual(decimal.Decimal(mine[field.name]), decimal.Decimal(text))
                            self.assertNotIn("e", mine[field.name].lower())
                        else:
                            self.assertEqual(mine[field.name], "")

    def test_dump_create_round_trip(self):
        for name, codepage, by_dbfread, _, round_trip in FIXTURE_CASES:
            if not round_trip:
                continue
            with self.subTest(fixture=name), tempfile.TemporaryDirectory() as d:
                path = os.path.join(FIXTURES, name)
                specs = []
                for line in run_tool("info", path).stdout.splitlines()[-int(
                        run_tool("info", path).stdout.split("fields: ")[1].split()[0]):]:
                    field, letter, length, decimals = line.split()
                    letter = "N" if letter == "F" else letter
                    specs.append("%s:%s:%s:%s" % (field, letter, length, decimals) if letter in "CN"
                                 else "%s:%s" % (field, letter))
                source = os.path.join(d, "dump.csv")
                with open(source, "w", encoding="utf-8") as f:
                    f.write(run_tool("dump", path).stdout)
                again = os.path.join(d, "znovu.dbf")
                run_tool("create", again, "--fields", ",".join(specs), "--csv", source, "--codepage", codepage)
                # The copy names its code page in a .cpg file, so it dumps the same text and the
                # same numbers (filled up with zeros to the decimals of their fields).
                numbers = [s.split(":")[0] for s in specs if s.split(":")[1] == "N"]
                numeric = lambda r: {k: decimal.Decimal(v) if k in numbers and v else v for k, v in r.items()}
                self.assertEqual([numeric(r) for r in dumped(again)], [numeric(r) for r in dumped(path)])
                copy = list(dbfread.DBF(again, encoding=codepage, char_decode_errors="strict"))
                if by_dbfread:
                    original = list(dbfread.DBF(path, encoding=codepage))
                    self.assertEqual([dict(r) for r in copy], [dict(r) for r in original])

    def test_code_page_comes_from_cpg_then_language_driver_then_default(self):
        cases = [
            ("naturalearth_cities.dbf", (), "code page: ISO-8859-1 (soubor naturalearth_cities.cpg)"),
            ("ld_cp866.dbf", (), "code page: IBM866 (jazykový ovladač 0x26)"),
            ("world.dbf", (), "code page: windows-1252 (jazykový ovladač 0x57)"),
            ("boundaries.dbf", (), "code page: windows-1250 (výchozí, jazykový ovladač 0x00 nic neurčuje)"),
            ("world.dbf", ("--codepage", "1250"), "code page: windows-1250 (--codepage)"),
        ]
        for name, extra, line in cases:
            with self.subTest(fixture=name, extra=extra):
                self.assertIn(line, run_tool("info", os.path.join(FIXTURES, name), *extra).stdout.splitlines())
        # The override reaches the text: the rgdal file's .cpg says 852, its bytes are Windows-1250.
        path = os.path.join(FIXTURES, "rgdal_point.dbf")
        self.assertEqual(dumped(path)[0]["NAZEV"], "St°Ýte× nad Ludinou")
        self.assertEqual(dumped(path, "--codepage", "cp1250")[0]["NAZEV"], "Střítež nad Ludinou")

    def test_version_is_named_by_the_version_byte(self):
        for name, family in (("co45_d90.dbf", "dBase III+ (no memo)"), ("memo3.dbf", "dBase III+ with memo (.dbt)"),
                             ("memo4.dbf", "dBase IV with memo (.dbt)"), ("vfp.dbf", "Visual FoxPro")):
            with self.subTest(fixture=name):
                self.assertIn("family: " + family, run_tool("info", os.path.join(FIXTURES, name)).stdout)

    def test_missing_or_damaged_memo_file_is_an_error_naming_it(self):
        with tempfile.TemporaryDirectory() as d:
            for base, memo in (("memo3", "memo3.dbt"), ("vfp", "vfp.fpt")):
                table = os.path.join(d, base + ".dbf")
                shutil.copy(os.path.join(FIXTURES, base + ".dbf"), table)
                with self.subTest(memo=memo, case="missing"):
                    proc = run_tool("dump", table, check=False)
                    self.assertEqual(proc.returncode, 1)
                    self.assertIn(memo, proc.stderr)
                    self.assertIn("chybí", proc.stderr)
                with open(os.path.join(FIXTURES, memo), "rb") as f:
                    head = f.read(520)
                with open(os.path.join(d, memo), "wb") as f:
                    f.write(head)
                with self.subTest(memo=memo, case="cut short"):
                    proc = run_tool("dump", table, check=False)
                    self.assertEqual(proc.returncode, 1)
                    self.assertIn(memo, proc.stderr)
                    self.assertIn("poškozený", proc.stderr)
                os.remove(os.path.join(d, memo))

    def test_empty_values_of_a_one_field_table_come_back(self):
        with tempfile.TemporaryDirectory() as d:
            source = os.path.join(d, "in.csv")
            with open(source, "w", encoding="utf-8") as f:
                f.write("KOD\nA\n\"\"\n\"\"\n\"\"\n\"a\nb\"\n")
            first = os.path.join(d, "a.dbf")
            run_tool("create", first, "--fields", "KOD:C:3", "--csv", source)
            # A line break inside a value is dumped as it is (not as CR LF on Windows).
            self.assertEqual(dumped(first)[-1]["KOD"], "a\nb")
            with open(source, "w", encoding="utf-8") as f:
                f.write(run_tool("dump", first).stdout)
            second = os.path.join(d, "b.dbf")
            run_tool("create", second, "--fields", "KOD:C:3", "--csv", source)
            self.assertEqual([r["KOD"] for r in dbfread.DBF(second)], ["A", "", "", "", "a\nb"])


if __name__ == "__main__":
    KVOR_DBF = [os.path.abspath(sys.argv.pop(1))]
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        KVOR_DBF.insert(0, sys.argv.pop(1))
    unittest.main(verbosity=2)
