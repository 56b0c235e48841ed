// The goods lines of the editor: the lines dataset's rules, the banded grid, the
// column pickers and the line commands, on a temp suite database.
#include "editor/BandedGrid.h"
#include "editor/PellorGoodsLines.h"
#include "editor/TfrPellor_Main.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/Field.h"
#include "platform/settings/Settings.h"
#include "tests/support/FakeHostLibs.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/SuiteFixture.h"
#include "tests/support/TestEnv.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <memory>

using pellor::PellorGoodsLines;
using pellor::db::DataSet;
using pellor::frame::FakeHostLibs;
using pellor::test::SuiteFixture;
using pellor::ui::ScriptedDialogs;

namespace {

// One sheet opened in a lines object, as the editor holds it.
struct Sheet {
    // Tests PellorGoodsLines, the editor's goods lines: the rules of its dataset Query2 (lookup of
    // a typed goods number in the master, carton volume and its rounding, numbering by position,
    // copying, changes held pending until applyUpdates), the banded grid dgGoods (header clicks,
    // sorting, cell movement, layout kept per user), the pickers driven through FakeHostLibs, and
    // display formats read from preferences. Sheet opens one sheet in a lines object with a parent
    // widget, as the editor holds it, and gives short reads of the lines. Each test builds its
    // data with SuiteFixture, puts scripted dialogs and host libraries in place, opens a Sheet,
    // drives the dataset or grid and reads the values back.
    explicit Sheet(SuiteFixture &f, int pellor, bool editable = true)
        : lines(&f.connection(), &parent)
    {
        // User 1 is set before the sheet is loaded; tests that check the user handed to a picker
        // or to EditGoods set their own afterwards.
        lines.setUser(1);
        lines.reopen(pellor);
        // Editable by default, so the grid accepts typing; tests of read-only behaviour pass
        // false.
        lines.setEditable(editable);
    }
    DataSet &q() { return *lines.Query2; }
    // IndexNo of every line in dataset order, used to check that numbering follows position.
    QList<int> numbers()
    {
        QList<int> out;
        for (int r = 0; r < q().recordCount(); ++r)
            out.append(q().valueAt(r, q().fieldByName(QStringLiteral("IndexNo"))->index()).toInt());
        return out;
    }
    // Field texts of every line in dataset order; a null field reads as an empty string, which is
    // what the picker test expects on untouched lines.
    QStringList column(const char *name)
    {
        QStringList out;
        const int i = q().fieldByName(QString::fromLatin1(name))->index();
        for (int r = 0; r < q().recordCount(); ++r)
            out.append(q().valueAt(r, i).toString());
        return out;
    }
    // Puts the current line into edit if it is not already and sets the field without posting, so
    // the field's rules (lookup, volume) run while the line is still open.
    void type(const char *field, const QVariant &v)
    {
        if (!q().isEditing())
            q().edit();
        q().setValue(QString::fromLatin1(field), v);
    }
    // The parent is declared first, so it exists when lines is built with it and outlives lines
    // when Sheet is destroyed.
    QWidget parent;
    PellorGoodsLines lines;
};

} // namespace

class tst_goods : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { m_env = std::make_unique<pellor::test::TestEnv>(); }
    void cleanup() { m_env.reset(); }

    void roundTo_data();
    void roundTo();
    void cartonVolume_data();
    void cartonVolume();
    // Runs for each backend the data function adds.
    void knownGoodsNumberFillsLine_data() { SuiteFixture::addBackendColumn(); }
    void knownGoodsNumberFillsLine();
    void unknownGoodsNumberLeavesLine();
    void goodsNumberInAnyCase_data();
    void goodsNumberInAnyCase();
    void newLinesNumberedByPosition();
    void linesAppendedWhileViewsHeldNumberedAtTheEnd();
    void copiedLineKeepsItsValues();
    void sampledHeaderTwiceRestoresMarks();
    void temporaryGoodsHighlighted();
    void pickerFillAll_data();
    void pickerFillAll();
    void nameAndMemoButtons();
    void gridButtonsWithoutHostLibrary_data();
    void gridButtonsWithoutHostLibrary();
    void pendingLinesFollowHeader_data() { SuiteFixture::addBackendColumn(); }
    void pendingLinesFollowHeader();
    void resortFollowsDisplayedOrder();
    void lookGoods();
    void gridMovesAndAppends();
    void deleteFromGridAsks();
    void editableFollowsHeader();
    void displayFormatsFollowPreferences();
    void columnsFitTheirUsualContent_data();
    void columnsFitTheirUsualContent();
    void layoutSurvivesReopen();
    void editorHostsTheLines();
    void modelPassesTester();

private:
    std::unique_ptr<pellor::test::TestEnv> m_env;
};

// ---------------------------------------------------------------------------

void tst_goods::roundTo_data()
{
    // Cases for RoundTo(x, digits), compared against the expected double.
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("digits");
    QTest::addColumn<double>("expected");
    // 60*40*50*0.000001 is not exactly 0.12 in binary, yet rounds to it at three places.
    QTest::newRow("carton 60x40x50") << 60.0 * 40.0 * 50.0 * 0.000001 << 3 << 0.12;
    // Exact binary halves: fixed-point formatting rounds them away from zero,
    // where a round-half-even formatter would go down.
    QTest::newRow("half up 0.125") << 0.125 << 2 << 0.13;
    QTest::newRow("half up 2.5") << 2.5 << 0 << 3.0;
    QTest::newRow("half up 0.0625") << 0.0625 << 3 << 0.063;
    // 1.0004 lies below the half at the fourth place and goes down to 1.000.
    QTest::newRow("below half stays") << 1.0004 << 3 << 1.0;
    // 0.9996 rounds up through every place into the units, giving 1.000.
    QTest::newRow("carry into units") << 0.9996 << 3 << 1.0;
    QTest::newRow("zero unchanged") << 0.0 << 3 << 0.0;
    // A negative value is returned as it came, with no rounding at all.
    QTest::newRow("negative unrounded") << -0.1234567 << 3 << -0.1234567;
    // 0.0004 is below half of 0.001 and becomes 0.
    QTest::newRow("tiny rounds to zero") << 0.0004 << 3 << 0.0;
    // A twelve-digit integer part still leaves room to round the third decimal: .3456 becomes
    // .346.
    QTest::newRow("large value") << 123456789012.3456 << 3 << 123456789012.346;
    // A value as large as 1e300 comes back unchanged.
    QTest::newRow("huge value") << 1e300 << 3 << 1e300;
    // Cartons whose volume is a decimal half: the product in binary lies just
    // below it, the clerk's figure is the half and rounds up.
    QTest::newRow("carton 25x25x20") << 25.0 * 25.0 * 20.0 * 0.000001 << 3 << 0.013;
    // 35*25*20 = 17500 gives 0.0175, rounded up to 0.018.
    QTest::newRow("carton 35x25x20") << 35.0 * 25.0 * 20.0 * 0.000001 << 3 << 0.018;
    // 15*10*50 = 7500 gives 0.0075, rounded up to 0.008.
    QTest::newRow("carton 15x10x50") << 15.0 * 10.0 * 50.0 * 0.000001 << 3 << 0.008;
    // 45*20*25 = 22500 gives 0.0225, rounded up to 0.023.
    QTest::newRow("carton 45x20x25") << 45.0 * 20.0 * 25.0 * 0.000001 << 3 << 0.023;
    // 0.00225 is no half at three places: it goes down.
    QTest::newRow("carton 15x15x10") << 15.0 * 15.0 * 10.0 * 0.000001 << 3 << 0.002;
    // 1.005 and 2.675 are stored just below their decimal halves, yet the expected results round
    // them up as a clerk would.
    QTest::newRow("decimal half 1.005") << 1.005 << 2 << 1.01;
    QTest::newRow("decimal half 2.675") << 2.675 << 2 << 2.68;
    // 0.01249 is below the half at the fourth place and stays at 0.012.
    QTest::newRow("just below a half") << 0.01249 << 3 << 0.012;
}

void tst_goods::roundTo()
{
    QFETCH(double, x);
    QFETCH(int, digits);
    QFETCH(double, expected);
    QCOMPARE(pellor::RoundTo(x, digits), expected);
}

