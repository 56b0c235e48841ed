// The compound file holding an .xls, and the BIFF records FreeXL does not hand
// over as they are (booleans, errors, formulas' results). Offsets and sizes stated in the file
// are checked before use; chains of sectors are followed with a mark per sector,
// so a loop ends at the first sector seen twice.
#include "platform/excel/Biff.h"

#include "platform/excel/Book.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace pellor::excel::biff {

namespace {

constexpr quint32 EndOfChain = 0xFFFFFFFEu;
constexpr quint32 NoStream = 0xFFFFFFFFu;
constexpr qsizetype HeaderSize = 512;
constexpr qsizetype DirEntrySize = 128;
constexpr qsizetype MiniSectorSize = 64;
constexpr int HeaderDifatEntries = 109;

quint16 u16(const char *p)
{
    const auto *b = reinterpret_cast<const uchar *>(p);
    return quint16(b[0] | (b[1] << 8));
}

quint32 u32(const char *p)
{
    const auto *b = reinterpret_cast<const uchar *>(p);
    return quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24);
}

// Sectors of one size over a buffer: the file's regular sectors (after the
// header) or the mini stream's 64-byte sectors. The last one may be short when
// the buffer ends inside it.
struct Sectors {
    const QByteArray *data = nullptr;
    qsizetype base = 0;   // offset of sector 0
    qsizetype size = 0;   // bytes per sector
    quint32 count() const
    {
        const qsizetype bytes = data->size() - base;
        if (bytes <= 0)
            return 0;
        return quint32(std::min<qsizetype>((bytes + size - 1) / size, std::numeric_limits<quint32>::max() - 8));
    }
    // Bytes of sector `n` (short or empty at the end of the buffer).
    QByteArrayView sector(quint32 n) const
    {
        const qsizetype at = base + qsizetype(n) * size;
        if (n >= count() || at >= data->size())
            return {};
        return QByteArrayView(data->constData() + at, std::min(size, data->size() - at));
    }
};

// Follows the chain from `start` through `fat`, appending the sectors to `out`
// until `size` bytes are there (or, with `toEnd`, until the chain ends). False
// on a sector out of range, a loop, or a chain too short for the size.
bool readChain(const Sectors &sectors, const std::vector<quint32> &fat, quint32 start, quint64 size, bool toEnd,
               QByteArray *out)
{
    out->clear();
    const quint32 count = std::min<quint64>(sectors.count(), fat.size());
    if (!toEnd && size > quint64(count) * quint64(sectors.size))
        return false;
    std::vector<bool> seen(count, false);
    quint32 s = start;
    while (toEnd || quint64(out->size()) < size) {
        if (toEnd && s == EndOfChain)
            return true;
        if (s >= count || seen[s])
            return false;
        seen[s] = true;
        const QByteArrayView bytes = sectors.sector(s);
        out->append(bytes.data(), bytes.size());
        // Only the last sector a stream needs may be cut short by the end of the file.
        if (bytes.size() < sectors.size && (toEnd || quint64(out->size()) < size))
            return false;
        s = fat[s];
    }
    out->truncate(qsizetype(size));
    return true;
}

std::vector<quint32> entries(const QByteArray &bytes)
{
    std::vector<quint32> v(size_t(bytes.size() / 4));
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = u32(bytes.constData() + i * 4);
    return v;
}

QString entryName(const char *entry)
{
    const quint16 bytes = u16(entry + 0x40);
    if (bytes < 2 || bytes > 64 || bytes % 2)
        return {};
    QString name;
    for (int i = 0; i < bytes / 2 - 1; ++i)
        name.append(QChar(u16(entry + 2 * i)));
    return name;
}

} // namespace

