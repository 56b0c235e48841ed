// The price comparison on the goods lines: the figures read from the history of
// other sheets, purchase orders and supplier prices, the marks on a line, how the
// figures follow the lines, and the band in the grid.
#include "editor/BandedGrid.h"
#include "editor/PellorGoodsLines.h"
#include "editor/PriceComparison.h"
#include "editor/TfrPellor_Main.h"
#include "frame/ModuleWindows.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/QuietViews.h"
#include "tests/support/EditorWorld.h"
#include "tests/support/SuiteFixture.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>
#include <memory>

using pellor::PellorGoodsLines;
using pellor::PriceComparison;
using pellor::test::Backend;
using pellor::test::SuiteFixture;

namespace {

const QDate kToday(2026, 6, 30);

QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// The history every case reads. The sheet under test is "XJ-OWN"; its own lines
// must never count as the history of its goods.
int makeHistory(SuiteFixture &f)
{
    const int u = f.addUser(QStringLiteral("采购员"));
    const auto sheet = [&](const char *no, const QDateTime &date) {
        return f.addSheet(QString::fromLatin1(no), u, 0, {{QStringLiteral("QuoteDate"), date}});
    };
    const auto line = [&](int sheet, int index, const char *goodsNo, const QVariant &price) {
        f.addLine(sheet, index, QString::fromLatin1(goodsNo), {{QStringLiteral("UnitCost"), price}});
    };
    const int own = sheet("XJ-OWN", day(2026, 6, 20));
    line(own, 1, "NEVER", 5.0);
    line(own, 2, "TWICE", 10.5);
    line(own, 3, "SAME", 8.0);
    line(own, 4, "OLD", 3.0);
    line(own, 5, "SELF", 7.0);
    line(own, 6, "DELETED", 4.4);
    line(own, 7, "DEAR", 12.0);
    line(own, 8, "SELF", 9.0);   // the same goods again, newer than any other sheet

    const int a = sheet("XJ-A", day(2026, 3, 1));
    line(a, 1, "SELF", 6.0);
    line(a, 2, "TWICE", 9.9);
    line(a, 3, "SAME", 7.0);
    const int b = sheet("XJ-B", day(2026, 6, 1));
    line(b, 1, "SAME", 8.0);
    line(b, 2, "TWICE", QVariant());   // not answered yet: no price
    const int c = sheet("XJ-C", day(2024, 1, 1));
    line(c, 1, "OLD", 3.0);
    line(c, 2, "LATER", 2.0);

    int order = 0;
    const auto purchase = [&](const QDateTime &date, bool deleted) {
        ++order;
        return int(f.insert(QStringLiteral("Purchase"),
                            {{QStringLiteral("PurchaseNo"), QStringLiteral("CG-%1").arg(order)},
                             {QStringLiteral("PurchaseDate"), date},
                             {QStringLiteral("Deleted"), deleted}}));
    };
    const auto bought = [&](int purchase, const char *goodsNo, double price) {
        f.insert(QStringLiteral("PurchaseGoods"), {{QStringLiteral("Purchase"), purchase},
                                                   {QStringLiteral("GoodsNo"), QString::fromLatin1(goodsNo)},
                                                   {QStringLiteral("UnitCost"), price}});
    };
    const int p1 = purchase(day(2026, 1, 10), false);
    bought(p1, "TWICE", 9.0);
    const int p2 = purchase(day(2026, 5, 1), false);
    bought(p2, "TWICE", 10.0);
    bought(p2, "DEAR", 10.0);
    bought(p2, "SAME", 8.0);
    const int p3 = purchase(day(2026, 6, 15), true);
    bought(p3, "DELETED", 1.0);
    const int p4 = purchase(day(2026, 2, 1), false);
    bought(p4, "DELETED", 4.0);

    const int firm = f.addSupplier(QStringLiteral("甲厂"));
    const auto offer = [&](const char *goodsNo, double price, const QDateTime &date) {
        const QVariant goods = f.scalar(QStringLiteral("SELECT Goods FROM Goods WHERE GoodsNo = :g"),
                                        {{QStringLiteral("g"), QString::fromLatin1(goodsNo)}});
        const int key = goods.isValid() ? goods.toInt() : f.addGoods(QString::fromLatin1(goodsNo), firm);
        f.insert(QStringLiteral("GNfirm"), {{QStringLiteral("Goods"), key},
                                            {QStringLiteral("Nfirm"), firm},
                                            {QStringLiteral("UnitCost"), price},
                                            {QStringLiteral("CDate"), date}});
    };
    offer("TWICE", 9.5, day(2026, 4, 1));
    offer("TWICE", 8.8, day(2025, 1, 1));
    offer("OLD", 2.9, day(2023, 6, 1));
    return own;
}

// The sheet opened in a lines object, as the editor holds it.
struct Sheet {
    Sheet(SuiteFixture &f, int pellor, const pellor::frame::CompareLimits &limits = {})
        : lines(&f.connection(), &parent)
    {
        lines.comparison()->setToday(kToday);
        lines.comparison()->setLimits(limits);
        lines.setUser(1);
        lines.reopen(pellor);
        lines.setEditable(true);
    }
    int row(const QString &goodsNo)
    {
        for (int r = 0; r < lines.model->rowCount(); ++r)
            if (cell(r, QStringLiteral("GoodsNo")) == goodsNo)
                return r;
        return -1;
    }
    QString cell(int row, const QString &key, int role = Qt::DisplayRole)
    {
        return lines.model->index(row, lines.model->columnOf(key)).data(role).toString();
    }
    QStringList band(int row)
    {
        QStringList out;
        for (const QString &key : PriceComparison::columnKeys())
            out << cell(row, key);
        return out;
    }
    bool marked(int row)
    {
        const QModelIndex price = lines.model->index(row, lines.model->columnOf(QStringLiteral("UnitCost")));
        return price.data(Qt::BackgroundRole).value<QColor>() == PriceComparison::markColor();
    }
    void type(int row, const QString &key, const QVariant &value)
    {
        QVERIFY(lines.model->setData(lines.model->index(row, lines.model->columnOf(key)), value));
    }
    int statements() const { return lines.comparison()->statementCount(); }
    QWidget parent;
    PellorGoodsLines lines;
};

} // namespace

