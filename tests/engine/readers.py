#!/usr/bin/python3
"""The programs users open our files with, reading them back: Gnumeric (ssconvert) and
LibreOffice (soffice, headless) for XLSX and CSV, and Python's csv module in strict mode for
CSV. Each reader's values are compared with what openpyxl reads (XLSX) or what the csv module
reads (CSV); any difference, or a complaint of a reader, is printed and the exit status is 1.

  readers.py gnumeric FILE.xlsx...     Gnumeric against openpyxl
  readers.py libreoffice FILE.xlsx...  LibreOffice against openpyxl, one soffice for all files
  readers.py csv SEPARATOR FILE.csv... the csv module in strict mode: prints the rows it
                                       reads, one repr() per line
  readers.py csv-libreoffice SEPARATOR FILE.csv...
                                       LibreOffice against the csv module, one soffice for all

A LibreOffice run gets a profile of its own, copied from one made once per machine (making a
profile takes seconds): runs in parallel do not share one."""
import csv
import datetime
import fcntl
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import warnings

# The system's folder, whatever TMPDIR a test gives the program under test: the readers' files
# are not that program's, and the profile is made once for all tests.
tempfile.tempdir = "/tmp"

# ST_Xstring's escapes, as spreadsheet programs decode them: "_x005F_" stands for "_".
ESCAPE = re.compile(r"_x([0-9A-Fa-f]{4})_")


def unescape(text):
    return ESCAPE.sub(lambda m: chr(int(m.group(1), 16)), text)


def shown_date(value, number_format):
    """A date as a spreadsheet shows it in one of our formats, rounded to what is shown."""
    places = 0
    if "ss." in number_format:
        places = len(number_format.split("ss.", 1)[1])
    step = datetime.timedelta(microseconds=10 ** (6 - places))
    rounded = datetime.datetime.min + round((value - datetime.datetime.min) / step) * step
    if "hh" not in number_format:
        return rounded.strftime("%Y-%m-%d")
    text = rounded.strftime("%Y-%m-%d %H:%M:%S")
    if places:
        text += "." + ("%06d" % rounded.microsecond)[:places]
    return text


def expected_sheets(path):
    """openpyxl's sheets: [(title, rows)], each cell ("s", text), ("n", number) or ("-",)."""
    import openpyxl
    warnings.simplefilter("error")
    book = openpyxl.load_workbook(path)
    sheets = []
    for sheet in book.worksheets:
        rows = []
        for row in sheet.iter_rows():
            cells = []
            for cell in row:
                v = cell.value
                if v is None:
                    cells.append(("-",))
                elif isinstance(v, bool) or isinstance(v, (int, float)):
                    cells.append(("n", float(v)))
                elif isinstance(v, datetime.datetime):
                    cells.append(("s", shown_date(v, cell.number_format)))
                else:
                    cells.append(("s", unescape(v)))
            rows.append(cells)
        sheets.append((sheet.title, rows))
    return sheets


def trimmed(rows):
    """Rows without the empty cells and rows a reader may add at the ends."""
    out = [list(r) for r in rows]
    for r in out:
        while r and r[-1] in (("-",), ("s", ""), ""):
            r.pop()
    while out and not out[-1]:
        out.pop()
    return out


def number_of(text):
    try:
        return float(text.replace("\u2212", "-"))
    except ValueError:
        return None


def compare(reader, title, expected, got, problems):
    """`got`: rows of texts as the reader shows them."""
    expected = trimmed(expected)
    got = trimmed(got)
    if len(expected) != len(got):
        problems.append("%s: sheet %r has %d rows, openpyxl reads %d"
                        % (reader, title, len(got), len(expected)))
    for r, (want_row, got_row) in enumerate(zip(expected, got)):
        if len(want_row) != len(got_row):
            problems.append("%s: sheet %r row %d has %d cells, openpyxl reads %d: %r"
                            % (reader, title, r + 1, len(got_row), len(want_row), got_row))
            continue
        for c, (want, text) in enumerate(zip(want_row, got_row)):
            ok = True
            if want[0] == "-":
                ok = text == ""
            elif want[0] == "n":
                n = number_of(text)
                ok = n is not None and (n == want[1] or
                                        math.isclose(n, want[1], rel_tol=1e-12, abs_tol=1e-300))
            else:
                ok = text == want[1]
            if not ok:
                problems.append("%s: sheet %r cell %d,%d reads %r, openpyxl %r"
                                % (reader, title, r + 1, c + 1, text, want))


def read_csv_file(path, delimiter=","):
    with open(path, newline="", encoding="utf-8-sig") as f:
        return list(csv.reader(f, delimiter=delimiter))


def run(command, problems, what):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    out = done.stdout.decode("utf-8", "replace")
    if done.returncode != 0:
        problems.append("%s failed (%d): %s" % (what, done.returncode, out))
    return out


def gnumeric(paths, problems):
    for path in paths:
        with tempfile.TemporaryDirectory() as folder:
            out = run(["ssconvert", "-S", "-T", "Gnumeric_stf:stf_assistant", "-O",
                       "format=preserve", path, os.path.join(folder, "sheet.%n.%s.csv")],
                      problems, "ssconvert " + path)
            if out.strip():
                problems.append("ssconvert complains about %s: %s" % (path, out.strip()))
            files = {}
            for name in os.listdir(folder):
                number, title = name[len("sheet."):-len(".csv")].split(".", 1)
                files[int(number)] = (title, os.path.join(folder, name))
            expected = expected_sheets(path)
            titles = [files[k][0] for k in sorted(files)]
            if titles != [t for t, _ in expected]:
                problems.append("gnumeric: %s has sheets %r, openpyxl reads %r"
                                % (path, titles, [t for t, _ in expected]))
                continue
            for (title, rows), k in zip(expected, sorted(files)):
                # Gnumeric 1.12 leaves ST_Xstring's escapes as they are written; Excel and
                # LibreOffice decode them. Decoded here, so that the rest is compared.
                got = [[unescape(t) for t in row] for row in read_csv_file(files[k][1])]
                compare("gnumeric", title, rows, got, problems)