bool compoundStream(const QByteArray &file, const QStringList &names, QByteArray *out)
{
    out->clear();
    if (file.size() < HeaderSize || !file.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
        return false;
    const char *h = file.constData();
    const quint16 major = u16(h + 0x1A);
    const quint16 shift = u16(h + 0x1E);
    if (u16(h + 0x1C) != 0xFFFE || u16(h + 0x20) != 6)
        return false;
    if (!((major == 3 && shift == 9) || (major == 4 && shift == 12)))
        return false;
    Sectors regular{&file, qsizetype(1) << shift, qsizetype(1) << shift};
    const quint32 sectorCount = regular.count();
    const qsizetype perSector = regular.size / 4;

    // The sectors of the allocation table: 109 listed in the header, the rest in
    // a chain of further list sectors (each ending with the next one's index).
    const quint32 fatSectors = u32(h + 0x2C);
    if (fatSectors > sectorCount)
        return false;
    std::vector<quint32> fatList;
    for (int i = 0; i < HeaderDifatEntries && fatList.size() < fatSectors; ++i)
        fatList.push_back(u32(h + 0x4C + 4 * i));
    quint32 difat = u32(h + 0x44);
    std::vector<bool> seenDifat(sectorCount, false);
    while (fatList.size() < fatSectors) {
        if (difat >= sectorCount || seenDifat[difat])
            return false;
        seenDifat[difat] = true;
        const QByteArrayView sector = regular.sector(difat);
        if (sector.size() < regular.size)
            return false;
        for (qsizetype i = 0; i < perSector - 1 && fatList.size() < fatSectors; ++i)
            fatList.push_back(u32(sector.data() + 4 * i));
        difat = u32(sector.data() + 4 * (perSector - 1));
    }
    std::vector<quint32> fat;
    fat.reserve(fatList.size() * size_t(perSector));
    for (quint32 s : fatList) {
        const QByteArrayView sector = regular.sector(s);
        if (sector.size() < regular.size)
            return false;
        for (qsizetype i = 0; i < perSector; ++i)
            fat.push_back(u32(sector.data() + 4 * i));
    }

    QByteArray dir;
    if (!readChain(regular, fat, u32(h + 0x30), 0, true, &dir))
        return false;
    const quint32 dirCount = quint32(dir.size() / DirEntrySize);
    if (dirCount == 0 || quint8(dir.at(0x42)) != 5)
        return false;
    auto entry = [&](quint32 i) { return dir.constData() + qsizetype(i) * DirEntrySize; };

    // The root's children form a tree of siblings; walk it with a mark per entry.
    quint32 found = NoStream;
    std::vector<bool> seen(dirCount, false);
    std::vector<quint32> stack{u32(entry(0) + 0x4C)};
    while (!stack.empty() && found == NoStream) {
        const quint32 i = stack.back();
        stack.pop_back();
        if (i >= dirCount || seen[i])
            continue;
        seen[i] = true;
        const char *e = entry(i);
        if (quint8(e[0x42]) == 2) {
            const QString name = entryName(e);
            for (const QString &wanted : names)
                if (name.compare(wanted, Qt::CaseInsensitive) == 0)
                    found = i;
        }
        stack.push_back(u32(e + 0x44));
        stack.push_back(u32(e + 0x48));
    }
    if (found == NoStream)
        return false;

    const char *e = entry(found);
    const quint32 start = u32(e + 0x74);
    // Version 3 files keep only the low half of the size (the high half may be garbage).
    const quint64 size = major == 3 ? quint64(u32(e + 0x78)) : (quint64(u32(e + 0x78)) | (quint64(u32(e + 0x7C)) << 32));
    if (size >= u32(h + 0x38))
        return readChain(regular, fat, start, size, false, out);

    // A small stream lies in the mini stream, which is the root entry's stream.
    QByteArray miniFatBytes, mini;
    const quint64 rootSize = major == 3 ? quint64(u32(entry(0) + 0x78))
                                        : (quint64(u32(entry(0) + 0x78)) | (quint64(u32(entry(0) + 0x7C)) << 32));
    if (!readChain(regular, fat, u32(h + 0x3C), 0, true, &miniFatBytes)
        || !readChain(regular, fat, u32(entry(0) + 0x74), rootSize, false, &mini))
        return false;
    const Sectors small{&mini, 0, MiniSectorSize};
    return readChain(small, entries(miniFatBytes), start, size, false, out);
}

QByteArray regularCompoundFile(const QByteArray &workbook)
{
    constexpr int Sector = 512, Padded = 4096, DataSectors = Padded / Sector;
    if (workbook.size() >= Padded)
        return {};
    auto put32 = [](QByteArray &b, qsizetype at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    auto put16 = [](QByteArray &b, qsizetype at, quint16 v) {
        b[at] = char(v & 0xFF);
        b[at + 1] = char(v >> 8);
    };
    auto sector = [](int n) { return qsizetype(Sector) * (n + 1); };
    // Sector 0 the allocation table, 1 the directory, 2 ... 9 the stream.
    QByteArray file(sector(2 + DataSectors), '\0');
    file.replace(0, 8, QByteArray::fromHex("D0CF11E0A1B11AE1"));
    put16(file, 0x18, 0x3E);
    put16(file, 0x1A, 3);
    put16(file, 0x1C, 0xFFFE);
    put16(file, 0x1E, 9);
    put16(file, 0x20, 6);
    put32(file, 0x2C, 1);
    put32(file, 0x30, 1);
    put32(file, 0x38, Padded);
    put32(file, 0x3C, EndOfChain);
    put32(file, 0x44, EndOfChain);
    for (int i = 0; i < HeaderDifatEntries; ++i)
        put32(file, 0x4C + 4 * i, i == 0 ? 0 : NoStream);
    for (int i = 0; i < Sector / 4; ++i)
        put32(file, sector(0) + 4 * i, NoStream);
    put32(file, sector(0), 0xFFFFFFFDu);   // the table's own sector
    put32(file, sector(0) + 4, EndOfChain);
    for (int i = 0; i < DataSectors; ++i)
        put32(file, sector(0) + 4 * (2 + i), i + 1 < DataSectors ? quint32(3 + i) : EndOfChain);
    auto entry = [&](int i, const QString &name, int type, quint32 child, quint32 start, quint32 size) {
        const qsizetype at = sector(1) + DirEntrySize * i;
        for (int c = 0; c < name.size(); ++c)
            put16(file, at + 2 * c, name.at(c).unicode());
        put16(file, at + 0x40, quint16(name.isEmpty() ? 0 : 2 * (name.size() + 1)));
        file[at + 0x42] = char(type);
        file[at + 0x43] = char(1);   // black
        put32(file, at + 0x44, NoStream);
        put32(file, at + 0x48, NoStream);
        put32(file, at + 0x4C, child);
        put32(file, at + 0x74, start);
        put32(file, at + 0x78, size);
    };
    entry(0, QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0);
    entry(1, QStringLiteral("Workbook"), 2, NoStream, 2, Padded);
    entry(2, QString(), 0, NoStream, 0, 0);
    entry(3, QString(), 0, NoStream, 0, 0);
    file.replace(sector(2), workbook.size(), workbook);
    return file;
}

bool workbookStream(const QByteArray &file, QByteArray *out)
{
    return compoundStream(file, {QStringLiteral("Workbook")}, out)
           || compoundStream(file, {QStringLiteral("Book")}, out);
}

QString errorText(int code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    default: return {};
    }
}

namespace {

enum Record : quint16 {
    BOF = 0x0809,
    EOF_ = 0x000A,
    BOUNDSHEET = 0x0085,
    CODEPAGE = 0x0042,
    DATEMODE = 0x0022,
    FILEPASS = 0x002F,
    FORMAT = 0x041E,
    XF = 0x00E0,
    BOOLERR = 0x0205,
    FORMULA = 0x0006,
    STRING = 0x0207,
};

struct Bound {
    quint32 pos = 0;
    QString name;
};

// What the cells' values need from the globals.
struct Globals {
    bool biff8 = true;
    int codepage = 0;
    bool date1904 = false;
    QHash<int, QString> formats;   // number format codes by id
    QVector<int> xfFormats;        // the number format id of each cell format
    bool isDate(int xf) const
    {
        if (xf < 0 || xf >= xfFormats.size())
            return false;
        const int id = xfFormats.at(xf);
        const auto code = formats.constFind(id);
        return code != formats.constEnd() ? isDateFormat(*code) : isBuiltinDateFormat(id);
    }
};

QString codepageText(const QByteArray &bytes, int codepage)
{
    if (codepage > 0 && codepage != 1200 && codepage != 367) {
        for (const QString &name : {QStringLiteral("windows-%1").arg(codepage), QStringLiteral("CP%1").arg(codepage)}) {
            QStringDecoder dec(name.toLatin1().constData());
            if (dec.isValid())
                return dec.decode(bytes);
        }
    }
    return QString::fromLatin1(bytes);
}

// A BIFF8 string of `chars` characters at `p` (a flags byte, then the
// characters, one or two bytes each), as much of it as lies before `end`; rich
// text runs and phonetic data after the characters are skipped by the caller's
// record length.
QString biff8Text(const char *p, const char *end, int chars)
{
    if (p >= end)
        return {};
    const quint8 flags = quint8(*p++);
    int skip = 0;
    if (flags & 0x08)   // rich text: the run count comes first
        skip += 2;
    if (flags & 0x04)   // phonetic: its size comes first
        skip += 4;
    if (end - p < skip)
        return {};
    p += skip;
    const bool wide = flags & 1;
    chars = int(std::min<qsizetype>(chars, (end - p) / (wide ? 2 : 1)));
    QString text;
    text.reserve(chars);
    for (int i = 0; i < chars; ++i)
        text.append(wide ? QChar(u16(p + 2 * i)) : QChar(quint8(p[i])));
    return text;
}

QString recordText(const Globals &g, const char *p, const char *end, bool longCount)
{
    const int countSize = longCount ? 2 : 1;
    if (end - p < countSize)
        return {};
    const int chars = longCount ? u16(p) : quint8(*p);
    p += countSize;
    if (g.biff8)
        return biff8Text(p, end, chars);
    return codepageText(QByteArray(p, std::min<qsizetype>(chars, end - p)), g.codepage);
}

// The cells of one sheet's records in [from, to): the sheet's own level only
// (charts embedded in it bring their own BOF ... EOF).
QVector<Cell> sheetCells(const QByteArray &wb, qsizetype from, qsizetype to, const Globals &g)
{
    QVector<Cell> cells;
    int depth = 0;
    int pending = -1;   // the cell of a formula whose text follows in a STRING record
    for (qsizetype at = from; at + 4 <= to;) {
        const quint16 type = u16(wb.constData() + at);
        const qsizetype len = u16(wb.constData() + at + 2);
        const char *d = wb.constData() + at + 4;
        if (at + 4 + len > to)
            break;
        at += 4 + len;
        if (type == BOF) {
            ++depth;
            continue;
        }
        if (type == EOF_) {
            if (--depth <= 0)
                break;
            continue;
        }
        if (depth != 1)
            continue;
        const int row = len >= 4 ? int(u16(d)) + 1 : 0;
        const int column = len >= 4 ? int(u16(d + 2)) + 1 : 0;
        if (type == BOOLERR && len >= 8) {
            const quint8 value = quint8(d[6]);
            if (d[7] == 0)
                cells.append({row, column, QVariant(value != 0)});
            else if (!errorText(value).isEmpty())
                cells.append({row, column, QVariant(errorText(value))});
        } else if (type == FORMULA && len >= 20) {
            pending = -1;
            if (u16(d + 12) != 0xFFFF) {
                double v;
                memcpy(&v, d + 6, sizeof v);   // little-endian, as the machines we run on
                const int xf = u16(d + 4);
                cells.append({row, column, g.isDate(xf) ? serialDate(v, g.date1904) : numberValue(v)});
                continue;
            }
            // Not a number: the first byte says what, the third holds a boolean or an error.
            const quint8 kind = quint8(d[6]);
            const quint8 value = quint8(d[8]);
            if (kind == 0) {
                pending = int(cells.size());
                cells.append({row, column, QVariant()});
            } else if (kind == 1) {
                cells.append({row, column, QVariant(value != 0)});
            } else if (kind == 2 && !errorText(value).isEmpty()) {
                cells.append({row, column, QVariant(errorText(value))});
            }
        } else if (type == STRING) {
            if (pending >= 0) {
                const QString text = recordText(g, d, d + len, true);
                if (!text.isEmpty())
                    cells[pending].value = text;
            }
            pending = -1;
        }
    }
    // A formula's text that never came stays an empty cell.
    cells.erase(std::remove_if(cells.begin(), cells.end(), [](const Cell &c) { return c.value.isNull(); }),
                cells.end());
    return cells;
}

} // namespace

QVector<SheetCells> ownCells(const QByteArray &wb)
{
    // The globals: BOF of a BIFF5 or BIFF8 workbook, then the formats, the date
    // system and the sheet list.
    if (wb.size() < 8 || u16(wb.constData()) != BOF || u16(wb.constData() + 2) < 4)
        return {};
    const quint16 version = u16(wb.constData() + 4);
    if (version != 0x0500 && version != 0x0600)
        return {};
    Globals g;
    g.biff8 = version == 0x0600;
    QVector<Bound> bounds;
    qsizetype at = 0;
    while (at + 4 <= wb.size()) {
        const quint16 type = u16(wb.constData() + at);
        const qsizetype len = u16(wb.constData() + at + 2);
        const char *d = wb.constData() + at + 4;
        if (at + 4 + len > wb.size())
            return {};
        at += 4 + len;
        if (type == EOF_)
            break;
        if (type == FILEPASS)
            return {};   // what follows is enciphered
        if (type == CODEPAGE && len >= 2) {
            g.codepage = u16(d);
        } else if (type == DATEMODE && len >= 2) {
            g.date1904 = u16(d) != 0;
        } else if (type == FORMAT && len >= 3) {
            g.formats.insert(u16(d), recordText(g, d + 2, d + len, g.biff8));
        } else if (type == XF && len >= 4) {
            g.xfFormats.append(u16(d + 2));
        } else if (type == BOUNDSHEET && len >= 7) {
            Bound b;
            b.pos = u32(d);
            b.name = recordText(g, d + 6, d + len, false);
            bounds.append(b);
        }
    }

    // Each sheet's records run from its BOF to its EOF, and never into the next
    // sheet's: a sheet list pointing into itself costs one pass over the stream.
    std::vector<qsizetype> starts;
    for (const Bound &b : bounds)
        starts.push_back(qsizetype(b.pos));
    std::sort(starts.begin(), starts.end());
    QVector<SheetCells> out;
    for (const Bound &b : bounds) {
        SheetCells sheet{b.name, {}};
        const qsizetype from = qsizetype(b.pos);
        const auto next = std::upper_bound(starts.begin(), starts.end(), from);
        const qsizetype to = next == starts.end() ? wb.size() : std::min(*next, wb.size());
        const auto same = std::equal_range(starts.begin(), starts.end(), from);
        const bool duplicate = same.second - same.first > 1;
        if (!duplicate && from >= at && from + 4 <= wb.size() && u16(wb.constData() + from) == BOF)
            sheet.cells = sheetCells(wb, from, to, g);
        out.append(sheet);
    }
    return out;
}

} // namespace pellor::excel::biff
