// User rights: the super-user bypass, module and document rights, the list
// filter text (and what it lets through when run), the current user.
#include "frame/Rights.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "tests/support/SuiteFixture.h"
#include "tests/support/TestEnv.h"

#include <QStandardPaths>
#include <QTest>

using namespace pellor;
using namespace pellor::frame;
using pellor::test::SuiteFixture;

// Each private slot is a test case that QTest runs in declaration order; a slot whose name ends in
// _data fills the rows for the slot of the same name, which then runs once per row.
class tst_rights : public QObject {
    Q_OBJECT
private slots:
    // Test mode points QStandardPaths at test locations, so no case writes into the user's real
    // settings or data folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void userRight_data();
    void userRight();
    void documentRight_data();
    void documentRight();
    void filterText_data();
    void filterText();
    // The rows come from SuiteFixture::addBackendColumn, as in the list window cases that run on
    // both backends; the case body itself names no backend.
    void filterListsOnlyFlaggedDocuments_data() { SuiteFixture::addBackendColumn(); }
    void filterListsOnlyFlaggedDocuments();
    void filterRefusesOddKeyColumn();
    void currentUser_data() { SuiteFixture::addBackendColumn(); }
    void currentUser();
};

void tst_rights::userRight_data()
{
    // The cases on both backends: the flag is a boolean column on one, a number on the other.
    QTest::addColumn<test::Backend>("backend");
    QTest::addColumn<bool>("super");
    QTest::addColumn<int>("grant");      // -1 no row, 0 row with Flag false, 1 Flag true
    QTest::addColumn<bool>("expected");
    // Each of the four cases is added once per backend, giving eight rows whose names carry the
    // backend, such as "postgresql: flag false".
    for (auto b : {test::Backend::SQLite, test::Backend::PostgreSQL}) {
        const QByteArray n = b == test::Backend::SQLite ? "sqlite" : "postgresql";
        // A super user holds the right with no row at all, which is the bypass the other rows are
        // measured against.
        QTest::newRow(n + ": super user without rows") << b << true << -1 << true;
        QTest::newRow(n + ": flag set") << b << false << 1 << true;
        QTest::newRow(n + ": flag false") << b << false << 0 << false;
        QTest::newRow(n + ": no row") << b << false << -1 << false;
    }
}

void tst_rights::userRight()
{
    QFETCH(bool, super);
    QFETCH(int, grant);
    QFETCH(bool, expected);
    test::TestEnv env;
    // The cases whose data carries the backend column build their fixture through this macro;
    // filterText, which has no such column, builds a plain SuiteFixture.
    PELLOR_SUITE_FIXTURE(f);
    const int user = f.addUser(QStringLiteral("王五"), super);
    const int other = f.addUser(QStringLiteral("赵六"));
    // grant -1 adds no row, 0 adds a row with the flag false and 1 one with the flag true, so
    // grant == 1 is the flag value.
    if (grant >= 0)
        f.grantUserRight(user, 9, 2, grant == 1);
    f.grantUserRight(other, 9, 2, true);      // someone else's right counts for nothing
    f.grantUserRight(user, 9, 1, true);       // nor does another right number
    db::DataSet q(&f.connection());
    // For the row "flag false" a right row exists yet the answer is false: only a row with the
    // flag set grants the right to a user who is not super.
    QCOMPARE(HasUserRight(q, user, 9, 2), expected);
    QVERIFY(q.isActive());                    // the caller's query is left open
    // Document type 103 has no grant for anyone, so only the super-user bypass can make this true.
    QCOMPARE(HasUserRight(q, user, 103, 2), super);   // nor another document type
}

void tst_rights::documentRight_data()
{
    // The same eight rows serve document rights, so both kinds of right are checked against
    // identical grants and expectations.
    userRight_data();
}

void tst_rights::documentRight()
{
    QFETCH(bool, super);
    QFETCH(int, grant);
    QFETCH(bool, expected);
    test::TestEnv env;
    PELLOR_SUITE_FIXTURE(f);
    const int user = f.addUser(QStringLiteral("王五"), super);
    const int sheet = f.addSheet(QStringLiteral("XJ-1"), user);
    const int otherSheet = f.addSheet(QStringLiteral("XJ-2"), user);
    if (grant >= 0)
        f.grantDocumentRight(user, 9, sheet, 14, grant == 1);
    f.grantDocumentRight(user, 9, otherSheet, 5, true);
    db::DataSet q(&f.connection());
    QCOMPARE(HasDocumentRight(q, 9, sheet, user, 14), expected);
    // Right 5 is granted only on the other sheet, so on this sheet it holds just for a super user.
    QCOMPARE(HasDocumentRight(q, 9, sheet, user, 5), super);
    // Read afresh at every call: a right granted now counts at once.
    f.grantDocumentRight(user, 9, sheet, 5, true);
    QVERIFY(HasDocumentRight(q, 9, sheet, user, 5));
}

