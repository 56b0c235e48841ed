#!/usr/bin/env python3
"""Compares our reading of workbooks with LibreOffice Calc's, cell by cell.

Usage: scripts/check-with-calc.py [--corvanta PATH] FILE...

Each sheet as Calc shows it (headless CSV export, formatted as shown) against
`corvanta --dump-workbook FILE --sheet N`. A developer's check of the test
fixtures and the demo price lists; it needs /usr/bin/soffice and is not part of
CI. Told apart from real differences:
  - a date Calc shows in another format (M/D/YYYY, YYYY/M/D) that is the same day;
  - a boolean Calc shows as 1 or 0 (a cell with the General format) while its
    own .xlsx of the file holds it as a boolean.
Exit status 1 when any other cell differs or a file cannot be read by one side.
"""
import csv
import glob
import io
import os
import re
import subprocess
import sys
import tempfile
import zipfile

CSV_FILTER = 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1'


def soffice(args):
    return subprocess.run(['soffice', '--headless'] + args, capture_output=True, text=True, timeout=600)


def grid(text):
    rows = [list(r) for r in csv.reader(io.StringIO(text))]
    for r in rows:
        while r and r[-1] == '':
            r.pop()
    while rows and not rows[-1]:
        rows.pop()
    return rows


def same_date(ours, calc):
    m = re.fullmatch(r'(\d{4})-(\d\d)-(\d\d)( \d\d:\d\d:\d\d)?', ours)
    if not m:
        return False
    day = (int(m.group(1)), int(m.group(2)), int(m.group(3)), (m.group(4) or '').strip())
    n = re.fullmatch(r'(\d\d?)/(\d\d?)/(\d{2,4})( .*)?', calc)
    if n:
        y = int(n.group(3)) if len(n.group(3)) == 4 else 2000 + int(n.group(3))
        return day == (y, int(n.group(1)), int(n.group(2)), (n.group(4) or '').strip())
    n = re.fullmatch(r'(\d{4})/(\d\d?)/(\d\d?)( .*)?', calc)
    return bool(n) and day == (int(n.group(1)), int(n.group(2)), int(n.group(3)), (n.group(4) or '').strip())


def calc_types(path):
    """Calc's type of each cell, from its own .xlsx of the file: {(sheet, "A1"): "b"}."""
    out = tempfile.mkdtemp()
    soffice(['--convert-to', 'xlsx', '--outdir', out, path])
    made = glob.glob(os.path.join(out, '*.xlsx'))
    types = {}
    if made:
        z = zipfile.ZipFile(made[0])
        parts = [n for n in z.namelist() if re.fullmatch(r'xl/worksheets/sheet\d+\.xml', n)]
        parts.sort(key=lambda n: int(re.findall(r'\d+', n)[0]))
        for i, part in enumerate(parts):
            for ref, t in re.findall(r'<c r="([A-Z]+\d+)"[^>]*?t="(\w+)"', z.read(part).decode()):
                types[(i, ref)] = t
    return types


def cell_ref(r, c):
    name = ''
    c += 1
    while c:
        c, d = divmod(c - 1, 26)
        name = chr(65 + d) + name
    return f'{name}{r + 1}'


def check(corvanta, path):
    out = tempfile.mkdtemp()
    log = soffice(['--convert-to', CSV_FILTER, '--outdir', out, path]).stdout
    # "Writing sheet NAME -> FILE" per sheet, in order; one sheet writes no such line.
    calc_sheets = re.findall(r'Writing sheet .* -> (.*\.csv)', log) or sorted(glob.glob(os.path.join(out, '*.csv')))
    ours = []
    n = 1
    while True:
        d = subprocess.run([corvanta, '--dump-workbook', path, '--sheet', str(n)], capture_output=True, text=True)
        if d.returncode != 0:
            if n == 1:
                reason = (d.stderr.strip().splitlines() or ['?'])[-1]
                print(f'{path}: ours refuses it ({reason}); Calc: {len(calc_sheets)} sheet(s)')
                return 1
            break
        ours.append(d.stdout)
        n += 1
    if len(ours) != len(calc_sheets):
        print(f'{path}: {len(ours)} sheets, Calc {len(calc_sheets)}')
        return 1
    cells = bad = dates = booleans = 0
    types = None
    for s, (mine, calc_file) in enumerate(zip(ours, calc_sheets)):
        a = grid(mine)
        b = grid(open(calc_file, encoding='utf-8').read())
        for r in range(max(len(a), len(b))):
            ra = a[r] if r < len(a) else []
            rb = b[r] if r < len(b) else []
            for c in range(max(len(ra), len(rb))):
                va = ra[c] if c < len(ra) else ''
                vb = rb[c] if c < len(rb) else ''
                cells += 1
                if va == vb:
                    continue
                if same_date(va, vb):
                    dates += 1
                    continue
                if (va, vb) in (('TRUE', '1'), ('FALSE', '0')):
                    if types is None:
                        types = calc_types(path)
                    if types.get((s, cell_ref(r, c))) == 'b':
                        booleans += 1
                        continue
                bad += 1
                print(f'{path} sheet {s + 1} {cell_ref(r, c)}: ours {va!r}, Calc {vb!r}')
    note = ''
    if dates:
        note += f'; {dates} dates the same in another format'
    if booleans:
        note += f'; {booleans} booleans Calc shows as 1/0'
    print(f'{path}: {len(ours)} sheets, {cells} cells, {bad} differ{note}')
    return 1 if bad else 0


def main():
    args = sys.argv[1:]
    corvanta = os.path.join(os.path.dirname(__file__), '..', 'build', 'bin', 'corvanta')
    if args[:1] == ['--corvanta']:
        corvanta, args = args[1], args[2:]
    status = 0
    for path in args:
        status |= check(corvanta, path)
    sys.exit(status)


if __name__ == '__main__':
    main()