class tst_pricecompare : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { m_env = std::make_unique<pellor::test::TestEnv>(); }
    void cleanup() { m_env.reset(); }

    void figuresAndMarks_data();
    void figuresAndMarks();
    void figuresFollowTheLines_data() { SuiteFixture::addBackendColumn(); }
    void figuresFollowTheLines();
    void bandHiddenUntilShown();
    void editorKeepsTheBandToItself();

private:
    std::unique_ptr<pellor::test::TestEnv> m_env;
};

void tst_pricecompare::figuresAndMarks_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("goodsNo");
    QTest::addColumn<double>("riseLimit");
    QTest::addColumn<int>("ageLimit");
    // last inquiry, its date, last purchase, its date, lowest supplier price, change
    QTest::addColumn<QStringList>("band");
    QTest::addColumn<QString>("why");   // empty: not marked

    struct Case {
        const char *name, *goodsNo;
        double rise;
        int age;
        QStringList band;
        const char *why;
    };
    const Case cases[] = {
        {"never quoted or bought", "NEVER", 10, 365, {"", "", "", "", "", ""}, ""},
        // The later order wins; the inquiry unanswered since is no price; the
        // lowest of two supplier prices.
        {"bought twice", "TWICE", 10, 365, {"9.90", "2026-03-01", "10.00", "2026-05-01", "8.80", "+6.1%"}, ""},
        {"price equal to the last", "SAME", 10, 365, {"8.00", "2026-06-01", "8.00", "2026-05-01", "", "0.0%"}, ""},
        {"old reference", "OLD", 10, 365, {"3.00", "2024-01-01", "", "", "2.90", "0.0%"},
         "最近的参考价已是 911 天前（上限 365 天）"},
        {"old reference within a longer limit", "OLD", 10, 1000, {"3.00", "2024-01-01", "", "", "2.90", "0.0%"}, ""},
        // The sheet's own lines (one dated later than XJ-A) are not its history.
        {"the sheet itself left out", "SELF", 10, 365, {"6.00", "2026-03-01", "", "", "", "+16.7%"}, ""},
        // The deleted order is the latest; the live one decides, and 4.40 against
        // 4.00 is 10 %: not more than the limit.
        {"deleted order left out", "DELETED", 10, 365, {"", "", "4.00", "2026-02-01", "", ""}, ""},
        {"dearer than the last purchase", "DEAR", 10, 365, {"", "", "10.00", "2026-05-01", "", ""},
         "单价比上次采购价高 20.0%（上限 10%）"},
        {"dearer within a wider limit", "DEAR", 25, 365, {"", "", "10.00", "2026-05-01", "", ""}, ""},
    };
    for (Backend b : {Backend::SQLite, Backend::PostgreSQL})
        for (const Case &c : cases)
            QTest::addRow("%s/%s", b == Backend::SQLite ? "sqlite" : "postgresql", c.name)
                << b << QString::fromLatin1(c.goodsNo) << c.rise << c.age << c.band << QString::fromUtf8(c.why);
}

