// The price history behind the comparison on a long sheet: on PostgreSQL such a
// sheet is read in one pass over the history, not goods number by goods number; the
// figures must be the same on both backends, down to which of two equally dated
// references counts as the latest.
#include "editor/PellorGoodsLines.h"
#include "editor/PriceComparison.h"
#include "platform/db/Connection.h"
#include "tests/support/SuiteFixture.h"
#include "tests/support/TestEnv.h"

#include <QStandardPaths>
#include <QTest>
#include <QWidget>
#include <memory>

using pellor::PriceComparison;
using pellor::test::Backend;
using pellor::test::SuiteFixture;

namespace {

// More goods numbers than any sheet read goods number by goods number holds.
constexpr int kFillers = 300;

QDateTime at(int y, int m, int d, int h = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0));
}

// A long sheet ("XJ-OWN", dated after everything else) holding one goods number per
// case below and fillers without any history; returns its key.
int makeHistory(SuiteFixture &f)
{
    const int u = f.addUser(QStringLiteral("采购员"));
    int sheets = 0, orders = 0;
    const auto sheet = [&](const QVariant &date) {
        return f.addSheet(QStringLiteral("XJ-%1").arg(++sheets), u, 0, {{QStringLiteral("QuoteDate"), date}});
    };
    const auto line = [&](int sheet, int index, const char *goodsNo, const QVariant &price) {
        f.addLine(sheet, 1, QString::fromLatin1(goodsNo),
                  {{QStringLiteral("IndexNo"), index}, {QStringLiteral("UnitCost"), price}});
    };

    // Inquiries.
    int a = sheet(at(2026, 3, 1, 8));
    const int b = sheet(at(2026, 3, 1, 17));
    line(b, 1, "LATER-HOUR", 6.0);
    line(a, 1, "LATER-HOUR", 5.0);   // the later line of the earlier sheet
    a = sheet(at(2026, 4, 1));
    int c = sheet(at(2026, 4, 1));
    line(c, 1, "LATER-SHEET", 6.0);
    line(a, 2, "LATER-SHEET", 5.0);
    line(a, 3, "LATER-LINE", 6.0);
    line(a, 2, "LATER-LINE", 5.0);
    c = sheet(QVariant());                    // undated and newer: still the oldest
    line(c, 1, "UNDATED", 5.0);
    line(a, 5, "UNDATED", 6.0);
    line(c, 2, "ONLY-UNDATED", 5.0);
    line(sheet(QVariant()), 1, "ONLY-UNDATED", 6.0);
    const int d = sheet(at(2026, 5, 1));
    line(d, 1, "NO-PRICE", 0.0);
    line(d, 2, "NO-PRICE", QVariant());
    line(a, 6, "NO-PRICE", 4.0);

    // Purchase orders.
    const auto purchase = [&](const QVariant &date, bool deleted) {
        return int(f.insert(QStringLiteral("Purchase"), {{QStringLiteral("PurchaseNo"), QStringLiteral("CG-%1").arg(++orders)},
                                                         {QStringLiteral("PurchaseDate"), date},
                                                         {QStringLiteral("Deleted"), deleted}}));
    };
    const auto bought = [&](int purchase, const char *goodsNo, double price) {
        f.insert(QStringLiteral("PurchaseGoods"), {{QStringLiteral("Purchase"), purchase},
                                                   {QStringLiteral("GoodsNo"), QString::fromLatin1(goodsNo)},
                                                   {QStringLiteral("UnitCost"), price}});
    };
    const int p1 = purchase(at(2026, 2, 1), false);
    const int p2 = purchase(at(2026, 2, 1), false);
    bought(p2, "BOUGHT", 8.0);
    bought(p2, "BOUGHT", 9.0);   // the later line of the later order
    bought(p1, "BOUGHT", 7.0);
    bought(purchase(at(2026, 6, 1), true), "BOUGHT", 1.0);
    bought(purchase(QVariant(), false), "BOUGHT", 2.0);

    // Supplier prices, over two goods rows of one number.
    const int firm = f.addSupplier(QStringLiteral("甲厂"));
    for (const auto &[price, date] : {std::pair{9.5, at(2026, 1, 1)}, std::pair{8.8, at(2025, 1, 1)}})
        f.insert(QStringLiteral("GNfirm"), {{QStringLiteral("Goods"), f.addGoods(QStringLiteral("SUPPLIED"), firm)},
                                            {QStringLiteral("Nfirm"), firm},
                                            {QStringLiteral("UnitCost"), price},
                                            {QStringLiteral("CDate"), date}});

    const int own = sheet(at(2026, 6, 20));
    int index = 0;
    for (const char *g : {"LATER-HOUR", "LATER-SHEET", "LATER-LINE", "UNDATED", "ONLY-UNDATED",
                          "NO-PRICE", "BOUGHT", "SUPPLIED"})
        line(own, ++index, g, 99.0);   // newer than any other sheet: never its own history
    f.connection().execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)"
                                          " INSERT INTO PellorGoods (PLGoods, Pellor, IndexNo, GoodsNo, Sampled)"
                                          " SELECT 'F' || i, :p, 100 + i, 'F' || i, FALSE FROM n")
                               .arg(kFillers),
                           {{QStringLiteral("p"), own}});
    return own;
}

