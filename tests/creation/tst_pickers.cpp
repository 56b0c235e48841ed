// The sample window and the two pickers the editor opens: each runs on a temp
// suite database on both backends, on a header or goods-line dataset of its
// own standing in for the editor's, with scripted dialogs (an unexpected box
// fails the case) and scripted host libraries.
#include "creation/TfrPellor_FirmContacter.h"
#include "creation/TfrPellor_Sample.h"
#include "creation/TfrPellor_SelectNfirm.h"
#include "frame/DbControls.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "tests/support/FakeHostLibs.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/SuiteFixture.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WhenModal.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace pellor;
using pellor::test::Backend;
using pellor::test::SuiteFixture;

namespace {

// The editor's header record of a sheet.
std::unique_ptr<db::DataSet> headerOf(db::Connection &c, int pellor)
{
    // The dataset is bound to the suite connection passed in, so the header it reads is the one
    // the fixture has just written, on whichever backend the row chose.
    auto ds = std::make_unique<db::DataSet>(&c);
    ds->setSql(QStringLiteral("select * from Pellor where Pellor = :Pellor"));
    ds->setParam(QStringLiteral("Pellor"), pellor);
    // Returned open, so the window under test gets a dataset that already has a current record.
    ds->open();
    return ds;
}

// The editor's goods lines of a sheet, on the line with the goods number.
std::unique_ptr<db::DataSet> lineOf(db::Connection &c, int pellor, const QString &goodsNo)
{
    auto ds = std::make_unique<db::DataSet>(&c);
    ds->setSql(QStringLiteral("select * from PellorGoods where Pellor = :Pellor order by IndexNo"));
    ds->setParam(QStringLiteral("Pellor"), pellor);
    ds->open();
    // Walks forward to the first line whose GoodsNo matches exactly. If no line matches, the
    // dataset is left at eof rather than on some other line; every case here adds the line first.
    while (!ds->eof() && ds->value(QStringLiteral("GoodsNo")).toString() != goodsNo)
        ds->next();
    return ds;
}

// The open price picker, handed to step once it is up.
void whenPicker(std::function<void(TfrPellor_SelectNfirm *)> step)
{
    // The price picker runs modally, so the step cannot run after Execute returns. This timer,
    // owned by the application, polls from inside the modal loop instead.
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step] {
        // Only a picker that is both a top-level widget and visible counts, so a half-built dialog
        // is never handed to the step.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TfrPellor_SelectNfirm *>(w); p && p->isVisible()) {
                // The timer is stopped and released before the step runs. The step then runs once
                // per call even if it closes the picker slowly; if no picker ever shows, the timer
                // goes on polling every 5 ms.
                timer->stop();
                timer->deleteLater();
                step(p);
                return;
            }
    });
    timer->start(5);
}

void doubleClickRow(frame::DbGrid *grid, int row)
{
    // The row's cell in column 0 is the target. The point is its centre, in viewport coordinates,
    // because the viewport is what receives the mouse events.
    const QRect r = grid->visualRect(grid->model()->index(row, 0));
    // A double-click is a press and a release, then the second press.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}

} // namespace

class tst_pickers : public QObject {
    Q_OBJECT
private slots:
    // Test mode points writable standard locations at test folders, so cases do not write into the
    // user's real settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Each case gets a fresh environment in init, and cleanup destroys it, so no state passes from
    // one case or data row to the next.
    void init() { m_env = std::make_unique<test::TestEnv>(); }
    void cleanup() { m_env.reset(); }

    // Generating asks first only when there are sample sheets and the box is
    // ticked; @DeleteOld follows the box (the old sheet survives a cleared box).
    void sampleGenerate_data();
    void sampleGenerate();
    // The procedure's refusal is shown exactly as it came; the list stays.
    void sampleRefusalShownUnaltered_data() { SuiteFixture::addBackendColumn(); }
    void sampleRefusalShownUnaltered();
    // Editing: nothing on an empty grid, the refusal without the right (the library
    // untouched), the library called and the list reread with it.
    void sampleEdit_data() { SuiteFixture::addBackendColumn(); }
    void sampleEdit();