void tst_pricecompare::figuresAndMarks()
{
    PELLOR_SUITE_FIXTURE(f);
    QFETCH(QString, goodsNo);
    QFETCH(double, riseLimit);
    QFETCH(int, ageLimit);
    QFETCH(QStringList, band);
    QFETCH(QString, why);
    const int own = makeHistory(f);
    Sheet s(f, own, {riseLimit, ageLimit});
    const int row = s.row(goodsNo);
    QVERIFY(row >= 0);
    QCOMPARE(s.band(row), band);
    QCOMPARE(s.marked(row), !why.isEmpty());
    QCOMPARE(s.cell(row, QStringLiteral("UnitCost"), Qt::ToolTipRole), why);
    // The band's own cells carry the mark too, for when the price is out of sight.
    QCOMPARE(s.cell(row, QStringLiteral("CmpPurchasePrice"), Qt::ToolTipRole), why);
}

void tst_pricecompare::figuresFollowTheLines()
{
    PELLOR_SUITE_FIXTURE(f);
    const int own = makeHistory(f);
    Sheet s(f, own);
    // One statement for the whole sheet, however many goods numbers it holds.
    QCOMPARE(s.statements(), 1);

    // A new price is judged at once, without asking the database.
    const int twice = s.row(QStringLiteral("TWICE"));
    QVERIFY(!s.marked(twice));
    s.type(twice, QStringLiteral("UnitCost"), 12.0);
    QVERIFY(s.marked(twice));
    QCOMPARE(s.cell(twice, QStringLiteral("CmpChange")), QStringLiteral("+21.2%"));
    QCOMPARE(s.statements(), 1);

    // A goods number the sheet already knows needs no statement; a new one is
    // fetched for its line alone.
    const int never = s.row(QStringLiteral("NEVER"));
    s.type(never, QStringLiteral("GoodsNo"), QStringLiteral("DEAR"));
    QCOMPARE(s.band(never).at(2), QStringLiteral("10.00"));
    QCOMPARE(s.statements(), 1);
    s.type(never, QStringLiteral("GoodsNo"), QStringLiteral("LATER"));
    QCOMPARE(s.band(never).first(), QStringLiteral("2.00"));
    QCOMPARE(s.statements(), 2);

    // Lines brought in while the views are held are fetched together at the end.
    pellor::db::DataSet &q = *s.lines.Query2;
    {
        pellor::db::QuietViews quiet(q);
        for (const char *g : {"OLD", "LATER", "SELF", "NEW-1"}) {
            q.append();   // the new line is posted at once: its goods number is an edit
            q.edit();
            q.setValue(QStringLiteral("GoodsNo"), QString::fromLatin1(g));
            q.post();
        }
        QCOMPARE(s.statements(), 2);
    }
    QCOMPARE(s.statements(), 3);
    QCOMPARE(s.band(s.row(QStringLiteral("NEW-1"))), QStringList({"", "", "", "", "", ""}));
    QVERIFY(s.lines.comparison()->reference(QStringLiteral("NEW-1")));

    // A long batch (an import): the lines are there at once, their figures follow a
    // group at a time between the event loop's turns, and none is left out.
    {
        pellor::db::QuietViews quiet(q);
        for (int i = 0; i < 300; ++i) {
            q.append();
            q.edit();
            q.setValue(QStringLiteral("GoodsNo"), QStringLiteral("BULK-%1").arg(i, 3, 10, QLatin1Char('0')));
            q.post();
        }
    }
    QCOMPARE(s.statements(), 3);
    QVERIFY(!s.lines.comparison()->reference(QStringLiteral("BULK-000")));
    QTRY_VERIFY(s.lines.comparison()->reference(QStringLiteral("BULK-299")));
    for (int i = 0; i < 300; ++i)
        QVERIFY(s.lines.comparison()->reference(QStringLiteral("BULK-%1").arg(i, 3, 10, QLatin1Char('0'))));
    QVERIFY(s.statements() > 4);

    // The figures are never part of the lines: nothing of them is pending.
    s.lines.cancelUpdates();
    QVERIFY(!s.lines.hasPending());
}

