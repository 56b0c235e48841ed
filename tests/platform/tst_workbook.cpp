// The workbook readers and the spreadsheet facade: values of every kind from
// .xlsx (written by our writer and by hand), .xls (fixture written by another
// program) and .csv; files that are no workbook; the workbook window.
#include "platform/excel/Biff.h"
#include "platform/excel/Book.h"
#include "platform/excel/ExcelApplication.h"
#include "platform/excel/WorkbookWindow.h"
#include "platform/excel/XlsxWriter.h"

#include <QFile>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QPointer>
#include <QStringEncoder>
#include <QTest>

#include <zip.h>

using namespace pellor::excel;

namespace {

// An .xlsx made of the given parts, zipped as they are.
QString writeZip(const QString &path, const QList<QPair<QString, QByteArray>> &parts)
{
    // With ZIP_TRUNCATE an existing file at path is replaced; when zip_open fails, the empty
    // string is returned instead of the path.
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return {};
    for (const auto &p : parts) {
        // libzip reads the buffers at zip_close: hand it copies it frees itself.
        void *copy = malloc(size_t(p.second.size()));
        memcpy(copy, p.second.constData(), size_t(p.second.size()));
        zip_source_t *src = zip_source_buffer(z, copy, zip_uint64_t(p.second.size()), 1);
        // Part names go in as UTF-8 and are flagged as such, so non-ASCII names are stored as
        // given.
        zip_file_add(z, p.first.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
    }
    // The archive is written only at zip_close, which is also when libzip reads the copied
    // buffers.
    zip_close(z);
    return path;
}

// Targets are relative to xl/, where workbook.xml lives: the sheet, the shared strings and the
// styles.
const QByteArray kWorkbookRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
    "</Relationships>";

// Builds a one-sheet .xlsx named 价格 around sheetData; workbookPr, when given, is placed inside
// <x:workbook> just before <x:sheets>, and the workbook part uses the x: prefix for its namespace.
QList<QPair<QString, QByteArray>> handMadeParts(const QByteArray &sheetData, const QByteArray &workbookPr = {})
{
    // uniqueCount states far more strings than the three <si> present; string 1 is split in two
    // runs plus a phonetic guide and string 2 is text that looks like a number. The s attribute
    // indexes cellXfs: 0 uses format 0, 1 the custom year-month-day format, 2 a format whose
    // letters are all inside quotes, 3 built-in format 22. <dimension> says A1:A1 whatever the
    // cells are.
    return {
        {QStringLiteral("[Content_Types].xml"),
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
         "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
         "</Types>"},
        {QStringLiteral("_rels/.rels"),
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
         "</Relationships>"},
        {QStringLiteral("xl/workbook.xml"),
         "<x:workbook xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
             + workbookPr + "<x:sheets><x:sheet name=\"价格\" sheetId=\"1\" r:id=\"rId1\"/></x:sheets></x:workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), kWorkbookRels},
        {QStringLiteral("xl/sharedStrings.xml"),
         "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" uniqueCount=\"999999999\">"
         "<si><t>plain</t></si>"
         "<si><r><t>rich </t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">text </t></r><rPh><t>ふりがな</t></rPh></si>"
         "<si><t>0042</t></si></sst>"},
        {QStringLiteral("xl/styles.xml"),
         "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<numFmts><numFmt numFmtId=\"170\" formatCode=\"[$-804]yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
         "<numFmt numFmtId=\"171\" formatCode=\"&quot;days&quot;\\ 0.00\"/></numFmts>"
         "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"170\"/><xf numFmtId=\"171\"/><xf numFmtId=\"22\"/></cellXfs>"
         "</styleSheet>"},
        {QStringLiteral("xl/worksheets/sheet1.xml"),
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<dimension ref=\"A1:A1\"/><sheetData>" + sheetData + "</sheetData></worksheet>"},
    };
}

// A version 3 compound file holding the one stream `name`: under 4096 bytes in
// the mini stream, as the format wants it. Sectors: 0 the allocation table, 1 the
// directory, 2 the mini allocation table, 3... the data.
QByteArray makeCompoundFile(const QString &name, const QByteArray &data)
{
    // Writes v little-endian, lowest byte at `at`.
    auto put32 = [](QByteArray &b, int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    auto put16 = [](QByteArray &b, int at, quint16 v) {
        b[at] = char(v & 0xFF);
        b[at + 1] = char(v >> 8);
    };
    // end closes a chain and none marks an unused slot; the tables below are filled with these two
    // values.
    const quint32 end = 0xFFFFFFFE, none = 0xFFFFFFFF;
    // Streams under 4096 bytes go to the mini stream in 64-byte units; larger ones in whole
    // 512-byte sectors.
    const bool mini = data.size() < 4096;
    // For 1000 bytes: mini, so payload rounds up to 1024 (16 units) and dataSectors = (1024 + 511)
    // / 512 = 2. For 5000 bytes payload stays 5000 and dataSectors = 10.
    const int payload = mini ? (int(data.size()) + 63) / 64 * 64 : int(data.size());
    const int dataSectors = (payload + 511) / 512;
    // The 512-byte header, sectors 0 to 2 and the data: 5000 bytes give 512 * (4 + 10) = 7168
    // bytes.
    QByteArray file(512 * (4 + dataSectors), '\0');
    file.replace(0, 8, QByteArray::fromHex("D0CF11E0A1B11AE1"));
    put16(file, 0x18, 0x3E);
    put16(file, 0x1A, 3);
    put16(file, 0x1C, 0xFFFE);
    put16(file, 0x1E, 9);
    put16(file, 0x20, 6);
    // 0x2C holds the allocation-table count (1 here), which the table-count rows below patch.
    put32(file, 0x2C, 1);
    put32(file, 0x30, 1);
    put32(file, 0x38, 4096);
    // These two fields point to the mini allocation table, sector 2 and one sector long, only when
    // the stream is mini.
    put32(file, 0x3C, mini ? 2 : end);
    put32(file, 0x40, mini ? 1 : 0);
    put32(file, 0x44, end);
    // The header's own list of allocation-table sectors: the first entry names sector 0 and the
    // other 108 are none.
    for (int i = 0; i < 109; ++i)
        put32(file, 0x4C + 4 * i, i == 0 ? 0 : none);
    // Sector n starts at 512 * (n + 1) because the header takes the first 512 bytes: sector 0 at
    // 512, sector 3 at 2048.
    auto sector = [](int n) { return 512 * (n + 1); };
    // Every entry starts as none; sector 0's own entry is then marked, and sectors 1 and 2 each
    // get a one-sector chain.
    for (int i = 0; i < 128; ++i)
        put32(file, sector(0) + 4 * i, none);
    put32(file, sector(0), 0xFFFFFFFD);
    put32(file, sector(0) + 4, end);
    put32(file, sector(0) + 8, end);
    // The data sectors chain in order: sector 3 + i names 4 + i and the last ends, so 10 data
    // sectors run 3, 4, ..., 12.
    for (int i = 0; i < dataSectors; ++i)
        put32(file, sector(0) + 4 * (3 + i), i + 1 < dataSectors ? quint32(4 + i) : end);
    for (int i = 0; i < 128; ++i)
        put32(file, sector(2) + 4 * i, none);
    // For a mini stream its 64-byte units chain in order too: 1024 bytes give 16 entries, the 16th
    // ending.
    for (int i = 0; mini && i < payload / 64; ++i)
        put32(file, sector(2) + 4 * i, i + 1 < payload / 64 ? quint32(i + 1) : end);
    // Writes directory entry i, 128 bytes each in sector 1: the UTF-16 name and its byte length
    // with the terminator (18 for "Workbook"), the type, two links left as none, the child, the
    // start and the size.
    auto entry = [&](int i, const QString &n, int type, quint32 child, quint32 start, quint32 size) {
        const int at = sector(1) + 128 * i;
        for (int c = 0; c < n.size(); ++c)
            put16(file, at + 2 * c, n.at(c).unicode());
        put16(file, at + 0x40, quint16(2 * (n.size() + 1)));
        file[at + 0x42] = char(type);
        put32(file, at + 0x44, none);
        put32(file, at + 0x48, none);
        put32(file, at + 0x4C, child);
        put32(file, at + 0x74, start);
        put32(file, at + 0x78, size);
    };
    // The root names entry 1 as its child and, for a mini stream, owns the data at sector 3 with
    // the rounded payload as its size.
    entry(0, QStringLiteral("Root Entry"), 5, 1, mini ? 3 : end, mini ? quint32(payload) : 0);
    // The stream's entry starts at mini unit 0 or at sector 3 and records the exact data size, not
    // the rounded one.
    entry(1, name, 2, none, mini ? 0 : 3, quint32(data.size()));
    // Entries 2 and 3 fill the rest of the directory sector as empty entries.
    for (int i = 2; i < 4; ++i)
        entry(i, QString(), 0, none, 0, 0);
    // The data goes at sector 3 either way; for a mini stream that sector is where the root's mini
    // stream starts.
    file.replace(sector(3), data.size(), data);
    return file;
}

// Records of a BIFF8 workbook stream.
QByteArray record(quint16 type, const QByteArray &data)
{
    // Type and then data length, two little-endian bytes each, followed by the data.
    QByteArray r;
    r.append(char(type & 0xFF)).append(char(type >> 8));
    r.append(char(data.size() & 0xFF)).append(char(data.size() >> 8));
    return r + data;
}

// Lowest byte first: le(0x0600, 2) gives the bytes 00 06.
QByteArray le(quint32 v, int bytes)
{
    QByteArray b;
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}

// kind tells what follows: the tests use 5 before the globals, 0x10 before a sheet's cells and
// 0x20 before an embedded chart.
QByteArray bof(quint16 kind)
{
    return record(0x0809, le(0x0600, 2) + le(kind, 2) + QByteArray(12, '\0'));
}

// pos is the stream offset of the sheet's own records; the name follows as a one-byte length, a
// zero byte and the name's bytes.
QByteArray boundSheet(quint32 pos, const QByteArray &name)
{
    return record(0x0085, le(pos, 4) + le(0, 2) + char(name.size()) + '\0' + name);
}

// One cell at a 0-based row and column, holding 1 or 0 when error is false and an error code when
// it is true; row 1, column 2 shows as C2.
QByteArray boolErr(int row, int column, int value, bool error)
{
    return record(0x0205, le(row, 2) + le(column, 2) + le(15, 2) + char(value) + char(error));
}

// A single "file" column: each row names a workbook holding the same values.
void addValueColumns()
{
    QTest::addColumn<QString>("file");
}

} // namespace

// All tests write into m_dir; files from one test stay there until the class's run ends.
class TstWorkbook : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void columnNames_data();
    void columnNames();
    void values_data();
    void values();
    void xlsFormulas_data();
    void xlsFormulas();
    void compoundFile_data();
    void compoundFile();
    void workbookStream_data();
    void workbookStream();
    void handMadeXlsx();
    void date1904();
    void csv_data();
    void csv();
    void unreadable_data();
    void unreadable();
    void facade();
    void millionCells();

private:
    QTemporaryDir m_dir;
    // Paths are inside the temporary directory, so every file written here goes away with it.
    QString path(const QString &name) const { return m_dir.filePath(name); }
};

void TstWorkbook::initTestCase()
{
    // Every later test writes into this directory, so a failure here stops the rest making sense.
    QVERIFY(m_dir.isValid());
}

// Column names count in base 26 with A..Z standing for 1..26: AA = 26 + 1 = 27, FZ = 6 * 26 + 26 =
// 182, XFD = 24 * 676 + 6 * 26 + 4 = 16384, the last column allowed.
void TstWorkbook::columnNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::newRow("A") << "A" << 1;
    QTest::newRow("z") << "z" << 26;
    QTest::newRow("AA") << "AA" << 27;
    QTest::newRow("fz") << "fz" << 182;
    QTest::newRow("GA") << "GA" << 183;
    QTest::newRow("XFD") << "XFD" << 16384;
    // One past the last column, 16385, gives -1 like any name that is not letters only.
    QTest::newRow("XFE beyond") << "XFE" << -1;
    QTest::newRow("digit") << "1" << -1;
    QTest::newRow("ref") << "A1" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TstWorkbook::columnNames()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    QCOMPARE(columnNumber(name), number);
    // Names round-trip in upper case: the input "fz" gives 182, and columnName(182) gives "FZ".
    if (number > 0)
        QCOMPARE(columnName(number), name.toUpper());
}

// The same values read back from each format: whole numbers as integers, texts
// with their leading zeros, dates as dates, booleans, formulas by their cached
// value, empty cells as Null.
void TstWorkbook::values_data()
{
    addValueColumns();
    // The same sheet is written once with shared strings and once with inline strings, so both
    // string storages are read.
    for (bool inlineStrings : {false, true}) {
        XlsxWriter w;
        w.setInlineStrings(inlineStrings);
        w.addSheet(QStringLiteral("数据"));
        const QStringList head = {QStringLiteral("货号"), QStringLiteral("数量"), QStringLiteral("单价"),
                                  QStringLiteral("日期"), QStringLiteral("样品"), QStringLiteral("金额"),
                                  QStringLiteral("代码")};
        for (int i = 0; i < head.size(); ++i)
            w.setCell(1, i + 1, head[i]);
        w.setCell(2, 1, QStringLiteral("JT10443"));
        w.setCell(2, 2, 12);
        w.setCell(2, 3, 3.25);
        w.setCell(2, 4, QDate(2026, 3, 15));
        w.setCell(2, 5, true);
        // The formula is saved with its cached value 39 = 12 * 3.25; the reader returns that value
        // without calculating.
        w.setFormula(2, 6, QStringLiteral("B2*C2"), 39);
        w.setCell(2, 7, QStringLiteral("007"));
        w.setCell(3, 1, QStringLiteral("中文名"));
        w.setCell(3, 2, -5);
        w.setCell(3, 3, 0.1);
        w.setCell(3, 4, QDateTime(QDate(2026, 3, 15), QTime(14, 30)));
        w.setCell(3, 5, false);
        w.setFormula(3, 6, QStringLiteral("A3&\"x\""), QStringLiteral("中文名x"));
        w.setCell(3, 7, QStringLiteral("00123"));
        // Row 4 stays empty, so the row count of 5 includes a gap.
        w.setCell(5, 1, QStringLiteral("last"));
        // A second sheet checks that sheet order and names are kept.
        w.addSheet(QStringLiteral("第二页"));
        w.setCell(1, 1, QStringLiteral("second"));
        const QString file = path(inlineStrings ? QStringLiteral("inline.xlsx") : QStringLiteral("shared.xlsx"));
        QString error;
        QVERIFY2(w.save(file, &error), qPrintable(error));
        QTest::newRow(inlineStrings ? "xlsx inline strings" : "xlsx shared strings") << file;
    }
    // Fixture files holding the same cells; the second one is small enough to sit in the compound
    // file's mini stream.
    QTest::newRow("xls") << QFINDTESTDATA("../data/values.xls");
    QTest::newRow("xls in the mini stream") << QFINDTESTDATA("../data/values-small.xls");
}

void TstWorkbook::values()
{
    QFETCH(QString, file);
    QVERIFY(!file.isEmpty());
    // The book is owned here; sheet() returns references into it that stay valid while it lives.
    auto book = Book::open(file);
    QCOMPARE(book->sheetNames(), QStringList({QStringLiteral("数据"), QStringLiteral("第二页")}));
    const Sheet &s = book->sheet(0);
    QCOMPARE(s.rowCount(), 5);
    QCOMPARE(s.columnCount(), 7);
    // Fails when either type or value differs, so 12 read as the double 12.0, or a date read as a
    // date-time, is caught even where QVariant equality would convert.
    auto check = [&](int r, int c, const QVariant &expected) {
        const QVariant v = s.value(r, c);
        if (v.typeId() != expected.typeId() || v != expected)
            QTest::qFail(qPrintable(QStringLiteral("%1%2: %3 (%4), expected %5 (%6)")
                                        .arg(columnName(c)).arg(r)
                                        .arg(v.toString(), QString::fromLatin1(v.typeName()), expected.toString(),
                                             QString::fromLatin1(expected.typeName()))),
                         __FILE__, __LINE__);
    };
    check(1, 1, QStringLiteral("货号"));
    check(2, 1, QStringLiteral("JT10443"));
    // Whole numbers come back as qlonglong and fractional ones (3.25, 0.1) as double.
    check(2, 2, qlonglong(12));
    check(2, 3, 3.25);
    // A date with no time is a QDate; with a time, as in row 3, it is a QDateTime.
    check(2, 4, QDate(2026, 3, 15));
    check(2, 5, true);
    check(2, 6, qlonglong(39));
    check(2, 7, QStringLiteral("007"));
    check(3, 1, QStringLiteral("中文名"));
    check(3, 2, qlonglong(-5));
    check(3, 3, 0.1);
    check(3, 4, QDateTime(QDate(2026, 3, 15), QTime(14, 30)));
    check(3, 5, false);
    check(3, 6, QStringLiteral("中文名x"));
    check(3, 7, QStringLiteral("00123"));
    QVERIFY(s.value(4, 1).isNull());        // an empty row
    check(5, 1, QStringLiteral("last"));
    QVERIFY(s.value(5, 2).isNull());
    QVERIFY(s.value(99, 99).isNull());      // beyond the sheet
    QCOMPARE(book->sheet(1).value(1, 1), QVariant(QStringLiteral("second")));
}

// What FreeXL does not give as it is in an .xls: booleans (as 1 and 0), errors
// and formulas (not at all); a spreadsheet program's file with constants and
// formulas of each kind.
void TstWorkbook::xlsFormulas_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("true") << "A1" << QVariant(true);
    QTest::newRow("false") << "B1" << QVariant(false);
    QTest::newRow("error") << "C1" << QVariant(QStringLiteral("#N/A"));
    QTest::newRow("text TRUE") << "D1" << QVariant(QStringLiteral("TRUE"));
    QTest::newRow("one stays a number") << "E1" << QVariant(qlonglong(1));
    QTest::newRow("zero stays a number") << "F1" << QVariant(qlonglong(0));
    QTest::newRow("formula true") << "A2" << QVariant(true);
    QTest::newRow("formula false") << "B2" << QVariant(false);
    QTest::newRow("formula NA()") << "C2" << QVariant(QStringLiteral("#N/A"));
    QTest::newRow("formula 1/0") << "D2" << QVariant(QStringLiteral("#DIV/0!"));
    QTest::newRow("formula of a boolean") << "E2" << QVariant(true);
    QTest::newRow("formula whole number") << "F2" << QVariant(qlonglong(1));
    QTest::newRow("formula text with zeros") << "A3" << QVariant(QStringLiteral("007"));
    QTest::newRow("formula date") << "B3" << QVariant(QDate(2026, 3, 15));
    QTest::newRow("formula number") << "C3" << QVariant(6.5);
    QTest::newRow("formula wide text") << "D3" << QVariant(QStringLiteral("中文"));
    QTest::newRow("formula empty text") << "E3" << QVariant();
    QTest::newRow("formula zero") << "F3" << QVariant(qlonglong(0));
}

