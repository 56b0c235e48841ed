// The client filter (its grammar, malformed text) and the client sort.
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "tests/platform/DbTestTables.h"
#include "tests/support/TestDatabase.h"

#include <QtTest>

using namespace pellor::db;
using pellor::test::Backend;
using pellor::test::TestDatabase;

// Every slot shares the one dataset that initTestCase opens with filtering on. Qt runs the slots
// in declaration order, so each slot sets or clears the filter and cursor state it depends on
// before checking anything.
class TstDataSetFilter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void grammar_data();
    void grammar();
    void malformedKeepsPreviousFilter_data();
    void malformedKeepsPreviousFilter();
    void cursorFollowsFilter();
    void sortSeveralKeys();

private:
    // Reads the Code of each record the dataset currently exposes, in its current order. The lists
    // it returns therefore reflect both the filter and the sort.
    QStringList visibleCodes();
    std::unique_ptr<TestDatabase> m_tdb;
    std::unique_ptr<Connection> m_conn;
    std::unique_ptr<DataSet> m_ds;
};

void TstDataSetFilter::initTestCase()
{
    m_tdb = std::make_unique<TestDatabase>(Backend::SQLite, false);
    m_conn = m_tdb->connect();
    pellor::test::createItemTable(*m_conn);
    using pellor::test::addItem;
    // Two rows fall on each date. The date filters split them at 2024-06-01 (inclusive) and
    // 2024-02-01.
    const QDateTime jan(QDate(2024, 1, 15), QTime(8, 0)), jun(QDate(2024, 6, 1), QTime(0, 0));
    // Each row is chosen for an edge case: an apostrophe in the name, a lower-case code, a
    // non-Latin name, a fractional Qty with a percent sign in the name, and a null Name.
    addItem(*m_conn, QStringLiteral("AB-100"), QStringLiteral("O'Brien bolt"), 5, 1.25, true, jan);
    addItem(*m_conn, QStringLiteral("ab-200"), QStringLiteral("螺丝"), 10, 2.5, false, jun);
    addItem(*m_conn, QStringLiteral("AC-300"), QStringLiteral("washer 50%"), 0.5, 0, true, jun);
    addItem(*m_conn, QStringLiteral("XB"), QString(), 100, 99.99, false, jan);
    m_ds = std::make_unique<DataSet>(m_conn.get());
    // ORDER BY Id keeps insertion order. Every expected list below assumes that order while no
    // client sort is set.
    m_ds->setSql(QStringLiteral("SELECT Id, Code, Name, Qty, Price, Active, Made FROM Item ORDER BY Id"));
    m_ds->open();
    // With filtering switched on here, each later setFilter takes effect at once.
    m_ds->setFiltered(true);
}

QStringList TstDataSetFilter::visibleCodes()
{
    QStringList codes;
    for (int r = 0; r < m_ds->recordCount(); ++r)
        codes << m_ds->valueAt(r, m_ds->fieldByName(QStringLiteral("Code"))->index()).toString();
    return codes;
}