void tst_pricecompare::bandHiddenUntilShown()
{
    SuiteFixture f;
    const int own = makeHistory(f);
    {
        Sheet s(f, own);
        pellor::editor::BandedGrid *g = s.lines.dgGoods;
        const int band = int(std::find_if(g->bands().cbegin(), g->bands().cend(),
                                          [](const pellor::editor::GridBand &b) { return b.caption == QStringLiteral("比价"); })
                             - g->bands().cbegin());
        QVERIFY(band < g->bands().size());
        QVERIFY(!g->isColumnShown(QStringLiteral("CmpInquiryPrice")));
        // Shown from the band menu of the header.
        std::unique_ptr<QMenu> menu(g->createHeaderMenu(QStringLiteral("GoodsNo")));
        QAction *show = nullptr;
        for (QAction *a : menu->actions())
            if (a->menu() && a->text() == QStringLiteral("显示区"))
                for (QAction *b : a->menu()->actions())
                    if (b->text() == QStringLiteral("比价"))
                        show = b;
        QVERIFY(show);
        show->trigger();
        QVERIFY(g->isColumnShown(QStringLiteral("CmpInquiryPrice")));
        QCOMPARE(s.lines.model->headerData(s.lines.model->columnOf(QStringLiteral("CmpSupplierPrice")),
                                           Qt::Horizontal).toString(),
                 QStringLiteral("最低供应商价"));
    }   // the window closes: the layout goes to the user store
    Sheet again(f, own);
    QVERIFY(again.lines.dgGoods->isColumnShown(QStringLiteral("CmpChange")));
}

void tst_pricecompare::editorKeepsTheBandToItself()
{
    // The editor reads the limits of the local preferences when it opens.
    {
        QFile ini(m_env->iniPath());
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Pellor]\nComparePriceRise=50\nCompareReferenceAge=30\n");
    }
    SuiteFixture f;
    pellor::test::EditorWorld world(f);
    const int p = world.ownSheet(QStringLiteral("XJ-E"), 2, {});
    pellor::TfrPellor_Main &e = world.open(p);
    QCOMPARE(e.goodsLines->comparison()->limits().risePercent, 50.0);
    QCOMPARE(e.goodsLines->comparison()->limits().ageDays, 30);

    // The band's columns are no fields of the lines: the Excel import, which offers
    // the grid's shown columns as places for a sheet's columns, leaves them out.
    pellor::editor::BandedGrid *g = e.goodsLines->dgGoods;
    for (int b = 0; b < g->bands().size(); ++b)
        if (g->bands().at(b).caption == PriceComparison::bandCaption())
            g->setBandVisible(b, true);
    QVERIFY(g->isColumnShown(QStringLiteral("CmpInquiryPrice")));
    QStringList offered;
    pellor::frame::ExcelImport::setRunner([&](pellor::frame::ImportGrid &grid) {
        for (const pellor::frame::ImportColumn &c : grid.visibleColumns())
            offered << c.fieldName;
    });
    e.actModifyExecute();
    e.goodsLines->actExcel->trigger();
    pellor::frame::ExcelImport::clear();
    QVERIFY(offered.contains(QStringLiteral("UnitCost")));
    for (const QString &key : PriceComparison::columnKeys())
        QVERIFY2(!offered.contains(key), qPrintable(key));
}

QTEST_MAIN(tst_pricecompare)
#include "tst_pricecompare.moc"