void TstWorkbook::xlsFormulas()
{
    QFETCH(QString, cell);
    QFETCH(QVariant, value);
    // Function-local static: the fixture is opened on the first row and shared by all later ones.
    static std::unique_ptr<Book> book = Book::open(QFINDTESTDATA("../data/formulas.xls"));
    // The cell name is split as one letter and then the row number, the only shape the data rows
    // use.
    const QVariant v = book->sheet(0).value(cell.mid(1).toInt(), columnNumber(cell.left(1)));
    QVERIFY2(v.typeId() == value.typeId() && v == value,
             qPrintable(QStringLiteral("%1 (%2)").arg(v.toString(), QString::fromLatin1(v.typeName()))));
    // Checked on every row: the second sheet's row 400 holds 399 as an integer.
    QCOMPARE(book->sheet(1).value(400, 1), QVariant(qlonglong(399)));
}

// The compound file around an .xls: its stream found in the mini stream and in
// regular sectors; damaged tables, chains and directories give no stream, never
// a read outside the file or an endless loop.
void TstWorkbook::compoundFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("stream");   // empty: none is found
    // Byte i is i * 7 modulo 256, so bytes read from a wrong sector do not match.
    QByteArray huge(60000, '\0');
    for (int i = 0; i < huge.size(); ++i)
        huge[i] = char(i * 7);
    // 1000 bytes go to the mini stream, 5000 to ten regular sectors, 3 to 12.
    const QByteArray small = huge.left(1000), large = huge.left(5000);
    const QByteArray inMini = makeCompoundFile(QStringLiteral("Workbook"), small);
    const QByteArray inSectors = makeCompoundFile(QStringLiteral("Workbook"), large);
    // Returns a copy of f with the four bytes at `at` set to v, lowest byte first.
    auto patched = [](QByteArray f, int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            f[at + i] = char((v >> (8 * i)) & 0xFF);
        return f;
    };
    // Offsets of sectors 0, 1 and 2: the allocation table, the directory and the mini allocation
    // table.
    const int fat = 512, dir = 1024, miniFat = 1536;
    QTest::newRow("mini stream") << inMini << small;
    QTest::newRow("regular sectors") << inSectors << large;
    // The expected bytes show the 1000-byte stream padded with zeros to 4096, the size from which
    // streams leave the mini stream.
    QTest::newRow("rewritten in regular sectors")
        << pellor::excel::biff::regularCompoundFile(small) << small + QByteArray(4096 - small.size(), '\0');
    // BOOK is accepted as the stream's name, like Workbook.
    QTest::newRow("older name") << makeCompoundFile(QStringLiteral("BOOK"), small) << small;
    // The name must match whole: "Workbooks" is not taken for "Workbook".
    QTest::newRow("other stream") << makeCompoundFile(QStringLiteral("Workbooks"), small) << QByteArray();
    // Sector 7's entry points back to 3, so the chain 3 ... 7 circles instead of ending.
    QTest::newRow("chain loops") << patched(inSectors, fat + 4 * 7, 3) << QByteArray();
    // Sector 10's entry ends the chain after 8 sectors, 4096 bytes, short of the 5000 the
    // directory states.
    QTest::newRow("chain ends early") << patched(inSectors, fat + 4 * 10, 0xFFFFFFFE) << QByteArray();
    // dir + 128 is directory entry 1, the stream's; 0x74 is its start sector, set far past the end
    // of the file.
    QTest::newRow("sector beyond the file") << patched(inSectors, dir + 128 + 0x74, 100000) << QByteArray();
    // Its size at 0x78 is set to more than any chain in the file holds.
    QTest::newRow("size beyond the chain") << patched(inSectors, dir + 128 + 0x78, 0x7FFFFFFF) << QByteArray();
    // Mini unit 3 points back to unit 0 of the 16-unit chain.
    QTest::newRow("mini chain loops") << patched(inMini, miniFat + 4 * 3, 0) << QByteArray();
    const QByteArray other = makeCompoundFile(QStringLiteral("Other"), small);
    // The stream is named Other, so the search has to follow the entry links; entry 1's two links
    // are pointed at itself and at the root.
    QTest::newRow("directory loops") << patched(patched(other, dir + 128 + 0x44, 1), dir + 128 + 0x48, 0)
                                     << QByteArray();
    // The header's table count, 1 in makeCompoundFile, is set far beyond what the file holds.
    QTest::newRow("table count beyond the file") << patched(inSectors, 0x2C, 0xFFFFFFFF) << QByteArray();
    // More than the header lists: the further list starts in sector 3 and names itself next.
    const QByteArray big = makeCompoundFile(QStringLiteral("Workbook"), huge);
    // 60000 bytes take (60000 + 511) / 512 = 118 sectors, 3 to 120, all still in the one
    // allocation-table sector.
    QTest::newRow("big") << big << huge;
    // The count becomes 112, more than the 109 the header lists; 0x44 places the further list at
    // sector 3, and its last four bytes, at 512 * 4 + 508, name sector 3 again.
    QTest::newRow("table list loops") << patched(patched(patched(big, 0x2C, 112), 0x44, 3), 512 * 4 + 508, 3)
                                      << QByteArray();
    // 1000 bytes are cut from the 7168-byte file, so the chain's last sectors lie beyond its end.
    QTest::newRow("truncated") << inSectors.left(inSectors.size() - 1000) << QByteArray();
    // Only the 512-byte header is left: no table or directory sector exists.
    QTest::newRow("header only") << inSectors.left(512) << QByteArray();
}

