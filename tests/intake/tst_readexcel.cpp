// The Excel import window: the column letters, the range, the abort question,
// field-by-field assignment, the buttons in each state, the remembered mapping;
// and the editor's side, where every appended line runs the lines' own rules and
// waits for the header's save.
#include "editor/PellorGoodsLines.h"
#include "intake/TfrReadExcel.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/excel/ExcelApplication.h"
#include "platform/excel/WorkbookWindow.h"
#include "platform/excel/XlsxWriter.h"
#include "tests/platform/DbTestTables.h"
#include "tests/support/EditorWorld.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/SuiteFixture.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace pellor;
using pellor::test::SuiteFixture;

namespace {

// A grid of the Item table: its columns, plus one the dataset does not have
// (as a calculated column of the grid).
struct ItemGrid : frame::ImportGrid {
    QList<frame::ImportColumn> columns = {{QStringLiteral("Code"), QStringLiteral("代码")},
                                          {QStringLiteral("Calc"), QStringLiteral("计算列")},
                                          {QStringLiteral("Name"), QStringLiteral("名称")},
                                          {QStringLiteral("Qty"), QStringLiteral("数量")},
                                          {QStringLiteral("Made"), QStringLiteral("日期")},
                                          {QStringLiteral("Price"), QStringLiteral("价格")}};
    db::DataSet *ds = nullptr;
    QWidget owner;
    QList<frame::ImportColumn> visibleColumns() const override { return columns; }
    db::DataSet *dataSet() const override { return ds; }
    QString settingsKey() const override { return QStringLiteral("ItemGrid"); }
    QWidget *ownerWidget() const override { return const_cast<QWidget *>(&owner); }
};

struct Items {
    Items() : conn(tdb.connect()), ds(conn.get())
    {
        test::createItemTable(*conn);
        ds.setSql(QStringLiteral("SELECT Id, Code, Name, Qty, Price, Made FROM Item"));
        ds.setUpdateTable(QStringLiteral("Item"));
        ds.setLockType(db::LockType::BatchOptimistic);
        ds.open();
        grid.ds = &ds;
    }
    QVariant at(int row, const char *field) { return ds.valueAt(row, ds.fieldByName(QString::fromLatin1(field))->index()); }
    test::TestEnv env;
    test::TestDatabase tdb;
    std::unique_ptr<db::Connection> conn;
    db::DataSet ds;
    ItemGrid grid;
};

// Rows 1 to 5 of a price list; row 4 is empty.
QString writeList(const QString &folder, const QString &name = QStringLiteral("list.xlsx"))
{
    excel::XlsxWriter w;
    w.addSheet(QStringLiteral("报价"));
    w.setCell(1, 1, QStringLiteral("代码"));
    w.setCell(1, 2, QStringLiteral("名称"));
    w.setCell(1, 3, QStringLiteral("数量"));
    w.setCell(1, 4, QStringLiteral("价格"));
    for (int r = 2; r <= 5; ++r) {
        if (r == 4)
            continue;
        w.setCell(r, 1, QStringLiteral("00%1").arg(r));
        w.setCell(r, 2, QStringLiteral("品%1").arg(r));
        w.setCell(r, 3, r * 10);
        w.setCell(r, 4, r + 0.5);
        w.setCell(r, 5, QDate(2026, 1, r));
        w.setCell(r, 6, QString(60, u'长'));   // longer than Name may hold
    }
    w.addSheet(QStringLiteral("其他"));
    w.setCell(2, 1, QStringLiteral("other"));
    const QString file = QDir(folder).filePath(name);
    return w.save(file) ? file : QString();
}

int rowOf(const TfrReadExcel &w, const QString &field)
{
    for (int i = 0; i < w.cells().size(); ++i)
        if (w.cells()[i].FieldName == field)
            return i;
    return -1;
}

} // namespace

class tst_readexcel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void columnLetters_data();
    void columnLetters();
    void importRange_data();
    void importRange();
    void endBeforeStart();
    void abortAsksAgain();
    void noVisibleColumns();
    void mappingRemembered();
    void openFailureKeepsState();
    void secondFileReleasesFirst();
    void errorResumesControls();
    void editorAppendsPendingLines_data() { SuiteFixture::addBackendColumn(); }
    void editorAppendsPendingLines();

private:
    QTemporaryDir m_dir;
};

void tst_readexcel::columnLetters_data()
{
    QTest::addColumn<QString>("letters");
    QTest::addColumn<int>("index");
    QTest::newRow("b") << "b" << 2;
    QTest::newRow("A") << "A" << 1;
    QTest::newRow("Z") << "Z" << 26;
    QTest::newRow("aa") << "aa" << 27;
    QTest::newRow("fz") << "fz" << 182;
    QTest::newRow("GA") << "GA" << -1;
    QTest::newRow("1") << "1" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("AAA") << "AAA" << -1;
}