void tst_goods::cartonVolume_data()
{
    // A cell is a QVariant, so an empty dimension can be tested as well as a zero.
    QTest::addColumn<QVariant>("l");
    QTest::addColumn<QVariant>("w");
    QTest::addColumn<QVariant>("h");
    QTest::addColumn<bool>("bulkFill");
    QTest::addColumn<QVariant>("expected");
    // Volume is L*W*H*0.000001 rounded to three places: 60*40*50 gives 0.12.
    QTest::newRow("60x40x50") << QVariant(60.0) << QVariant(40.0) << QVariant(50.0) << false << QVariant(0.12);
    // A zero dimension makes the volume 0.
    QTest::newRow("one dimension 0") << QVariant(60.0) << QVariant(0.0) << QVariant(50.0) << false << QVariant(0.0);
    // An empty dimension counts as zero and gives 0 too.
    QTest::newRow("one dimension empty") << QVariant(60.0) << QVariant() << QVariant(50.0) << false << QVariant(0.0);
    // A negative product is not rounded: -61.3*40*50*0.000001 = -0.1226 is kept as it is.
    QTest::newRow("negative unrounded") << QVariant(-61.3) << QVariant(40.0) << QVariant(50.0) << false
                                        << QVariant(-61.3 * 40.0 * 50.0 * 0.000001);
    // 33.3*22.2*11.1 = 8205.786, times 0.000001 is 0.008205786, rounded to 0.008.
    QTest::newRow("rounded to 3 places") << QVariant(33.3) << QVariant(22.2) << QVariant(11.1) << false
                                         << QVariant(0.008);
    QTest::newRow("decimal half 25x25x20") << QVariant(25.0) << QVariant(25.0) << QVariant(20.0) << false
                                           << QVariant(0.013);
    QTest::newRow("decimal half 35x25x20") << QVariant(35.0) << QVariant(25.0) << QVariant(20.0) << false
                                           << QVariant(0.018);
    QTest::newRow("decimal half 15x10x50") << QVariant(15.0) << QVariant(10.0) << QVariant(50.0) << false
                                           << QVariant(0.008);
    // Bulk fill: the stored volume is left as it was.
    QTest::newRow("bulk fill") << QVariant(60.0) << QVariant(40.0) << QVariant(50.0) << true << QVariant(7.5);
}

void tst_goods::cartonVolume()
{
    QFETCH(QVariant, l);
    QFETCH(QVariant, w);
    QFETCH(QVariant, h);
    QFETCH(bool, bulkFill);
    QFETCH(QVariant, expected);
    SuiteFixture f;
    const int p = f.addSheet(QStringLiteral("XJ-V"), f.addUser(QStringLiteral("u")));
    // The line starts with a stored volume of 7.5, so the bulk case can show it left alone.
    f.addLine(p, 1, QStringLiteral("V-1"), {{QStringLiteral("PackVolume"), 7.5}});
    Sheet s(f, p);
    // Bulk fill must be set before the dimensions are typed for it to keep the stored volume.
    s.lines.setBulkFill(bulkFill);
    s.type("PackL", l);
    s.type("PackW", w);
    s.type("PackH", h);
    const double got = s.q().value(QStringLiteral("PackVolume")).toDouble();
    // A 1e-12 tolerance stands in for exact equality, and on failure both values are printed with
    // 17 significant digits.
    QVERIFY2(std::abs(got - expected.toDouble()) < 1e-12,
             qPrintable(QStringLiteral("%1 != %2").arg(got, 0, 'g', 17).arg(expected.toDouble(), 0, 'g', 17)));
}

void tst_goods::knownGoodsNumberFillsLine()
{
    PELLOR_SUITE_FIXTURE(f);
    // The master holds ids into the Unit, Color, Material and PackMaterial tables, while the line
    // is expected to show their names.
    const int unit = int(f.insert(QStringLiteral("Unit"), {{QStringLiteral("CName"), QStringLiteral("个")}, {QStringLiteral("Usys"), 0}}));
    const int color = int(f.insert(QStringLiteral("Color"), {{QStringLiteral("Name"), QStringLiteral("红色")}}));
    const int mat = int(f.insert(QStringLiteral("Material"), {{QStringLiteral("CName"), QStringLiteral("陶瓷")}}));
    auto pack = [&](const char *n) {
        return int(f.insert(QStringLiteral("PackMaterial"), {{QStringLiteral("CName"), QString::fromUtf8(n)}}));
    };
    const int goodsMat = pack("气泡袋"), innerMat = pack("白盒"), middleMat = pack("中盒纸"), outerMat = pack("五层瓦楞");
    const int firm = f.addSupplier(QStringLiteral("厂A"));
    // The master's volume differs from its dimensions' product: the copied value
    // must be the one that stays.
    const int goods = f.addGoods(QStringLiteral("A-100"), firm,
                                 {{QStringLiteral("NGoodsNo"), QStringLiteral("N-9")},
                                  {QStringLiteral("GoodsL"), 12.5}, {QStringLiteral("GoodsW"), 8.0},
                                  {QStringLiteral("GoodsH"), 3.0}, {QStringLiteral("GoodsNet"), 0.45},
                                  {QStringLiteral("PackL"), 60.0}, {QStringLiteral("PackW"), 40.0},
                                  {QStringLiteral("PackH"), 50.0}, {QStringLiteral("PackNet"), 10.0},
                                  {QStringLiteral("PackGross"), 11.5}, {QStringLiteral("PackVolume"), 0.5},
                                  {QStringLiteral("MinQty"), 500.0}, {QStringLiteral("UnitCost"), 3.25},
                                  {QStringLiteral("SetQty"), QStringLiteral("3")},
                                  {QStringLiteral("OutterQty"), 24}, {QStringLiteral("Unit"), unit},
                                  {QStringLiteral("Color"), color}, {QStringLiteral("Material"), mat},
                                  {QStringLiteral("GoodsMat"), goodsMat}, {QStringLiteral("InnerMat"), innerMat},
                                  {QStringLiteral("MiddleMat"), middleMat}, {QStringLiteral("OutterMat"), outerMat}});
    // Only SQLite lets text be stored in a number column, so only there can a master value be
    // given that the line cannot take.
    if (f.backend() == SuiteFixture::Backend::SQLite) {
        // A master value the line cannot hold (text in a number column) is skipped
        // without a word, and the rest still arrives.
        f.execute(QStringLiteral("UPDATE Goods SET InnerQty = 'abc' WHERE Goods = :g"), {{QStringLiteral("g"), goods}});
    }
    const int p = f.addSheet(QStringLiteral("XJ-L"), f.addUser(QStringLiteral("u")));
    // The line's own InnerQty of 6 is what must survive the master's unusable value.
    f.addLine(p, 1, QStringLiteral("OLD"), {{QStringLiteral("InnerQty"), 6}});
    ScriptedDialogs dialogs;   // no box may appear
    Sheet s(f, p);
    // Typing the goods number alone fills the line from the master.
    s.type("GoodsNo", QStringLiteral("A-100"));

    QCOMPARE(s.q().value(QStringLiteral("GoodsNo")).toString(), QStringLiteral("A-100"));
    QCOMPARE(s.q().value(QStringLiteral("Goods")).toInt(), goods);
    QCOMPARE(s.q().value(QStringLiteral("NGoodsNo")).toString(), QStringLiteral("N-9"));
    QCOMPARE(s.q().value(QStringLiteral("GoodsCName")).toString(), QStringLiteral("产品 A-100"));
    QCOMPARE(s.q().value(QStringLiteral("GoodsEName")).toString(), QStringLiteral("Goods A-100"));
    QCOMPARE(s.q().value(QStringLiteral("GoodsL")).toDouble(), 12.5);
    QCOMPARE(s.q().value(QStringLiteral("GoodsNet")).toDouble(), 0.45);
    QCOMPARE(s.q().value(QStringLiteral("PackGross")).toDouble(), 11.5);
    // The master's stored volume of 0.5 is taken over, not the 0.12 its 60×40×50 carton would
    // give.
    QCOMPARE(s.q().value(QStringLiteral("PackVolume")).toDouble(), 0.5);
    QCOMPARE(s.q().value(QStringLiteral("MinQuantity")).toDouble(), 500.0);
    QCOMPARE(s.q().value(QStringLiteral("UnitCost")).toDouble(), 3.25);
    QCOMPARE(s.q().value(QStringLiteral("SetQty")).toString(), QStringLiteral("3"));
    QCOMPARE(s.q().value(QStringLiteral("OutterQty")).toInt(), 24);
    // Ids from the master arrive as the names in their tables.
    QCOMPARE(s.q().value(QStringLiteral("Unit")).toString(), QStringLiteral("个"));
    QCOMPARE(s.q().value(QStringLiteral("Color")).toString(), QStringLiteral("红色"));
    QCOMPARE(s.q().value(QStringLiteral("Material")).toString(), QStringLiteral("陶瓷"));
    QCOMPARE(s.q().value(QStringLiteral("GoodsMat")).toString(), QStringLiteral("气泡袋"));
    QCOMPARE(s.q().value(QStringLiteral("InnerMat")).toString(), QStringLiteral("白盒"));
    QCOMPARE(s.q().value(QStringLiteral("MiddleMat")).toString(), QStringLiteral("中盒纸"));
    QCOMPARE(s.q().value(QStringLiteral("OutterMat")).toString(), QStringLiteral("五层瓦楞"));
    if (f.backend() == SuiteFixture::Backend::SQLite)
        QCOMPARE(s.q().value(QStringLiteral("InnerQty")).toInt(), 6);
    QVERIFY(dialogs.shown().isEmpty());
}