void TstWorkbook::compoundFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, stream);
    QByteArray out;
    // workbookStream returns true only when it finds the stream; out must then match byte for byte
    // and stay empty otherwise.
    QCOMPARE(pellor::excel::biff::workbookStream(file, &out), !stream.isEmpty());
    QCOMPARE(out, stream);
}

// Our reading of a workbook stream's own cells: only the sheet's level, never
// past the stream's end (the bytes after `length` hold a cell that must not be
// read), nothing from an enciphered workbook.
void TstWorkbook::workbookStream_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("cells");
    // An end record with no data; it closes the globals and each sheet or chart.
    const QByteArray sheetEnd = record(0x000A, {});
    // Builds the globals (bof 5, globalsExtra, sheet entries S1 and S2, end) followed by sheet; S1
    // points to the first byte after the globals and S2 to secondPos.
    auto book = [&](const QByteArray &globalsExtra, const QByteArray &sheet, quint32 secondPos) {
        // The globals' length is known before the sheet list points past them.
        const int globals = int(bof(5).size() + globalsExtra.size() + 2 * boundSheet(0, "S1").size() + sheetEnd.size());
        return bof(5) + globalsExtra + boundSheet(quint32(globals), "S1") + boundSheet(secondPos, "S2") + sheetEnd
               + sheet;
    };
    // A1=TRUE from (0, 0), and C2=#N/A from (1, 2), whose error code 0x2A shows as #N/A in the
    // expected text.
    const QByteArray cells = bof(0x10) + boolErr(0, 0, 1, false) + boolErr(1, 2, 0x2A, true);
    // 0xFFFFFF lies beyond the stream, so S2 is listed with no cells.
    const QByteArray whole = book({}, cells + sheetEnd, 0xFFFFFF);
    QTest::newRow("constants") << whole << int(whole.size()) << "S1:A1=TRUE,C2=#N/A;S2:";
    const QByteArray chart = bof(0x20) + boolErr(5, 5, 1, false) + sheetEnd;
    // The chart's cell at (5, 5) is not the sheet's, while A3, after the chart's end, still is.
    const QByteArray embedded = book({}, cells + chart + boolErr(2, 0, 0, false) + sheetEnd, 0xFFFFFF);
    QTest::newRow("embedded chart") << embedded << int(embedded.size()) << "S1:A1=TRUE,C2=#N/A,A3=FALSE;S2:";
    // The sheet has no end, and the second one starts beyond the stream.
    const QByteArray cut = book({}, cells, 0x7FFFFFF0);
    // The boolErr appended after cut lies past length, and the expected text shows it is not read.
    QTest::newRow("sheet list past the end") << cut + boolErr(8, 8, 1, false) << int(cut.size())
                                             << "S1:A1=TRUE,C2=#N/A;S2:";
    // The globals carry a 0x002F record of 54 bytes; with it ownCells returns no sheet at all, not
    // even names.
    const QByteArray secret = book(record(0x002F, QByteArray(54, '\1')), cells + sheetEnd, 0xFFFFFF);
    QTest::newRow("enciphered") << secret << int(secret.size()) << "";
}