void tst_readexcel::columnLetters()
{
    QFETCH(QString, letters);
    QFETCH(int, index);
    QCOMPARE(TfrReadExcel::ColumnLetters().size(), 182);
    QCOMPARE(TfrReadExcel::ColumnLetters().last(), QStringLiteral("FZ"));
    QCOMPARE(TfrReadExcel::ColumnIndexOf(letters), index);
}

// Every sheet row of the range gives one appended row, an empty one too and
// rows past the sheet's end; mapped fields get the cells, unmapped ones Null, and
// a field that refuses its value (not in the dataset, read-only) is skipped.
void tst_readexcel::importRange_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("one row") << 2 << 2 << QStringList{QStringLiteral("002")};
    QTest::newRow("same start and end 1") << 1 << 1 << QStringList{QStringLiteral("代码")};
    QTest::newRow("empty row in the range") << 3 << 5
                                            << QStringList{QStringLiteral("003"), QString(), QStringLiteral("005")};
    QTest::newRow("past the last row") << 5 << 8 << QStringList{QStringLiteral("005"), QString(), QString(), QString()};
}

void tst_readexcel::importRange()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QStringList, codes);
    Items it;
    ui::ScriptedDialogs dialogs;
    TfrReadExcel w(it.grid);
    QCOMPARE(w.ValueListEditor1->rowCount(), it.grid.columns.size());
    QVERIFY(!w.btnGetData->isEnabled());
    QVERIFY(!w.btnAbort->isEnabled());
    QVERIFY(w.btnOpenClick(writeList(m_dir.path())));
    QVERIFY(w.application()->Visible());
    QVERIFY(w.btnGetData->isEnabled() && w.btnAbort->isEnabled() && w.btnOpen->isEnabled());
    w.setLetters(rowOf(w, QStringLiteral("Code")), QStringLiteral("a"));
    w.setLetters(rowOf(w, QStringLiteral("Calc")), QStringLiteral("B"));
    w.setLetters(rowOf(w, QStringLiteral("Qty")), QStringLiteral("c"));
    w.setLetters(rowOf(w, QStringLiteral("Price")), QStringLiteral("D"));
    w.setLetters(rowOf(w, QStringLiteral("Name")), QStringLiteral("f"));
    // Made is left unmapped.
    w.edBRow->setValue(first);
    w.edERow->setValue(last);
    w.btnGetDataClick();

    QCOMPARE(dialogs.shown().size(), 0);
    QCOMPARE(it.ds.recordCount(), codes.size());
    for (int r = 0; r < codes.size(); ++r) {
        QCOMPARE(it.at(r, "Code").toString(), codes[r]);
        QVERIFY(it.at(r, "Name").isNull());                       // refused: skipped
        QVERIFY(it.at(r, "Made").isNull());                       // not mapped
    }
    if (codes.first() == QLatin1String("003")) {
        // The fields after the refused ones still get their values.
        QCOMPARE(it.at(0, "Qty").toDouble(), 30.0);
        QCOMPARE(it.at(0, "Price").toDouble(), 3.5);
        QVERIFY(it.at(1, "Qty").isNull());
    }
    QVERIFY(!it.ds.controlsDisabled());
    QVERIFY(!w.application()->Visible());                        // hidden when the import started
    QCOMPARE(w.ProgressBar1->maximum(), last - first);
    QVERIFY(w.ProgressBar1->isHidden());
    QVERIFY(w.btnOpen->isEnabled() && w.btnGetData->isEnabled() && !w.btnAbort->isEnabled());
    // The workbook can be shown again for the next range.
    w.application()->setVisible(true);
    QVERIFY(w.application()->Visible());
}

void tst_readexcel::endBeforeStart()
{
    Items it;
    ui::ScriptedDialogs dialogs;
    TfrReadExcel w(it.grid);
    QVERIFY(w.btnOpenClick(writeList(m_dir.path())));
    w.edBRow->setValue(3);
    w.edERow->setValue(2);
    dialogs.answer(ui::IdOk);
    w.btnGetDataClick();
    QCOMPARE(dialogs.last().text, QStringLiteral("结束行的数据必须大于等于其实行的数据！"));
    QCOMPARE(dialogs.last().caption, QStringLiteral("提示"));
    QCOMPARE(it.ds.recordCount(), 0);
    QVERIFY(w.application()->Visible());
}