void TstDataSetFilter::grammar_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("codes");
    const QStringList all{"AB-100", "ab-200", "AC-300", "XB"};
    // Matching ignores case, so 'ab-200' matches 'AB%'.
    QTest::newRow("like prefix, any case") << "Code like 'AB%'" << QStringList{"AB-100", "ab-200"};
    QTest::newRow("like suffix") << "code LIKE '%00'" << QStringList{"AB-100", "ab-200", "AC-300"};
    QTest::newRow("like inside") << "Name like '%BOLT%'" << QStringList{"AB-100"};
    // Each underscore matches exactly one character. XB is too short to match; the other three
    // have six characters of the form A?-?00.
    QTest::newRow("like one character") << "Code like 'A_-_00'" << QStringList{"AB-100", "ab-200", "AC-300"};
    QTest::newRow("like with two runs") << "Code like 'a%-%0'" << QStringList{"AB-100", "ab-200", "AC-300"};
    QTest::newRow("not like") << "Code not like 'A%'" << QStringList{"XB"};
    QTest::newRow("equal text, any case") << "Code = 'xb'" << QStringList{"XB"};
    QTest::newRow("quote inside text") << "Name = 'o''brien BOLT'" << QStringList{"AB-100"};
    QTest::newRow("chinese text") << "Name = '螺丝'" << QStringList{"ab-200"};
    // XB's Name is null, so the comparison is unknown and the row is dropped even though null is
    // not 'x'.
    QTest::newRow("not equal skips null") << "Name <> 'x'" << QStringList{"AB-100", "ab-200", "AC-300"};
    QTest::newRow("numbers") << "Qty >= 5 and Qty < 100" << QStringList{"AB-100", "ab-200"};
    // Reads as "Qty <= .5 or (Price > -1 and Price < 1.3)". AC-300 passes on Qty 0.5; AB-100
    // passes on Price 1.25. AC-300's Price of 0 would also satisfy the second part.
    QTest::newRow("decimal and negative") << "Qty <= .5 or Price > -1 and Price < 1.3" << QStringList{"AB-100", "AC-300"};
    // The text '10' is compared with the numeric column as the number 10.
    QTest::newRow("number as text") << "Qty = '10'" << QStringList{"ab-200"};
    QTest::newRow("bit field") << "Active = 1" << QStringList{"AB-100", "AC-300"};
    QTest::newRow("bit field true") << "Active = true" << QStringList{"AB-100", "AC-300"};
    // A date between # signs is a date literal. Both June rows are exactly 2024-06-01 00:00, so
    // the >= boundary includes them.
    QTest::newRow("date") << "Made >= #2024-06-01#" << QStringList{"ab-200", "AC-300"};
    QTest::newRow("date as text") << "Made < '2024-02-01'" << QStringList{"AB-100", "XB"};
    // Unlike the comparisons with 'x', "= null" matches the null Name.
    QTest::newRow("null") << "Name = null" << QStringList{"XB"};
    QTest::newRow("is not null") << "Name is not null and Qty > 1" << QStringList{"AB-100", "ab-200"};
    // Parsed as "Code = 'XB' or (Code like 'AB%' and Active = 0)". AB-100 fails because Active is
    // true, and ab-200 passes.
    QTest::newRow("and binds tighter than or") << "Code = 'XB' or Code like 'AB%' and Active = 0"
                                               << QStringList{"ab-200", "XB"};
    // The grouping gives the same two rows as the line above but for a different reason: AB-100
    // now falls out at "Active = 0".
    QTest::newRow("parentheses") << "(Code = 'XB' or Code like 'AB%') and Active = 0" << QStringList{"ab-200", "XB"};
    QTest::newRow("not") << "not (Qty > 1)" << QStringList{"AC-300"};
    QTest::newRow("bracketed name") << "[Code] = 'XB'" << QStringList{"XB"};
    // A comparison with null is unknown, and stays unknown under "not", as on the server:
    // "not (Name = 'x')" keeps the same rows as "Name <> 'x'".
    QTest::newRow("not over a null compare") << "not (Name = 'x')" << QStringList{"AB-100", "ab-200", "AC-300"};
    // AB-100 contains "bolt", AC-300 fails Qty, and XB's null Name leaves the "not" unknown. Only
    // ab-200 remains.
    QTest::newRow("not over a null like") << "not (Name like '%bolt%') and Qty >= 5" << QStringList{"ab-200"};
    // For XB, "unknown and true" is unknown and "not unknown" stays unknown, so XB is dropped. The
    // other rows have a false left side, so the "not" makes them true.
    QTest::newRow("not over unknown and true") << "not (Name = 'x' and Qty > 1)" << QStringList{"AB-100", "ab-200", "AC-300"};
    // For XB, "unknown or true" is true.
    QTest::newRow("unknown or true") << "Name = 'x' or Qty > 50" << QStringList{"XB"};
    // An "is null" test is never unknown. XB is excluded because "is null" is true for it and
    // "not" makes that false.
    QTest::newRow("not over a null test") << "not (Name is null)" << QStringList{"AB-100", "ab-200", "AC-300"};
    // Sixty nested levels must be accepted, whereas 100000 are rejected below as too deep.
    QTest::newRow("nested parentheses") << QString(60, QLatin1Char('(')) + "Code = 'XB'" + QString(60, QLatin1Char(')'))
                                        << QStringList{"XB"};
    // A flat chain of 100001 comparisons is accepted. Length alone is not a reason to reject.
    QTest::newRow("long run of or") << "Code = 'XB'" + QStringLiteral(" or Code = 'none'").repeated(100000)
                                    << QStringList{"XB"};
    QTest::newRow("empty shows all") << "" << all;
}