void TstWorkbook::workbookStream()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, length);
    QFETCH(QString, cells);
    QStringList sheets;
    // fromRawData views the first length bytes without copying, so whatever follows length is
    // outside what ownCells gets.
    for (const auto &sheet : pellor::excel::biff::ownCells(QByteArray::fromRawData(bytes.constData(), length))) {
        QStringList list;
        for (const auto &c : sheet.cells)
            list << columnName(c.column) + QString::number(c.row) + u'=' + displayText(c.value);
        sheets << sheet.name + u':' + list.join(u',');
    }
    QCOMPARE(sheets.join(u';'), cells);
}

// What another program may write: rich text and phonetic guides in shared
// strings, cells without references, a stated dimension that is wrong, a
// prefixed namespace, custom date formats and formats that only look like them.
void TstWorkbook::handMadeXlsx()
{
    // Cells without r take the next column (B1, C1) and a row without r the next row, 4; s selects
    // an xf in styles.xml, and 46096 is the serial of 15 March 2026.
    const QByteArray cells =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c><c t=\"s\"><v>2</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" s=\"1\"><v>46096</v></c><c r=\"B3\" s=\"2\"><v>46096</v></c>"
        "<c r=\"C3\" s=\"3\"><v>46096.75</v></c><c r=\"D3\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"
        "<c r=\"E3\" t=\"str\"><f>TEXT(1,\"0\")</f><v>1</v></c><c r=\"F3\" t=\"d\" s=\"3\"><v>2026-03-15T08:00:00</v></c>"
        "<c r=\"G3\" t=\"inlineStr\"><is><t>  spaced  </t></is></c><c r=\"H3\"><v>1.5E3</v></c>"
        "<c r=\"I3\"><f>SUM(A1:A2)</f></c><c r=\"J3\" t=\"d\"><v>2026-03-15T08:00:00</v></c></row>"
        "<row><c><v>7</v></c></row>"
        "<row r=\"9\"><c r=\"C9\" s=\"0\"/></row>";
    // The parts are those handMadeParts builds, zipped as given.
    const QString file = writeZip(path(QStringLiteral("hand.xlsx")), handMadeParts(cells));
    auto book = Book::open(file);
    QCOMPARE(book->sheetNames(), QStringList{QStringLiteral("价格")});
    const Sheet &s = book->sheet(0);
    QCOMPARE(s.value(1, 1), QVariant(QStringLiteral("plain")));
    // The runs' text is joined, "rich " + "text ", and the phonetic guide is left out.
    QCOMPARE(s.value(1, 2), QVariant(QStringLiteral("rich text ")));
    // A shared string that looks like a number stays text.
    QCOMPARE(s.value(1, 3), QVariant(QStringLiteral("0042")));
    // xf 1's custom format, with its quoted characters, counts as a date format.
    QCOMPARE(s.value(3, 1), QVariant(QDate(2026, 3, 15)));
    QCOMPARE(s.value(3, 2), QVariant(qlonglong(46096)));          // "days" 0.00 is no date
    // xf 3 (format 22) gives date and time: 0.75 of a day is 18:00.
    QCOMPARE(s.value(3, 3), QVariant(QDateTime(QDate(2026, 3, 15), QTime(18, 0))));
    QCOMPARE(s.value(3, 4), QVariant(QStringLiteral("#DIV/0!")));
    QCOMPARE(s.value(3, 5), QVariant(QStringLiteral("1")));       // a formula's text stays text
    // A t="d" cell holds ISO text; with a date style it becomes a QDateTime.
    QCOMPARE(s.value(3, 6), QVariant(QDateTime(QDate(2026, 3, 15), QTime(8, 0))));
    QCOMPARE(s.value(3, 7), QVariant(QStringLiteral("  spaced  ")));
    QCOMPARE(s.value(3, 8), QVariant(qlonglong(1500)));
    QVERIFY(s.value(3, 9).isNull());                              // a formula never calculated
    // Without a date style the same ISO value comes back as a serial number: 08:00 is 8 / 24 = 1/3
    // of a day.
    QCOMPARE(s.value(3, 10), QVariant(46096 + 1 / 3.0));            // a date shown by its General format
    QCOMPARE(s.value(4, 1), QVariant(qlonglong(7)));              // row and cell without references
    // The used range comes from the cells, not from <dimension>; an empty styled
    // cell and a formula without a value do not stretch it.
    QCOMPARE(s.rowCount(), 4);
    // Row 9's empty styled cell does not count, so the last row is 4; J3 makes 10 columns even
    // though I3 holds no value.
    QCOMPARE(s.columnCount(), 10);
}

