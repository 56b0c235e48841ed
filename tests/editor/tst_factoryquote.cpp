// The factory's spreadsheet round trip: the workbook written for a sheet (who it
// belongs to, the line keys, the protected and fill-in cells, the pictures), read
// back after a factory changed it (a program stands in for the factory: it reads
// the cells back and writes them again with its changes), the review of exactly
// what changed, and the ticked lines applied as pending line changes.
#include "editor/FactoryQuote.h"
#include "editor/PellorGoodsLines.h"
#include "editor/TfrFactoryReview.h"
#include "editor/TfrPellor_Main.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/excel/Book.h"
#include "platform/excel/XlsxWriter.h"
#include "tests/support/EditorWorld.h"
#include "tests/support/WhenModal.h"

#include <QAction>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <zip.h>

#include <algorithm>
#include <functional>
#include <memory>

using pellor::TfrPellor_Main;
using pellor::editor::FactoryLine;
using pellor::editor::FactoryReview;
using pellor::editor::TfrFactoryReview;
using pellor::test::SuiteFixture;
namespace ui = pellor::ui;

namespace {

// Tests the factory quote round trip: World builds a sheet of four lines with known cartons,
// pictures and a remark, exportTo writes its workbook through actFactoryExport, and factoryEdits
// rewrites that workbook with a factory's changes. The result is read back either directly by
// readFactoryReview or through actFactoryImport and the TfrFactoryReview window. described turns a
// review into one comparable text per line, zipEntry and zipCount look inside the xlsx package,
// and lineValue reads the editor's unsaved lines so they can be set against World::stored. Dialog
// answers and whenModal handlers are queued before a command is triggered, since the command takes
// them in the order it asks.
QVariantMap carton(double cost, double moq, int perCarton, const QVariantMap &more = {})
{
    // Every line gets the same carton of 60×40×50 with volume 0.12 (60*40*50*0.000001), so a
    // changed dimension gives a volume that can be worked out by hand: a length of 61 gives 0.122.
    QVariantMap v{{QStringLiteral("UnitCost"), cost},      {QStringLiteral("MinQuantity"), moq},
                  {QStringLiteral("OutterQty"), perCarton}, {QStringLiteral("PackL"), 60},
                  {QStringLiteral("PackW"), 40},            {QStringLiteral("PackH"), 50},
                  {QStringLiteral("PackVolume"), 0.12},     {QStringLiteral("GoodsCName"), QStringLiteral("杯子")}};
    // Entries in more replace or add to the defaults key by key, which is how a line gets its own
    // Picture or a Remark.
    for (auto it = more.begin(); it != more.end(); ++it)
        v[it.key()] = it.value();
    return v;
}

// A sheet of four lines G-1 .. G-4 (G-1 with its own picture, G-2 with the
// master's) and a second sheet to tell workbooks apart.
struct World : pellor::test::EditorWorld {
    // Lines are added with index numbers 1 to 4, and their keys are collected in that order, so
    // keys.at(i) belongs to the line the export writes at FirstLineRow + i.
    explicit World(SuiteFixture &fx) : EditorWorld(fx)
    {
        f.grantUserRight(owner, 103, 1);   // she may see who the supplier is
        // The supplier's id goes into the header's Nfirm, and the export shows the supplier's name
        // in the header block.
        const int supplier = f.addSupplier(QStringLiteral("宁波厂"));
        const QVariantMap header{{QStringLiteral("Nfirm"), supplier}, {QStringLiteral("Terms"), QStringLiteral("FOB")}};
        // G-2 exists as master goods with a picture while its line carries none, so the export has
        // to fall back to the master's picture; G-1 brings its own, and G-3 and G-4 have none,
        // which is why exactly two pictures are expected.
        f.addGoods(QStringLiteral("G-2"), 0, {{QStringLiteral("Picture"), SuiteFixture::jpeg(40, 30)}});
        sheet = ownSheet(QStringLiteral("XJ-A"), 0, header);
        keys << f.addLine(sheet, 1, QStringLiteral("G-1"), carton(10, 100, 12, {{QStringLiteral("Picture"), SuiteFixture::jpeg(300, 200)}}))
             << f.addLine(sheet, 2, QStringLiteral("G-2"), carton(20, 200, 24))
             << f.addLine(sheet, 3, QStringLiteral("G-3"), carton(30, 300, 6, {{QStringLiteral("Remark"), QStringLiteral("红色")}}))
             << f.addLine(sheet, 4, QStringLiteral("G-4"), carton(40, 400, 8));
        // A second sheet with the same header, so a workbook written for XJ-A can be offered to
        // XJ-B and refused.
        other = ownSheet(QStringLiteral("XJ-B"), 1, header);
    }
    // Files live in this World's own temporary directory, so tests never see each other's
    // workbooks.
    QString path(const QString &name) const { return dir.filePath(name); }