void tst_goods::unknownGoodsNumberLeavesLine()
{
    SuiteFixture f;
    f.addGoods(QStringLiteral("A-100"));
    const int p = f.addSheet(QStringLiteral("XJ-U"), f.addUser(QStringLiteral("u")));
    f.addLine(p, 1, QStringLiteral("OLD"), {{QStringLiteral("GoodsCName"), QStringLiteral("手写品名")},
                                            {QStringLiteral("Goods"), 0}});
    ScriptedDialogs dialogs;
    Sheet s(f, p);
    // An unknown number is stored as typed, and the handwritten name and the Goods of 0 stay.
    s.type("GoodsNo", QStringLiteral("NOT-THERE"));
    QCOMPARE(s.q().value(QStringLiteral("GoodsNo")).toString(), QStringLiteral("NOT-THERE"));
    QCOMPARE(s.q().value(QStringLiteral("GoodsCName")).toString(), QStringLiteral("手写品名"));
    QCOMPARE(s.q().value(QStringLiteral("Goods")).toInt(), 0);

    // With the goods-lookup flag off even a known number is only stored.
    s.lines.setGoodsLookup(false);
    s.type("GoodsNo", QStringLiteral("A-100"));
    QCOMPARE(s.q().value(QStringLiteral("GoodsCName")).toString(), QStringLiteral("手写品名"));
    QVERIFY(dialogs.shown().isEmpty());
}

void tst_goods::goodsNumberInAnyCase_data()
{
    QTest::addColumn<SuiteFixture::Backend>("backend");
    QTest::addColumn<QString>("typed");
    // Each backend is tried with the number in lower, mixed and stored case.
    for (auto b : {SuiteFixture::Backend::SQLite, SuiteFixture::Backend::PostgreSQL}) {
        const char *name = b == SuiteFixture::Backend::SQLite ? "sqlite" : "postgresql";
        QTest::addRow("%s/lower case", name) << b << QStringLiteral("jt10443");
        QTest::addRow("%s/mixed case", name) << b << QStringLiteral("Jt10443");
        QTest::addRow("%s/as stored", name) << b << QStringLiteral("JT10443");
    }
}

// A goods number typed in another letter case finds the goods, as the picker
// does, and keeps the text as typed; the lookup goes through an index.
void tst_goods::goodsNumberInAnyCase()
{
    PELLOR_SUITE_FIXTURE(f);
    QFETCH(QString, typed);
    // Fifty other goods numbers of the same shape, so the lookup has to pick the right one among
    // similar rows.
    for (int i = 0; i < 50; ++i)
        f.addGoods(QStringLiteral("JT%1").arg(10000 + i));
    const int goods = f.addGoods(QStringLiteral("JT10443"), 0, {{QStringLiteral("GoodsCName"), QStringLiteral("玻璃杯")}});
    const int p = f.addSheet(QStringLiteral("XJ-C"), f.addUser(QStringLiteral("u")));
    f.addLine(p, 1, QStringLiteral("OLD"), {{QStringLiteral("Goods"), 0}});
    FakeHostLibs libs;
    ScriptedDialogs dialogs;
    Sheet s(f, p);
    s.type("GoodsNo", typed);
    QCOMPARE(s.q().value(QStringLiteral("Goods")).toInt(), goods);
    QCOMPARE(s.q().value(QStringLiteral("GoodsCName")).toString(), QStringLiteral("玻璃杯"));
    QCOMPARE(s.q().value(QStringLiteral("GoodsNo")).toString(), typed);
    QVERIFY(dialogs.shown().isEmpty());

    // The plan of the lookup names the index on the upper-cased number (on
    // PostgreSQL with sequential scans ruled out: the table is too small to
    // need the index otherwise).
    pellor::db::Connection &c = f.connection();
    // The lookup's own SQL; its :GoodsNo placeholder is replaced by a literal so the statement can
    // be explained as plain text.
    QString sql = pellor::goodsKeyStatement();
    QVERIFY(sql.contains(QLatin1String(":GoodsNo")));
    sql.replace(QStringLiteral(":GoodsNo"), QStringLiteral("'jt10443'"));
    const bool sqlite = f.backend() == SuiteFixture::Backend::SQLite;
    QSqlQuery q(c.database());
    // Turning sequential scans off on PostgreSQL forces the planner to show whether the index can
    // serve the query.
    if (!sqlite)
        QVERIFY(q.exec(QStringLiteral("SET enable_seqscan = off")));
    // SQLite's EXPLAIN QUERY PLAN and PostgreSQL's EXPLAIN both give the plan as rows of text.
    QVERIFY2(q.exec((sqlite ? QStringLiteral("EXPLAIN QUERY PLAN ") : QStringLiteral("EXPLAIN ")) + sql),
             qPrintable(q.lastError().text()));
    QStringList plan;
    // The last column of each row holds the plan text on both backends.
    while (q.next())
        plan << q.value(q.record().count() - 1).toString();
    // Matched case-insensitively, since PostgreSQL folds unquoted index names to lower case.
    QVERIFY2(plan.join(QLatin1Char('\n')).contains(QLatin1String("ixGoodsGoodsNoUpper"), Qt::CaseInsensitive),
             qPrintable(plan.join(QLatin1Char('\n'))));
}

void tst_goods::linesAppendedWhileViewsHeldNumberedAtTheEnd()
{
    SuiteFixture f;
    // Three lines numbered 1, 2, 3.
    const int p = f.addSheet(QStringLiteral("XJ-H"), f.addUser(QStringLiteral("u")), 3);
    Sheet s(f, p);
    s.q().setRecNo(1);
    s.q().edit();
    // The second line is set to 7, so the numbers read 1, 7, 3 before the batch is appended.
    s.q().setValue(QStringLiteral("IndexNo"), 7);   // out of order before the batch
    s.q().post();
    // Counts model resets, to show the batch is renumbered in one step.
    QSignalSpy resets(s.lines.Query2, &DataSet::layoutReset);

    // With controls disabled the appended lines are not numbered one by one.
    s.q().disableControls();
    for (int i = 0; i < 3; ++i) {
        s.q().append();
        s.type("GoodsNo", QStringLiteral("BATCH-%1").arg(i));
        s.q().post();
    }
    QCOMPARE(s.q().state(), pellor::db::DataSetState::Browse);
    // Enabling the controls again numbers all lines once, from the top, and gives exactly one
    // layout reset.
    s.q().enableControls();

    // Numbered once, from the top, as one append after another would have left them.
    QCOMPARE(resets.size(), 1);
    // The 7 is replaced by 2, and the three appended lines take 4, 5 and 6 in the order they were
    // appended.
    QCOMPARE(s.numbers(), (QList<int>{1, 2, 3, 4, 5, 6}));
    QCOMPARE(s.column("GoodsNo").mid(3), (QStringList{QStringLiteral("BATCH-0"), QStringLiteral("BATCH-1"),
                                                      QStringLiteral("BATCH-2")}));
    s.q().append();   // and a single append after the batch numbers at once
    // With controls enabled the next append is numbered 7 at once.
    QCOMPARE(s.numbers(), (QList<int>{1, 2, 3, 4, 5, 6, 7}));
}