void TstWorkbook::date1904()
{
    // Serials 0 and 1, both with xf 1, the date style.
    const QByteArray cells = "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0</v></c><c r=\"B1\" s=\"1\"><v>1</v></c></row>";
    // date1904="1" in workbookPr moves serial 0 to 1 January 1904.
    auto book = Book::open(writeZip(path(QStringLiteral("1904.xlsx")),
                                    handMadeParts(cells, "<x:workbookPr date1904=\"1\"/>")));
    QCOMPARE(book->sheet(0).value(1, 1), QVariant(QDate(1904, 1, 1)));
    QCOMPARE(book->sheet(0).value(1, 2), QVariant(QDate(1904, 1, 2)));
    // In the 1900 system serial 60 is the 29 February 1900 that never existed, so 59 is 28
    // February and 61 is 1 March.
    QCOMPARE(serialDate(59, false), QVariant(QDate(1900, 2, 28)));  // before the phantom 29 February
    QCOMPARE(serialDate(61, false), QVariant(QDate(1900, 3, 1)));
}

void TstWorkbook::csv_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantList>("firstRow");
    QTest::addColumn<int>("rows");
    // Six columns: the trailing comma gives an empty sixth field, read as a null QVariant.
    const QVariantList row = {QStringLiteral("货号"), QStringLiteral("007"), qlonglong(12), 3.5, QDate(2026, 3, 15), QVariant()};
    // "007" is quoted and keeps its zeros as text; 2026-03-15 reads as a date.
    const QString text = QStringLiteral("货号,\"007\",12,3.5,2026-03-15,\r\nA,B\r\n");
    QTest::newRow("utf-8") << text.toUtf8() << "a.csv" << row << 2;
    QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << "a.csv" << row << 2;
    // The same text in GB18030, with no mark to tell it apart from UTF-8.
    QStringEncoder gb("GB18030");
    QTest::newRow("gb18030") << QByteArray(gb.encode(text)) << "a.csv" << row << 2;
    QString semi = text;
    // Every comma becomes a semicolon and the expected row stays the same, so the separator is
    // found from the data.
    semi.replace(u',', u';').replace(QStringLiteral("3.5"), QStringLiteral("3.5"));
    QTest::newRow("semicolons") << semi.toUtf8() << "a.csv" << row << 2;
    // Even unquoted, a number with leading zeros stays text; the .txt file is read as
    // comma-separated too.
    QTest::newRow("leading zero unquoted stays text")
        << QByteArray("0042,1\n") << "b.txt" << QVariantList{QStringLiteral("0042"), qlonglong(1)} << 1;
    // A quoted field can span lines and uses "" for a quote; the "2" on the last line, without a
    // line end, still makes row 2.
    QTest::newRow("quoted line break and quote")
        << QByteArray("\"a\nb\",\"say \"\"hi\"\"\",x\n2") << "c.csv"
        << QVariantList{QStringLiteral("a\nb"), QStringLiteral("say \"hi\""), QStringLiteral("x")} << 2;
    // An unterminated quote runs to the end of the data, taking the comma into the field.
    QTest::newRow("unterminated quote") << QByteArray("\"abc,def") << "d.csv" << QVariantList{QStringLiteral("abc,def")} << 1;
}

