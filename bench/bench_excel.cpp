// The workbook layer and the Excel import.
//  excel-read:   every cell of a 50,000-row x 20-column .xlsx through the facade
//                (Workbooks.Open, ActiveSheet, Cells(r, c).Value) against the
//                reader's own loop over the same file; the time and peak memory
//                of xlsx2csv or openpyxl beside them when one is installed.
//  excel-import: 10,000 price-list rows imported into the editor's lines and
//                written as the save writes them, against raw inserts of the
//                same values.
#include "bench/Bench.h"

#include "editor/PellorGoodsLines.h"
#include "frame/ModuleWindows.h"
#include "intake/TfrReadExcel.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/excel/Book.h"
#include "platform/excel/ExcelApplication.h"
#include "platform/excel/XlsxWriter.h"
#include "platform/ui/DialogService.h"
#include "suite/Schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>
#include <QWidget>

namespace {

// Builds a one-sheet workbook where every cell gets a value. Column 1 holds a zero-padded label
// such as G-000042. Columns divisible by 3 hold a fractional number, other columns divisible by 5
// hold text, and the rest hold integers.
QString writeWide(const QString &file, int rows, int cols)
{
    pellor::excel::XlsxWriter w;
    w.addSheet(QStringLiteral("data"));
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            // The divisible-by-3 test comes first, so a column divisible by both 3 and 5 gets a
            // number. For example, row 2, column 15 gives 2 * 0.25 + 15 = 15.5.
            if (c == 1)
                w.setCell(r, c, QStringLiteral("G-%1").arg(r, 6, 10, QLatin1Char('0')));
            else if (c % 3 == 0)
                w.setCell(r, c, r * 0.25 + c);
            else if (c % 5 == 0)
                w.setCell(r, c, QStringLiteral("text %1").arg(c));
            else
                w.setCell(r, c, r + c);
        }
    w.save(file);
    return file;
}

// Time and peak memory of another reader of the same file, when installed.
QString otherReader(const QString &file)
{
    // Passing a path list limits the search to /usr/bin. If no time program is found there, the
    // run is timed by the clock alone and peak memory is reported as "?".
    const QString timeBin = QStandardPaths::findExecutable(QStringLiteral("time"), {QStringLiteral("/usr/bin")});
    auto run = [&](const QString &label, const QString &program, const QStringList &args) -> QString {
        QProcess p;
        QElapsedTimer t;
        t.start();
        if (!timeBin.isEmpty()) {
            // With -f %M, the time program writes the child's peak resident size in kilobytes to
            // stderr after the child finishes. That is why only the last stderr line is taken
            // below.
            p.start(timeBin, QStringList{QStringLiteral("-f"), QStringLiteral("%M")} << program << args);
        } else {
            p.start(program, args);
        }
        // Waits up to ten minutes. A timeout or a non-zero exit returns an empty string, so that
        // reader simply adds nothing to the result line.
        if (!p.waitForFinished(600000) || p.exitCode() != 0)
            return QString();
        const double s = t.elapsed() / 1000.0;
        const QString kb = timeBin.isEmpty() ? QStringLiteral("?")
                                             : QString::fromLatin1(p.readAllStandardError()).trimmed().split(u'\n').last();
        return QStringLiteral(" %1=%2s %1_peak_rss_kb=%3").arg(label).arg(s, 0, 'f', 3).arg(kb);
    };
    // Prefers xlsx2csv and discards its output to /dev/null. It falls back to openpyxl only when
    // python3 can import it.
    if (!QStandardPaths::findExecutable(QStringLiteral("xlsx2csv")).isEmpty())
        return run(QStringLiteral("xlsx2csv"), QStringLiteral("xlsx2csv"), {file, QStringLiteral("/dev/null")});
    QProcess probe;
    probe.start(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
    if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
        return run(QStringLiteral("openpyxl"), QStringLiteral("python3"),
                   {QStringLiteral("-c"),
                    QStringLiteral("import openpyxl,sys\nwb=openpyxl.load_workbook(sys.argv[1],read_only=True)\n"
                                   "n=0\nfor row in wb.active.iter_rows(values_only=True):\n    n+=len(row)\n"),
                    file});
    return QStringLiteral(" other_reader=none");
}

} // namespace

PELLOR_BENCH_CASE("excel-read")
{
    pellor::bench::Result r;
    const QString file = writeWide(pellor::bench::scratchDir() + QStringLiteral("/wide.xlsx"), 50000, 20);
    qint64 sumOurs = 0, sumRaw = 0;
    // The application is created inside each run, so opening the file is timed along with reading
    // all 1,000,000 cells. The count is reset every run, so it reflects the last run alone.
    r.ours = pellor::bench::bestOfCpu(2, [&] {
        pellor::excel::Application app;
        app.Workbooks().Open(file);
        pellor::excel::Worksheet *sheet = app.ActiveSheet();
        sumOurs = 0;
        for (int row = 1; row <= 50000; ++row)
            for (int c = 1; c <= 20; ++c)
                sumOurs += sheet->Cells(row, c).Value().isNull() ? 0 : 1;
        app.Quit();
    });
    // Read after the facade runs and before the reader's own loop, so that loop cannot add to the
    // figure.
    const qint64 peakOurs = pellor::bench::peakRssKb();
    r.raw = pellor::bench::bestOfCpu(2, [&] {
        auto book = pellor::excel::Book::open(file);
        // Goes straight to the stored row vectors, with no per-cell lookup, as the baseline for
        // the Cells(r, c).Value path.
        const auto &grid = static_cast<const pellor::excel::GridSheet &>(book->sheet(0));
        sumRaw = 0;
        for (const QVector<QVariant> &row : grid.rows())
            for (const QVariant &v : row)
                sumRaw += v.isNull() ? 0 : 1;
    });
    // Every cell was written with a value, so a reader that sees them all counts 50,000 x 20 =
    // 1,000,000 on each side of the slash.
    r.extra = QStringLiteral("cells=%1/%2 peak_rss_kb=%3").arg(sumOurs).arg(sumRaw).arg(peakOurs) + otherReader(file);
    return r;
}