// "放弃(&C)" only sets the flag: No goes on and the question comes again before
// the next row; Yes ends the loop and keeps what was appended.
void tst_readexcel::abortAsksAgain()
{
    Items it;
    ui::ScriptedDialogs dialogs;
    TfrReadExcel w(it.grid);
    QVERIFY(w.btnOpenClick(writeList(m_dir.path())));
    w.setLetters(rowOf(w, QStringLiteral("Code")), QStringLiteral("A"));
    w.edBRow->setValue(2);
    w.edERow->setValue(5);
    // Pressed while the first row is processed (the loop lets events run).
    QTimer::singleShot(0, w.btnAbort, [&w] {
        QVERIFY(w.importing());
        QVERIFY(!w.btnOpen->isEnabled() && !w.btnGetData->isEnabled() && w.btnAbort->isEnabled());
        w.btnAbort->click();
    });
    dialogs.answer(ui::IdNo);
    dialogs.answer(ui::IdYes);
    w.btnGetDataClick();
    QCOMPARE(dialogs.shown().size(), 2);
    for (const ui::ShownDialog &d : dialogs.shown()) {
        QCOMPARE(d.text, QStringLiteral("真的准备中断执行本次的操作吗?"));
        QCOMPARE(d.caption, QStringLiteral("询问"));
        QCOMPARE(d.style, ui::Style::YesNo | ui::Style::IconInformation | ui::Style::DefButton2);
    }
    QCOMPARE(it.ds.recordCount(), 2);
    QCOMPARE(it.at(1, "Code").toString(), QStringLiteral("003"));
    QVERIFY(!it.ds.controlsDisabled());
    QVERIFY(w.btnGetData->isEnabled());
}

void tst_readexcel::noVisibleColumns()
{
    Items it;
    it.grid.columns.clear();
    ui::ScriptedDialogs dialogs;
    dialogs.answer(ui::IdOk);
    TfrReadExcel::LoadFromExcel(it.grid);   // returns without showing the window
    QCOMPARE(dialogs.last().text, QStringLiteral("数据表格的可见列为空！"));
    QCOMPARE(dialogs.last().caption, QStringLiteral("错误"));
    QCOMPARE(dialogs.last().style, ui::Style::Ok | ui::Style::IconInformation);
}

// A clerk who imports the same list every week types the mapping once.
void tst_readexcel::mappingRemembered()
{
    Items it;
    ui::ScriptedDialogs dialogs;
    {
        TfrReadExcel w(it.grid);
        QVERIFY(w.btnOpenClick(writeList(m_dir.path())));
        w.setLetters(rowOf(w, QStringLiteral("Code")), QStringLiteral("a"));
        w.setLetters(rowOf(w, QStringLiteral("Qty")), QStringLiteral("C"));
        w.btnGetDataClick();
    }
    TfrReadExcel again(it.grid);
    QCOMPARE(again.letters(rowOf(again, QStringLiteral("Code"))), QStringLiteral("a"));
    QCOMPARE(again.letters(rowOf(again, QStringLiteral("Qty"))), QStringLiteral("C"));
    QCOMPARE(again.letters(rowOf(again, QStringLiteral("Name"))), QString());
}

void tst_readexcel::openFailureKeepsState()
{
    Items it;
    ui::ScriptedDialogs dialogs;
    TfrReadExcel w(it.grid);
    const QString bad = QDir(m_dir.path()).filePath(QStringLiteral("notes.xlsx"));
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("just text\n");
    f.close();
    dialogs.answer(ui::IdOk);
    QVERIFY(!w.btnOpenClick(bad));
    QVERIFY(dialogs.last().text.contains(bad));
    QCOMPARE(dialogs.last().caption, QStringLiteral("错误"));
    QVERIFY(!w.btnGetData->isEnabled());
    QVERIFY(w.windowTitle().contains(QStringLiteral("notes.xlsx")));
    // Cancel in the file dialog does nothing.
    dialogs.answer(QString());
    QVERIFY(!w.btnOpenClick());
    QVERIFY(!w.btnGetData->isEnabled());
}

void tst_readexcel::secondFileReleasesFirst()
{
    Items it;
    ui::ScriptedDialogs dialogs;
    TfrReadExcel w(it.grid);
    dialogs.answer(writeList(m_dir.path(), QStringLiteral("one.xlsx")));
    QVERIFY(w.btnOpenClick());
    QPointer<excel::WorkbookWindow> first = w.application()->window();
    QVERIFY(first);
    QVERIFY(w.btnOpenClick(writeList(m_dir.path(), QStringLiteral("two.xlsx"))));
    QVERIFY(!first);   // the first workbook and its window are gone
    QCOMPARE(w.application()->Workbooks().Count(), 1);
    QVERIFY(w.application()->Workbooks().Item(1)->FullName().endsWith(QLatin1String("two.xlsx")));
    QVERIFY(w.windowTitle().contains(QStringLiteral("two.xlsx")));
}