void tst_goods::newLinesNumberedByPosition()
{
    SuiteFixture f;
    const int p = f.addSheet(QStringLiteral("XJ-N"), f.addUser(QStringLiteral("u")), 4);
    Sheet s(f, p);
    s.q().setRecNo(2);                       // line 3
    const QString third = s.q().value(QStringLiteral("PLGoods")).toString();
    // The insert goes at the current position, before the old third line.
    s.q().insert();

    // The new line is posted at once, numbered by its place, and carries its defaults.
    QCOMPARE(s.q().state(), pellor::db::DataSetState::Browse);
    // The new line takes number 3, and the line it displaced moves to 4.
    QCOMPARE(s.q().value(QStringLiteral("IndexNo")).toInt(), 3);
    QCOMPARE(s.q().value(QStringLiteral("Pellor")).toInt(), p);
    QCOMPARE(s.q().value(QStringLiteral("Sampled")).toBool(), false);
    const QString key = s.q().value(QStringLiteral("PLGoods")).toString();
    // The new key is a braced GUID of hex digits in either letter case, 38 characters in all.
    QVERIFY(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"),
                               QRegularExpression::CaseInsensitiveOption).match(key).hasMatch());
    QCOMPARE(s.numbers(), (QList<int>{1, 2, 3, 4, 5}));
    QVERIFY(s.q().locate({QStringLiteral("PLGoods")}, {third}));
    QCOMPARE(s.q().value(QStringLiteral("IndexNo")).toInt(), 4);
    // The new line is only pending and has not reached the table.
    QVERIFY(s.lines.hasPending());

    // A delete closes the gap.
    s.q().setRecNo(1);
    // Removing the second line turns 1 to 5 into 1 to 4.
    s.q().remove();
    QCOMPARE(s.numbers(), (QList<int>{1, 2, 3, 4}));

    // Appending on an empty sheet starts at 1.
    SuiteFixture g;
    const int empty = g.addSheet(QStringLiteral("XJ-E"), g.addUser(QStringLiteral("u")));
    Sheet e(g, empty);
    e.q().append();
    e.q().append();
    QCOMPARE(e.numbers(), (QList<int>{1, 2}));
    // Each appended line gets its own key.
    QVERIFY(e.column("PLGoods")[0] != e.column("PLGoods")[1]);
}

void tst_goods::copiedLineKeepsItsValues()
{
    SuiteFixture f;
    // The master holds other names for the same number: a copy that re-read the
    // master would show them.
    f.addGoods(QStringLiteral("A-100"), 0, {{QStringLiteral("PackVolume"), 9.0}});
    const int p = f.addSheet(QStringLiteral("XJ-C"), f.addUser(QStringLiteral("u")));
    f.addLine(p, 1, QStringLiteral("A-100"), {{QStringLiteral("GoodsCName"), QStringLiteral("行里的品名")},
                                              {QStringLiteral("PackL"), 60.0}, {QStringLiteral("PackW"), 40.0},
                                              {QStringLiteral("PackH"), 50.0}, {QStringLiteral("PackVolume"), 0.5},
                                              {QStringLiteral("Sampled"), true}, {QStringLiteral("UnitCost"), 1.125}});
    f.addLine(p, 2, QStringLiteral("B-2"));
    Sheet s(f, p);
    // The first line, with its own name, volume, price and sample mark, is the one copied.
    s.q().first();
    const QString sourceKey = s.q().value(QStringLiteral("PLGoods")).toString();
    s.lines.actCopyRecordExecute();

    // The copy is added as a third line.
    QCOMPARE(s.q().recordCount(), 3);
    QVERIFY(s.q().isEditing());                                   // left for the user
    QVERIFY(s.q().value(QStringLiteral("PLGoods")).toString() != sourceKey);
    // The copy has a new 38-character braced key, not the source's.
    QCOMPARE(s.q().value(QStringLiteral("PLGoods")).toString().size(), 38);
    QCOMPARE(s.q().value(QStringLiteral("GoodsCName")).toString(), QStringLiteral("行里的品名"));
    // The volume is the line's 0.5, neither the master's 9.0 nor the 0.12 its carton would give.
    QCOMPARE(s.q().value(QStringLiteral("PackVolume")).toDouble(), 0.5);
    QCOMPARE(s.q().value(QStringLiteral("UnitCost")).toDouble(), 1.125);
    QCOMPARE(s.q().value(QStringLiteral("Sampled")).toBool(), true);
    QCOMPARE(s.q().value(QStringLiteral("IndexNo")).toInt(), 1);  // the source's number until renumbered
    // After copying, bulk fill is off and goods lookup on again, so later typing follows the usual
    // rules.
    QVERIFY(!s.lines.bulkFill());
    QVERIFY(s.lines.goodsLookup());

    // Saving the copy writes its own row beside the source.
    s.lines.applyUpdates();
    // After applyUpdates the table holds two rows with volume 0.5: the source and its copy.
    QCOMPARE(f.count(QStringLiteral("PellorGoods"), QStringLiteral("Pellor = :p AND PackVolume = 0.5"),
                     {{QStringLiteral("p"), p}}), 2);
}

void tst_goods::sampledHeaderTwiceRestoresMarks()
{
    SuiteFixture f;
    const int p = f.addSheet(QStringLiteral("XJ-S"), f.addUser(QStringLiteral("u")));
    f.addLine(p, 1, QStringLiteral("S-1"), {{QStringLiteral("Sampled"), true}});
    f.addLine(p, 2, QStringLiteral("S-2"), {{QStringLiteral("Sampled"), false}});
    f.addLine(p, 3, QStringLiteral("S-3"), {{QStringLiteral("Sampled"), true}});
    Sheet s(f, p);
    s.q().setRecNo(1);
    const QStringList first = s.column("Sampled");

    // While editing, a click on the Sampled header inverts every line's mark: true, false, true
    // become false, true, false.
    s.lines.dgGoods->columnHeaderClicked(QStringLiteral("Sampled"), Qt::NoModifier);
    QCOMPARE(s.column("Sampled"), (QStringList{QStringLiteral("false"), QStringLiteral("true"), QStringLiteral("false")}));
    QCOMPARE(s.q().recNo(), 1);                 // back on the line that was current
    // A second click inverts them back, and neither click adds a sort key.
    s.lines.dgGoods->columnHeaderClicked(QStringLiteral("Sampled"), Qt::NoModifier);
    QCOMPARE(s.column("Sampled"), first);
    QVERIFY(s.lines.dgGoods->sortKeys().isEmpty());

    // Outside editing the header only sorts.
    s.lines.setEditable(false);
    s.lines.dgGoods->columnHeaderClicked(QStringLiteral("Sampled"), Qt::NoModifier);
    QCOMPARE(s.column("Sampled"), first);
    // Read-only, the same click adds one sort key and leaves the marks.
    QCOMPARE(s.lines.dgGoods->sortKeys().size(), 1);
}

void tst_goods::temporaryGoodsHighlighted()
{
    SuiteFixture f;
    const int known = f.addGoods(QStringLiteral("K-1"));
    const int p = f.addSheet(QStringLiteral("XJ-H"), f.addUser(QStringLiteral("u")));
    // A line with Goods 0 and one with no Goods given both count as temporary goods; the K-1 line
    // is tied to its master.
    f.addLine(p, 1, QStringLiteral("TMP"), {{QStringLiteral("Goods"), 0}});
    f.addLine(p, 2, QStringLiteral("K-1"), {{QStringLiteral("Goods"), known}});
    f.addLine(p, 3, QStringLiteral("NULL"));
    Sheet s(f, p);
    pellor::GoodsLinePreferences prefs;
    // Default preferences, whose highlight colour is checked next.
    s.lines.applyPreferences(prefs);
    auto *m = s.lines.model;
    const int col = m->columnOf(QStringLiteral("GoodsCName"));
    const QColor hl = prefs.highLightTempGoodsColor;
    QCOMPARE(hl, QColor(0xD8, 0x93, 0x87));
    QCOMPARE(m->index(0, col).data(Qt::BackgroundRole).value<QColor>(), hl);
    // A line tied to master goods has no background, so the role returns an invalid QVariant.
    QVERIFY(!m->index(1, col).data(Qt::BackgroundRole).isValid());
    QCOMPARE(m->index(2, col).data(Qt::BackgroundRole).value<QColor>(), hl);
    // The text stays readable on the highlight.
    const QColor text = m->index(0, col).data(Qt::ForegroundRole).value<QColor>();
    QVERIFY(text.isValid() && text != hl);

    // A successful lookup, typed into the grid's cell, makes the line a master goods.
    QVERIFY(m->setData(m->index(0, m->columnOf(QStringLiteral("GoodsNo"))), QStringLiteral("K-1")));
    s.q().post();
    QVERIFY(!m->index(0, col).data(Qt::BackgroundRole).isValid());

    // With highlighting off no line gets the background, temporary or not.
    prefs.highLightTempGoods = false;
    s.lines.applyPreferences(prefs);
    QVERIFY(!m->index(2, col).data(Qt::BackgroundRole).isValid());
}