namespace {

// The editor's goods grid as the import sees it, over the lines object.
struct LinesGrid : pellor::frame::ImportGrid {
    // Both pointers must be set before the import uses the grid, because dataSet dereferences
    // lines.
    pellor::PellorGoodsLines *lines = nullptr;
    QWidget *owner = nullptr;
    // Seven fields, in the same order as the sheet's columns A to G that are mapped to them below.
    QList<pellor::frame::ImportColumn> visibleColumns() const override
    {
        QList<pellor::frame::ImportColumn> out;
        for (const char *f : {"GoodsNo", "GoodsCName", "UnitCost", "MinQuantity", "PackL", "PackW", "PackH"})
            out.append({QString::fromLatin1(f), QString::fromLatin1(f)});
        return out;
    }
    pellor::db::DataSet *dataSet() const override { return lines->Query2; }
    QString settingsKey() const override { return QStringLiteral("BenchGrid"); }
    QWidget *ownerWidget() const override { return owner; }
};

} // namespace

PELLOR_BENCH_CASE("excel-import")
{
    constexpr int rows = 10000;
    pellor::bench::Result r;
    const QString folder = pellor::bench::scratchDir() + QStringLiteral("/excel-import");
    QDir().mkpath(folder);
    pellor::excel::XlsxWriter w;
    // Columns are code, Chinese name, unit cost, minimum quantity, and pack length, width and
    // height. There is no header row.
    for (int i = 1; i <= rows; ++i) {
        w.setCell(i, 1, QStringLiteral("X-%1").arg(i, 6, 10, QLatin1Char('0')));
        w.setCell(i, 2, QStringLiteral("产品%1").arg(i));
        w.setCell(i, 3, 1.25 + i % 50);
        w.setCell(i, 4, 500 * (1 + i % 4));
        w.setCell(i, 5, 40 + i % 20);
        w.setCell(i, 6, 30 + i % 10);
        w.setCell(i, 7, 20 + i % 5);
    }
    const QString file = folder + QStringLiteral("/list.xlsx");
    w.save(file);

    pellor::db::Connection c;
    // Replaces any earlier database, so the count taken after the import covers this run's rows
    // alone.
    c.setConnectionString(pellor::suite::createDatabaseFolder(folder, pellor::suite::Existing::Replace));
    c.open();
    // Sheet 1's header row, which the lines object reopens below.
    c.execute(QStringLiteral("INSERT INTO Pellor (Pellor, QuoteNo, Users, Terms, Locked, Deleted, Replied)"
                             " VALUES (1, 'XJ-BENCH', 1, 'FOB', 0, 0, 0)"));
    QWidget parent;
    pellor::PellorGoodsLines lines(&c, &parent);
    lines.setUser(1);
    lines.reopen(1);
    lines.setEditable(true);
    LinesGrid grid;
    grid.lines = &lines;
    grid.owner = &parent;
    auto book = pellor::excel::Book::open(file);
    const pellor::excel::Sheet &sheet = book->sheet(0);

    // The workbook is opened before either clock starts (the floor reads the same
    // opened sheet).
    pellor::TfrReadExcel win(grid, &parent);
    // Opening the file here keeps workbook loading out of both timings.
    win.btnOpenClick(file);
    const char *letters[] = {"A", "B", "C", "D", "E", "F", "G"};
    for (int i = 0; i < 7; ++i)
        win.setLetters(i, QString::fromLatin1(letters[i]));
    win.edBRow->setValue(1);
    win.edERow->setValue(rows);
    // The timed part reads rows 1 to 10,000 into the lines and writes them in one transaction.
    r.ours = pellor::bench::seconds([&] {
        win.btnGetDataClick();
        c.beginTrans();
        lines.applyUpdates();
        c.commitTrans();
    });
    // Counted before the baseline inserts its own 10,000 rows into the same table.
    const int written = c.scalar(QStringLiteral("SELECT COUNT(*) FROM PellorGoods")).toInt();

    QSqlDatabase db = c.database();
    r.raw = pellor::bench::seconds([&] {
        db.transaction();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO PellorGoods (PLGoods, Pellor, IndexNo, GoodsNo, GoodsCName, UnitCost,"
                                 " MinQuantity, PackL, PackW, PackH, PackVolume, Sampled)"
                                 " VALUES (?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"));
        for (int i = 1; i <= rows; ++i) {
            // Each exec resets the positional bind count, so every row binds from the first
            // placeholder again: ten values for ten placeholders.
            q.addBindValue(QUuid::createUuid().toString(QUuid::WithBraces).toUpper());
            // Offset by the row count, so the first baseline row gets IndexNo 10,001.
            q.addBindValue(rows + i);
            for (int col = 1; col <= 7; ++col)
                q.addBindValue(sheet.value(i, col));
            // Pack volume is L x W x H / 1,000,000. For row 1 that is 41 x 31 x 21 = 26,691,
            // giving 0.026691.
            q.addBindValue(sheet.value(i, 5).toDouble() * sheet.value(i, 6).toDouble() * sheet.value(i, 7).toDouble()
                           * 0.000001);
            q.exec();
        }
        db.commit();
    });
    r.extra = QStringLiteral("rows_written=%1").arg(written);
    return r;
}