    // The three lists for a goods number: other sheets only, newest first; purchase
    // orders that are not deleted; the suppliers' prices. A double-click picks.
    void priceHistory_data() { SuiteFixture::addBackendColumn(); }
    void priceHistory();
    // Ways out that pick nothing: a goods number never quoted (its empty list
    // double-clicked), Escape, a click outside the picker.
    void priceNothingPicked_data();
    void priceNothingPicked();
    // Placement is pure geometry. It is checked against a fixed 1000x700 work area and needs no
    // database.
    void placement_data();
    void placement();

    // The supplier's contacts; none gives an empty name on "确认"; cancel gives nothing.
    void contacts_data() { SuiteFixture::addBackendColumn(); }
    void contacts();

private:
    // Only valid between init and cleanup.
    std::unique_ptr<test::TestEnv> m_env;
};

void tst_pickers::sampleGenerate_data()
{
    // A data function of its own, because this case adds three behaviour columns to the backend
    // column.
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<bool>("oldSheet");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("asks");
    for (Backend b : {Backend::SQLite, Backend::PostgreSQL}) {
        const char *name = b == Backend::SQLite ? "sqlite" : "postgresql";
        // With no sample sheet to lose, a ticked box still does not ask. The question is only for
        // the "old ticked" row, where there is something to delete.
        QTest::addRow("%s none ticked", name) << b << false << true << false;
        QTest::addRow("%s old ticked", name) << b << true << true << true;
        QTest::addRow("%s old cleared", name) << b << true << false << false;
    }
}

// The last column, asks, is derived from the others: it is true only when an old sheet exists and
// the box is ticked.
void tst_pickers::sampleGenerate()
{
    QFETCH(bool, oldSheet);
    QFETCH(bool, ticked);
    QFETCH(bool, asks);
    PELLOR_SUITE_FIXTURE(f);
    ui::ScriptedDialogs dialogs;
    frame::FakeHostLibs libs;
    const int u = f.addUser(QStringLiteral("张三"), true);
    const int nfirm = f.addSupplier(QStringLiteral("义乌工厂"));
    const int p = f.addSheet(QStringLiteral("XJ-1"), u, 0, {{"Nfirm", nfirm}});
    // The one goods line is flagged Sampled, so the generating procedure has something to make a
    // sheet from.
    f.addLine(p, 1, QStringLiteral("A1"), {{"Sampled", true}});
    if (oldSheet)
        f.insert(QStringLiteral("Sample"), {{"SampleNo", "OLD-1"}, {"QuoteNo", "XJ-1"}, {"Nfirm", nfirm}});

    auto header = headerOf(f.connection(), p);
    TfrPellor_Sample w(f.connection(), *header, u);
    // The window lists the existing samples as soon as it is built, before any button is pressed.
    QCOMPARE(w.rowCount(), oldSheet ? 1 : 0);
    w.CheckBox1->setChecked(ticked);
    // The answer has to be queued before the click, because the box is shown during the click.
    if (asks)
        dialogs.answer(ui::IdYes);
    w.BtnAutoSample->click();
    QCOMPARE(dialogs.shown().size(), asks ? 1 : 0);
    if (asks) {
        QCOMPARE(dialogs.last().text, QStringLiteral("该动作将删除当前的征样表，继续吗？"));
        QCOMPARE(dialogs.last().caption, QStringLiteral("询问"));
    }
    // Old sheet survival, traced by row: none ticked means there is no old sheet, so false; old
    // ticked means it was deleted, so false; old cleared means it was kept, so true.
    const bool oldKept = f.count(QStringLiteral("Sample"), QStringLiteral("SampleNo = 'OLD-1'")) == 1;
    QCOMPARE(oldKept, oldSheet && !ticked);
    // The new sheet is listed at once.
    QCOMPARE(w.rowCount(), f.count(QStringLiteral("Sample"), QStringLiteral("QuoteNo = 'XJ-1'")));
    QVERIFY(w.rowCount() >= 1);

    // "No" ends the command: nothing is generated again.
    if (asks) {
        // The total is counted over the whole table, so "No" must neither delete nor add a sheet
        // anywhere.
        const int before = f.count(QStringLiteral("Sample"));
        dialogs.answer(ui::IdNo);
        w.BtnAutoSample->click();
        QCOMPARE(f.count(QStringLiteral("Sample")), before);
    }
}