void tst_goods::pickerFillAll_data()
{
    // Each case names the grid column, the host function its button calls and whether the pick
    // fills every line.
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("function");
    QTest::addColumn<bool>("fillAll");
    QTest::newRow("material, current line") << "Material" << "PickMaterial" << false;
    QTest::newRow("material, every line") << "Material" << "PickMaterial" << true;
    QTest::newRow("carton material, every line") << "OutterMat" << "PickPackMaterial" << true;
    QTest::newRow("inner material, current line") << "InnerMat" << "PickPackMaterial" << false;
    QTest::newRow("colour, every line") << "Color" << "PickColor" << true;
    QTest::newRow("unit, current line") << "Unit" << "PickUnit" << false;
    QTest::newRow("unit, every line") << "Unit" << "PickUnit" << true;
}

void tst_goods::pickerFillAll()
{
    QFETCH(QString, column);
    QFETCH(QString, function);
    QFETCH(bool, fillAll);
    SuiteFixture f;
    // Three lines, so fill-all can be told from filling the current line.
    const int p = f.addSheet(QStringLiteral("XJ-P"), f.addUser(QStringLiteral("u")), 3);
    FakeHostLibs libs;
    // The unit picker hands back its two texts; the line takes the second.
    libs.answer(function, true, {QStringLiteral("K"), QStringLiteral("新名")});
    Sheet s(f, p);
    // User 7 is expected back as the picker's first argument.
    s.lines.setUser(7);
    s.lines.setFillAll(column, fillAll);
    // The second line is current, so a single-line pick lands on index 1.
    s.q().setRecNo(1);
    s.lines.dgGoodsButtonClick(column);

    // The picker is called once either way: one choice is written to one line or to all of them.
    QCOMPARE(libs.calls(function).size(), 1);
    const auto call = libs.calls(function).first();
    QCOMPARE(call.args.value(0).toInt(), 7);
    QVERIFY(call.anchor);
    if (function == QLatin1String("PickUnit"))
        QCOMPARE(call.args.value(1).toInt(), 0);          // any kind
    const QString n = QStringLiteral("新名");
    // Fill-all writes the name into every line; otherwise only the current line gets it and the
    // others stay empty.
    const QStringList expected = fillAll ? QStringList{n, n, n} : QStringList{QString(), n, QString()};
    QCOMPARE(s.column(column.toLatin1().constData()), expected);
    // After fill-all the cursor stands on the last line, otherwise on the current one, and in both
    // cases the change is posted.
    QCOMPARE(s.q().recNo(), fillAll ? 2 : 1);
    QCOMPARE(s.q().state(), pellor::db::DataSetState::Browse);

    // The switch is offered on the picker columns' header.
    std::unique_ptr<QMenu> menu(s.lines.dgGoods->createHeaderMenu(column));
    QAction *sw = menu->findChild<QAction *>(QStringLiteral("actFillAll"));
    QVERIFY(sw);
    QCOMPARE(sw->isChecked(), fillAll);
    sw->toggle();
    QCOMPARE(s.lines.fillAll(column), !fillAll);

    // A cancelled picker changes nothing.
    s.lines.dgGoodsButtonClick(column);
    QCOMPARE(s.column(column.toLatin1().constData()), expected);
}

void tst_goods::nameAndMemoButtons()
{
    SuiteFixture f;
    const int p = f.addSheet(QStringLiteral("XJ-M"), f.addUser(QStringLiteral("u")), 2);
    FakeHostLibs libs;
    // The name picker answers English, then Chinese, and the line takes them into GoodsEName and
    // GoodsCName.
    libs.answer(QStringLiteral("PickGoodsName"), true, {QStringLiteral("Teapot"), QStringLiteral("茶壶")});
    Sheet s(f, p);
    s.q().setRecNo(1);
    s.lines.dgGoodsButtonClick(QStringLiteral("GoodsCName"));
    QCOMPARE(s.q().value(QStringLiteral("GoodsEName")).toString(), QStringLiteral("Teapot"));
    QCOMPARE(s.q().value(QStringLiteral("GoodsCName")).toString(), QStringLiteral("茶壶"));

    QStringList captions;
    // The memo dialog is replaced by a lambda that takes the caption and edits the text by
    // reference; returning true keeps the text.
    s.lines.memoDialog = [&](QWidget *, const QString &caption, QString &text) {
        captions.append(caption);
        text = caption + QStringLiteral("!");
        return true;
    };
    for (const char *c : {"Package", "Measure", "Remark"})
        s.lines.dgGoodsButtonClick(QString::fromLatin1(c));
    // Each memo column has its own caption; the Measure caption ends in a space, and the stored
    // text keeps it.
    QCOMPARE(captions, (QStringList{QStringLiteral("产品的包装说明"), QStringLiteral("产品的规格 "),
                                    QStringLiteral("产品的备注")}));
    QCOMPARE(s.q().value(QStringLiteral("Measure")).toString(), QStringLiteral("产品的规格 !"));
    // Every accepted memo was posted, leaving the dataset in Browse.
    QCOMPARE(s.q().state(), pellor::db::DataSetState::Browse);

    // A failing memo dialog is swallowed and leaves the line alone.
    s.lines.memoDialog = [](QWidget *, const QString &, QString &) -> bool { throw std::runtime_error("boom"); };
    s.lines.dgGoodsButtonClick(QStringLiteral("Remark"));
    QCOMPARE(s.q().value(QStringLiteral("Remark")).toString(), QStringLiteral("产品的备注!"));

    // The price popup is there, and the goods number's button asks the editor for
    // its goods intake.
    QVERIFY(s.lines.isColumnButtonEnabled(QStringLiteral("UnitCost")));
    QVERIFY(s.lines.isColumnButtonEnabled(QStringLiteral("GoodsNo")));
    QSignalSpy intake(&s.lines, &PellorGoodsLines::importRequested);
    s.lines.dgGoodsButtonClick(QStringLiteral("GoodsNo"));
    QCOMPARE(intake.count(), 1);
    // The price column's button is a drop-down.
    QCOMPARE(s.lines.dgGoods->cellButton(QStringLiteral("UnitCost")), pellor::editor::CellButton::DropDown);
}

void tst_goods::gridButtonsWithoutHostLibrary_data()
{
    QTest::addColumn<QString>("column");
    for (const char *c : {"Unit", "Material", "OutterMat", "Color", "GoodsCName"})
        QTest::newRow(c) << QString::fromLatin1(c);
}

void tst_goods::gridButtonsWithoutHostLibrary()
{
    QFETCH(QString, column);
    SuiteFixture f;
    const int p = f.addSheet(QStringLiteral("XJ-X"), f.addUser(QStringLiteral("u")), 2);
    FakeHostLibs libs;
    // The library named here cannot be loaded, so every picker in it fails.
    libs.missingLibrary(QStringLiteral("Kartoteq"));
    ScriptedDialogs dialogs;
    Sheet s(f, p);
    // The column's texts before the click, to show the failure changes nothing.
    const QStringList before = s.column(column.toLatin1().constData());
    // A click on the cell's button, as the grid reports it: the library that cannot
    // be loaded is named in a box, nothing unwinds out of the click.
    dialogs.answer(pellor::ui::IdOk);
    // The signal is emitted directly with row 0, as the grid would report a click.
    emit s.lines.dgGoods->buttonClicked(column, 0);
    // One error box, naming the library, and the line neither changed nor left in edit.
    QCOMPARE(dialogs.shown().size(), 1);
    QCOMPARE(dialogs.last().caption, QStringLiteral("错误"));
    QVERIFY2(dialogs.last().text.contains(QStringLiteral("Kartoteq")), qPrintable(dialogs.last().text));
    QCOMPARE(s.column(column.toLatin1().constData()), before);
    QCOMPARE(s.q().state(), pellor::db::DataSetState::Browse);
}