void TstWorkbook::csv()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, name);
    QFETCH(QVariantList, firstRow);
    QFETCH(int, rows);
    QFile f(path(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
    f.close();
    auto book = Book::open(f.fileName());
    // A text file always opens as a single sheet.
    QCOMPARE(book->sheetCount(), 1);
    const Sheet &s = book->sheet(0);
    QCOMPARE(s.rowCount(), rows);
    for (int c = 0; c < firstRow.size(); ++c) {
        const QVariant v = s.value(1, c + 1);
        QVERIFY2(v.typeId() == firstRow[c].typeId() && v == firstRow[c],
                 qPrintable(QStringLiteral("column %1: %2").arg(c + 1).arg(v.toString())));
    }
}

// Nothing that is not a readable workbook crashes or hangs; each gives an error
// naming the file.
void TstWorkbook::unreadable_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("name");
    XlsxWriter w;
    w.setCell(1, 1, QStringLiteral("x"));
    for (int r = 1; r < 200; ++r)
        w.setCell(r, 2, r);
    // good.xlsx is saved and read back as bytes, from which the damaged variants below are made.
    QVERIFY(w.save(path(QStringLiteral("good.xlsx"))));
    QFile good(path(QStringLiteral("good.xlsx")));
    QVERIFY(good.open(QIODevice::ReadOnly));
    const QByteArray ok = good.readAll();
    QByteArray flipped = ok;
    // A byte of a compressed part changed: its checksum no longer matches.
    const int at = flipped.indexOf("xl/worksheets/sheet1.xml") + 60;
    flipped[at] = char(flipped[at] ^ 0x55);
    QFile xls(QFINDTESTDATA("../data/values.xls"));
    QVERIFY(xls.open(QIODevice::ReadOnly));
    const QByteArray xlsData = xls.readAll();

    QTest::newRow("text renamed .xlsx") << QByteArray("货号,数量\n1,2\n") << "text.xlsx";
    QTest::newRow("empty") << QByteArray() << "empty.xlsx";
    // Half of a valid file: the zip directory at its end is gone.
    QTest::newRow("truncated xlsx") << ok.left(ok.size() / 2) << "half.xlsx";
    QTest::newRow("damaged xlsx") << flipped << "flipped.xlsx";
    // The bytes are unused: the test body writes a zip holding only hello.txt for this name.
    QTest::newRow("zip without workbook") << QByteArray() << "nowb.xlsx";
    // The first 1200 bytes of the .xls fixture.
    QTest::newRow("truncated xls") << xlsData.left(1200) << "half.xls";
    // Found by fuzzing: FreeXL writes out of bounds on it (the reading process
    // takes the blow).
    QFile crafted(QFINDTESTDATA("../data/crafted.xls"));
    QVERIFY(crafted.open(QIODevice::ReadOnly));
    QTest::newRow("crafted xls") << crafted.readAll() << "crafted.xls";
    // The compound file signature followed by 600 bytes of 0x7f.
    QTest::newRow("ole garbage") << QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(600, '\x7f') << "junk.xls";
    // The signature, 100 zero bytes, then the name EncryptedPackage in UTF-16, 32 bytes.
    QTest::newRow("encrypted xlsx")
        << QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(100, '\0')
               + QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32)
        << "secret.xlsx";
    // "-" means no file is written at all.
    QTest::newRow("missing") << QByteArray("-") << "missing.xlsx";
}

