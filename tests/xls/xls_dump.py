#!/usr/bin/env python3
"""Reads an .xls file back for the tests and prints what it holds as JSON.

The contents come from xlrd (formatting_info=True): cell values and types, the resolved
style of every cell XF, merged ranges, column widths, row heights, the sheet name, and the
warnings xlrd logs while reading. Around that, this script walks the raw structures itself
and reports anything that breaks the file format's rules under "problems": the compound
file (FAT, DIFAT, directory, stream chain), record sizes, the shared-string table and its
CONTINUE records, EXTSST, INDEX and DBCELL, the order of the cell records.

Usage: xls_dump.py FILE            everything
       xls_dump.py --container FILE  compound-file facts and the stream's SHA-256 only
"""
import hashlib
import io
import json
import struct
import sys

import xlrd
from xlrd import compdoc

ENDOFCHAIN, FATSECT, DIFSECT, FREESECT = 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFC, 0xFFFFFFFF

REC_NAMES = {
    0x0809: "BOF", 0x000A: "EOF", 0x00E1: "INTERFACEHDR", 0x00C1: "MMS", 0x00E2: "INTERFACEEND",
    0x005C: "WRITEACCESS", 0x0042: "CODEPAGE", 0x0161: "DSF", 0x013D: "RRTABID",
    0x003D: "WINDOW1", 0x0040: "BACKUP", 0x008D: "HIDEOBJ", 0x0022: "DATE1904",
    0x000E: "CALCPRECISION", 0x01B7: "REFRESHALL", 0x00DA: "BOOKBOOL", 0x0031: "FONT",
    0x041E: "FORMAT", 0x00E0: "XF", 0x0293: "STYLE", 0x0160: "USESELFS", 0x0085: "BOUNDSHEET",
    0x008C: "COUNTRY", 0x00FC: "SST", 0x003C: "CONTINUE", 0x00FF: "EXTSST", 0x020B: "INDEX",
    0x000D: "CALCMODE", 0x000C: "CALCCOUNT", 0x000F: "CALCREFMODE", 0x0011: "CALCITER",
    0x0010: "CALCDELTA", 0x005F: "SAVERECALC", 0x002A: "PRINTHEADERS", 0x002B: "PRINTGRIDLINES",
    0x0082: "GRIDSET", 0x0080: "GUTS", 0x0225: "DEFAULTROWHEIGHT", 0x0081: "WSBOOL",
    0x0014: "HEADER", 0x0015: "FOOTER", 0x0083: "HCENTER", 0x0084: "VCENTER", 0x00A1: "SETUP",
    0x0055: "DEFCOLWIDTH", 0x007D: "COLINFO", 0x0200: "DIMENSIONS", 0x0208: "ROW",
    0x00FD: "LABELSST", 0x0203: "NUMBER", 0x0201: "BLANK", 0x00BD: "MULRK", 0x00BE: "MULBLANK",
    0x027E: "RK", 0x00D7: "DBCELL", 0x023E: "WINDOW2", 0x00E5: "MERGEDCELLS",
}
CELL_TYPES = {0x00FD, 0x0203, 0x0201, 0x00BD, 0x00BE, 0x027E}


class Problems(list):
    def add(self, text):
        if len(self) < 50:
            self.append(text)