void TstDataSetFilter::grammar()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, codes);
    m_ds->setFilter(filter);
    QCOMPARE(visibleCodes(), codes);
}

void TstDataSetFilter::malformedKeepsPreviousFilter_data()
{
    QTest::addColumn<QString>("filter");
    // Every row here must raise FilterError and leave the dataset's previous filter, rows and
    // cursor untouched.
    QTest::newRow("unbalanced quote") << "Code like 'AB%";
    QTest::newRow("unbalanced quote before a digit") << "Code like '%1";
    QTest::newRow("unbalanced parenthesis") << "(Code = 'XB'";
    QTest::newRow("stray parenthesis") << "Code = 'XB')";
    QTest::newRow("missing value") << "Code = ";
    QTest::newRow("missing operator") << "Code 'XB'";
    QTest::newRow("dangling and") << "Code = 'XB' and";
    QTest::newRow("unknown field") << "Nothing = 1";
    // LIKE accepts only a text pattern, not a number.
    QTest::newRow("like without text") << "Code like 5";
    QTest::newRow("bad date") << "Made > #2024-13-45#";
    // Null may be compared with "=" but not with an ordering operator.
    QTest::newRow("null ordered") << "Name > null";
    // The ';' is outside the grammar. The row count check afterwards confirms nothing reached the
    // database.
    QTest::newRow("odd character") << "Code = 'A' ; drop table Item";
    QTest::newRow("nested too deep") << QString(100000, QLatin1Char('(')) + "Code = 'XB'" + QString(100000, QLatin1Char(')'));
    QTest::newRow("not too often") << QStringLiteral("not ").repeated(100000) + "Code = 'XB'";
}

void TstDataSetFilter::malformedKeepsPreviousFilter()
{
    QFETCH(QString, filter);
    // A known good filter (AB-100, ab-200, AC-300) and cursor position (ab-200) are set first, so
    // the checks after the failure can show that nothing changed.
    m_ds->setFilter(QStringLiteral("Code like 'a%'"));
    m_ds->setRecNo(1);
    try {
        m_ds->setFilter(filter);
        QFAIL("malformed filter accepted");
    } catch (const FilterError &e) {
        // The text is quoted as typed, and where it went wrong is told after it.
        const QString quoted = QStringLiteral("malformed filter \"") + filter + QStringLiteral("\": ");
        QVERIFY2(e.message().startsWith(quoted), qPrintable(e.message().left(200)));
        // The message must end with the position where parsing failed.
        QVERIFY(e.message().contains(QRegularExpression(QStringLiteral(" at position \\d+$"))));
    }
    QCOMPARE(m_ds->filter(), QStringLiteral("Code like 'a%'"));
    QCOMPARE(visibleCodes(), QStringList({"AB-100", "ab-200", "AC-300"}));
    QCOMPARE(m_ds->recNo(), 1);
    // The Item table still holds its four rows, so the filter text never ran as SQL.
    QCOMPARE(m_conn->scalar(QStringLiteral("SELECT COUNT(*) FROM Item")).toInt(), 4);
    // A dataset not open yet checks the grammar at once and the names at open.
    DataSet closed(m_conn.get());
    closed.setSql(QStringLiteral("SELECT Code FROM Item"));
    // Only the unknown-field row passes setFilter on the closed dataset, because names are checked
    // at open. That open then throws and leaves the dataset inactive.
    if (filter.contains(QLatin1String("Nothing"))) {
        closed.setFilter(filter);
        closed.setFiltered(true);
        QVERIFY_THROWS_EXCEPTION(FilterError, closed.open());
        QVERIFY(!closed.isActive());
    } else if (!filter.contains(QLatin1String("Made")) && !filter.contains(QLatin1String("Name"))) {
        QVERIFY_THROWS_EXCEPTION(FilterError, closed.setFilter(filter));
    }
}