void TstWorkbook::unreadable()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, name);
    const QString file = path(name);
    // The data column cannot hold a zip made here, so this name is handled apart.
    if (name == QLatin1String("nowb.xlsx")) {
        writeZip(file, {{QStringLiteral("hello.txt"), "hi"}});
    } else if (data != "-") {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // Every sheet is fetched too, so an error raised only when a sheet is read counts as well;
    // reaching QFAIL means the file opened.
    try {
        auto book = Book::open(file);
        for (int i = 0; i < book->sheetCount(); ++i)
            book->sheet(i);
        QFAIL("opened");
    } catch (const BookError &e) {
        // The error text must contain the file's full path.
        QVERIFY2(e.text().contains(file), qPrintable(e.text()));
    }
}

// Workbooks.Open, Visible, ActiveSheet, Cells(r, c).Value and Quit.
void TstWorkbook::facade()
{
    XlsxWriter w;
    w.addSheet(QStringLiteral("一"));
    w.setCell(2, 3, QStringLiteral("one"));
    w.addSheet(QStringLiteral("二"));
    w.setCell(2, 3, QStringLiteral("two"));
    // Sheet index 1, the second, is saved as the active one.
    w.setActiveSheet(1);
    const QString file = path(QStringLiteral("facade.xlsx"));
    QVERIFY(w.save(file));

    QWidget owner;
    // owner is the parent widget the facade's window is created under.
    Application app(&owner);
    // Before any workbook is open there is no active sheet.
    QVERIFY(!app.ActiveSheet());
    // Opening a missing file throws BookError.
    QVERIFY_THROWS_EXCEPTION(BookError, app.Workbooks().Open(path(QStringLiteral("nothing.xlsx"))));
    Workbook *book = app.Workbooks().Open(file);
    QVERIFY(book);
    // The saved active sheet becomes the facade's active sheet.
    QCOMPARE(app.ActiveSheet()->Name(), QStringLiteral("二"));   // as saved
    // Cells takes a 1-based row and column, as XlsxWriter did.
    QCOMPARE(app.ActiveSheet()->Cells(2, 3).Value(), QVariant(QStringLiteral("two")));
    // Once visible, the window shows one tab per sheet in book order.
    app.setVisible(true);
    WorkbookWindow *window = app.window();
    QVERIFY(window->isVisible());
    QCOMPARE(window->tabs()->count(), 2);
    QCOMPARE(window->tabs()->tabText(0), QStringLiteral("一"));
    // The tab the user selects is the active sheet.
    window->tabs()->setCurrentIndex(0);
    // Selecting tab 0 made the first sheet active, so Cells now reads it.
    QCOMPARE(app.ActiveSheet()->Cells(2, 3).Value(), QVariant(QStringLiteral("one")));
    // The table view sits inside the tab page.
    auto *view = window->tabs()->widget(0)->findChild<QTableView *>();
    QVERIFY(view);
    // The model is 0-based: horizontal section 2 is labelled C and vertical section 1 is labelled
    // 2, so index(1, 2) is Cells(2, 3).
    QCOMPARE(view->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("C"));
    QCOMPARE(view->model()->headerData(1, Qt::Vertical).toInt(), 2);
    QCOMPARE(view->model()->index(1, 2).data().toString(), QStringLiteral("one"));
    app.setVisible(false);
    QVERIFY(!window->isVisible());
    QVERIFY(!app.Visible());
    // QPointer becomes null when the window is deleted, which shows that Quit destroys it.
    QPointer<WorkbookWindow> gone = window;
    app.Quit();
    QVERIFY(!gone);
    // Quit also closes every workbook.
    QCOMPARE(app.Workbooks().Count(), 0);
}