void tst_pickers::sampleRefusalShownUnaltered()
{
    PELLOR_SUITE_FIXTURE(f);
    ui::ScriptedDialogs dialogs;
    const int u = f.addUser(QStringLiteral("张三"), true);
    const int p = f.addSheet(QStringLiteral("XJ-2"), u, 1);   // no line is marked for samples
    auto header = headerOf(f.connection(), p);
    TfrPellor_Sample w(f.connection(), *header, u);
    // The refusal box is answered with OK, and it must be the only box shown.
    dialogs.answer(ui::IdOk);
    w.BtnAutoSample->click();
    QCOMPARE(dialogs.shown().size(), 1);
    QCOMPARE(dialogs.last().text, QStringLiteral("该询价单中没有需要送样的产品！"));
    QCOMPARE(dialogs.last().caption, QStringLiteral("提示"));
    // The refusal leaves the grid empty, with no sheet added.
    QCOMPARE(w.rowCount(), 0);
}

void tst_pickers::sampleEdit()
{
    PELLOR_SUITE_FIXTURE(f);
    ui::ScriptedDialogs dialogs;
    frame::FakeHostLibs libs;
    const int clerk = f.addUser(QStringLiteral("李四"));
    const int editor = f.addUser(QStringLiteral("王五"));
    // Only the second user gets this right, so the same sheet can be tried once without the right
    // and once with it.
    f.grantUserRight(editor, 1, 2);
    const int p = f.addSheet(QStringLiteral("XJ-3"), clerk, 0);
    auto header = headerOf(f.connection(), p);

    {
        // An empty grid: neither the rights nor the library are asked.
        TfrPellor_Sample w(f.connection(), *header, clerk);
        QCOMPARE(w.rowCount(), 0);
        w.BtnEditSample->click();
        // Both ways into editing are tried on an empty grid: the button, and a double-click at a
        // point that holds no row.
        QTest::mouseDClick(w.DBGrid1->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(dialogs.shown().size(), 0);
        QCOMPARE(libs.calls().size(), 0);
    }
    // The key of the inserted row is kept, because the library has to receive exactly this key.
    const int sample = int(f.insert(QStringLiteral("Sample"), {{"SampleNo", "YP-1"}, {"QuoteNo", "XJ-3"}}));
    {
        TfrPellor_Sample w(f.connection(), *header, clerk);
        QCOMPARE(w.rowCount(), 1);
        dialogs.answer(ui::IdOk);
        // A double-click on a real row reaches the rights check. The refusal is shown and the
        // library is not called.
        doubleClickRow(w.DBGrid1, 0);
        QCOMPARE(dialogs.last().text, QStringLiteral("对不起，您没有编辑送样单的权限"));
        QCOMPARE(libs.calls(QStringLiteral("EditSample")).size(), 0);
    }
    {
        TfrPellor_Sample w(f.connection(), *header, editor);
        libs.answer(QStringLiteral("EditSample"), true);
        // The library saved a second sheet in the meantime: the list is read again.
        libs.setHandler(QStringLiteral("EditSample"), [](const frame::HostCall &) { return frame::HostAnswer{}; });
        // YP-2 is inserted after the window was built, which already listed one row. A count of 2
        // afterwards can only come from reading the list again after the call.
        f.insert(QStringLiteral("Sample"), {{"SampleNo", "YP-2"}, {"QuoteNo", "XJ-3"}});
        w.BtnEditSample->click();
        const auto calls = libs.calls(QStringLiteral("EditSample"));
        QCOMPARE(calls.size(), 1);
        // The library gets the sample's key and then the calling user's id, in that order.
        QCOMPARE(calls.first().args, (QVariantList{sample, editor}));
        QCOMPARE(w.rowCount(), 2);
    }
}

void tst_pickers::priceHistory()
{
    PELLOR_SUITE_FIXTURE(f);
    const int u = f.addUser(QStringLiteral("张三"), true);
    const int a = f.addSupplier(QStringLiteral("甲厂"));
    const int b = f.addSupplier(QStringLiteral("乙厂"));
    // Three sheets for the same goods number G1. "mine" is the one being edited, and the other two
    // are what the quote list may show.
    const int mine = f.addSheet(QStringLiteral("XJ-MINE"), u, 0, {{"Nfirm", a}, {"QuoteDate", QDate(2024, 6, 1)}});
    const int older = f.addSheet(QStringLiteral("XJ-OLD"), u, 0, {{"Nfirm", a}, {"QuoteDate", QDate(2024, 1, 1)}});
    const int newer = f.addSheet(QStringLiteral("XJ-NEW"), u, 0, {{"Nfirm", b}, {"QuoteDate", QDate(2024, 3, 1)}});
    f.addLine(mine, 1, QStringLiteral("G1"), {{"UnitCost", 9.0}});
    f.addLine(mine, 2, QStringLiteral("G2"), {{"UnitCost", 1.0}});
    f.addLine(older, 1, QStringLiteral("G1"), {{"UnitCost", 1.5}});
    f.addLine(newer, 1, QStringLiteral("G1"), {{"UnitCost", 2.25}});
    const int goods = f.addGoods(QStringLiteral("G1"), a);
    // The supplier price for G1 belongs to supplier b. Goods G1 itself was added under supplier a.
    f.insert(QStringLiteral("GNfirm"), {{"Goods", goods}, {"Nfirm", b}, {"UnitCost", 3.5}, {"MinQty", 100}});
    const int po = int(f.insert(QStringLiteral("Purchase"), {{"PurchaseNo", "PO-1"}, {"Nfirm", a}, {"Deleted", false},
                                                             {"PurchaseDate", QDate(2024, 2, 1)}}));
    // A deleted order with a conspicuous price, 99.0. If it were not filtered out, the purchase
    // count would be 2.
    const int gone = int(f.insert(QStringLiteral("Purchase"), {{"PurchaseNo", "PO-X"}, {"Nfirm", a}, {"Deleted", true}}));
    f.insert(QStringLiteral("PurchaseGoods"), {{"Purchase", po}, {"GoodsNo", "G1"}, {"UnitCost", 4.75}});
    f.insert(QStringLiteral("PurchaseGoods"), {{"Purchase", gone}, {"GoodsNo", "G1"}, {"UnitCost", 99.0}});

    auto line = lineOf(f.connection(), mine, QStringLiteral("G1"));
    {
        // The window is built directly here, without Execute, and OpenLists fills the three lists,
        // so their contents can be checked without a modal loop.
        TfrPellor_SelectNfirm w(f.connection(), *line);
        w.OpenLists();
        QCOMPARE(w.qryQuote->recordCount(), 2);   // never the sheet itself
        w.qryQuote->first();
        // The values are trimmed before they are compared, so padding from the backend cannot fail
        // the check.
        QCOMPARE(w.qryQuote->value(QStringLiteral("QUOTENO")).toString().trimmed(), QStringLiteral("XJ-OLD"));
        // The display text has three decimals, so a cost of 1.5 must show as "1.500".
        QCOMPARE(w.qryQuote->fieldByName(QStringLiteral("UNITCOST"))->displayText(), QStringLiteral("1.500"));
        QCOMPARE(w.qryQuote->fieldByName(QStringLiteral("CABB"))->asString().trimmed(), QStringLiteral("甲厂"));
        QCOMPARE(w.qryPurchase->recordCount(), 1);   // the deleted order is left out
        QCOMPARE(w.qryNfirm->recordCount(), 1);
        // The tags of the three grids are fixed numbers, and they are checked as they stand.
        QCOMPARE(w.dgQuote->tag(), 100);
        QCOMPARE(w.dgNfirm->tag(), 101);
        QCOMPARE(w.dgPurchase->tag(), 102);
        QCOMPARE(w.PageControl1->tabText(0), QStringLiteral("询价(最近50条)"));
    }

    // A double-click on a row picks its price, on each of the three tabs.
    const QList<QPair<int, double>> picks{{0, 1.5}, {1, 4.75}, {2, 3.5}};
    for (const auto &[tab, expected] : picks) {
        // The tab is copied into the lambda by value. The loop variable is a structured binding,
        // so it is not captured directly.
        whenPicker([tab = tab](TfrPellor_SelectNfirm *p) {
            p->PageControl1->setCurrentIndex(tab);
            // The grid is taken as the current tab's widget, so the step depends on each tab page
            // being the grid itself.
            auto *grid = qobject_cast<frame::DbGrid *>(p->PageControl1->currentWidget());
            doubleClickRow(grid, 0);
        });
        // The starting value, -1, matches none of the expected prices, so a pick that wrote
        // nothing would fail the comparison.
        double price = -1;
        QVERIFY(TfrPellor_SelectNfirm::Execute(f.connection(), *line, nullptr, price));
        QCOMPARE(price, expected);
    }
}

void tst_pickers::priceNothingPicked_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("goodsNo");
    QTest::addColumn<QString>("how");
    for (Backend b : {Backend::SQLite, Backend::PostgreSQL}) {
        const char *name = b == Backend::SQLite ? "sqlite" : "postgresql";
        // Goods number NEW appears on no other sheet, so its quote list is empty. The G1 rows do
        // have a row at 2.0 from XJ-B, so in those rows the picker returns false because of how it
        // was left, not because the list was empty.
        QTest::addRow("%s never quoted", name) << b << QStringLiteral("NEW") << QStringLiteral("empty");
        QTest::addRow("%s escape", name) << b << QStringLiteral("G1") << QStringLiteral("escape");
        QTest::addRow("%s click outside", name) << b << QStringLiteral("G1") << QStringLiteral("outside");
        // A fourth way out, the close button, beyond the three named in the declaration.
        QTest::addRow("%s close button", name) << b << QStringLiteral("G1") << QStringLiteral("close");
    }
}