void tst_goods::pendingLinesFollowHeader()
{
    PELLOR_SUITE_FIXTURE(f);
    // Two lines whose goods numbers are XJ-B-1 and XJ-B-2.
    const int p = f.addSheet(QStringLiteral("XJ-B"), f.addUser(QStringLiteral("u")), 2);
    const QVariantMap where{{QStringLiteral("p"), p}};
    {
        Sheet s(f, p);
        s.q().append();
        s.type("GoodsNo", QStringLiteral("NEW-1"));
        s.q().first();
        s.type("Remark", QStringLiteral("改过"));
        QVERIFY(s.lines.hasPending());
        // Nothing reaches the table before the save.
        QCOMPARE(f.count(QStringLiteral("PellorGoods"), QStringLiteral("Pellor = :p"), where), 2);
        // cancelUpdates drops both the appended line and the edited remark.
        s.lines.cancelUpdates();
        QVERIFY(!s.lines.hasPending());
        QCOMPARE(s.q().recordCount(), 2);
        QCOMPARE(s.column("Remark"), (QStringList{QString(), QString()}));

        // An appended NEW-2 and the first line deleted, then applied: the table keeps XJ-B-2 and
        // NEW-2.
        s.q().append();
        s.type("GoodsNo", QStringLiteral("NEW-2"));
        s.q().first();
        s.q().remove();
        s.lines.applyUpdates();
        QVERIFY(!s.lines.hasPending());
    }
    // Closing without saving drops what is pending.
    {
        // The Sheet goes out of scope without applyUpdates, so its appended line never reaches the
        // table.
        Sheet s(f, p);
        s.q().append();
    }
    QCOMPARE(f.count(QStringLiteral("PellorGoods"), QStringLiteral("Pellor = :p"), where), 2);
    // After the delete closed the gap, XJ-B-2 moved from 2 to 1 and NEW-2 from 3 to 2.
    QCOMPARE(f.scalar(QStringLiteral("SELECT IndexNo FROM PellorGoods WHERE Pellor = :p AND GoodsNo = 'NEW-2'"), where)
                 .toInt(), 2);
    QCOMPARE(f.scalar(QStringLiteral("SELECT IndexNo FROM PellorGoods WHERE Pellor = :p AND GoodsNo = 'XJ-B-2'"), where)
                 .toInt(), 1);
}

void tst_goods::resortFollowsDisplayedOrder()
{
    SuiteFixture f;
    const int p = f.addSheet(QStringLiteral("XJ-R"), f.addUser(QStringLiteral("u")));
    // Loaded order B, C, A, numbered 1 to 3.
    f.addLine(p, 1, QStringLiteral("B"));
    f.addLine(p, 2, QStringLiteral("C"));
    f.addLine(p, 3, QStringLiteral("A"));
    Sheet s(f, p);
    // The first click sorts ascending, the second descending, giving C, B, A.
    s.lines.dgGoods->columnHeaderClicked(QStringLiteral("GoodsNo"), Qt::NoModifier);
    s.lines.dgGoods->columnHeaderClicked(QStringLiteral("GoodsNo"), Qt::NoModifier);   // descending
    QCOMPARE(s.lines.dgGoods->sortKeys().value(0).order, Qt::DescendingOrder);
    // Resort numbers the lines in the order the grid shows them.
    s.lines.actResortExecute();
    // Looks up a goods number's position in the dataset and returns the IndexNo at that position.
    auto numberOf = [&](const char *goodsNo) {
        const QStringList nos = s.column("GoodsNo");
        return s.numbers().value(int(nos.indexOf(QString::fromLatin1(goodsNo))));
    };
    QCOMPARE(numberOf("C"), 1);
    QCOMPARE(numberOf("B"), 2);
    QCOMPARE(numberOf("A"), 3);

    // A later insert keeps the new order rather than going back to the loaded one.
    QVERIFY(s.q().locate({QStringLiteral("GoodsNo")}, {QStringLiteral("A")}));
    s.q().insert();
    QCOMPARE(s.q().value(QStringLiteral("IndexNo")).toInt(), 3);
    QCOMPARE(numberOf("C"), 1);
    QCOMPARE(numberOf("B"), 2);
    QCOMPARE(numberOf("A"), 4);

    // Shift adds a second key, Ctrl takes one away.
    auto *g = s.lines.dgGoods;
    g->columnHeaderClicked(QStringLiteral("Sampled"), Qt::ShiftModifier);   // editing: toggles, no sort
    // Cleared keys, then Unit as first key and GoodsNo added by Shift.
    g->setSortKeys({});
    g->columnHeaderClicked(QStringLiteral("Unit"), Qt::NoModifier);
    g->columnHeaderClicked(QStringLiteral("GoodsNo"), Qt::ShiftModifier);
    QCOMPARE(g->sortKeys().size(), 2);
    // Ctrl on Unit removes it, leaving GoodsNo as the only key.
    g->columnHeaderClicked(QStringLiteral("Unit"), Qt::ControlModifier);
    QCOMPARE(g->sortKeys().size(), 1);
    QCOMPARE(g->sortKeys().first().column, QStringLiteral("GoodsNo"));
}

void tst_goods::lookGoods()
{
    SuiteFixture f;
    const int goods = f.addGoods(QStringLiteral("K-1"));
    const int p = f.addSheet(QStringLiteral("XJ-G"), f.addUser(QStringLiteral("u")));
    f.addLine(p, 1, QStringLiteral("K-1"));
    f.addLine(p, 2, QStringLiteral("NONE"));
    FakeHostLibs libs;
    ScriptedDialogs dialogs;
    // Read-only, and looking up goods is still offered.
    Sheet s(f, p, false);
    // User 5 is expected as EditGoods' second argument, after the goods id.
    s.lines.setUser(5);
    s.q().first();
    QVERIFY(s.lines.actLookGoods->isEnabled());
    s.lines.actLookGoods->trigger();
    QCOMPARE(libs.calls(QStringLiteral("EditGoods")).size(), 1);
    QCOMPARE(libs.lastCall().args, (QVariantList{goods, 5}));

    s.q().next();
    // NONE has no master goods, so an information box is answered and EditGoods is not called
    // again.
    dialogs.answer(pellor::ui::IdOk);
    s.lines.actLookGoods->trigger();
    QCOMPARE(dialogs.last().text, QStringLiteral("对不起!数据库中不存在你当前要查找的产品资料"));
    QCOMPARE(dialogs.last().caption, QStringLiteral("提示"));
    QCOMPARE(dialogs.last().style, pellor::ui::Style::Ok | pellor::ui::Style::IconInformation);
    QCOMPARE(libs.calls(QStringLiteral("EditGoods")).size(), 1);
}

void tst_goods::gridMovesAndAppends()
{
    SuiteFixture f;
    const int p = f.addSheet(QStringLiteral("XJ-K"), f.addUser(QStringLiteral("u")), 2);
    Sheet s(f, p);
    auto *g = s.lines.dgGoods;
    // The grid's model shows both opened lines.
    QCOMPARE(g->model()->rowCount(), 2);                      // the view sees the opened lines
    const QStringList shown = g->shownColumns();
    QVERIFY(!shown.contains(QStringLiteral("Unit")));        // in no band
    QVERIFY(!shown.contains(QStringLiteral("InnerMat")));    // its band is hidden
    QCOMPARE(shown.first(), QStringLiteral("IndexNo"));
    QCOMPARE(shown.last(), QStringLiteral("Remark"));

    // Source columns of the first and last shown keys, used to build model indexes.
    const int first = g->columnOfKey(shown.first());
    const int last = g->columnOfKey(shown.last());
    QModelIndex at = g->model()->index(0, last);
    // From the last shown cell of row 0, the next cell is the first shown cell of row 1.
    QModelIndex next = g->nextCell(at);
    QCOMPARE(next.row(), 1);
    QCOMPARE(next.column(), first);
    // Past the last cell a new line comes.
    next = g->nextCell(g->model()->index(1, last));
    // Moving past the last cell of the last line appends a line, numbered 3.
    QCOMPARE(s.q().recordCount(), 3);
    QCOMPARE(next.row(), 2);
    QCOMPARE(s.numbers(), (QList<int>{1, 2, 3}));

    // Enter in the grid moves on like Tab.
    g->setCurrentIndex(g->model()->index(0, first));
    // Return moves to the next shown column in the same row.
    QTest::keyClick(g, Qt::Key_Return);
    QCOMPARE(g->currentIndex().column(), g->columnOfKey(shown.value(1)));
    QCOMPARE(g->currentIndex().row(), 0);

    // Read-only: no line is added past the end.
    s.lines.setEditable(false);
    // Read-only, moving past the end stays on the last row and adds nothing.
    next = g->nextCell(g->model()->index(2, last));
    QCOMPARE(s.q().recordCount(), 3);
    QCOMPARE(next.row(), 2);

    // The grid's current cell moves the line cursor.
    g->setCurrentIndex(g->model()->index(1, first));
    QCOMPARE(s.q().recNo(), 1);
}