void tst_rights::filterText_data()
{
    QTest::addColumn<bool>("super");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("appended");
    QTest::newRow("super, no condition") << true << "" << "";
    // The condition goes after " where " as it stands, which is why the expected text shows two
    // spaces and keeps the condition's trailing space.
    QTest::newRow("super, condition") << true << " deleted = 0 " << " where  deleted = 0 ";
    // %1 stands for the user's id; filterText fills it in with arg before comparing.
    QTest::newRow("not super, condition")
        << false << " deleted = 0 "
        << " where  deleted = 0  and Pellor in (select DocumentID from DocumentAURights where Users = %1  "
           "and Document = 9  and Rights = 1  and Flag = 1 )";
    QTest::newRow("not super, no condition")
        << false << ""
        << " where Pellor in (select DocumentID from DocumentAURights where Users = %1  and Document = 9  "
           "and Rights = 1  and Flag = 1 )";
}

void tst_rights::filterText()
{
    QFETCH(bool, super);
    QFETCH(QString, condition);
    QFETCH(QString, appended);
    test::TestEnv env;
    SuiteFixture f;
    const int user = f.addUser(QStringLiteral("钱七"), super);
    db::DataSet q(&f.connection());
    QString statement = QStringLiteral("select * from Pellor");
    AppendRightsFilter(q, QStringLiteral("Pellor"), 9, user, statement, condition);
    // Only expected texts containing %1 pass through arg; the others are compared unchanged.
    QCOMPARE(statement, QStringLiteral("select * from Pellor") + (appended.contains("%1") ? appended.arg(user) : appended));
}

void tst_rights::filterListsOnlyFlaggedDocuments()
{
    test::TestEnv env;
    PELLOR_SUITE_FIXTURE(f);
    const int user = f.addUser(QStringLiteral("孙八"));
    const int owner = f.addUser(QStringLiteral("周九"));
    const int granted = f.addSheet(QStringLiteral("XJ-1"), owner);
    const int flagFalse = f.addSheet(QStringLiteral("XJ-2"), owner);
    // This sheet holds right 1 with the flag set, yet the " Deleted = 0 " condition keeps it out
    // of the result.
    const int deleted = f.addSheet(QStringLiteral("XJ-3"), owner, 0, {{QStringLiteral("Deleted"), true}});
    f.addSheet(QStringLiteral("XJ-4"), owner);                     // no right at all
    f.grantDocumentRight(user, 9, granted, 1, true);
    f.grantDocumentRight(user, 9, flagFalse, 1, false);
    f.grantDocumentRight(user, 9, deleted, 1, true);
    f.grantDocumentRight(user, 9, flagFalse, 2, true);             // another right is no help
    f.grantDocumentRight(user, 2, flagFalse, 1, true);             // nor another document type

    db::DataSet q(&f.connection());
    QString statement = QStringLiteral("select Pellor from Pellor");
    AppendRightsFilter(q, QStringLiteral("Pellor"), 9, user, statement, QStringLiteral(" Deleted = 0 "));
    db::DataSet list(&f.connection());
    list.setSql(statement);
    list.open();
    // Trace of the four sheets: XJ-1 passes; XJ-2 has right 1 only with the flag false, and its
    // flagged grants are for right 2 or document type 2; XJ-3 is deleted; XJ-4 has no right,
    // leaving one row.
    QCOMPARE(list.recordCount(), 1);
    QCOMPARE(list.value(QStringLiteral("Pellor")).toInt(), granted);
}

void tst_rights::filterRefusesOddKeyColumn()
{
    test::TestEnv env;
    SuiteFixture f;
    db::DataSet q(&f.connection());
    QString statement = QStringLiteral("select * from Pellor");
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             AppendRightsFilter(q, QStringLiteral("1=1) or (Pellor"), 9, 1, statement, {}));
    QCOMPARE(statement, QStringLiteral("select * from Pellor"));
}

void tst_rights::currentUser()
{
    test::TestEnv env;
    PELLOR_SUITE_FIXTURE(f);
    const int boss = f.addUser(QStringLiteral("老板"), true);
    db::DataSet q(&f.connection());
    ReadCurrentUser(q, boss);
    QCOMPARE(CurrentUserName(), QStringLiteral("老板"));
    QVERIFY(CurrentUserIsSuper());
    // Only one user exists, so an id 1000 higher matches nobody; the name and super flag read from
    // the previous call must not survive.
    ReadCurrentUser(q, boss + 1000);
    QCOMPARE(CurrentUserName(), QString());
    QVERIFY(!CurrentUserIsSuper());
}

QTEST_MAIN(tst_rights)
#include "tst_rights.moc"