void tst_pickers::priceNothingPicked()
{
    QFETCH(QString, goodsNo);
    QFETCH(QString, how);
    PELLOR_SUITE_FIXTURE(f);
    const int u = f.addUser(QStringLiteral("张三"), true);
    const int mine = f.addSheet(QStringLiteral("XJ-A"), u, 0);
    const int other = f.addSheet(QStringLiteral("XJ-B"), u, 0);
    f.addLine(mine, 1, goodsNo);
    f.addLine(other, 1, QStringLiteral("G1"), {{"UnitCost", 2.0}});
    auto line = lineOf(f.connection(), mine, goodsNo);

    bool stepRan = false;
    // The lambda captures by reference. That is only sound because Execute blocks until the picker
    // closes, while stepRan and how are still alive.
    whenPicker([&](TfrPellor_SelectNfirm *p) {
        stepRan = true;
        if (how == QLatin1String("empty")) {
            QCOMPARE(p->qryQuote->recordCount(), 0);
            QTest::mouseDClick(p->dgQuote->viewport(), Qt::LeftButton, {}, QPoint(30, 30));
        } else if (how == QLatin1String("escape")) {
            QTest::keyClick(p, Qt::Key_Escape);
        } else if (how == QLatin1String("outside")) {
            // The press is 40 px beyond the bottom-right corner, in the picker's own coordinates,
            // so it lands outside the picker.
            QTest::mousePress(p, Qt::LeftButton, {}, QPoint(p->width() + 40, p->height() + 40));
        } else {
            p->btnClose->click();
        }
    });
    // Starting at 7.0 proves that a false return leaves the caller's price untouched.
    double price = 7.0;
    QVERIFY(!TfrPellor_SelectNfirm::Execute(f.connection(), *line, nullptr, price));
    // Guards against a false result from a picker that never showed.
    QVERIFY(stepRan);
    QCOMPARE(price, 7.0);
}