    // Writes the workbook of the open sheet through the command.
    void exportTo(TfrPellor_Main &e, const QString &file)
    {
        // Answers are taken in the order the command asks: first the file name, then OK for the
        // message that reports the export.
        dialogs.answer(file);
        dialogs.answer(ui::IdOk);
        e.actFactoryExport->trigger();
        // Both queued answers must have been used; a leftover one means the command did not ask
        // what was expected.
        QCOMPARE(dialogs.pending(), 0);
        // Only the first six characters are pinned, so the rest of the message is free to vary.
        QCOMPARE(dialogs.last().text.left(6), QStringLiteral("询价单已导出"));
    }
    QVariant stored(const QString &goodsNo, const QString &column)
    {
        // The column name cannot be bound as a parameter and is spliced in, while goods number and
        // sheet are bound; when no row matches, the result is an invalid QVariant, which the test
        // after saving relies on for a deleted line.
        return f.scalar(QStringLiteral("SELECT %1 FROM PellorGoods WHERE GoodsNo = :g AND Pellor = :p").arg(column),
                        {{QStringLiteral("g"), goodsNo}, {QStringLiteral("p"), sheet}});
    }

    QTemporaryDir dir;
    int sheet = 0, other = 0;
    QStringList keys;
};

// The factory, played by a program: every cell read back and written again,
// with its changes. An edit is "goods|heading|value" (a value that reads as a
// number goes in as a number, an empty one clears the cell), "goods|-" drops
// the row, "+goods|heading|value" adds a row below the lines.
void factoryEdits(const QString &from, const QString &to, const QStringList &edits)
{
    // The first sheet is copied into rows with 0-based indices, so workbook row r becomes rows[r -
    // 1] and the heading row index is HeadingRow - 1.
    auto book = pellor::excel::Book::open(from);
    const pellor::excel::Sheet &in = book->sheet(0);
    QVector<QVector<QVariant>> rows;
    // The values are taken as the reader returns them, so numbers stay numbers; only the sheet
    // name and these cell values are written back out.
    for (int r = 1; r <= in.rowCount(); ++r) {
        QVector<QVariant> row;
        for (int c = 1; c <= in.columnCount(); ++c)
            row << in.value(r, c);
        rows << row;
    }
    const int heading = pellor::editor::FactoryLayout::HeadingRow - 1;
    // Finds a heading by its caption and returns its 0-based column; an unknown caption stops the
    // whole run with qFatal rather than editing the wrong cell.
    auto column = [&](const QString &caption) {
        const int c = int(rows[heading].indexOf(QVariant(caption)));
        if (c < 0)
            qFatal("no heading %s", qPrintable(caption));
        return c;
    };
    // Searches only the rows below the heading, by the goods number column, and returns the first
    // match.
    auto rowOf = [&](const QString &goods) {
        for (int r = heading + 1; r < rows.size(); ++r)
            if (rows[r].value(column(QStringLiteral("货号"))).toString() == goods)
                return r;
        qFatal("no row %s", qPrintable(goods));
        return -1;
    };
    // Turns edit text into a cell value: "12.5" and "-3" become doubles, "面议" stays text, and an
    // empty text becomes a null QVariant, which clears the cell.
    auto value = [](const QString &text) -> QVariant {
        bool number = false;
        const double v = text.toDouble(&number);
        return text.isEmpty() ? QVariant() : number ? QVariant(v) : QVariant(text);
    };
    // Drops are only collected here, so row indices found for later edits still point at the rows
    // they meant.
    QList<int> dropped;
    for (const QString &edit : edits) {
        const QStringList part = edit.split(QLatin1Char('|'));
        if (part.value(1) == QLatin1String("-")) {
            dropped << rowOf(part[0]);
        } else if (part[0].startsWith(QLatin1Char('+'))) {
            // A new row is as wide as the heading, empty except for its goods number and the one
            // named cell, and goes below all existing rows; "+N-9|采购价|3" gives the row that the
            // review reports as 货号:空→N-9 采购价:空→3.
            QVector<QVariant> row(rows[heading].size());
            row[column(QStringLiteral("货号"))] = part[0].mid(1);
            row[column(part[1])] = value(part[2]);
            rows << row;
        } else {
            rows[rowOf(part[0])][column(part[1])] = value(part[2]);
        }
    }
    // Rows are removed from the highest index down, so removing one never shifts another still to
    // be removed; drops of rows 5 and 7 remove 7 first.
    std::sort(dropped.begin(), dropped.end(), std::greater<int>());
    for (int r : dropped)
        rows.remove(r);
    pellor::excel::XlsxWriter out;
    // The rewritten workbook keeps the name of the sheet that was read.
    out.addSheet(in.name());
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            out.setCell(r + 1, c + 1, rows[r][c]);
    QVERIFY(out.save(to));
}

// The review as one text per line: kind, goods number, each cell old→new, or
// the cell as left with its error.
QStringList described(const FactoryReview &review)
{
    // One text per review line in the review's own order, so a comparison checks the order of the
    // lines as well as their content.
    QStringList out;
    for (const FactoryLine &line : review.lines) {
        // The kind is spelled with the review window's own kindText, so the expected texts use the
        // words the user sees.
        QString text = TfrFactoryReview::kindText(line.kind) + QLatin1Char(' ') + line.goodsNo;
        for (const auto &cell : line.cells) {
            // A null value reads as 空, so a cleared carton length shows as 箱长:60→空.
            auto show = [](const QVariant &v) { return v.isNull() ? QStringLiteral("空") : v.toString(); };
            // A cell with an error shows the text left in the workbook and the error instead of
            // old→new, as in 采购价:面议!不是数字.
            text += QLatin1Char(' ') + cell.caption + QLatin1Char(':')
                    + (cell.error.isEmpty() ? show(cell.before) + QStringLiteral("→") + show(cell.after)
                                            : cell.shown + QLatin1Char('!') + cell.error);
        }
        // Lines the review leaves unticked are marked, which the expected texts show for every
        // line that holds an error.
        if (!line.ticked)
            text += QStringLiteral(" [未选]");
        out << text;
    }
    return out;
}

// Returns one entry of the xlsx zip package as bytes, or an empty array when the file cannot be
// opened or has no such entry.
QByteArray zipEntry(const QString &file, const char *name)
{
    int err = 0;
    zip_t *z = zip_open(file.toLocal8Bit().constData(), ZIP_RDONLY, &err);
    if (!z)
        return {};
    QByteArray out;
    zip_stat_t st;
    if (zip_stat(z, name, 0, &st) == 0) {
        if (zip_file_t *f = zip_fopen(z, name, 0)) {
            // The buffer takes the entry's size as zip_stat reports it for the stored file.
            out.resize(qsizetype(st.size));
            zip_fread(f, out.data(), st.size);
            zip_fclose(f);
        }
    }
    zip_close(z);
    return out;
}

// Counts package entries whose name starts with prefix; an archive that cannot be opened gives -1,
// so it cannot pass for a count of zero.
int zipCount(const QString &file, const QString &prefix)
{
    int err = 0;
    zip_t *z = zip_open(file.toLocal8Bit().constData(), ZIP_RDONLY, &err);
    if (!z)
        return -1;
    int n = 0;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
        n += QString::fromUtf8(zip_get_name(z, i, 0)).startsWith(prefix) ? 1 : 0;
    zip_close(z);
    return n;
}

// Searches the editor's lines dataset rather than the database, so it sees changes still pending
// before the header is saved.
QVariant lineValue(TfrPellor_Main &e, const QString &goodsNo, const QString &field)
{
    pellor::db::DataSet &lines = *e.goodsLines->Query2;
    const int g = lines.fieldByName(QStringLiteral("GoodsNo"))->index();
    for (int r = 0; r < lines.recordCount(); ++r)
        if (lines.valueAt(r, g).toString().trimmed() == goodsNo)
            return lines.valueAt(r, lines.fieldByName(field)->index());
    return QVariant(QStringLiteral("<none>"));
}

} // namespace