void tst_goods::deleteFromGridAsks()
{
    SuiteFixture f;
    const int p = f.addSheet(QStringLiteral("XJ-D"), f.addUser(QStringLiteral("u")), 3);
    ScriptedDialogs dialogs;
    Sheet s(f, p);
    // First line current: XJ-D-1.
    s.q().setRecNo(0);
    // Cancel in the question box keeps the line and the call returns false.
    dialogs.answer(pellor::ui::IdCancel);
    QVERIFY(!s.lines.deleteCurrentLine());
    QCOMPARE(s.q().recordCount(), 3);
    QCOMPARE(dialogs.last().caption, QStringLiteral("询问"));
    // OK deletes it, and the remaining lines are renumbered 1, 2.
    dialogs.answer(pellor::ui::IdOk);
    QVERIFY(s.lines.deleteCurrentLine());
    QCOMPARE(s.numbers(), (QList<int>{1, 2}));
    QCOMPARE(s.column("GoodsNo"), (QStringList{QStringLiteral("XJ-D-2"), QStringLiteral("XJ-D-3")}));

    // The navigator deletes without asking.
    const int shownBefore = int(dialogs.shown().size());
    // The navigator's delete removes a line without any box.
    s.lines.navDelete->trigger();
    QCOMPARE(s.q().recordCount(), 1);
    QCOMPARE(int(dialogs.shown().size()), shownBefore);
}

void tst_goods::editableFollowsHeader()
{
    SuiteFixture f;
    const int p = f.addSheet(QStringLiteral("XJ-E"), f.addUser(QStringLiteral("u")), 1);
    // A read-only sheet with one line.
    Sheet s(f, p, false);
    auto *m = s.lines.model;
    const QModelIndex cell = m->index(0, m->columnOf(QStringLiteral("GoodsCName")));
    // Read-only cells carry no editable flag, and setData refuses them.
    QVERIFY(!(m->flags(cell) & Qt::ItemIsEditable));
    QVERIFY(!m->setData(cell, QStringLiteral("x")));
    // Each action's objectName appears in the failure message.
    for (QAction *a : {s.lines.actResort, s.lines.actCopyRecord, s.lines.navInsert, s.lines.navDelete})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    QVERIFY(!s.lines.actExcel->isEnabled());
    QVERIFY(!s.lines.isColumnButtonEnabled(QStringLiteral("Material")));

    s.lines.setEditable(true);
    QVERIFY(m->flags(cell) & Qt::ItemIsEditable);
    for (QAction *a : {s.lines.actResort, s.lines.actCopyRecord, s.lines.navInsert, s.lines.navDelete})
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    QVERIFY(s.lines.actExcel->isEnabled());
    QVERIFY(s.lines.isColumnButtonEnabled(QStringLiteral("Material")));
    // The goods intake follows the header; and so does the Excel import (above).
    for (QAction *a : {s.lines.actImport, s.lines.actAddGoods})
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    QVERIFY(s.lines.isColumnButtonEnabled(QStringLiteral("GoodsNo")));
    // The navigator's tooltips are checked as they stand.
    QCOMPARE(s.lines.navInsert->toolTip(), QStringLiteral("插入一条货号"));
    QCOMPARE(s.lines.navDelete->toolTip(), QStringLiteral("删除一条货号"));
    QCOMPARE(s.lines.navPost->toolTip(), QStringLiteral("提交编辑"));
    QCOMPARE(s.lines.navCancel->toolTip(), QStringLiteral("取消编辑"));

    // A word in a number cell is refused with a message, the line keeps its value.
    ScriptedDialogs dialogs;
    dialogs.answer(pellor::ui::IdOk);
    // A word in a number cell is refused with one box, and PackL stays null.
    QVERIFY(!m->setData(m->index(0, m->columnOf(QStringLiteral("PackL"))), QStringLiteral("abc")));
    QCOMPARE(dialogs.shown().size(), 1);
    QVERIFY(s.q().value(QStringLiteral("PackL")).isNull());

    // An accepted setData leaves the line in edit, which enables navPost; posting disables it
    // again.
    QVERIFY(m->setData(cell, QStringLiteral("新品名")));
    QVERIFY(s.lines.navPost->isEnabled());
    s.lines.navPost->trigger();
    QCOMPARE(s.q().value(QStringLiteral("GoodsCName")).toString(), QStringLiteral("新品名"));
    QVERIFY(!s.lines.navPost->isEnabled());
}

void tst_goods::displayFormatsFollowPreferences()
{
    SuiteFixture f;
    const int p = f.addSheet(QStringLiteral("XJ-F"), f.addUser(QStringLiteral("u")));
    f.addLine(p, 1, QStringLiteral("F-1"), {{QStringLiteral("UnitCost"), 1234.5}, {QStringLiteral("PackVolume"), 0.12},
                                            {QStringLiteral("GoodsL"), 12.0}, {QStringLiteral("Quantity"), 1000.0}});
    // Writes preferences to the environment's ini file, with CRLF line ends.
    QFile ini(m_env->iniPath());
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Pellor]\r\nAmountFormat=#0.0\r\nHighLightTempGoodsColor=clRed\r\n");
    ini.close();
    // clRed is read as Qt::red, and the weight format, absent from the file, takes its default.
    const pellor::GoodsLinePreferences prefs = PellorGoodsLines::readPreferences(m_env->iniPath());
    QCOMPARE(prefs.highLightTempGoodsColor, QColor(Qt::red));
    QCOMPARE(prefs.goodsWgtFormat, QStringLiteral(",##0.0"));
    Sheet s(f, p);
    s.lines.applyPreferences(prefs);
    auto text = [&](const char *c) {
        return s.lines.model->index(0, s.lines.model->columnOf(QString::fromLatin1(c))).data().toString();
    };
    // The price follows AmountFormat "#0.0": 1234.5 without grouping; the volume shows three
    // places and the quantity groups thousands.
    QCOMPARE(text("UnitCost"), QStringLiteral("1234.5"));
    QCOMPARE(text("PackVolume"), QStringLiteral("0.120"));
    QCOMPARE(text("Quantity"), QStringLiteral("1,000"));

    pellor::GoodsLinePreferences off = prefs;
    // With displayByFormat off, numbers show grouped with three decimals: 1,234.500 and 1,000.000.
    off.displayByFormat = false;
    s.lines.applyPreferences(off);
    QCOMPARE(text("UnitCost"), QStringLiteral("1,234.500"));
    QCOMPARE(text("Quantity"), QStringLiteral("1,000.000"));
}

void tst_goods::columnsFitTheirUsualContent_data()
{
    // Each column is checked at the default font and at 18 points, with a text it usually holds.
    QTest::addColumn<int>("pointSize");   // 0: the default font
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    for (int size : {0, 18}) {
        const QByteArray font = size ? QByteArray::number(size) + "pt" : QByteArray("default font");
        auto row = [&](const char *column, const char *text) {
            QTest::addRow("%s/%s", font.constData(), column)
                << size << QString::fromLatin1(column) << QString::fromUtf8(text);
        };
        row("OutterMat", "三层瓦楞纸箱");
        row("GoodsNo", "JT10443");
        row("GoodsCName", "不锈钢保温杯");
        row("Unit", "立方米");
        row("UnitCost", "1,234.56");
        row("PackVolume", "0.125");
        row("MinQuantity", "5,000");
    }
}