void tst_pickers::placement_data()
{
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("expected");
    const QRect work(0, 0, 1000, 700);
    // The expected rectangle for "room below": x stays at the anchor's 100, and y is the anchor's
    // bottom, 100+20=120.
    QTest::addRow("room below") << QRect(100, 100, 80, 20) << QSize(400, 200) << QRect(100, 120, 400, 200);
    // 900+400 would pass the right edge at 1000, so x becomes 1000-400=600.
    QTest::addRow("shifted left at the right edge")
        << QRect(900, 100, 80, 20) << QSize(400, 200) << QRect(600, 120, 400, 200);
    // Below the anchor, 620+200=820 does not fit within 700, so the picker goes above it:
    // y=600-200=400.
    QTest::addRow("room only above") << QRect(100, 600, 80, 20) << QSize(400, 200) << QRect(100, 400, 400, 200);
    // The width is cut to the work area's 1000, and x is pinned to 0.
    QTest::addRow("wider than the work area")
        << QRect(300, 100, 80, 20) << QSize(1500, 200) << QRect(0, 120, 1000, 200);
    // Room below is 700-320=380 and room above is 300. The bigger side wins and the height is cut
    // to 380.
    QTest::addRow("taller than both sides, more room below")
        << QRect(100, 300, 80, 20) << QSize(400, 900) << QRect(100, 320, 400, 380);
    // Room below is 700-470=230 and room above is 450. The picker fills y 0..450 above the anchor.
    QTest::addRow("taller than both sides, more room above")
        << QRect(100, 450, 80, 20) << QSize(400, 900) << QRect(100, 0, 400, 450);
    QVERIFY(work.isValid());
}