class tst_factoryquote : public QObject {
    Q_OBJECT
private slots:
    // Test mode sends the standard writable locations to test folders, so no real user settings
    // are read or written.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Each test function runs in a fresh TestEnv.
    void init() { m_env = std::make_unique<pellor::test::TestEnv>(); }
    void cleanup()
    {
        // Widgets queued for deleteLater are destroyed first, while the environment they were made
        // in still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_env.reset();
    }

    // Export needs a sheet; import only while the header is edited, as the
    // Excel button.
    void commandStates()
    {
        SuiteFixture f;
        World w(f);
        // A freshly opened sheet is only being viewed, so export is allowed and import is not.
        TfrPellor_Main &e = w.open(w.sheet);
        QVERIFY(e.actFactoryExport->isEnabled());
        QVERIFY(!e.actFactoryImport->isEnabled());
        // Entering header edit is what enables import.
        e.actModifyExecute();
        QVERIFY(e.actFactoryExport->isEnabled());
        QVERIFY(e.actFactoryImport->isEnabled());
        // Import shares its state with the lines' Excel button.
        QCOMPARE(e.actFactoryImport->isEnabled(), e.goodsLines->actExcel->isEnabled());
        // The OK answer is queued for the box that cancelling the edit shows.
        w.dialogs.answer(ui::IdOk);
        e.actCancelExecute();
        QVERIFY(!e.actFactoryImport->isEnabled());
    }

