// The filter dialogs' conditions run inside the module's own statements, so
// what the user types must match literally and never change the statement.
// Each case runs the condition against a small suite database.
#include "hostlibs/kartoteq/TfrmFilter.h"
#include "hostlibs/kartoteq/WhereBuilder.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "tests/support/SuiteFixture.h"
#include "tests/support/TestEnv.h"

#include <QJsonObject>
#include <QtTest>

using namespace pellor;
using namespace pellor::kartoteq;
using pellor::test::SuiteFixture;

namespace {
// The condition is appended to the statement verbatim, so any quoting or escaping must come from
// the builder under test. Deleted = 0 is always applied, which keeps the deleted sheet out of
// every result. A blank condition adds nothing, and numbers are trimmed before they are compared.
QStringList numbersMatching(db::Connection &c, const QString &table, const QString &condition)
{
    QString sql = QStringLiteral("select QuoteNo from %1 where Deleted = 0").arg(table);
    if (!condition.trimmed().isEmpty())
        sql += QStringLiteral(" and ") + condition;
    db::DataSet q(&c);
    q.setSql(sql + QStringLiteral(" order by QuoteNo"));
    q.open();
    QStringList out;
    for (int r = 0; r < q.recordCount(); ++r)
        out << q.valueAt(r, 0).toString().trimmed();
    return out;
}
} // namespace

class tst_filters : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pellorConditions_data();
    void pellorConditions();
    void equoteAndGoodsConditions_data();
    void equoteAndGoodsConditions();
    void dialogFieldsMakeTheSameCondition();

private:
    std::unique_ptr<test::TestEnv> m_env;
};

void tst_filters::initTestCase()
{
    // A single TestEnv serves every row of every test function in this class.
    m_env = std::make_unique<test::TestEnv>();
}

void tst_filters::pellorConditions_data()
{
    QTest::addColumn<test::Backend>("backend");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("supplier");
    QTest::addColumn<QString>("projector");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<int>("replied");
    QTest::addColumn<QStringList>("expected");

    // The five numbers carry %, _, a quote, a hyphen and lower case, so that LIKE wildcards or
    // broken quoting would show up as extra or missing rows.
    const QStringList all = {QStringLiteral("X%J3"), QStringLiteral("XJ'2"), QStringLiteral("XJ-1"),
                             QStringLiteral("X_J4"), QStringLiteral("xj-5")};
    // replied = -1 applies no reply condition: "nothing set" expects all five, including the
    // answered X_J4. A value of 1 keeps only answered sheets and 0 only unanswered ones.
    struct Row { const char *name; QString number, supplier, projector; QDate from, to; QStringList expected; int replied = -1; };
    // Traced example, "fields combine": "j" is in every number; the 宁'波 supplier leaves XJ'2 and
    // xj-5; a start of March 5 leaves only xj-5. "projector not partial" shows the projector must
    // match exactly, while supplier and number match on a part.
    const QList<Row> rows = {
        {"nothing set", {}, {}, {}, {}, {}, all},
        {"quote in number", "'", {}, {}, {}, {}, {"XJ'2"}},
        {"percent is literal", "%", {}, {}, {}, {}, {"X%J3"}},
        {"underscore is literal", "_", {}, {}, {}, {}, {"X_J4"}},
        {"case-insensitive", "xj-", {}, {}, {}, {}, {"XJ-1", "xj-5"}},
        {"injection stays text", "2' or '1'='1", {}, {}, {}, {}, {}},
        {"supplier with quote", {}, "宁'波", {}, {}, {}, {"XJ'2", "xj-5"}},
        {"supplier by code", {}, "nb-01", {}, {}, {}, {"XJ'2", "xj-5"}},
        {"projector exact", {}, {}, "O'Brien", {}, {}, {"X%J3"}},
        {"projector not partial", {}, {}, "O'Bri", {}, {}, {}},
        {"date range inclusive", {}, {}, {}, QDate(2024, 3, 2), QDate(2024, 3, 3), {"XJ'2", "X%J3"}},
        {"open start", {}, {}, {}, {}, QDate(2024, 3, 1), {"XJ-1"}},
        {"fields combine", "j", "宁'波", {}, QDate(2024, 3, 5), {}, {"xj-5"}},
        {"answered", {}, {}, {}, {}, {}, {"X_J4"}, 1},
        {"not answered", "x", {}, {}, {}, {}, {"X%J3", "XJ'2", "XJ-1", "xj-5"}, 0},
    };
    // Every row is added twice, once for each backend, and the row name is prefixed with the
    // backend.
    for (const char *backend : {"sqlite", "postgresql"})
        for (const Row &r : rows)
            QTest::addRow("%s: %s", backend, r.name)
                << (qstrcmp(backend, "sqlite") == 0 ? test::Backend::SQLite : test::Backend::PostgreSQL)
                << r.number << r.supplier << r.projector << r.from << r.to << r.replied << r.expected;
}