QString text(double price)
{
    return qIsNaN(price) ? QString() : QString::number(price);
}

QString text(const QDate &date)
{
    return date.toString(Qt::ISODate);
}

} // namespace

class tst_pricehistory : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { m_env = std::make_unique<pellor::test::TestEnv>(); }
    void cleanup() { m_env.reset(); }

    void longSheet_data();
    void longSheet();

private:
    std::unique_ptr<pellor::test::TestEnv> m_env;
};

void tst_pricehistory::longSheet_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("goodsNo");
    // last inquiry, its date, last purchase, its date, lowest supplier price, its date
    QTest::addColumn<QStringList>("figures");

    struct Case {
        const char *name, *goodsNo;
        QStringList figures;
    };
    const Case cases[] = {
        {"the later hour of one day", "LATER-HOUR", {"6", "2026-03-01", "", "", "", ""}},
        {"the later of two sheets of one date", "LATER-SHEET", {"6", "2026-04-01", "", "", "", ""}},
        {"the later line of one sheet", "LATER-LINE", {"6", "2026-04-01", "", "", "", ""}},
        {"an undated sheet older than a dated one", "UNDATED", {"6", "2026-04-01", "", "", "", ""}},
        {"the later of two undated sheets", "ONLY-UNDATED", {"6", "", "", "", "", ""}},
        {"no price or a zero price is none", "NO-PRICE", {"4", "2026-04-01", "", "", "", ""}},
        // Deleted and undated orders lose to a dated live one; of two orders of one
        // date the later, of its lines the later.
        {"the later line of the later order", "BOUGHT", {"", "", "9", "2026-02-01", "", ""}},
        {"supplier prices over two goods rows", "SUPPLIED", {"", "", "", "", "8.8", "2026-01-01"}},
        {"a goods number without history", "F7", {"", "", "", "", "", ""}},
    };
    for (Backend b : {Backend::SQLite, Backend::PostgreSQL})
        for (const Case &c : cases)
            QTest::addRow("%s/%s", b == Backend::SQLite ? "sqlite" : "postgresql", c.name)
                << b << QString::fromLatin1(c.goodsNo) << c.figures;
}

void tst_pricehistory::longSheet()
{
    PELLOR_SUITE_FIXTURE(f);
    QFETCH(QString, goodsNo);
    QFETCH(QStringList, figures);
    const int own = makeHistory(f);

    QWidget parent;
    pellor::PellorGoodsLines lines(&f.connection(), &parent);
    lines.reopen(own);
    QCOMPARE(lines.comparison()->statementCount(), 1);
    const pellor::PriceReference *ref = lines.comparison()->reference(goodsNo);
    QVERIFY(ref);
    QCOMPARE(QStringList({text(ref->inquiryPrice), text(ref->inquiryDate), text(ref->purchasePrice),
                          text(ref->purchaseDate), text(ref->supplierPrice), text(ref->supplierDate)}),
             figures);

    // The statement of a short sheet reads the same figures.
    const QString shortSheet = PriceComparison::sheetStatement(f.connection().provider(), 1);
    QVariantList row;
    for (const QVariantList &r : f.connection().selectRows(shortSheet, {{QStringLiteral("Pellor"), own}}))
        if (r.value(0).toString() == goodsNo)
            row = r;
    QCOMPARE(row.size(), 7);
    QCOMPARE(QStringList({text(row.at(1).isNull() ? qQNaN() : row.at(1).toDouble()), row.at(2).toString(),
                          text(row.at(3).isNull() ? qQNaN() : row.at(3).toDouble()), row.at(4).toString(),
                          text(row.at(5).isNull() ? qQNaN() : row.at(5).toDouble()), row.at(6).toString()}),
             figures);
}

QTEST_MAIN(tst_pricehistory)
#include "tst_pricehistory.moc"