    // The workbook: who it belongs to in the hidden column, the header block,
    // one row per line in order under its key, the values we know and the cells
    // to fill, a picture for each line that has one (its own or the master's),
    // the sheet protected.
    void exportedWorkbook_data() { SuiteFixture::addBackendColumn(); }
    void exportedWorkbook()
    {
        // Runs once for each row its _data function adds.
        PELLOR_SUITE_FIXTURE(f);
        World w(f);
        TfrPellor_Main &e = w.open(w.sheet);
        const QString file = w.path(QStringLiteral("a.xlsx"));
        w.exportTo(e, file);

        auto book = pellor::excel::Book::open(file);
        const pellor::excel::Sheet &s = book->sheet(0);
        namespace L = pellor::editor::FactoryLayout;
        // Marker, sheet key and sheet number are all kept in column 1, the hidden column, and this
        // is what ties a returned workbook to its sheet.
        QCOMPARE(s.value(L::MarkerRow, 1).toString(), pellor::editor::factoryMarker());
        QCOMPARE(s.value(L::KeyRow, 1).toLongLong(), qlonglong(w.sheet));
        QCOMPARE(s.value(L::NumberRow, 1).toString(), QStringLiteral("XJ-A"));
        // The header block sits in column 4 on rows 2 to 5: company name, sheet number, today's
        // date as yyyy-MM-dd and the supplier's name.
        QCOMPARE(s.value(2, 4).toString(), QStringLiteral("示范贸易有限公司"));
        QCOMPARE(s.value(3, 4).toString(), QStringLiteral("XJ-A"));
        QCOMPARE(s.value(4, 4).toString(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        QCOMPARE(s.value(5, 4).toString(), QStringLiteral("宁波厂"));
        // The heading row carries the captions of factoryColumns in their order, starting at
        // column 1.
        const auto &columns = pellor::editor::factoryColumns();
        for (int c = 0; c < columns.size(); ++c)
            QCOMPARE(s.value(L::HeadingRow, c + 1).toString(), columns.at(c).caption);
        // Line i sits at FirstLineRow + i with its key in column 1 and its goods number in column
        // 3, in index order G-1 to G-4.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(s.value(L::FirstLineRow + i, 1).toString(), w.keys.at(i));
            QCOMPARE(s.value(L::FirstLineRow + i, 3).toString(), QStringLiteral("G-%1").arg(i + 1));
        }
        QCOMPARE(s.value(L::FirstLineRow, 5).toString(), QStringLiteral("杯子"));
        QCOMPARE(s.value(L::FirstLineRow + 3, 20).toDouble(), 40.0);   // 采购价 as we have it
        // Column 28 of G-3's row carries its remark, the only line that has one.
        QCOMPARE(s.value(L::FirstLineRow + 2, 28).toString(), QStringLiteral("红色"));
        // The row after the fourth line is empty, so no extra line was written.
        QVERIFY(s.value(L::FirstLineRow + 4, 3).isNull());

        // Checks in the raw sheet XML that protection is on and that column 1 is hidden.
        const QByteArray xml = zipEntry(file, "xl/worksheets/sheet1.xml");
        QVERIFY(xml.contains("<sheetProtection"));
        QVERIFY(xml.contains("<col min=\"1\" max=\"1\"") && xml.contains("hidden=\"1\""));
        QVERIFY(zipEntry(file, "xl/workbook.xml").contains("PellorSheet"));
        // An unlocked cell style has to exist for the cells the factory fills in on a protected
        // sheet.
        QVERIFY(zipEntry(file, "xl/styles.xml").contains("<protection locked=\"0\"/>"));   // the cells to fill
        // Two pictures: G-1's own and the master picture of G-2.
        QCOMPARE(zipCount(file, QStringLiteral("xl/media/")), 2);
    }

    void exportFailureIsTold()
    {
        SuiteFixture f;
        World w(f);
        TfrPellor_Main &e = w.open(w.sheet);
        // A folder that does not exist inside the temporary directory, so the write fails; the
        // queued OK answers the error box.
        w.dialogs.answer(w.path(QStringLiteral("no-such-folder/a.xlsx")));
        w.dialogs.answer(ui::IdOk);
        e.actFactoryExport->trigger();
        QCOMPARE(w.dialogs.pending(), 0);
        QVERIFY2(w.dialogs.last().text.startsWith(QStringLiteral("无法写入文件")), qPrintable(w.dialogs.last().text));
        QCOMPARE(w.dialogs.last().caption, QStringLiteral("错误"));
    }

    // What the review shows for a factory's changes: exactly those (the lines as
    // each backend gives them back: numbers, padded texts).
    void reviewShowsExactlyTheChanges_data()
    {
        QTest::addColumn<pellor::test::Backend>("backend");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QStringList>("review");
        // Every case is added once per backend, with the backend's name at the front of the row
        // name.
        const QList<QPair<const char *, pellor::test::Backend>> backends{{"sqlite", pellor::test::Backend::SQLite},
                                                                        {"postgresql", pellor::test::Backend::PostgreSQL}};
        for (const auto &[name, b] : backends) {
            // The structured bindings are copied into named captures, since a C++17 lambda cannot
            // capture a structured binding directly.
            auto row = [name = name, b = b](const char *what) -> QTestData & {
                return QTest::addRow("%s: %s", name, what) << b;
            };
            // Each edit becomes one review line; the dropped row G-4 shows as a deletion after the
            // changes.
            row("three cells and a row deleted")
                << QStringList{QStringLiteral("G-1|采购价|12.5"), QStringLiteral("G-2|最低订量|500"),
                               QStringLiteral("G-3|备注|蓝色"), QStringLiteral("G-4|-")}
                << QStringList{QStringLiteral("修改 G-1 采购价:10→12.5"), QStringLiteral("修改 G-2 最低订量:200→500"),
                               QStringLiteral("修改 G-3 备注:红色→蓝色"), QStringLiteral("删除 G-4")};
            // A word in a price cell is kept with the error 不是数字, and its line is left unticked.
            row("a text in a price cell")
                << QStringList{QStringLiteral("G-2|采购价|面议")}
                << QStringList{QStringLiteral("修改 G-2 采购价:面议!不是数字 [未选]")};
            // 12.5 in the per-carton cell is refused as not whole and -3 as negative, both
            // unticked, while a cleared carton length is an ordinary change to empty.
            row("number as text, part of a carton, a cleared cell")
                << QStringList{QStringLiteral("G-1|装箱率|12.5"), QStringLiteral("G-3|箱长|"),
                               QStringLiteral("G-4|箱宽|-3")}
                << QStringList{QStringLiteral("修改 G-1 装箱率:12.5!不是整数 [未选]"), QStringLiteral("修改 G-3 箱长:60→空"),
                               QStringLiteral("修改 G-4 箱宽:-3!不能为负数 [未选]")};
            // With its key cleared, the row is still matched to G-2 by goods number, so only the
            // price change shows, with no added or deleted line.
            row("key gone: matched by goods number")
                << QStringList{QStringLiteral("G-2|PLGoods|"), QStringLiteral("G-2|采购价|21")}
                << QStringList{QStringLiteral("修改 G-2 采购价:20→21")};
            // A new row lists each cell it brings, the goods number included.
            row("a row added")
                << QStringList{QStringLiteral("+N-9|采购价|3")}
                << QStringList{QStringLiteral("新增 N-9 货号:空→N-9 采购价:空→3")};
            // A workbook sent back untouched gives an empty review.
            row("nothing changed") << QStringList{} << QStringList{};
        }
    }
    void reviewShowsExactlyTheChanges()
    {
        QFETCH(QStringList, edits);
        QFETCH(QStringList, review);
        PELLOR_SUITE_FIXTURE(f);
        World w(f);
        TfrPellor_Main &e = w.open(w.sheet);
        const QString sent = w.path(QStringLiteral("sent.xlsx")), back = w.path(QStringLiteral("back.xlsx"));
        w.exportTo(e, sent);
        factoryEdits(sent, back, edits);
        auto book = pellor::excel::Book::open(back);
        // The review is read without any window, against the sheet's id, its number and the
        // editor's current lines.
        const FactoryReview r = pellor::editor::readFactoryReview(book->sheet(0), w.sheet, QStringLiteral("XJ-A"),
                                                                  *e.goodsLines->Query2);
        QCOMPARE(described(r), review);
    }

    // Through the editor: the review window shows the lines, the user unticks
    // one, and only the ticked lines change, through the lines' own rules (the
    // carton volume follows the new carton), pending until the header is saved.
    void acceptAppliesOnlyTickedLines_data() { SuiteFixture::addBackendColumn(); }
    void acceptAppliesOnlyTickedLines()
    {
        PELLOR_SUITE_FIXTURE(f);
        World w(f);
        TfrPellor_Main &e = w.open(w.sheet);
        const QString sent = w.path(QStringLiteral("sent.xlsx")), back = w.path(QStringLiteral("back.xlsx"));
        w.exportTo(e, sent);
        // Five edits touch every kind of review line: three changes, one drop and one new row.
        factoryEdits(sent, back,
                     {QStringLiteral("G-1|采购价|12.5"), QStringLiteral("G-2|最低订量|500"), QStringLiteral("G-3|箱长|61"),
                      QStringLiteral("G-4|-"), QStringLiteral("+N-9|采购价|3")});
        // Import is only offered while the header is being edited.
        e.actModifyExecute();

        QStringList shown;
        int rows = 0;
        // The handler must be armed before the trigger; it runs once the review window is shown
        // modally, records what it shows, unticks the second line (G-2) and accepts.
        pellor::test::whenModal<TfrFactoryReview>([&](TfrFactoryReview *r) {
            shown = described(r->result());
            rows = r->tvLines->topLevelItemCount();
            QVERIFY(r->isTicked(1));
            r->setTicked(1, false);   // G-2 stays as it was
            r->btnOk->click();
        });
        // Only the file name is answered: after an accepted review no further box is expected.
        w.dialogs.answer(back);
        e.actFactoryImport->trigger();
        QCOMPARE(w.dialogs.pending(), 0);
        // The window lists changed lines in sheet order, then new ones, then deleted ones.
        QCOMPARE(shown, (QStringList{QStringLiteral("修改 G-1 采购价:10→12.5"), QStringLiteral("修改 G-2 最低订量:200→500"),
                                     QStringLiteral("修改 G-3 箱长:60→61"), QStringLiteral("新增 N-9 货号:空→N-9 采购价:空→3"),
                                     QStringLiteral("删除 G-4")}));
        // One top-level tree item per review line.
        QCOMPARE(rows, 5);

        // G-1 takes the new price, G-2 keeps 200 because it was unticked, and G-3's volume follows
        // its new carton: 61*40*50*0.000001 = 0.122.
        QCOMPARE(lineValue(e, QStringLiteral("G-1"), QStringLiteral("UnitCost")).toDouble(), 12.5);
        QCOMPARE(lineValue(e, QStringLiteral("G-2"), QStringLiteral("MinQuantity")).toDouble(), 200.0);
        QCOMPARE(lineValue(e, QStringLiteral("G-3"), QStringLiteral("PackVolume")).toDouble(), 0.122);
        QCOMPARE(lineValue(e, QStringLiteral("G-4"), QStringLiteral("UnitCost")).toString(), QStringLiteral("<none>"));
        // G-4 is gone, leaving three lines, so the new N-9 is numbered 4.
        QCOMPARE(lineValue(e, QStringLiteral("N-9"), QStringLiteral("UnitCost")).toDouble(), 3.0);
        QCOMPARE(lineValue(e, QStringLiteral("N-9"), QStringLiteral("IndexNo")).toInt(), 4);
        // Nothing reaches the table before saving: the stored price is still 10 and the sheet
        // still has four rows.
        QCOMPARE(w.stored(QStringLiteral("G-1"), QStringLiteral("UnitCost")).toDouble(), 10.0);   // still pending
        QCOMPARE(f.count(QStringLiteral("PellorGoods"), QStringLiteral("Pellor = %1").arg(w.sheet)), 4);

        QVERIFY(e.actSaveExecute());
        QCOMPARE(w.stored(QStringLiteral("G-1"), QStringLiteral("UnitCost")).toDouble(), 12.5);
        QCOMPARE(w.stored(QStringLiteral("G-2"), QStringLiteral("MinQuantity")).toDouble(), 200.0);
        QCOMPARE(w.stored(QStringLiteral("G-3"), QStringLiteral("PackVolume")).toDouble(), 0.122);
        // G-4's row was deleted on saving, so the query finds no value at all.
        QVERIFY(!w.stored(QStringLiteral("G-4"), QStringLiteral("UnitCost")).isValid());
        QCOMPARE(w.stored(QStringLiteral("N-9"), QStringLiteral("UnitCost")).toDouble(), 3.0);
    }

    // Cancelling the review changes nothing.
    void cancelledReviewChangesNothing()
    {
        SuiteFixture f;
        World w(f);
        TfrPellor_Main &e = w.open(w.sheet);
        const QString sent = w.path(QStringLiteral("sent.xlsx")), back = w.path(QStringLiteral("back.xlsx"));
        w.exportTo(e, sent);
        factoryEdits(sent, back, {QStringLiteral("G-1|采购价|12.5"), QStringLiteral("G-4|-")});
        e.actModifyExecute();
        // Cancel is queued for the review window before the import is triggered.
        pellor::test::whenModal<TfrFactoryReview>([](TfrFactoryReview *r) { r->btnCancel->click(); });
        w.dialogs.answer(back);
        e.actFactoryImport->trigger();
        // The price, the four lines and the absence of any pending change all show that the
        // cancelled review applied nothing.
        QCOMPARE(lineValue(e, QStringLiteral("G-1"), QStringLiteral("UnitCost")).toDouble(), 10.0);
        QCOMPARE(e.goodsLines->Query2->recordCount(), 4);
        QVERIFY(!e.goodsLines->hasPending());
    }

    // A workbook of another sheet, or none of ours at all, is refused before
    // anything is shown or changed.
    void otherWorkbookRefused_data()
    {
        QTest::addColumn<pellor::test::Backend>("backend");
        QTest::addColumn<bool>("ours");
        QTest::addColumn<QString>("text");
        const QList<QPair<const char *, pellor::test::Backend>> backends{{"sqlite", pellor::test::Backend::SQLite},
                                                                        {"postgresql", pellor::test::Backend::PostgreSQL}};
        for (const auto &[name, b] : backends) {
            QTest::addRow("%s: another sheet's", name)
                << b << true << QStringLiteral("该工作簿是询价单“XJ-A”的工厂报价，不是当前的询价单“XJ-B”，不能导入！");
            QTest::addRow("%s: not written for a factory", name)
                << b << false << QStringLiteral("该文件不是询价单导出给工厂报价的工作簿，不能导入！");
        }
    }
    void otherWorkbookRefused()
    {
        QFETCH(bool, ours);
        QFETCH(QString, text);
        PELLOR_SUITE_FIXTURE(f);
        World w(f);
        const QString file = w.path(QStringLiteral("a.xlsx"));
        TfrPellor_Main &e = w.open(w.sheet);
        if (ours) {
            w.exportTo(e, file);
        } else {
            // A workbook with a goods number heading and a line, written without going through the
            // export.
            pellor::excel::XlsxWriter plain;
            plain.addSheet(QStringLiteral("报价"));
            plain.setCell(1, 1, QStringLiteral("货号"));
            plain.setCell(2, 1, QStringLiteral("XJ-B-1"));
            QVERIFY(plain.save(file));
        }
        // The editor moves to the other sheet before editing, so the XJ-A workbook is offered to
        // XJ-B.
        e.LoadQuotation(w.other);
        QCOMPARE(w.shown(), QStringLiteral("XJ-B"));
        e.actModifyExecute();
        w.dialogs.answer(file);
        // OK answers the refusal box; both queued answers must be used.
        w.dialogs.answer(ui::IdOk);
        e.actFactoryImport->trigger();
        QCOMPARE(w.dialogs.pending(), 0);
        QCOMPARE(w.dialogs.last().text, text);
        QCOMPARE(w.dialogs.last().caption, QStringLiteral("提示"));
        // Refusal happens before anything reaches the lines.
        QVERIFY(!e.goodsLines->hasPending());
    }

    void factoryNumber_data()
    {
        QTest::addColumn<QVariant>("cell");
        QTest::addColumn<QVariant>("number");   // invalid: not a number; null: empty
        // A null double: valid because it has a type, null because it holds no value; this is how
        // an empty cell is told from one that holds no number.
        const QVariant empty(QMetaType(QMetaType::Double));
        QTest::newRow("number") << QVariant(12.5) << QVariant(12.5);
        QTest::newRow("whole") << QVariant(qlonglong(7)) << QVariant(7.0);
        // Surrounding blanks and thousands separators are accepted: " 1,200.5 " reads as 1200.5.
        QTest::newRow("text with separators") << QVariant(QStringLiteral(" 1,200.5 ")) << QVariant(1200.5);
        QTest::newRow("words") << QVariant(QStringLiteral("面议")) << QVariant();
        QTest::newRow("blank text") << QVariant(QStringLiteral("  ")) << empty;
        QTest::newRow("empty") << QVariant() << empty;
        // A truth value and a date count as no number, although QVariant itself could convert
        // them.
        QTest::newRow("truth value") << QVariant(true) << QVariant();
        QTest::newRow("date") << QVariant(QDate(2026, 1, 2)) << QVariant();
    }
    void factoryNumber()
    {
        QFETCH(QVariant, cell);
        QFETCH(QVariant, number);
        const QVariant got = pellor::editor::factoryNumber(cell);
        // Validity and nullness are both compared, so "not a number" and "empty" stay distinct;
        // the value is only compared when there is one.
        QCOMPARE(got.isValid(), number.isValid());
        QCOMPARE(got.isNull(), number.isNull());
        if (number.isValid() && !number.isNull())
            QCOMPARE(got.toDouble(), number.toDouble());
    }

private:
    std::unique_ptr<pellor::test::TestEnv> m_env;
};

QTEST_MAIN(tst_factoryquote)
#include "tst_factoryquote.moc"