def check_container(mem, problems):
    """Walks the compound file's own structures; returns facts and the Workbook stream."""
    if mem[:8] != b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1":
        problems.add("not a compound file")
        return {}, b""
    minor, major, order, sshift, mshift = struct.unpack_from("<HHHHH", mem, 0x18)
    if (major, order, sshift, mshift) != (3, 0xFFFE, 9, 6):
        problems.add("header: version %d, order %x, shifts %d/%d" % (major, order, sshift, mshift))
    (ndir, nfat, dir_start, _tx, cutoff, minifat_start, nminifat, difat_start,
     ndifat) = struct.unpack_from("<IIIIIIIII", mem, 0x28)
    if (len(mem) - 512) % 512:
        problems.add("file size %d is not 512 + whole sectors" % len(mem))
    nsect = (len(mem) - 512) // 512
    sector = lambda s: mem[512 + 512 * s: 1024 + 512 * s]

    fat_sectors = [x for x in struct.unpack_from("<109I", mem, 0x4C)]
    difat_chain = []
    s = difat_start
    while s != ENDOFCHAIN and len(difat_chain) <= nsect:
        if s >= nsect:
            problems.add("DIFAT sector %d past the end" % s)
            break
        difat_chain.append(s)
        entries = struct.unpack("<128I", sector(s))
        fat_sectors.extend(entries[:127])
        s = entries[127]
    if len(difat_chain) != ndifat:
        problems.add("header says %d DIFAT sectors, chain has %d" % (ndifat, len(difat_chain)))
    listed = [x for x in fat_sectors if x != FREESECT]
    if len(listed) != nfat:
        problems.add("header says %d FAT sectors, DIFAT lists %d" % (nfat, len(listed)))
    fat = []
    for x in listed:
        fat.extend(struct.unpack("<128I", sector(x)))
    if len(fat) < nsect:
        problems.add("FAT covers %d of %d sectors" % (len(fat), nsect))
        return {}, b""
    for x in listed:
        if fat[x] != FATSECT:
            problems.add("FAT sector %d is not marked as one" % x)
    for x in difat_chain:
        if fat[x] != DIFSECT:
            problems.add("DIFAT sector %d is not marked as one" % x)

    owner = {}

    def chain(start, name):
        out = []
        s = start
        while s != ENDOFCHAIN:
            if s >= nsect or s in owner:
                problems.add("%s chain reaches sector %d twice or past the end" % (name, s))
                break
            owner[s] = name
            out.append(s)
            s = fat[s]
        return out

    for x in listed:
        owner[x] = "FAT"
    for x in difat_chain:
        owner[x] = "DIFAT"
    directory = b"".join(sector(x) for x in chain(dir_start, "directory"))
    entries = {}
    for i in range(0, len(directory), 128):
        e = directory[i:i + 128]
        nlen = struct.unpack_from("<H", e, 0x40)[0]
        name = e[:max(0, nlen - 2)].decode("utf-16-le")
        etype = e[0x42]
        start, size = struct.unpack_from("<II", e, 0x74)
        if etype:
            entries[name] = (etype, start, size)
    root = entries.get("Root Entry")
    if not root or root[0] != 5:
        problems.add("no root entry")
    wb = entries.get("Workbook")
    stream = b""
    if not wb or wb[0] != 2:
        problems.add("no Workbook stream")
    else:
        if wb[2] < cutoff:
            problems.add("Workbook stream of %d bytes belongs in the mini stream" % wb[2])
        secs = chain(wb[1], "Workbook")
        stream = b"".join(sector(x) for x in secs)[:wb[2]]
        if len(secs) != (wb[2] + 511) // 512:
            problems.add("Workbook chain has %d sectors for %d bytes" % (len(secs), wb[2]))
    for x in range(nsect):
        if x not in owner and fat[x] != FREESECT:
            problems.add("sector %d is allocated but belongs to nothing" % x)
            break
    # xlrd's own reader must see the same stream.
    theirs = compdoc.CompDoc(mem, logfile=io.StringIO()).get_named_stream("Workbook")
    if theirs != stream:
        problems.add("xlrd reads a different Workbook stream")
    facts = {"fat_sectors": nfat, "difat_sectors": ndifat, "stream_size": len(stream),
             "sectors": nsect}
    return facts, stream


def records(stream, pos):
    """(position, type, data) up to and including the next EOF."""
    while pos + 4 <= len(stream):
        rtype, length = struct.unpack_from("<HH", stream, pos)
        yield pos, rtype, stream[pos + 4:pos + 4 + length]
        pos += 4 + length
        if rtype == 0x000A:
            return


def runs(recs):
    out = []
    for _pos, rtype, _data in recs:
        name = REC_NAMES.get(rtype, "0x%04X" % rtype)
        if out and out[-1][0] == name:
            out[-1][1] += 1
        else:
            out.append([name, 1])
    return out


