// Goods from other documents: the goods-source dialog, the copy of lines from
// another inquiry sheet or an export quotation, and the editor's intake around
// them (the goods lookup off while copying, and on again however it ends).
#include "editor/PellorGoodsLines.h"
#include "editor/TfrPellor_Main.h"
#include "frame/DbControls.h"
#include "frame/ModuleWindows.h"
#include "intake/TfrAddPLGoodsFrom.h"
#include "intake/TfrPellor_SelectGoodsFrom.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/Field.h"
#include "tests/support/EditorWorld.h"
#include "tests/support/WhenModal.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QUuid>
#include <QTest>

#include <memory>
#include <stdexcept>

using pellor::PellorGoodsLines;
using pellor::TfrAddPLGoodsFrom;
using pellor::TfrPellor_SelectGoodsFrom;
using pellor::db::DataSet;
using pellor::test::SuiteFixture;

namespace {

// The column index is looked up once by name. Every value goes through toString, so numbers
// compare as text, for example "1.5".
QStringList column(DataSet &ds, const char *name)
{
    QStringList out;
    const int i = ds.fieldByName(QString::fromLatin1(name))->index();
    for (int r = 0; r < ds.recordCount(); ++r)
        out << ds.valueAt(r, i).toString();
    return out;
}

// Selects grid rows by their position, in the given order (Ctrl+clicks).
void selectRows(TfrAddPLGoodsFrom &w, const QList<int> &rows)
{
    // The selection is cleared first, so only the listed rows end up selected. Select|Rows selects
    // whole rows, and they are selected in the order given, which is the order
    // linesInSelectionOrder expects lines to be added.
    auto *model = w.dxDBGrid1->dataModel();
    w.dxDBGrid1->clearSelection();
    for (int r : rows)
        w.dxDBGrid1->selectionModel()->select(model->index(r, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// A world with the editor on a sheet of the owner's, being edited.
struct IntakeWorld : pellor::test::EditorWorld {
    explicit IntakeWorld(SuiteFixture &fixture) : EditorWorld(fixture) {}
    ~IntakeWorld() { pellor::frame::IntakeWindows::clear(); }
    // Query2 of the editor's goods lines is the target dataset that copied lines are added to.
    DataSet &lines() { return *editor->goodsLines->Query2; }
    // A sheet that can be saved (it names its supplier).
    int saveableSheet(const QString &no)
    {
        // Each saveable sheet gets a new supplier named 厂 followed by the sheet number.
        return ownSheet(no, 0, {{QStringLiteral("Nfirm"), f.addSupplier(QStringLiteral("厂") + no)}});
    }
    void edit(int pellor)
    {
        open(pellor);
        editor->actModifyExecute();
        QVERIFY(editor->isEditing());
    }
};

} // namespace

class tst_addgoodsfrom : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // init and cleanup give each test function, and each of its data rows, a new TestEnv.
    void init() { m_env = std::make_unique<pellor::test::TestEnv>(); }
    void cleanup() { m_env.reset(); }

    void sourceDialog_data();
    void sourceDialog();
    void equoteKeysBecomeNames_data() { SuiteFixture::addBackendColumn(); }
    void equoteKeysBecomeNames();
    void linesInSelectionOrder();
    void secondSourceKeepsFirstLines();
    void refusedLineEndsAdding();
    void copiedNumberKeptWithoutLookup_data() { SuiteFixture::addBackendColumn(); }
    void copiedNumberKeptWithoutLookup();
    void intakeRestoresLookup_data();
    void intakeRestoresLookup();
    void intakeCommandsFollowEditing();

private:
    std::unique_ptr<pellor::test::TestEnv> m_env;
};

// ---------------------------------------------------------------------------

void tst_addgoodsfrom::sourceDialog_data()
{
    // button holds the object name of the radio button to click.
    QTest::addColumn<QString>("button");   // radio button to check, empty: as it opens
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("source");
    // The dialog opens with rbGoods checked, giving 101. rbPellor gives 9 and rbEquote gives 2.
    // Cancelling makes the call return false and leaves got at its starting -1.
    QTest::newRow("as it opens") << "" << true << true << 101;
    QTest::newRow("inquiry sheet") << "rbPellor" << true << true << 9;
    QTest::newRow("export quotation") << "rbEquote" << true << true << 2;
    QTest::newRow("cancelled") << "rbEquote" << false << false << -1;
}

void tst_addgoodsfrom::sourceDialog()
{
    QFETCH(QString, button);
    QFETCH(bool, confirm);
    QFETCH(bool, result);
    QFETCH(int, source);
    // The handler is set up before the call that opens the dialog and acts on the dialog it
    // receives. It checks the defaults, optionally changes the choice, and then confirms or
    // cancels.
    pellor::test::whenModal<TfrPellor_SelectGoodsFrom>([=](TfrPellor_SelectGoodsFrom *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("对话框"));
        QVERIFY(d->rbGoods->isChecked());
        if (!button.isEmpty())
            d->findChild<QRadioButton *>(button)->click();
        (confirm ? d->btnOk : d->btnCancel)->click();
    });
    int got = -1;
    QCOMPARE(TfrPellor_SelectGoodsFrom::SelectGoodsSource(nullptr, got), result);
    QCOMPARE(got, source);
}

void tst_addgoodsfrom::equoteKeysBecomeNames()
{
    PELLOR_SUITE_FIXTURE(f);
    IntakeWorld w(f);
    // insert returns the new row's key, which the quotation lines below refer to.
    const int unit = int(f.insert(QStringLiteral("Unit"), {{QStringLiteral("CName"), QStringLiteral("个")}, {QStringLiteral("Usys"), 0}}));
    const int colour = int(f.insert(QStringLiteral("Color"), {{QStringLiteral("Name"), QStringLiteral("红色")}}));
    const int mat = int(f.insert(QStringLiteral("Material"), {{QStringLiteral("CName"), QStringLiteral("陶瓷")}}));
    const int pack = int(f.insert(QStringLiteral("PackMaterial"), {{QStringLiteral("CName"), QStringLiteral("纸箱")}}));
    const int g1 = f.addGoods(QStringLiteral("JT1"));
    const int g2 = f.addGoods(QStringLiteral("JT2"));
    const int q = f.addEquote(QStringLiteral("BJ-1"), w.owner);
    // The first line refers to a row in each of the four lookup tables, so each key must come out
    // as that row's name.
    f.addEquoteGoods(q, 1, g1, {{QStringLiteral("Unit"), unit}, {QStringLiteral("Color"), colour},
                                {QStringLiteral("Material"), mat}, {QStringLiteral("OutterMat"), pack},
                                {QStringLiteral("UnitCost"), 1.5}});
    // No unit key, and a colour key that finds no row.
    f.addEquoteGoods(q, 2, g2, {{QStringLiteral("Color"), 999}});
    w.edit(w.saveableSheet(QStringLiteral("XJ-1")));

    TfrAddPLGoodsFrom win;
    win.setTarget(&w.lines());
    win.setUser(w.owner);
    win.setSourceCode(TfrAddPLGoodsFrom::SourceEquote);
    QCOMPARE(win.Label1->text(), QStringLiteral("请选择报价单："));
    // The ListEquote library call is answered as confirmed with quotation q, so btnSelectClick
    // loads BJ-1.
    w.libs.answer(QStringLiteral("ListEquote"), true, {q});
    win.btnSelectClick();
    QCOMPARE(win.edQuoteNo->text(), QStringLiteral("BJ-1"));
    // Row 1 of the source grid shows 2 in its first column, the sequence number of the quotation's
    // second line.
    QCOMPARE(win.dxDBGrid1->dataModel()->index(1, 0).data().toString(), QStringLiteral("2"));   // 序号
    win.actSelAllExecute();
    win.btnAddClick();
    DataSet &l = w.lines();
    QCOMPARE(column(l, "GoodsNo"), (QStringList{"JT1", "JT2"}));
    // Both a missing key and a key with no row (999) give an empty name rather than a number.
    QCOMPARE(column(l, "Unit"), (QStringList{"个", ""}));
    QCOMPARE(column(l, "Color"), (QStringList{"红色", ""}));
    QCOMPARE(column(l, "Material"), (QStringList{"陶瓷", ""}));
    QCOMPARE(column(l, "OutterMat"), (QStringList{"纸箱", ""}));
    QCOMPARE(column(l, "UnitCost").first(), QStringLiteral("1.5"));
    // The target's own numbering, never the source's.
    QCOMPARE(column(l, "IndexNo"), (QStringList{"1", "2"}));
    // Saved with the header, with their names.
    QVERIFY(w.editor->actSaveExecute());
    // The saved line holds the unit's name, 个, not its key.
    QCOMPARE(f.scalar(QStringLiteral("SELECT Unit FROM PellorGoods WHERE GoodsNo = 'JT1'")).toString(),
             QStringLiteral("个"));
    // The target sheet was made with no lines, so the two copied lines are the only PellorGoods
    // rows.
    QCOMPARE(f.count(QStringLiteral("PellorGoods")), 2);
}

void tst_addgoodsfrom::linesInSelectionOrder()
{
    // There is no backend column here, so this test runs once.
    SuiteFixture f;
    IntakeWorld w(f);
    const int source = w.ownSheet(QStringLiteral("XJ-S"), 3, {});   // lines XJ-S-1 .. XJ-S-3
    w.edit(w.ownSheet(QStringLiteral("XJ-T"), 1, {}));
    TfrAddPLGoodsFrom win;
    win.setTarget(&w.lines());
    win.setUser(w.owner);
    win.setSourceCode(TfrAddPLGoodsFrom::SourcePellor);
    QCOMPARE(win.Label1->text(), QStringLiteral("请选择询价单："));
    win.chooseSource(source);
    QCOMPARE(win.edQuoteNo->text(), QStringLiteral("XJ-S"));
    // Rows 2 and 0 are selected in that order, so XJ-S-3 and then XJ-S-1 follow the target's own
    // XJ-T-1, and IndexNo runs 1, 2, 3.
    selectRows(win, {2, 0});
    win.btnAddClick();
    QCOMPARE(column(w.lines(), "GoodsNo"), (QStringList{"XJ-T-1", "XJ-S-3", "XJ-S-1"}));
    QCOMPARE(column(w.lines(), "IndexNo"), (QStringList{"1", "2", "3"}));
    // Adding clears the grid selection.
    QVERIFY(win.dxDBGrid1->selectionModel()->selectedRows().isEmpty());
    // The same source line may be added again.
    selectRows(win, {0});
    win.btnAddClick();
    QCOMPARE(column(w.lines(), "GoodsNo").last(), QStringLiteral("XJ-S-1"));
}

void tst_addgoodsfrom::secondSourceKeepsFirstLines()
{
    SuiteFixture f;
    IntakeWorld w(f);
    const int a = w.ownSheet(QStringLiteral("XJ-A"), 2, {});
    const int b = w.ownSheet(QStringLiteral("XJ-B"), 3, {});
    w.edit(w.ownSheet(QStringLiteral("XJ-T"), 0, {}));
    TfrAddPLGoodsFrom win;
    win.setTarget(&w.lines());
    win.setUser(w.owner);
    win.setSourceCode(TfrAddPLGoodsFrom::SourcePellor);
    // The source is chosen through the module's list window.
    pellor::frame::ModuleWindows::setListFactory([&] {
        struct PickB : pellor::frame::ListWindow {
            int pick;
            explicit PickB(int p) : pick(p) {}
            void setUser(int) override {}
            int showModal() override { return 1; }
            int currentPellor() const override { return pick; }
        };
        return std::unique_ptr<pellor::frame::ListWindow>(new PickB(b));
    });
    win.chooseSource(a);
    win.actSelAllExecute();
    win.btnAddClick();
    win.btnSelectClick();
    // The factory is cleared before any check that could end the test early.
    pellor::frame::ModuleWindows::clear();
    QCOMPARE(win.edQuoteNo->text(), QStringLiteral("XJ-B"));
    // After the switch, the grid shows b's three lines, while the lines already copied from a stay
    // in the target.
    QCOMPARE(win.sourceQuery()->recordCount(), 3);
    selectRows(win, {1});
    win.btnAddClick();
    QCOMPARE(column(w.lines(), "GoodsNo"), (QStringList{"XJ-A-1", "XJ-A-2", "XJ-B-2"}));
}

void tst_addgoodsfrom::refusedLineEndsAdding()
{
    SuiteFixture f;
    pellor::ui::ScriptedDialogs dialogs;
    const int user = f.addUser(QStringLiteral("张三"));
    const int source = f.addSheet(QStringLiteral("XJ-S"), user, 3);
    const int target = f.addSheet(QStringLiteral("XJ-T"), user);
    // A target with a rule of its own: it refuses the source's second line.
    DataSet t(&f.connection());
    t.setSql(QStringLiteral("SELECT * FROM PellorGoods WHERE Pellor = :p"));
    t.setParam(QStringLiteral("p"), target);
    t.setLockType(pellor::db::LockType::BatchOptimistic);
    t.onNewRecord.connect(&t, [target](DataSet &ds) {
        ds.setValue(QStringLiteral("PLGoods"), QUuid::createUuid().toString());
        ds.setValue(QStringLiteral("Pellor"), target);
    });
    t.beforePost.connect(&t, [](DataSet &ds) {
        if (ds.value(QStringLiteral("GoodsNo")).toString() == QLatin1String("XJ-S-2"))
            throw pellor::db::DbError(QStringLiteral("不能添加"));
    });
    t.open();
    TfrAddPLGoodsFrom win;
    win.setTarget(&t);
    win.setSourceCode(TfrAddPLGoodsFrom::SourcePellor);
    win.chooseSource(source);
    win.actSelAllExecute();
    // The DbError leaves btnAddClick, so adding stops at the second line and XJ-S-3 is never
    // reached.
    bool refused = false;
    try {
        win.btnAddClick();
    } catch (const pellor::db::DbError &e) {
        refused = e.message().contains(QStringLiteral("不能添加"));
    }
    QVERIFY(refused);
    // Cancelling drops the refused line still pending, which leaves only XJ-S-1.
    t.cancel();
    QCOMPARE(column(t, "GoodsNo"), QStringList{"XJ-S-1"});
    // Both datasets speak to their views again.
    QVERIFY(!t.controlsDisabled());
    QVERIFY(!win.sourceQuery()->controlsDisabled());
}

void tst_addgoodsfrom::copiedNumberKeptWithoutLookup()
{
    PELLOR_SUITE_FIXTURE(f);
    IntakeWorld w(f);
    f.addGoods(QStringLiteral("JT5"), 0, {{QStringLiteral("GoodsCName"), QStringLiteral("主档的名称")}});
    const int source = w.ownSheet(QStringLiteral("XJ-S"), 0, {});
    // JT5 is in the master under another name; JT404 is no longer there.
    f.addLine(source, 1, QStringLiteral("JT5"), {{QStringLiteral("GoodsCName"), QStringLiteral("单上的名称")}});
    f.addLine(source, 2, QStringLiteral("JT404"), {{QStringLiteral("GoodsCName"), QStringLiteral("旧货")},
                                                 {QStringLiteral("Goods"), 404}});
    const int target = w.saveableSheet(QStringLiteral("XJ-T"));
    w.edit(target);
    // The flag starts true, so the check below proves the factory ran and saw the lookup switched
    // off.
    bool lookupWhileCopying = true;
    // The factory answers the source question with the inquiry sheet, without showing a dialog.
    pellor::frame::IntakeWindows::setGoodsSourceFactory([](QWidget *, int &s) {
        s = TfrPellor_SelectGoodsFrom::SourcePellor;
        return true;
    });
    // This factory does the copy directly, in place of the window. It also records whether the
    // goods lookup was on at that moment.
    pellor::frame::IntakeWindows::setAddGoodsFromFactory([&](DataSet *lines, int user, int code) {
        QCOMPARE(user, w.owner);
        lookupWhileCopying = w.editor->goodsLines->goodsLookup();
        TfrAddPLGoodsFrom win;
        win.setTarget(lines);
        win.setUser(user);
        win.setSourceCode(code);
        win.chooseSource(source);
        win.actSelAllExecute();
        win.btnAddClick();
    });
    w.run(w.editor->goodsLines->actImport);
    QVERIFY(!lookupWhileCopying);
    QVERIFY(w.editor->goodsLines->goodsLookup());
    // After the import, the editor shows the TabSheet2 page.
    QCOMPARE(w.editor->PageControl1->currentWidget(), w.editor->TabSheet2);
    // Numbers and names are copied as they stand on the source sheet rather than looked up: JT5
    // keeps the sheet's name, and JT404 keeps its Goods key 404 although the master has no such
    // goods.
    QCOMPARE(column(w.lines(), "GoodsNo"), (QStringList{"JT5", "JT404"}));
    QCOMPARE(column(w.lines(), "GoodsCName"), (QStringList{"单上的名称", "旧货"}));
    QCOMPARE(column(w.lines(), "Goods").last(), QStringLiteral("404"));
    // Pending until the header is saved, as every line.
    QCOMPARE(f.count(QStringLiteral("PellorGoods"), QStringLiteral("Pellor = :p"), {{QStringLiteral("p"), target}}), 0);
    QVERIFY(w.editor->actSaveExecute());
    QCOMPARE(f.count(QStringLiteral("PellorGoods"), QStringLiteral("Pellor = :p"), {{QStringLiteral("p"), target}}), 2);
}

void tst_addgoodsfrom::intakeRestoresLookup_data()
{
    // Per the row names, 101 is the goods master and runs the goods picker; 9 and 2 run the copy.
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("fails");
    QTest::newRow("goods master") << 101 << false;
    QTest::newRow("inquiry sheet") << 9 << false;
    QTest::newRow("export quotation, error") << 2 << true;
    QTest::newRow("goods master, error") << 101 << true;
}

void tst_addgoodsfrom::intakeRestoresLookup()
{
    QFETCH(int, source);
    QFETCH(bool, fails);
    SuiteFixture f;
    IntakeWorld w(f);
    w.edit(w.ownSheet(QStringLiteral("XJ-T"), 1, {}));
    PellorGoodsLines &gl = *w.editor->goodsLines;
    QList<QPair<bool, bool>> seen;   // (lookup, bulk fill) inside the window
    QString ran;
    pellor::frame::IntakeWindows::setGoodsSourceFactory([source](QWidget *, int &s) {
        s = source;
        return true;
    });
    // The picker factory records the lookup and bulk-fill state it sees, and throws when the row
    // asks for a failure.
    pellor::frame::IntakeWindows::setPickGoodsFactory([&](DataSet *lines, int) {
        QCOMPARE(lines, gl.Query2);
        ran = QStringLiteral("picker");
        seen << qMakePair(gl.goodsLookup(), gl.bulkFill());
        if (fails)
            throw std::runtime_error("broken");
    });
    pellor::frame::IntakeWindows::setAddGoodsFromFactory([&](DataSet *lines, int, int code) {
        QCOMPARE(lines, gl.Query2);
        QCOMPARE(code, source);
        ran = QStringLiteral("copy");
        seen << qMakePair(gl.goodsLookup(), gl.bulkFill());
        if (fails)
            throw std::runtime_error("broken");
    });
    // When a factory throws, the editor shows the error, and this answers it with OK.
    if (fails)
        w.dialogs.answer(pellor::ui::IdOk);   // the error is shown
    w.run(gl.actImport);
    QCOMPARE(ran, source == 101 ? QStringLiteral("picker") : QStringLiteral("copy"));
    // Exactly one factory runs. While it runs, bulk fill is on and the lookup is on only for the
    // goods master. Afterwards the lookup is back on and bulk fill is off, even after a throw.
    QCOMPARE(seen, (QList<QPair<bool, bool>>{{source == 101, true}}));
    QVERIFY(gl.goodsLookup());
    QVERIFY(!gl.bulkFill());
}

void tst_addgoodsfrom::intakeCommandsFollowEditing()
{
    SuiteFixture f;
    IntakeWorld w(f);
    int asked = 0;
    // The factory counts each time it is asked and declines, so no command goes on to run.
    pellor::frame::IntakeWindows::setGoodsSourceFactory([&](QWidget *, int &) {
        ++asked;
        return false;   // not confirmed: nothing runs
    });
    w.open(w.ownSheet(QStringLiteral("XJ-T"), 1, {}));
    PellorGoodsLines &gl = *w.editor->goodsLines;
    // The sheet is only open, not being edited, so every intake command is disabled.
    QVERIFY(!gl.actImport->isEnabled());
    QVERIFY(!gl.actAddGoods->isEnabled());
    QVERIFY(!gl.isColumnButtonEnabled(QStringLiteral("GoodsNo")));
    w.editor->actModifyExecute();
    QVERIFY(gl.actImport->isEnabled());
    QVERIFY(gl.actAddGoods->isEnabled());
    QVERIFY(gl.isColumnButtonEnabled(QStringLiteral("GoodsNo")));
    w.run(gl.actImport);
    w.run(gl.actAddGoods);
    gl.dgGoodsButtonClick(QStringLiteral("GoodsNo"));
    // All three commands ask for the source. Since each was declined, the target still has only
    // its one line.
    QCOMPARE(asked, 3);
    QCOMPARE(w.lines().recordCount(), 1);
}

QTEST_MAIN(tst_addgoodsfrom)
#include "tst_addgoodsfrom.moc"