void tst_pickers::placement()
{
    QFETCH(QRect, anchor);
    QFETCH(QSize, size);
    QFETCH(QRect, expected);
    const QRect work(0, 0, 1000, 700);
    const QRect r = TfrPellor_SelectNfirm::placeDropDown(anchor, size, work);
    QCOMPARE(r, expected);
    // However the cases turn out, the result must lie wholly inside the work area.
    QVERIFY(work.contains(r));
}

void tst_pickers::contacts()
{
    PELLOR_SUITE_FIXTURE(f);
    ui::ScriptedDialogs dialogs;
    const int u = f.addUser(QStringLiteral("张三"), true);
    const int with = f.addSupplier(QStringLiteral("甲厂"));
    const int without = f.addSupplier(QStringLiteral("乙厂"));
    f.addSupplierContact(with, QStringLiteral("王经理"), QStringLiteral("经理"), QStringLiteral("123"));
    f.addSupplierContact(with, QStringLiteral("李小姐"), QStringLiteral("业务"), QStringLiteral("456"));
    // A contact for a supplier key that neither sheet uses. It must not appear in either list.
    f.addSupplierContact(without + 100, QStringLiteral("别家"));
    const int p1 = f.addSheet(QStringLiteral("XJ-C1"), u, 0, {{"Nfirm", with}});
    const int p2 = f.addSheet(QStringLiteral("XJ-C2"), u, 0, {{"Nfirm", without}});

    auto h1 = headerOf(f.connection(), p1);
    test::whenModal<TfrPellor_FirmContacter>([](TfrPellor_FirmContacter *w) {
        QCOMPARE(w->Query1->recordCount(), 2);
        QCOMPARE(w->windowTitle(), QStringLiteral("客户联系人"));
        int row = 0;
        // Walks the query and counts rows until the wanted name. The grid row is assumed to follow
        // the query's order.
        for (w->Query1->first(); !w->Query1->eof(); w->Query1->next(), ++row)
            if (w->currentContacter() == QStringLiteral("李小姐"))
                break;
        doubleClickRow(w->DBGrid1, row);
    });
    QString name = QStringLiteral("old");
    // A double-click picks and returns true, and the name is replaced.
    QVERIFY(TfrPellor_FirmContacter::Execute(nullptr, f.connection(), *h1, name));
    QCOMPARE(name, QStringLiteral("李小姐"));

    auto h2 = headerOf(f.connection(), p2);
    test::whenModal<TfrPellor_FirmContacter>([](TfrPellor_FirmContacter *w) {
        QCOMPARE(w->Query1->recordCount(), 0);
        w->btnOk->click();
    });
    name = QStringLiteral("old");
    // With no contacts, OK still succeeds and clears the name to an empty string.
    QVERIFY(TfrPellor_FirmContacter::Execute(nullptr, f.connection(), *h2, name));
    QCOMPARE(name, QString());

    test::whenModal<TfrPellor_FirmContacter>([](TfrPellor_FirmContacter *w) { QTest::keyClick(w, Qt::Key_Escape); });
    name = QStringLiteral("old");
    // Escape returns false and leaves the caller's "old" in place.
    QVERIFY(!TfrPellor_FirmContacter::Execute(nullptr, f.connection(), *h1, name));
    QCOMPARE(name, QStringLiteral("old"));
}

QTEST_MAIN(tst_pickers)
#include "tst_pickers.moc"