def check_sst(recs, problems):
    """Walks SST + CONTINUE on its own and checks the EXTSST that follows."""
    sst_at = next((i for i, r in enumerate(recs) if r[1] == 0x00FC), None)
    if sst_at is None:
        problems.add("no SST")
        return {}
    parts = [recs[sst_at]]
    i = sst_at + 1
    while i < len(recs) and recs[i][1] == 0x003C:
        parts.append(recs[i])
        i += 1
    total, unique = struct.unpack_from("<II", parts[0][2], 0)
    starts = []  # (absolute stream position, offset inside its record incl. header)
    split = 0
    part, pos = 0, 8
    for n in range(unique):
        data = parts[part][2]
        if pos == len(data):
            part, pos = part + 1, 0
            data = parts[part][2]
        if pos + 3 > len(data):
            problems.add("string %d: header split across records" % n)
            return {}
        starts.append((parts[part][0] + 4 + pos, 4 + pos))
        nchars, flags = struct.unpack_from("<HB", data, pos)
        if flags & 0x0C:
            problems.add("string %d: rich text / phonetic flags set" % n)
        pos += 3
        got = 0
        while True:
            width = 2 if flags & 1 else 1
            take = min((len(data) - pos) // width, nchars - got)
            got += take
            pos += take * width
            if got == nchars:
                break
            split += 1
            part += 1
            if part >= len(parts):
                problems.add("string %d runs past the last CONTINUE" % n)
                return {}
            data, pos = parts[part][2], 1
            if data[0] not in (0, 1):
                problems.add("string %d: continued part starts with 0x%02x, not an option byte"
                             % (n, data[0]))
            flags = data[0]
    if part != len(parts) - 1 or pos != len(parts[-1][2]):
        problems.add("SST has bytes after its last string")
    ext = recs[i] if i < len(recs) else None
    if not ext or ext[1] != 0x00FF:
        problems.add("EXTSST does not follow the SST")
    else:
        dsst = struct.unpack_from("<H", ext[2], 0)[0]
        buckets = [struct.unpack_from("<IHH", ext[2], 2 + 8 * k) for k in range((len(ext[2]) - 2) // 8)]
        if dsst < 8 or len(buckets) != (unique + dsst - 1) // dsst:
            problems.add("EXTSST: %d strings per bucket, %d buckets for %d strings"
                         % (dsst, len(buckets), unique))
        for k, (ib, cb, _r) in enumerate(buckets):
            if k * dsst < unique and (ib, cb) != starts[k * dsst]:
                problems.add("EXTSST bucket %d points to %s, string starts at %s"
                             % (k, (ib, cb), starts[k * dsst]))
                break
    return {"records": len(parts), "split_strings": split, "total": total, "unique": unique}


def check_index(stream, recs, problems):
    """INDEX points at DEFCOLWIDTH and every DBCELL; each DBCELL points back at its rows."""
    by_pos = {pos: (rtype, data) for pos, rtype, data in recs}
    index = next((r for r in recs if r[1] == 0x020B), None)
    if not index:
        problems.add("no INDEX")
        return 0
    _res, rw_mic, rw_mac, ib_xf = struct.unpack_from("<IIII", index[2], 0)
    dbcells = [struct.unpack_from("<I", index[2], 16 + 4 * k)[0] for k in range((len(index[2]) - 16) // 4)]
    if by_pos.get(ib_xf, (None,))[0] != 0x0055:
        problems.add("INDEX does not point at DEFCOLWIDTH")
    expected = (rw_mac - 1) // 32 - rw_mic // 32 + 1 if rw_mac else 0
    if len(dbcells) != expected:
        problems.add("INDEX lists %d DBCELLs for rows %d..%d" % (len(dbcells), rw_mic, rw_mac))
    actual = [pos for pos, rtype, _d in recs if rtype == 0x00D7]
    if dbcells != actual:
        problems.add("INDEX DBCELL positions differ from the DBCELL records")
        return len(actual)
    for at in dbcells:
        data = by_pos[at][1]
        first_row = at - struct.unpack_from("<I", data, 0)[0]
        offsets = [struct.unpack_from("<H", data, 4 + 2 * k)[0] for k in range((len(data) - 4) // 2)]
        rows = []
        p = first_row
        while by_pos.get(p, (None,))[0] == 0x0208:
            rows.append(struct.unpack_from("<HHH", by_pos[p][1], 0))
            p += 4 + len(by_pos[p][1])
        if not rows or len(rows) != len(offsets):
            problems.add("DBCELL at %d: %d ROW records for %d offsets" % (at, len(rows), len(offsets)))
            continue
        if len({r[0] // 32 for r in rows}) != 1:
            problems.add("DBCELL at %d: a block spans more than 32 rows" % at)
        cell = first_row + 20
        for (rw, col_mic, col_mac), off in zip(rows, offsets):
            cell += off
            if col_mac > col_mic:
                rtype, cdata = by_pos.get(cell, (None, b""))
                if rtype not in CELL_TYPES or struct.unpack_from("<H", cdata, 0)[0] != rw:
                    problems.add("DBCELL at %d: row %d's first cell is not where it points" % (at, rw))
                    break
    return len(dbcells)


def check_cells(recs, problems):
    """Cells ascend by row then column, each inside its block's ROW record and DIMENSIONS."""
    dims = next((struct.unpack_from("<IIHH", d, 0) for _p, t, d in recs if t == 0x0200), None)
    if not dims:
        problems.add("no DIMENSIONS")
        return
    rw_mic, rw_mac, col_mic, col_mac = dims
    block_rows = {}
    previous = None
    in_cells = False
    for pos, rtype, data in recs:
        if rtype == 0x0208:
            if in_cells:
                block_rows, in_cells = {}, False
            rw, c_mic, c_mac = struct.unpack_from("<HHH", data, 0)
            block_rows[rw] = (c_mic, c_mac)
        elif rtype in CELL_TYPES:
            in_cells = True
            rw, col = struct.unpack_from("<HH", data, 0)
            if previous is not None and (rw, col) <= previous:
                problems.add("cell %s follows cell %s" % ((rw, col), previous))
            previous = (rw, col)
            c_mic, c_mac = block_rows.get(rw, (0, 0))
            if not c_mic <= col < c_mac:
                problems.add("cell %s is outside its ROW record" % ((rw, col),))
            if not (rw_mic <= rw < rw_mac and col_mic <= col < col_mac):
                problems.add("cell %s is outside DIMENSIONS" % ((rw, col),))


def main():
    args = sys.argv[1:]
    container_only = args and args[0] == "--container"
    path = args[-1]
    with open(path, "rb") as f:
        mem = f.read()
    problems = Problems()
    facts, stream = check_container(mem, problems)
    out = {"container": facts, "problems": problems}
    if container_only:
        out["sha256"] = hashlib.sha256(stream).hexdigest()
        print(json.dumps(out))
        return

    glob = list(records(stream, 0))
    for pos, rtype, data in glob:
        if len(data) > 8224:
            problems.add("globals record 0x%04X at %d has %d bytes" % (rtype, pos, len(data)))
    sheets = []
    for sheet_at in [struct.unpack_from("<I", d, 0)[0] for _p, t, d in glob if t == 0x0085]:
        recs = list(records(stream, sheet_at))
        if not recs or recs[0][1] != 0x0809:
            problems.add("sheet at %d does not start with BOF" % sheet_at)
        for pos, rtype, data in recs:
            if len(data) > 8224:
                problems.add("sheet record 0x%04X at %d has %d bytes" % (rtype, pos, len(data)))
        sheets.append(recs)
    sheet = sheets[0]
    out["sst"] = check_sst(glob, problems)
    out["dbcells"] = check_index(stream, sheet, problems)
    check_cells(sheet, problems)
    for recs in sheets[1:]:
        check_index(stream, recs, problems)
        check_cells(recs, problems)
    out["globals"] = runs(glob)
    out["sheet_records"] = runs(sheet)

    log = io.StringIO()
    book = xlrd.open_workbook(file_contents=mem, formatting_info=True, verbosity=1, logfile=log,
                              ragged_rows=True)
    out["warnings"] = [l for l in log.getvalue().splitlines()
                       if "WARNING" in l or "NOTE" in l or "***" in l]
    out["sheet_names"] = book.sheet_names()
    sh = book.sheet_by_index(0)
    values, types, xfs = [], [], []
    for r in range(sh.nrows):
        n = sh.row_len(r)
        values.append([sh.cell_value(r, c) if sh.cell_type(r, c) in (1, 2) else None for c in range(n)])
        types.append([sh.cell_type(r, c) for c in range(n)])
        xfs.append([sh.cell_xf_index(r, c) for c in range(n)])
    out["values"], out["types"], out["xfs"] = values, types, xfs

    def xf_info(x):
        xf = book.xf_list[x]
        font = book.font_list[xf.font_index]
        b = xf.border
        return {
            "font": {"name": font.name, "height": font.height, "bold": bool(font.bold),
                     "weight": font.weight, "italic": bool(font.italic)},
            "format": book.format_map[xf.format_key].format_str,
            "halign": xf.alignment.hor_align, "valign": xf.alignment.vert_align,
            "wrap": bool(xf.alignment.text_wrapped),
            "borders": [b.left_line_style, b.right_line_style, b.top_line_style, b.bottom_line_style],
            "border_colours": [b.left_colour_index, b.right_colour_index, b.top_colour_index,
                               b.bottom_colour_index],
            "diagonals": [b.diag_up, b.diag_down, b.diag_line_style],
            "is_style": bool(xf.is_style),
        }
    used = sorted({x for row in xfs for x in row})
    out["xf"] = {str(x): xf_info(x) for x in used}
    out["merged"] = [list(m) for m in sh.merged_cells]
    out["column_widths"] = {str(c): ci.width for c, ci in sh.colinfo_map.items()}
    out["row_heights"] = {str(r): [ri.height, bool(ri.height_mismatch)] for r, ri in sh.rowinfo_map.items()}
    # the sheets after the first: their values, merged ranges and column widths
    out["further_sheets"] = []
    for index in range(1, book.nsheets):
        more = book.sheet_by_index(index)
        out["further_sheets"].append({
            "name": more.name,
            "values": [[more.cell_value(r, c) if more.cell_type(r, c) in (1, 2) else None
                         for c in range(more.row_len(r))] for r in range(more.nrows)],
            "merged": [list(m) for m in more.merged_cells],
            "column_widths": {str(c): ci.width for c, ci in more.colinfo_map.items()},
        })
    print(json.dumps(out, ensure_ascii=False))


if __name__ == "__main__":
    main()