// An error that ends the import (here the dataset refusing to append) still
// resumes the grid's updates; the buttons stay as during the import.
void tst_readexcel::errorResumesControls()
{
    Items it;
    ui::ScriptedDialogs dialogs;
    TfrReadExcel w(it.grid);
    QVERIFY(w.btnOpenClick(writeList(m_dir.path())));
    it.ds.close();
    dialogs.answer(ui::IdOk);
    w.btnGetDataClick();
    QCOMPARE(dialogs.last().caption, QStringLiteral("错误"));
    QVERIFY(!it.ds.controlsDisabled());
    QVERIFY(!w.btnOpen->isEnabled() && !w.btnGetData->isEnabled() && w.btnAbort->isEnabled());
    QVERIFY(!w.ProgressBar1->isHidden());
}

// The editor's Excel command: only while the header is edited; the appended
// lines get their goods from the master, their carton volume and new keys, and
// reach the database only with the header's save.
void tst_readexcel::editorAppendsPendingLines()
{
    PELLOR_SUITE_FIXTURE(f);
    test::EditorWorld world(f);
    const int goods = f.addGoods(QStringLiteral("JT-1"), 0, {{QStringLiteral("GoodsCName"), QStringLiteral("陶瓷杯")}});
    Q_UNUSED(goods);
    const int p = world.ownSheet(QStringLiteral("XJ-E"), 2, {{QStringLiteral("Nfirm"), f.addSupplier(QStringLiteral("厂A"))}});
    // Numbers with gaps, as a sheet may come from the database: the import's lines
    // still end up numbered 1, 2, 3 ...
    f.execute(QStringLiteral("UPDATE PellorGoods SET IndexNo = IndexNo * 5 WHERE Pellor = :p"), {{QStringLiteral("p"), p}});
    const int before = f.count(QStringLiteral("PellorGoods"));

    excel::XlsxWriter wb;
    wb.setCell(1, 1, QStringLiteral("货号"));
    wb.setCell(2, 1, QStringLiteral("jt-1"));
    wb.setCell(2, 2, 60);
    wb.setCell(2, 3, 40);
    wb.setCell(2, 4, 50);
    wb.setCell(3, 1, QStringLiteral("NEW-9"));
    const QString file = QDir(m_dir.path()).filePath(QStringLiteral("editor.xlsx"));
    QVERIFY(wb.save(file));

    int runs = 0;
    frame::ExcelImport::setRunner([&](frame::ImportGrid &grid) {
        ++runs;
        TfrReadExcel w(grid);
        QVERIFY(w.hasColumns());
        QVERIFY(w.btnOpenClick(file));
        for (const auto &[field, letters] : {std::pair{"GoodsNo", "A"}, {"PackL", "B"}, {"PackW", "C"}, {"PackH", "D"}}) {
            const int row = rowOf(w, QString::fromLatin1(field));
            QVERIFY2(row >= 0, field);
            w.setLetters(row, QString::fromLatin1(letters));
        }
        w.edBRow->setValue(2);
        w.edERow->setValue(3);
        w.btnGetDataClick();
    });
    TfrPellor_Main &e = world.open(p);
    QAction *excelButton = e.goodsLines->actExcel;
    QVERIFY(!excelButton->isEnabled());
    e.actExcelExecute();                 // not editing: nothing happens
    QCOMPARE(runs, 0);
    e.actModifyExecute();
    QVERIFY(excelButton->isEnabled());
    excelButton->trigger();
    QCOMPARE(runs, 1);

    db::DataSet &q = *e.goodsLines->Query2;
    QCOMPARE(q.recordCount(), 4);
    auto at = [&](int row, const char *field) { return q.valueAt(row, q.fieldByName(QString::fromLatin1(field))->index()); };
    QCOMPARE(at(2, "GoodsCName").toString(), QStringLiteral("陶瓷杯"));   // the goods lookup ran
    QCOMPARE(at(2, "Sampled").toBool(), false);                           // the new line's default
    QCOMPARE(at(2, "PackVolume").toDouble(), 0.12);                       // 60 x 40 x 50 cm
    QCOMPARE(at(3, "GoodsNo").toString(), QStringLiteral("NEW-9"));
    QVERIFY(!at(2, "PLGoods").toString().isEmpty());
    QVERIFY(at(2, "PLGoods") != at(3, "PLGoods"));
    for (int row = 0; row < 4; ++row)
        QCOMPARE(at(row, "IndexNo").toInt(), row + 1);
    QVERIFY(e.goodsLines->hasPending());
    QCOMPARE(f.count(QStringLiteral("PellorGoods")), before);           // not yet written
    QVERIFY(e.actSaveExecute());
    QCOMPARE(f.count(QStringLiteral("PellorGoods")), before + 2);
    frame::ExcelImport::clear();
}

QTEST_MAIN(tst_readexcel)
#include "tst_readexcel.moc"