def profile_template():
    """A LibreOffice profile made once per machine, under a lock."""
    template = os.path.join(tempfile.gettempdir(), "vexa-libreoffice-profile-%d" % os.getuid())
    with open(template + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.isdir(os.path.join(template, "user")):
            shutil.rmtree(template, ignore_errors=True)
            with tempfile.TemporaryDirectory() as folder:
                empty = os.path.join(folder, "empty.csv")
                open(empty, "w").close()
                subprocess.run(["soffice", "-env:UserInstallation=file://" + template,
                                "--headless", "--convert-to", "xlsx", "--outdir", folder, empty],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return template


def libreoffice(inputs, filter_options, folder, problems):
    """Converts every input to CSV files in `folder` with one soffice."""
    profile = os.path.join(folder, "profile")
    shutil.copytree(profile_template(), profile)
    out = os.path.join(folder, "out")
    command = ["soffice", "-env:UserInstallation=file://" + profile, "--headless"]
    command += filter_options
    command += ["--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,"
                "false,false,false,-1", "--outdir", out] + inputs
    run(command, problems, "soffice")
    return out


def libreoffice_workbooks(paths, problems):
    with tempfile.TemporaryDirectory() as folder:
        inputs = []
        for i, path in enumerate(paths):
            inputs.append(os.path.join(folder, "book%d.xlsx" % i))
            shutil.copyfile(path, inputs[-1])
        out = libreoffice(inputs, [], folder, problems)
        made = os.listdir(out) if os.path.isdir(out) else []
        for i, path in enumerate(paths):
            expected = expected_sheets(path)
            for title, rows in expected:
                name = "book%d-%s.csv" % (i, title)
                if name not in made:
                    problems.append("libreoffice: %s: no sheet %r (it wrote %r)"
                                    % (path, title, sorted(made)))
                    continue
                compare("libreoffice", title, rows, read_csv_file(os.path.join(out, name)),
                        problems)
            extra = [m for m in made if m.startswith("book%d-" % i) and
                     m not in ["book%d-%s.csv" % (i, t) for t, _ in expected]]
            if extra:
                problems.append("libreoffice: %s has more sheets: %r" % (path, extra))


def csv_files(separator, paths, problems, show=True):
    """The csv module in strict mode."""
    read = []
    for path in paths:
        with open(path, "rb") as f:
            data = f.read()
        try:
            text = data.decode("utf-8")
        except UnicodeDecodeError as e:
            problems.append("%s is not UTF-8: %s" % (path, e))
            text = data.decode("utf-8", "replace")
        if "\0" in text:
            problems.append("%s holds a NUL byte" % path)
        if text.startswith("\ufeff"):
            text = text[1:]
        try:
            rows = list(csv.reader(text.splitlines(keepends=True), delimiter=separator,
                                   strict=True))
        except csv.Error as e:
            problems.append("%s: the csv module (strict) fails: %s" % (path, e))
            rows = []
        read.append(rows)
        if show:
            for row in rows:
                print(repr(row))
    return read


def csv_libreoffice(separator, paths, problems):
    """LibreOffice, every column as text, against the csv module."""
    read = csv_files(separator, paths, problems, False)
    with tempfile.TemporaryDirectory() as folder:
        inputs = []
        for i, path in enumerate(paths):
            inputs.append(os.path.join(folder, "file%d.csv" % i))
            shutil.copyfile(path, inputs[-1])
        columns = max([len(r) for rows in read for r in rows] + [1])
        # Every column as text (2), so that LibreOffice keeps what it reads as it is.
        formats = "/".join("%d/2" % (c + 1) for c in range(columns))
        infilter = "CSV:%d,34,76,1,%s,0,false,false,false,false" % (ord(separator), formats)
        out = libreoffice(inputs, ["--infilter=" + infilter], folder, problems)
        for i, path in enumerate(paths):
            made = [m for m in os.listdir(out) if m.startswith("file%d-" % i)] \
                if os.path.isdir(out) else []
            if len(made) != 1:
                problems.append("libreoffice: %s gave %r" % (path, made))
                continue
            got = read_csv_file(os.path.join(out, made[0]))
            # A cell of LibreOffice breaks its lines with LF alone: a CR in a field, or CR LF,
            # is read as one.
            lines = lambda t: t.replace("\r\n", "\n").replace("\r", "\n")
            compare("libreoffice", path, [[("s", lines(t)) for t in r] for r in read[i]], got,
                    problems)


def main():
    problems = []
    kind = sys.argv[1]
    if kind == "gnumeric":
        gnumeric(sys.argv[2:], problems)
    elif kind == "libreoffice":
        libreoffice_workbooks(sys.argv[2:], problems)
    elif kind == "csv":
        csv_files(sys.argv[2], sys.argv[3:], problems)
    elif kind == "csv-libreoffice":
        csv_libreoffice(sys.argv[2], sys.argv[3:], problems)
    else:
        sys.exit("unknown reader %s" % kind)
    for p in problems:
        print("PROBLEM " + p)
    sys.exit(1 if problems else 0)


main()