// A sheet of a million cells opens and shows without a widget per cell.
void TstWorkbook::millionCells()
{
    // 50000 rows of 20 columns make one million cells; column 1 holds text, the others r * c.
    XlsxWriter w;
    w.addSheet(QStringLiteral("big"));
    for (int r = 1; r <= 50000; ++r)
        for (int c = 1; c <= 20; ++c)
            w.setCell(r, c, c == 1 ? QVariant(QStringLiteral("G%1").arg(r)) : QVariant(r * c));
    const QString file = path(QStringLiteral("big.xlsx"));
    QVERIFY(w.save(file));
    QWidget owner;
    Application app(&owner);
    app.Workbooks().Open(file);
    app.setVisible(true);
    QCOMPARE(app.ActiveSheet()->sheet().rowCount(), 50000);
    // 50000 * 20 = 1000000, read back as an integer.
    QCOMPARE(app.ActiveSheet()->Cells(50000, 20).Value(), QVariant(qlonglong(1000000)));
    QCOMPARE(app.ActiveSheet()->Cells(49999, 1).Value(), QVariant(QStringLiteral("G49999")));
    auto *view = app.window()->findChild<QTableView *>();
    QVERIFY(view);
    QCOMPARE(view->model()->rowCount(), 50000);
    // The view draws cells from its model, so the whole window stays under 100 widgets.
    QVERIFY(app.window()->findChildren<QWidget *>().size() < 100);
}

QTEST_MAIN(TstWorkbook)
#include "tst_workbook.moc"