void tst_filters::pellorConditions()
{
    PELLOR_SUITE_FIXTURE(f);
    QFETCH(QString, number);
    QFETCH(QString, supplier);
    QFETCH(QString, projector);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(int, replied);
    QFETCH(QStringList, expected);

    const int u = f.addUser(QStringLiteral("张三"));
    const int nb = f.addSupplier(QStringLiteral("宁'波工厂"));
    // The code is stored as upper-case NB-01, so the lower-case "nb-01" row checks that supplier
    // codes match case-insensitively.
    f.execute(QStringLiteral("update Nfirm set Code = 'NB-01' where Nfirm = :n"), {{QStringLiteral("n"), nb}});
    const int other = f.addSupplier(QStringLiteral("义乌工厂"));
    // day is the day of March 2024 stored as QuoteDate, which the date-range rows select on.
    const auto sheet = [&](const char *no, int day, int nfirm, const QString &proj, bool answered = false) {
        f.addSheet(QString::fromUtf8(no), u, 0,
                   {{QStringLiteral("QuoteDate"), QDate(2024, 3, day)},
                    {QStringLiteral("Nfirm"), nfirm},
                    {QStringLiteral("Projector"), proj},
                    {QStringLiteral("Replied"), answered}});
    };
    sheet("XJ-1", 1, other, QStringLiteral("李四"));
    sheet("XJ'2", 2, nb, QStringLiteral("李四"));
    sheet("X%J3", 3, other, QStringLiteral("O'Brien"));
    sheet("X_J4", 4, other, QStringLiteral("李四"), true);
    sheet("xj-5", 5, nb, QStringLiteral("李四"));
    // This sheet sets nothing but Deleted, so it would match "nothing set" if numbersMatching did
    // not filter on Deleted.
    f.addSheet(QStringLiteral("XJ-deleted"), u, 0, {{QStringLiteral("Deleted"), true}});

    PellorFilter filter;
    filter.quoteNo = number;
    filter.supplier = supplier;
    filter.projector = projector;
    filter.from = from;
    filter.to = to;
    filter.replied = replied;
    const QString condition = pellorWhere(filter);
    QStringList got = numbersMatching(f.connection(), QStringLiteral("Pellor"), condition);
    // Both lists are sorted because the rows give their expectations in no fixed order, for
    // example "XJ'2" before "X%J3".
    got.sort();
    expected.sort();
    QCOMPARE(got, expected);
}

void tst_filters::equoteAndGoodsConditions_data()
{
    // Only the backend column is added, so the body below runs once per backend.
    SuiteFixture::addBackendColumn();
}

void tst_filters::equoteAndGoodsConditions()
{
    PELLOR_SUITE_FIXTURE(f);
    const int u = f.addUser(QStringLiteral("张三"));
    const int ab = f.addCustomer(QStringLiteral("Smith's"));
    const int other = f.addCustomer(QStringLiteral("Jones"));
    f.addEquote(QStringLiteral("BJ-1"), u, ab, {{QStringLiteral("Projector"), QStringLiteral("李四")}});
    f.addEquote(QStringLiteral("BJ-2"), u, other, {{QStringLiteral("Projector"), QStringLiteral("李四")}});

    EquoteFilter e;
    // A lower-case part with a quote, "smith'", must find "Smith's" and not "Jones".
    e.customer = QStringLiteral("smith'");
    QCOMPARE(numbersMatching(f.connection(), QStringLiteral("EQuote"), equoteWhere(e)), QStringList{"BJ-1"});

    const int s = f.addSupplier(QStringLiteral("Tom's Toys"));
    f.addGoods(QStringLiteral("A'100"), s, {{QStringLiteral("GoodsEName"), QStringLiteral("50% cotton")}});
    // If % were taken as a wildcard, "50%" would match both "50% cotton" and this "500 cotton".
    // Taken literally it matches only A'100.
    f.addGoods(QStringLiteral("A200"), 0, {{QStringLiteral("GoodsEName"), QStringLiteral("500 cotton")}});
    const auto goods = [&](const GoodsFilter &g) {
        db::DataSet q(&f.connection());
        // Unlike numbersMatching, this statement has no Deleted filter. goodsWhere's text follows
        // "where" directly, so it must not be empty for the filters used here.
        q.setSql(QStringLiteral("select GoodsNo from Goods where ") + goodsWhere(g) + QStringLiteral(" order by GoodsNo"));
        q.open();
        QStringList out;
        for (int r = 0; r < q.recordCount(); ++r)
            out << q.valueAt(r, 0).toString().trimmed();
        return out;
    };
    GoodsFilter g;
    g.name = QStringLiteral("50%");
    QCOMPARE(goods(g), QStringList{"A'100"});
    // The filter is reset before each check so that only one field is set at a time.
    g = {};
    g.goodsNo = QStringLiteral("a'");
    QCOMPARE(goods(g), QStringList{"A'100"});
    g = {};
    g.supplier = QStringLiteral("tom's");
    QCOMPARE(goods(g), QStringList{"A'100"});
}

void tst_filters::dialogFieldsMakeTheSameCondition()
{
    // The dialog is only a face for the builder: its fields reach it unchanged,
    // and clearing them gives the empty condition.
    TfrmFilter dlg(TfrmFilter::PellorList);
    // "from" is passed as ISO text but compared below with a QDate, so the dialog must turn it
    // into the same date before building the condition.
    dlg.setFields({{QStringLiteral("number"), QStringLiteral("A'B")},
                   {QStringLiteral("from"), QStringLiteral("2024-03-02")},
                   {QStringLiteral("replied"), 1}});
    PellorFilter expected;
    expected.quoteNo = QStringLiteral("A'B");
    expected.from = QDate(2024, 3, 2);
    expected.replied = 1;
    // The strings are compared, so the dialog must give exactly the builder's text, not merely an
    // equivalent condition.
    QCOMPARE(dlg.condition(), pellorWhere(expected));
    dlg.clearFields();
    QCOMPARE(dlg.condition(), QString());
}

QTEST_MAIN(tst_filters)
#include "tst_filters.moc"