// The designed widths show a column's usual content whole beside its cell
// button, and every caption whole, in the font the grid is made with.
void tst_goods::columnsFitTheirUsualContent()
{
    QFETCH(int, pointSize);
    QFETCH(QString, column);
    QFETCH(QString, text);
    const QFont before = QApplication::font();
    if (pointSize) {
        QFont big = before;
        big.setPointSize(pointSize);
        QApplication::setFont(big);
    }
    // The destructor puts the application font back even when a check returns early, so later
    // tests run at the default font.
    struct Restore {
        QFont font;
        ~Restore() { QApplication::setFont(font); }
    } restore{before};

    SuiteFixture f;
    const int p = f.addSheet(QStringLiteral("XJ-W"), f.addUser(QStringLiteral("u")), 1);
    Sheet s(f, p);
    auto *g = s.lines.dgGoods;
    // The grid was made after the font change, so its metrics are those of the chosen font.
    const QFontMetrics cellFont = g->fontMetrics();
    const pellor::editor::CellButton kind = g->cellButton(column);
    // A column with an ellipsis or drop-down button needs 16 more pixels; the width must cover the
    // text, the button and 4 pixels of margin.
    const int button = kind == pellor::editor::CellButton::Ellipsis || kind == pellor::editor::CellButton::DropDown
        ? 16 : 0;
    const int need = cellFont.horizontalAdvance(text) + button + 4;
    QVERIFY2(g->columnWidthOf(column) >= need,
             qPrintable(QStringLiteral("%1: %2 < %3").arg(column).arg(g->columnWidthOf(column)).arg(need)));

    // Every caption must also fit the header, in the header's font, with 4 pixels to spare.
    const QFontMetrics headFont = g->horizontalHeader()->fontMetrics();
    for (const QString &key : g->columnKeys()) {
        const QString caption = g->sourceModel()->headerData(g->columnOfKey(key), Qt::Horizontal).toString();
        QVERIFY2(g->columnWidthOf(key) >= headFont.horizontalAdvance(caption) + 4, qPrintable(key));
    }
}

void tst_goods::layoutSurvivesReopen()
{
    SuiteFixture f;
    const int p = f.addSheet(QStringLiteral("XJ-Y"), f.addUser(QStringLiteral("u")), 2);
    QStringList shownBefore;
    {
        Sheet s(f, p);
        auto *g = s.lines.dgGoods;
        const int outer = 5;
        // Band 5 is the outer carton band.
        QCOMPARE(g->bands().value(outer).caption, QStringLiteral("外箱"));
        g->setBandVisible(outer, false);
        g->setBandVisible(3, true);                               // "内盒"
        g->placeColumn(QStringLiteral("Unit"), 1, 1);            // after the price
        g->setColumnVisible(QStringLiteral("MinQuantity"), false);
        g->moveBand(6, 0);                                        // "其它" first
        // Width, sort key and the colour picker's fill-all switch are all expected to survive
        // reopening.
        g->setColumnWidth(QStringLiteral("GoodsCName"), 222);
        g->setSortKeys({{QStringLiteral("GoodsNo"), Qt::DescendingOrder}});
        s.lines.setFillAll(QStringLiteral("Color"), true);
        // Dragging a column header next to another column puts it in that column's band.
        QHeaderView *h = g->horizontalHeader();
        // The header is dragged so Measure lands at Remark's visual place.
        h->moveSection(h->visualIndex(g->columnOfKey(QStringLiteral("Measure"))),
                       h->visualIndex(g->columnOfKey(QStringLiteral("Remark"))));
        // A column dropped beside another joins that column's band.
        QCOMPARE(g->bands().value(g->bandOfColumn(QStringLiteral("Measure"))).caption, QStringLiteral("其它"));
        // ("其它" is the first band by now: the column lands just before "Remark")
        QCOMPARE(g->shownColumns().indexOf(QStringLiteral("Measure")) + 1,
                 g->shownColumns().indexOf(QStringLiteral("Remark")));
        // Kept to compare with the reopened grid.
        shownBefore = g->shownColumns();
        QCOMPARE(shownBefore.first(), QStringLiteral("Sampled"));
    }   // the window closes: the layout goes to the user store
    // A new lines object reads the layout stored when the first one closed.
    Sheet s(f, p);
    auto *g = s.lines.dgGoods;
    QCOMPARE(g->shownColumns(), shownBefore);
    QCOMPARE(g->bands().first().caption, QStringLiteral("其它"));
    // Unit stays in the band of UnitCost, where it was placed.
    QCOMPARE(g->bandOfColumn(QStringLiteral("Unit")), g->bandOfColumn(QStringLiteral("UnitCost")));
    QCOMPARE(g->columnWidthOf(QStringLiteral("GoodsCName")), 222);
    QCOMPARE(g->sortKeys().value(0).column, QStringLiteral("GoodsNo"));
    QVERIFY(s.lines.fillAll(QStringLiteral("Color")));
    QCOMPARE(g->horizontalHeader()->isSectionHidden(g->columnOfKey(QStringLiteral("PackL"))), true);

    // Stored under the grid's key of the user store.
    QFile store(pellor::settings::UserStore::filePath());
    QVERIFY(store.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(store.readAll()).contains(QStringLiteral("QuantityGrid_Gift")));
}

void tst_goods::editorHostsTheLines()
{
    SuiteFixture f;
    f.publish();
    const int owner = f.addUser(QStringLiteral("张三"));
    const int supplier = f.addSupplier(QStringLiteral("宁波永达"));
    const int p = f.addSheet(QStringLiteral("XJ-ED"), owner, 2, {{QStringLiteral("Nfirm"), supplier}});
    f.grantSheetRights(owner, p);
    ScriptedDialogs dialogs;
    FakeHostLibs libs;
    // Each open makes a new editor for the sheet's owner; the user is set before the sheet is
    // loaded.
    auto open = [&] {
        auto e = std::make_unique<pellor::TfrPellor_Main>();
        e->SetUser(owner);
        e->LoadQuotation(p);
        return e;
    };
    {
        auto e = open();
        PellorGoodsLines &lines = *e->goodsLines;
        // The editor's lines hold the sheet's two lines and the owner as user.
        QCOMPARE(lines.Query2->recordCount(), 2);
        QCOMPARE(lines.user(), owner);
        // The grid can be typed into exactly while the header is edited.
        QVERIFY(!lines.isEditable());
        e->actModifyExecute();
        QVERIFY(lines.isEditable());
        QVERIFY(lines.actCopyRecord->isEnabled());
        // An appended line is saved with the header: the table then holds three lines.
        lines.Query2->append();
        QVERIFY(e->actSaveExecute());
        QVERIFY(!lines.isEditable());
        QCOMPARE(f.count(QStringLiteral("PellorGoods"), QStringLiteral("Pellor = :p"), {{QStringLiteral("p"), p}}), 3);

        // Layout changes made in the editor are stored when it closes.
        lines.dgGoods->setBandVisible(3, true);                       // "内盒"
        lines.dgGoods->setColumnWidth(QStringLiteral("GoodsNo"), 151);
    }   // the editor closes
    auto e = open();
    // The reopened editor shows InnerQty and keeps the GoodsNo width of 151.
    QVERIFY(e->goodsLines->dgGoods->isColumnShown(QStringLiteral("InnerQty")));
    QCOMPARE(e->goodsLines->dgGoods->columnWidthOf(QStringLiteral("GoodsNo")), 151);
}

void tst_goods::modelPassesTester()
{
    SuiteFixture f;
    const int p = f.addSheet(QStringLiteral("XJ-T"), f.addUser(QStringLiteral("u")), 3);
    Sheet s(f, p);
    // Both the lines model and the grid's model are checked, with any inconsistency reported as a
    // test failure during every step that follows.
    QAbstractItemModelTester tester(s.lines.model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester viewTester(s.lines.dgGoods->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Inserts, appends, sorting, resort, sample toggling, deletion, cancelling, reopening and
    // closing each change the models' rows or layout.
    s.q().setRecNo(1);
    s.q().insert();
    s.q().append();
    s.lines.dgGoods->columnHeaderClicked(QStringLiteral("GoodsNo"), Qt::NoModifier);
    s.lines.actResortExecute();
    s.lines.toggleSampled();
    s.q().remove();
    s.lines.cancelUpdates();
    s.lines.reopen(p);
    s.lines.close();
    // After close the lines model holds no rows.
    QCOMPARE(s.lines.model->rowCount(), 0);
}

QTEST_MAIN(tst_goods)
#include "tst_goods.moc"