void TstDataSetFilter::cursorFollowsFilter()
{
    m_ds->setFilter(QString());
    // With no filter, record 1 is ab-200.
    m_ds->setRecNo(1);   // ab-200
    int scrolls = 0;
    m_ds->afterScroll.connect(m_ds.get(), [&](DataSet &) { ++scrolls; });
    // ab-200 is still visible under 'a%', so the cursor stays on it and afterScroll does not fire.
    m_ds->setFilter(QStringLiteral("Code like 'a%'"));
    QCOMPARE(m_ds->value(QStringLiteral("Code")).toString(), QStringLiteral("ab-200"));
    QCOMPARE(scrolls, 0);   // still on its record
    // ab-200 is filtered out, so the cursor moves to XB, the only visible row, and afterScroll
    // fires once.
    m_ds->setFilter(QStringLiteral("Code = 'XB'"));
    QCOMPARE(m_ds->value(QStringLiteral("Code")).toString(), QStringLiteral("XB"));
    QCOMPARE(scrolls, 1);
    // Turning filtering off shows all four rows but keeps the cursor on XB.
    m_ds->setFiltered(false);
    QCOMPARE(m_ds->recordCount(), 4);
    QCOMPARE(m_ds->value(QStringLiteral("Code")).toString(), QStringLiteral("XB"));
    m_ds->setFilter(QStringLiteral("Code = 'none'"));   // not in effect while unfiltered
    QCOMPARE(m_ds->recordCount(), 4);
    m_ds->setFiltered(true);
    // Switching filtering back on applies the stored 'none' filter, leaving no rows and the cursor
    // at eof.
    QVERIFY(m_ds->isEmpty() && m_ds->eof());
    // Disconnecting here keeps the handler, which captures the local counter, from firing in later
    // slots.
    m_ds->afterScroll.disconnect();
}

void TstDataSetFilter::sortSeveralKeys()
{
    m_ds->setFilter(QString());
    // Active descending puts true first. Code ascending ignores case, so ab-200 precedes XB; an
    // ordinal compare would put 'X' before 'a'.
    m_ds->setSort({{QStringLiteral("Active"), false}, {QStringLiteral("Code"), true}});
    QCOMPARE(visibleCodes(), QStringList({"AB-100", "AC-300", "ab-200", "XB"}));
    // Null sorts first, so XB leads. Then "O'Brien bolt", "washer 50%" and "螺丝" follow in that
    // order.
    m_ds->setSort({{QStringLiteral("Name"), true}});   // null first, text any case
    QCOMPARE(visibleCodes(), QStringList({"XB", "AB-100", "AC-300", "ab-200"}));
    // Qty descending runs 100, 10, 5, 0.5. Comparing as text would put 5 ahead of 100.
    m_ds->setSort({{QStringLiteral("Qty"), false}});   // numbers by value, not as text
    QCOMPARE(visibleCodes(), QStringList({"XB", "ab-200", "AB-100", "AC-300"}));
    // An unknown sort field raises DbError.
    QVERIFY_THROWS_EXCEPTION(DbError, m_ds->setSort({{QStringLiteral("Nothing"), true}}));
    // An empty sort returns to the SQL's Id order.
    m_ds->setSort({});
    QCOMPARE(visibleCodes(), QStringList({"AB-100", "ab-200", "AC-300", "XB"}));
}

QTEST_GUILESS_MAIN(TstDataSetFilter)
#include "tst_datasetfilter.moc"
