// The suite's stored procedures: each contract and its refusals, on SQLite and on
// PostgreSQL (the PostgreSQL rows skip when PELLOR_TEST_PG is unset).
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/db/StoredProc.h"
#include "suite/Procedures.h"
#include "suite/Schema.h"
#include "tests/support/SuiteFixture.h"
#include "tests/support/TestEnv.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

using namespace pellor;
using pellor::test::Backend;
using pellor::test::SuiteFixture;

namespace {

// Expected trimmed @ErrorMsg of sp_Select_NextPellor when a backward search starts from the first
// sheet the caller may see; the super and viewer "at the start" rows both expect it, with
// @NextPellor left on the starting sheet.
const QString kFirst = QStringLiteral("已经是第一张询价单了！");
// Expected trimmed @ErrorMsg when a forward search finds no later visible sheet, either because
// none exists or because the viewer lacks a right on the remaining ones.
const QString kLast = QStringLiteral("已经是最后一张询价单了！");
// Serves twice for sp_Insert_Pellor_ByAuto: it is the declared initial value of @Msg, readable
// right after refreshParams, and it is the message returned for a quotation without lines.
const QString kNoGoods = QStringLiteral("报价单中没有产品资料！");

// One call of a procedure the way the windows make it: refresh the declaration,
// set the inputs, run, read the outputs.
struct Call {
    // Public so a test can go past the helper, as byAutoGoodsWithoutSupplier does with open() and
    // resultSet(). It holds the address of the connection given to the constructor, so that
    // connection must outlive the Call.
    db::StoredProc sp;
    Call(db::Connection &c, const QString &name) : sp(&c)
    {
        // Each procedure is called with ";1" appended to its name, so every Call in this file uses
        // the same form of name.
        sp.setProcName(name + QStringLiteral(";1"));
        // The declaration is refreshed before any set(), so the values set afterwards land in the
        // declared parameters, and outputs with declared initial values can be read without
        // running, as byAutoEmptyQuotation does.
        sp.refreshParams();
    }
    // Returns the same Call so setting and running chain in one expression, e.g. c.set(a,
    // 1).set(b, 2).run().
    Call &set(const QString &name, const QVariant &v)
    {
        sp.setParam(name, v);
        return *this;
    }
    // A db::DbError thrown by execProc is not caught here; it reaches the test, where
    // numberTakenMeanwhile turns it into a failure naming the error and every other test simply
    // fails.
    Call &run()
    {
        sp.execProc();
        return *this;
    }
    // Raw output value, for keys read with toInt() (a null value gives 0, which the refusal checks
    // test with "< 1") and for checks that accept null.
    QVariant out(const QString &name) { return sp.paramValue(name); }
    // Trims the output's string form, so a padded or null output compares equal to QString(); a
    // message of "  " reads as empty and counts as success.
    QString text(const QString &name) { return sp.paramValue(name).toString().trimmed(); }
};

// Makes two rows per tag, SQLite first, named by a backend prefix and the tag; "delete old" gives
// "sqlite/delete old" and "postgresql/delete old". The Backend value is streamed first, so every
// _data function using this declares its Backend column before the others, and values() appends
// the remaining columns in declared order.
void addBackendRows(const char *tag, const std::function<void(QTestData &)> &values)
{
    for (Backend b : {Backend::SQLite, Backend::PostgreSQL}) {
        const QByteArray name = (b == Backend::SQLite ? QByteArray("sqlite/") : QByteArray("postgresql/")) + tag;
        QTestData &row = QTest::newRow(name.constData()) << b;
        // The callback writes the rest of this row's columns; it runs once for each backend with
        // the same values.
        values(row);
    }
}

// "user:rights,rights;user:..." of one sheet's rows in DocumentAURights.
QString sheetRights(SuiteFixture &f, int pellor)
{
    // Ordering by Users and then Rights puts each user's rights in ascending order inside the
    // user's list, e.g. "1,2,4,5,14,15"; this ordering is what the expected strings in
    // newSheetRights_data rely on.
    const auto rows = f.connection().selectRows(
        QStringLiteral("SELECT Users, Rights, Flag FROM DocumentAURights WHERE Document = 9 AND DocumentID = :p"
                       " ORDER BY Users, Rights"),
        {{QStringLiteral("p"), pellor}});
    // A QMap keyed by user key gives the users in ascending key order when the string is built,
    // whatever order the rows arrive in.
    QMap<int, QStringList> byUser;
    // Rows whose Flag is false are dropped, so a right granted with the flag cleared does not
    // show, and a user whose rights are all cleared does not appear at all.
    for (const QVariantList &r : rows)
        if (r.at(2).toBool())
            byUser[r.at(0).toInt()] << r.at(1).toString();
    QStringList out;
    // One "key:list" entry per user; rows (3,1,on), (3,2,on), (5,1,off) give "3:1,2", and an empty
    // result gives an empty string.
    for (auto it = byUser.cbegin(); it != byUser.cend(); ++it)
        out << QString::number(it.key()) + QLatin1Char(':') + it.value().join(QLatin1Char(','));
    return out.join(QLatin1Char(';'));
}

// True only for the braced, upper-case form of 8-4-4-4-12 hexadecimal digits; a lower-case or
// unbraced key fails. The expression is static, so it is compiled once for the whole run.
bool isBracedGuid(const QString &s)
{
    static const QRegularExpression re(QStringLiteral(
        "^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    return re.match(s).hasMatch();
}

} // namespace

// Each stored procedure gets slots for its contract and for its refusals. Slots whose data
// function only calls addBackendColumn run once per backend, and the others build rows through
// addBackendRows. Every data-driven slot opens its own fixture, so rows share no database state.
class TstProcedures : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void nextSerialNumber_data();
    void nextSerialNumber();
    void getNextSNThroughTheCatalogue_data() { SuiteFixture::addBackendColumn(); }
    void getNextSNThroughTheCatalogue();

    void selectNext_data();
    void selectNext();

    void deleteSheet_data();
    void deleteSheet();
    void deleteMissingSheet_data() { SuiteFixture::addBackendColumn(); }
    void deleteMissingSheet();

    void insertByNull_data() { SuiteFixture::addBackendColumn(); }
    void insertByNull();
    void creationRefused_data();
    void creationRefused();
    void insertByCopy_data() { SuiteFixture::addBackendColumn(); }
    void insertByCopy();
    void runsInsideTheCallersTransaction_data() { SuiteFixture::addBackendColumn(); }
    void runsInsideTheCallersTransaction();
    void numberTakenMeanwhile_data();
    void numberTakenMeanwhile();
    void newSheetRights_data();
    void newSheetRights();

    void byAutoOneSheetPerSupplier_data() { SuiteFixture::addBackendColumn(); }
    void byAutoOneSheetPerSupplier();
    void byAutoGoodsWithoutSupplier_data() { SuiteFixture::addBackendColumn(); }
    void byAutoGoodsWithoutSupplier();
    void byAutoEmptyQuotation_data() { SuiteFixture::addBackendColumn(); }
    void byAutoEmptyQuotation();

    void samplesPerSupplier_data() { SuiteFixture::addBackendColumn(); }
    void samplesPerSupplier();
    void samplesDeleteOld_data();
    void samplesDeleteOld();
    void samplesNothingMarked_data() { SuiteFixture::addBackendColumn(); }
    void samplesNothingMarked();

private:
    // Made in initTestCase and kept for the whole run; the slots rely on it existing before they
    // open a fixture.
    std::unique_ptr<test::TestEnv> m_env;
};

void TstProcedures::initTestCase()
{
    // Enabled before the TestEnv is made, so standard locations resolved from then on point to
    // Qt's test directories rather than the user's own.
    QStandardPaths::setTestModeEnabled(true);
    m_env = std::make_unique<test::TestEnv>();
    // Registered once, before any slot runs, since every Call in this file looks its procedure up
    // by name in its constructor.
    suite::registerProcedures();
}

// ---------------------------------------------------------------------------

void TstProcedures::nextSerialNumber_data()
{
    // No Backend column: nextSerialNumber is called directly as a function, without a fixture or a
    // database.
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("next");
    // Only the trailing digit run is incremented, and its width is kept while the value fits: 0099
    // becomes 0100, not 100.
    QTest::newRow("carry keeps width") << "XJ2026-0099" << "XJ2026-0100";
    QTest::newRow("width grows") << "A9" << "A10";
    QTest::newRow("leading zeros") << "Q-009" << "Q-010";
    // When the whole string is digits, the carry adds a digit: 999 gives 1000.
    QTest::newRow("digits only") << "999" << "1000";
    QTest::newRow("only the trailing number counts") << "XJ2026-12" << "XJ2026-13";
    // Surrounding blanks are dropped and the letters keep their case.
    QTest::newRow("letter case kept") << " xj2026-0007 " << "xj2026-0008";
    // Twenty-one digits do not fit a 64-bit integer, so the increment has to work on the digits as
    // text; a conversion to a machine integer would overflow here.
    QTest::newRow("beyond 64 bits") << "N99999999999999999999" << "N100000000000000000000";
    // A blank number starts a new series from the year of the date argument, 2031 below, so these
    // rows do not depend on today's date.
    QTest::newRow("blank starts the year") << "" << "XJ2031-0001";
    QTest::newRow("spaces start the year") << "   " << "XJ2031-0001";
    // Without a trailing digit, "-0001" is appended; in the next row the string already ends in
    // "-", so only "0001" is added.
    QTest::newRow("no digits") << "ABC" << "ABC-0001";
    QTest::newRow("no digits, own separator") << "XJ-" << "XJ-0001";
    // The full-width digit is not counted as a digit, so it stays part of the text and the string
    // is treated as having no number.
    QTest::newRow("full-width digit is text") << QStringLiteral("单号１") << QStringLiteral("单号１-0001");
}

void TstProcedures::nextSerialNumber()
{
    QFETCH(QString, current);
    QFETCH(QString, next);
    // A fixed date is passed, so only the blank rows use its year and every other row ignores it.
    QCOMPARE(suite::nextSerialNumber(current, QDate(2031, 5, 6)), next);
}

// The same numbering reached through sp_GetNextSN. Here a null @CURRENTSN yields the current year,
// so the procedure supplies today's date itself.
void TstProcedures::getNextSNThroughTheCatalogue()
{
    PELLOR_SUITE_FIXTURE(f);
    Call c(f.connection(), QStringLiteral("sp_GetNextSN"));
    QCOMPARE(c.set(QStringLiteral("@CURRENTSN"), QStringLiteral("XJ2026-0099")).run().text(QStringLiteral("@NEXTSN")),
             QStringLiteral("XJ2026-0100"));
    // A fresh Call for the second case, so no value set for the first call carries over.
    Call blank(f.connection(), QStringLiteral("sp_GetNextSN"));
    QCOMPARE(blank.set(QStringLiteral("@CURRENTSN"), QVariant()).run().text(QStringLiteral("@NEXTSN")),
             QStringLiteral("XJ%1-0001").arg(QDate::currentDate().year()));
}

// ---------------------------------------------------------------------------

void TstProcedures::selectNext_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<bool>("super");
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("direction");
    // An empty expectedNo marks a refusal; then @NextPellor must still hold the starting sheet.
    QTest::addColumn<QString>("expectedNo");    // empty: a message instead
    QTest::addColumn<QString>("expectedMsg");

    // Sheets: XJ-001, xj-002, XJ-003 (deleted), XJ-004, XJ-005, XJ-006. The viewer
    // holds right 1 on 001, 002, 003 and 005, on 004 with the flag cleared, none on 006.
    auto row = [](const char *tag, bool super, const char *from, int dir, const char *no, const QString &msg) {
        // Every call of row() adds one row per backend with the same values; an empty QString
        // message stands for success.
        addBackendRows(tag, [=](QTestData &r) {
            r << super << QString::fromLatin1(from) << dir << QString::fromLatin1(no) << msg;
        });
    };
    // Forward from XJ-001 the next sheet is xj-002, so sheets are ordered by number without regard
    // to letter case. A code-point order would put every "xj-" after every "XJ-", because 'x'
    // comes after 'X'.
    row("super next ignores letter case", true, "XJ-001", 1, "xj-002", {});
    // XJ-003 is marked deleted, so the sheet after xj-002 is XJ-004, and backwards from XJ-004 it
    // is xj-002.
    row("super next skips deleted", true, "xj-002", 1, "XJ-004", {});
    row("super previous skips deleted", true, "XJ-004", 0, "xj-002", {});
    // XJ-006 is the last number, so a forward search refuses with kLast.
    row("super at the end", true, "XJ-006", 1, "", kLast);
    row("super at the start", true, "XJ-001", 0, "", kFirst);
    // Forward from xj-002 the viewer passes XJ-003 (deleted) and XJ-004 (right granted with the
    // flag cleared) and lands on XJ-005.
    row("viewer skips cleared flag", false, "xj-002", 1, "XJ-005", {});
    // The only sheet after XJ-005 is XJ-006, on which the viewer holds no right, so the search
    // ends with kLast.
    row("viewer skips sheets without right", false, "XJ-005", 1, "", kLast);
    row("viewer previous", false, "XJ-005", 0, "xj-002", {});
    row("viewer at the start", false, "XJ-001", 0, "", kFirst);
    // Only 1 (next) and 0 (previous) appear as valid directions here; 2 must be refused with its
    // own message.
    row("unknown direction", true, "XJ-001", 2, "", QStringLiteral("无效的查找方向！"));
}

void TstProcedures::selectNext()
{
    // One fixture per row; sheet keys start afresh for every row, which is why they are looked up
    // through id.
    PELLOR_SUITE_FIXTURE(f);
    QFETCH(bool, super);
    QFETCH(QString, from);
    QFETCH(int, direction);
    QFETCH(QString, expectedNo);
    QFETCH(QString, expectedMsg);

    const int admin = f.addUser(QStringLiteral("admin"), true);
    const int viewer = f.addUser(QStringLiteral("李娜"));
    QHash<QString, int> id;
    // Inserted out of number order, so key order differs from number order: XJ-005 gets the
    // smallest key. The procedure has to order by number to pass.
    for (const QString &no : {QStringLiteral("XJ-005"), QStringLiteral("XJ-001"), QStringLiteral("XJ-003"),
                              QStringLiteral("xj-002"), QStringLiteral("XJ-006"), QStringLiteral("XJ-004")})
        id[no] = f.addSheet(no, admin, 0, {{QStringLiteral("Deleted"), no == QStringLiteral("XJ-003")}});
    // The viewer holds right 1 on these four; XJ-004 gets it with the flag cleared, and XJ-006
    // gets nothing.
    for (const char *no : {"XJ-001", "xj-002", "XJ-003", "XJ-005"})
        f.grantDocumentRight(viewer, suite::DocPellor, id[QString::fromLatin1(no)], 1);
    f.grantDocumentRight(viewer, suite::DocPellor, id[QStringLiteral("XJ-004")], 1, false);

    Call c(f.connection(), QStringLiteral("sp_Select_NextPellor"));
    // The admin was created with the super flag; the viewer sees only sheets where he holds a
    // right with its flag set.
    c.set(QStringLiteral("@Users"), super ? admin : viewer)
        .set(QStringLiteral("@SearchType"), direction)
        .set(QStringLiteral("@CurrentPellor"), id[from])
        .run();
    // Success rows carry an empty message, and text() trims, so a blank output also passes.
    QCOMPARE(c.text(QStringLiteral("@ErrorMsg")), expectedMsg);
    // A refusal must leave @NextPellor on the sheet the search started from.
    if (expectedNo.isEmpty())
        QCOMPARE(c.out(QStringLiteral("@NextPellor")).toInt(), id[from]);   // the editor stays
    else
        QCOMPARE(c.out(QStringLiteral("@NextPellor")).toInt(), id[expectedNo]);
}

// ---------------------------------------------------------------------------

void TstProcedures::deleteSheet_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("who");         // super, owner, stranger, revoked
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("alreadyDeleted");
    QTest::addColumn<bool>("permanentSwitch");
    // A word of the refusal is enough: the check below tests containment, not the whole message.
    QTest::addColumn<QString>("refusal");     // a word of the refusal; empty: accepted
    // marked keeps the row with Deleted set, erased leaves no trace of the sheet, and kept leaves
    // everything as it was.
    QTest::addColumn<QString>("outcome");     // marked, erased, kept

    auto row = [](const char *tag, const char *who, bool locked, bool deleted, bool sw, const QString &refusal,
                  const char *outcome) {
        addBackendRows(tag, [=](QTestData &r) {
            // Streamed in the order of the columns declared above, after the backend that
            // addBackendRows puts first.
            r << QString::fromLatin1(who) << locked << deleted << sw << refusal << QString::fromLatin1(outcome);
        });
    };
    row("super marks", "super", false, false, false, {}, "marked");
    row("owner marks", "owner", false, false, false, {}, "marked");
    // A sheet already marked deleted is erased by a second delete.
    row("second time erases", "owner", false, true, false, {}, "erased");
    // With alert 101 on, the first delete erases instead of marking.
    row("switch 101 erases", "owner", false, false, true, {}, "erased");
    row("no right", "stranger", false, false, false, QStringLiteral("权限"), "kept");
    // The stranger holds right 1 and right 14 with the flag cleared; a right whose flag is cleared
    // must count as none.
    row("right with flag cleared", "revoked", false, false, true, QStringLiteral("权限"), "kept");
    // A locked sheet refuses even the super user.
    row("locked, even for a super user", "super", true, false, false, QStringLiteral("锁定"), "kept");
    // Locked, already deleted and with the switch on, both erase triggers are present, yet the
    // lock refusal wins and the sheet is kept.
    row("locked and already deleted", "owner", true, true, true, QStringLiteral("锁定"), "kept");
}

void TstProcedures::deleteSheet()
{
    PELLOR_SUITE_FIXTURE(f);
    QFETCH(QString, who);
    QFETCH(bool, locked);
    QFETCH(bool, alreadyDeleted);
    QFETCH(bool, permanentSwitch);
    QFETCH(QString, refusal);
    QFETCH(QString, outcome);

    const int admin = f.addUser(QStringLiteral("admin"), true);
    const int owner = f.addUser(QStringLiteral("张伟"));
    const int stranger = f.addUser(QStringLiteral("王芳"));
    // Set in every row, on only where permanentSwitch is true, so the procedure reads a defined
    // value each time.
    f.setAlert(101, permanentSwitch);
    // Three lines; the counts below expect them untouched unless the sheet is erased.
    const int sheet = f.addSheet(QStringLiteral("XJ-1"), owner, 3,
                                 {{QStringLiteral("Locked"), locked}, {QStringLiteral("Deleted"), alreadyDeleted}});
    f.grantSheetRights(owner, sheet);
    // Right 1 is granted to the stranger in every row, so "no right" means missing the right that
    // deleting needs, not missing every right.
    f.grantDocumentRight(stranger, suite::DocPellor, sheet, 1);
    if (who == QLatin1String("revoked"))
        f.grantDocumentRight(stranger, suite::DocPellor, sheet, 14, false);
    f.addFile(suite::DocPellor, sheet, QStringLiteral("/srv/a.xls"));
    // Rows of other documents that must survive: another sheet, and a file of an
    // export quotation whose key happens to be the same number.
    const int other = f.addSheet(QStringLiteral("XJ-2"), owner, 2);
    f.grantSheetRights(owner, other);
    f.addFile(suite::DocPellor, other, QStringLiteral("/srv/b.xls"));
    // An export-quotation file whose Rec_id equals the sheet's key; the delete has to filter by
    // document as well as by key, or this file would go too.
    f.addFile(suite::DocEquote, sheet, QStringLiteral("/srv/quote.xls"));

    // "stranger" and "revoked" both map to the stranger; they differ only in the cleared right
    // granted above.
    const int user = who == QLatin1String("super") ? admin : who == QLatin1String("owner") ? owner : stranger;
    Call c(f.connection(), QStringLiteral("sp_Delete_Pellor"));
    c.set(QStringLiteral("@Users"), user)
        .set(QStringLiteral("@Pellor"), sheet)
        .set(QStringLiteral("@ClientName"), QStringLiteral("WS-01"))
        .run();
    const QString msg = c.text(QStringLiteral("@ErrorMsg"));
    if (refusal.isEmpty())
        QVERIFY2(msg.isEmpty(), qPrintable(msg));
    else
        QVERIFY2(msg.contains(refusal), qPrintable(msg));

    const QVariantMap p{{QStringLiteral("p"), sheet}};
    const int rows = f.count(QStringLiteral("Pellor"), QStringLiteral("Pellor = :p"), p);
    const bool deletedNow = f.scalar(QStringLiteral("SELECT Deleted FROM Pellor WHERE Pellor = :p"), p).toBool();
    const int lines = f.count(QStringLiteral("PellorGoods"), QStringLiteral("Pellor = :p"), p);
    const int files = f.count(QStringLiteral("FILELIST"), QStringLiteral("Document = 9 AND Rec_id = :p"), p);
    const int rights = f.count(QStringLiteral("DocumentAURights"), QStringLiteral("Document = 9 AND DocumentID = :p"), p);
    // Erasing must remove the sheet, its lines, its files and its rights together, so the sum of
    // the four counts is zero.
    if (outcome == QLatin1String("erased")) {
        QCOMPARE(rows + lines + files + rights, 0);
    } else {
        QCOMPARE(rows, 1);
        // Deleted is set when the sheet was marked now, or already before; a refused sheet that
        // was already deleted stays deleted.
        QCOMPARE(deletedNow, outcome == QLatin1String("marked") || alreadyDeleted);
        // Three lines, as created by addSheet above.
        QCOMPARE(lines, 3);
        QCOMPARE(files, 1);
        // Only "some rights remain" is checked, because the number of rights rows differs by who
        // holds which rights in each row.
        QVERIFY(rights > 0);
    }
    const QVariantMap o{{QStringLiteral("p"), other}};
    // The other sheet keeps its two lines, one file and six rights rows whatever happened to the
    // first.
    QCOMPARE(f.count(QStringLiteral("PellorGoods"), QStringLiteral("Pellor = :p"), o), 2);
    QCOMPARE(f.count(QStringLiteral("FILELIST"), QStringLiteral("Rec_id = :p"), o), 1);
    QCOMPARE(f.count(QStringLiteral("DocumentAURights"), QStringLiteral("DocumentID = :p"), o), 6);
    // The file added under DocEquote is still there.
    QCOMPARE(f.count(QStringLiteral("FILELIST"), QStringLiteral("Document = 2")), 1);
}

void TstProcedures::deleteMissingSheet()
{
    PELLOR_SUITE_FIXTURE(f);
    const int admin = f.addUser(QStringLiteral("admin"), true);
    Call c(f.connection(), QStringLiteral("sp_Delete_Pellor"));
    // Key 4242 names no sheet in a fresh fixture; only a non-empty refusal is required, not its
    // wording.
    c.set(QStringLiteral("@Users"), admin).set(QStringLiteral("@Pellor"), 4242).run();
    QVERIFY(!c.text(QStringLiteral("@ErrorMsg")).isEmpty());
}

// ---------------------------------------------------------------------------

void TstProcedures::insertByNull()
{
    PELLOR_SUITE_FIXTURE(f);
    const int user = f.addUser(QStringLiteral("张伟"));
    // The single configuration row supplies the defaults that a new blank sheet takes; FromPort
    // lands in the sheet's Port column, as the checks below show.
    f.insert(QStringLiteral("PellorCfg"), {{QStringLiteral("fID"), QStringLiteral("{CFG}")},
                                           {QStringLiteral("Currency"), QStringLiteral("RMB")},
                                           {QStringLiteral("LenUnit"), QStringLiteral("厘米")},
                                           {QStringLiteral("VolUnit"), QStringLiteral("立方米")},
                                           {QStringLiteral("WgtUnit"), QStringLiteral("千克")},
                                           {QStringLiteral("PackWgtUnit"), QStringLiteral("磅")},
                                           {QStringLiteral("FromPort"), QStringLiteral("宁波")},
                                           {QStringLiteral("Terms"), QStringLiteral("出厂价含税")},
                                           {QStringLiteral("PayTerms"), QStringLiteral("月结30天")}});
    // Two seconds of slack on both sides allow for clock resolution between the test and the
    // database when checking CurrentTime.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);

    Call c(f.connection(), QStringLiteral("sp_Insert_Pellor_ByNull"));
    // A padded number is stored trimmed, as the QuoteNo check shows.
    c.set(QStringLiteral("@QuoteNo"), QStringLiteral("  XJ2026-0001 "))
        .set(QStringLiteral("@Users"), user)
        .set(QStringLiteral("@Projector"), QStringLiteral("王芳"))
        .run();
    // This procedure names its message @ERRORMSG in upper case, unlike the @ErrorMsg of the
    // others.
    QCOMPARE(c.text(QStringLiteral("@ERRORMSG")), QString());
    const int id = c.out(QStringLiteral("@NewQuote")).toInt();
    QVERIFY(id > 0);

    // Read through a DataSet with a named parameter rather than selectRows, so field types come
    // back as asString, asInt, asDateTime and asBool give them.
    db::DataSet h(&f.connection());
    h.setSql(QStringLiteral("SELECT * FROM Pellor WHERE Pellor = :Pellor"));
    h.setParam(QStringLiteral("Pellor"), id);
    h.open();
    QCOMPARE(h.recordCount(), 1);
    auto s = [&](const char *name) { return h.fieldByName(QString::fromLatin1(name))->asString(); };
    QCOMPARE(s("QuoteNo"), QStringLiteral("XJ2026-0001"));
    QCOMPARE(h.fieldByName(QStringLiteral("Users"))->asInt(), qint64(user));
    QCOMPARE(s("Projector"), QStringLiteral("王芳"));
    QCOMPARE(s("Currency"), QStringLiteral("RMB"));
    QCOMPARE(s("LenUnit"), QStringLiteral("厘米"));
    QCOMPARE(s("VolUnit"), QStringLiteral("立方米"));
    QCOMPARE(s("WgtUnit"), QStringLiteral("千克"));
    QCOMPARE(s("PackWgtUnit"), QStringLiteral("磅"));
    QCOMPARE(s("Port"), QStringLiteral("宁波"));
    QCOMPARE(s("Terms"), QStringLiteral("出厂价含税"));
    QCOMPARE(s("PayTerms"), QStringLiteral("月结30天"));
    // Code only has to be filled; its value is not fixed here.
    QVERIFY(!s("Code").isEmpty());
    // QuoteDate is set to today's date.
    QCOMPARE(h.fieldByName(QStringLiteral("QuoteDate"))->asDateTime().date(), QDate::currentDate());
    const QDateTime made = h.fieldByName(QStringLiteral("CurrentTime"))->asDateTime();
    QVERIFY2(made >= before && made <= QDateTime::currentDateTime().addSecs(2), qPrintable(made.toString()));
    QCOMPARE(h.fieldByName(QStringLiteral("Locked"))->asBool(), false);
    QCOMPARE(h.fieldByName(QStringLiteral("Deleted"))->asBool(), false);

    // The maker sees, changes, prints, deletes and locks his own sheet.
    QCOMPARE(f.count(QStringLiteral("DocumentAURights"),
                     QStringLiteral("Document = 9 AND DocumentID = :p AND Users = :u AND Flag = TRUE"
                                    " AND Rights IN (1, 2, 4, 5, 14, 15)"),
                     {{QStringLiteral("p"), id}, {QStringLiteral("u"), user}}),
             6);
}

void TstProcedures::creationRefused_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("proc");
    QTest::addColumn<QString>("quoteNo");
    QTest::addColumn<bool>("knownUser");
    QTest::addColumn<bool>("knownSource");
    for (const char *proc : {"sp_Insert_Pellor_ByNull", "sp_Insert_Pellor_ByCopy"}) {
        auto row = [proc](const char *what, const QString &no, bool user, bool source) {
            // mid(17) drops the common "sp_Insert_Pellor_" prefix, so "sp_Insert_Pellor_ByCopy"
            // and "blank number" give the tag "ByCopy blank number".
            const QByteArray tag = QByteArray(proc).mid(17) + ' ' + what;
            addBackendRows(tag.constData(), [=](QTestData &r) {
                r << QString::fromLatin1(proc) << no << user << source;
            });
        };
        row("blank number", QString(), true, true);
        row("number of blanks", QStringLiteral("   "), true, true);
        // XJ-001 already exists, so the number must be compared without regard to letter case.
        row("duplicate in another letter case", QStringLiteral("xj-001"), true, true);
        // A trailing blank must not make a number new; it is compared after trimming.
        row("duplicate with trailing blank", QStringLiteral("XJ-001 "), true, true);
        // Fifty-one characters must be refused rather than stored shortened to some other number.
        row("longer than the column", QString(51, QLatin1Char('X')), true, true);
        row("unknown user", QStringLiteral("XJ-NEW"), false, true);
        // Only the copy takes a source sheet, so this row exists only for ByCopy.
        if (QByteArray(proc).endsWith("ByCopy"))
            row("missing source", QStringLiteral("XJ-NEW"), true, false);
    }
}

void TstProcedures::creationRefused()
{
    PELLOR_SUITE_FIXTURE(f);
    QFETCH(QString, proc);
    QFETCH(QString, quoteNo);
    QFETCH(bool, knownUser);
    QFETCH(bool, knownSource);
    const int user = f.addUser(QStringLiteral("张伟"));
    // One sheet with two lines; whatever the refusal, these counts must still be 1 and 2
    // afterwards.
    const int source = f.addSheet(QStringLiteral("XJ-001"), user, 2);
    const bool byCopy = proc.endsWith(QLatin1String("ByCopy"));

    Call c(f.connection(), proc);
    // The copy names its number parameter @QUOTENO, the blank insert names it @QuoteNo.
    c.set(byCopy ? QStringLiteral("@QUOTENO") : QStringLiteral("@QuoteNo"), quoteNo)
        .set(QStringLiteral("@Users"), knownUser ? user : user + 100)
        .set(QStringLiteral("@Projector"), QStringLiteral("张伟"));
    if (byCopy)
        c.set(QStringLiteral("@SrcPellor"), knownSource ? source : source + 100);
    c.run();
    QVERIFY(!c.text(QStringLiteral("@ERRORMSG")).isEmpty());
    // No key may come back on refusal; a null output reads as 0.
    QVERIFY(c.out(byCopy ? QStringLiteral("@DESTQUOTE") : QStringLiteral("@NewQuote")).toInt() < 1);
    QCOMPARE(f.count(QStringLiteral("Pellor")), 1);
    QCOMPARE(f.count(QStringLiteral("PellorGoods")), 2);
}

void TstProcedures::insertByCopy()
{
    PELLOR_SUITE_FIXTURE(f);
    const int owner = f.addUser(QStringLiteral("张伟"));
    const int copier = f.addUser(QStringLiteral("王芳"));
    // The supplier and its contact feed the header that the copy has to carry over.
    const int firm = f.addSupplier(QStringLiteral("华盛塑料"), QStringLiteral("陈静"));
    // Locked and Replied are set on the source, so the checks can show that the copy resets them;
    // QuoteDate is in the past, so the copy's date can be told apart.
    const QVariantMap header{{QStringLiteral("Nfirm"), firm},
                             {QStringLiteral("Contacter"), QStringLiteral("陈静")},
                             {QStringLiteral("Terms"), QStringLiteral("FOB 宁波")},
                             {QStringLiteral("Currency"), QStringLiteral("USD")},
                             {QStringLiteral("ToPort"), QStringLiteral("上海")},
                             {QStringLiteral("Packings"), QStringLiteral("彩盒包装")},
                             {QStringLiteral("Remark"), QStringLiteral("请尽快回复")},
                             {QStringLiteral("Projector"), QStringLiteral("张伟")},
                             {QStringLiteral("Locked"), true},
                             {QStringLiteral("Replied"), true},
                             {QStringLiteral("Updater"), QStringLiteral("张伟")},
                             {QStringLiteral("QuoteDate"), QDateTime(QDate(2024, 3, 1), QTime(0, 0))}};
    const int source = f.addSheet(QStringLiteral("XJ-SRC"), owner, 0, header);
    // A 20 by 10 image, stored on the first line and later compared byte for byte with the copy's.
    const QByteArray pic = SuiteFixture::jpeg(20, 10);
    // addLine returns the line's key, used below to show that the copy's keys are new.
    const QString l1 = f.addLine(source, 1, QStringLiteral("JT10001"),
                                 {{QStringLiteral("Picture"), pic}, {QStringLiteral("UnitCost"), 12.5},
                                  {QStringLiteral("Quantity"), 3000.0}, {QStringLiteral("Sampled"), true},
                                  {QStringLiteral("GoodsCName"), QStringLiteral("塑料收纳盒")},
                                  {QStringLiteral("NullField3"), QStringLiteral("备注三")}});
    const QString l2 = f.addLine(source, 2, QStringLiteral("JT10002"), {{QStringLiteral("PackVolume"), 0.123}});
    f.addFile(suite::DocPellor, source, QStringLiteral("/srv/询价/报价.xls"));

    Call c(f.connection(), QStringLiteral("sp_Insert_Pellor_ByCopy"));
    c.set(QStringLiteral("@QUOTENO"), QStringLiteral("XJ-COPY"))
        .set(QStringLiteral("@Users"), copier)
        .set(QStringLiteral("@Projector"), QStringLiteral("王芳"))
        .set(QStringLiteral("@SrcPellor"), source)
        .run();
    QCOMPARE(c.text(QStringLiteral("@ERRORMSG")), QString());
    const int copy = c.out(QStringLiteral("@DESTQUOTE")).toInt();
    QVERIFY(copy > 0 && copy != source);

    // Column indexes for the checks: 0 QuoteNo, 1 to 7 Nfirm to Remark, 8 Projector, 9 Users, 10
    // Locked, 11 Replied, 12 Updater, 13 QuoteDate, 14 Deleted.
    auto row = [&](int id) {
        auto rows = f.connection().selectRows(
            QStringLiteral("SELECT QuoteNo, Nfirm, Contacter, Terms, Currency, ToPort, Packings, Remark,"
                           " Projector, Users, Locked, Replied, Updater, QuoteDate, Deleted"
                           " FROM Pellor WHERE Pellor = :p"),
            {{QStringLiteral("p"), id}});
        return rows.value(0);
    };
    const QVariantList src = row(source), dst = row(copy);
    QCOMPARE(dst.at(0).toString(), QStringLiteral("XJ-COPY"));
    // Supplier, contact, terms, currency, port, packings and remark come from the source.
    for (int i = 1; i <= 7; ++i)
        QCOMPARE(dst.at(i).toString(), src.at(i).toString());
    // Projector and Users come from the call, not from the source.
    QCOMPARE(dst.at(8).toString(), QStringLiteral("王芳"));
    QCOMPARE(dst.at(9).toInt(), copier);
    QCOMPARE(dst.at(10).toBool(), false);   // the copy is not locked
    QCOMPARE(dst.at(11).toBool(), false);   // nor answered yet
    // Updater is not carried over; null and empty are both accepted.
    QVERIFY(dst.at(12).isNull() || dst.at(12).toString().isEmpty());
    // The copy is dated today, although the source says 2024-03-01.
    QCOMPARE(dst.at(13).toDateTime().date(), QDate::currentDate());
    QCOMPARE(dst.at(14).toBool(), false);

    // The lines: every column equal but the key and the sheet; new keys, never reused.
    const QString cols = QStringLiteral(
        "IndexNo, Goods, GoodsNo, GoodsCName, UnitCost, Quantity, PackVolume, NullField3, Sampled, Picture");
    // Both reads order lines by IndexNo, so row r of the copy pairs with row r of the source;
    // PLGoods is read last, at index 10.
    const auto srcLines = f.connection().selectRows(
        QStringLiteral("SELECT %1, PLGoods FROM PellorGoods WHERE Pellor = :p ORDER BY IndexNo").arg(cols),
        {{QStringLiteral("p"), source}});
    const auto dstLines = f.connection().selectRows(
        QStringLiteral("SELECT %1, PLGoods FROM PellorGoods WHERE Pellor = :p ORDER BY IndexNo").arg(cols),
        {{QStringLiteral("p"), copy}});
    QCOMPARE(dstLines.size(), 2);
    for (int r = 0; r < 2; ++r) {
        // The ten shared columns, Picture included, are compared as strings; the image is also
        // compared as bytes below.
        for (int i = 0; i < 10; ++i)
            QCOMPARE(dstLines[r].at(i).toString(), srcLines[r].at(i).toString());
        const QString key = dstLines[r].at(10).toString();
        // Each copied line gets a new braced key that differs from both source keys.
        QVERIFY2(isBracedGuid(key), qPrintable(key));
        QVERIFY(key != l1 && key != l2);
    }
    QVERIFY(dstLines[0].at(10) != dstLines[1].at(10));
    QCOMPARE(dstLines[0].at(9).toByteArray(), pic);

    // The file list entry is copied to the new sheet under the same file name.
    QCOMPARE(f.scalar(QStringLiteral("SELECT FileName FROM FILELIST WHERE Document = 9 AND Rec_id = :p"),
                      {{QStringLiteral("p"), copy}}).toString(),
             QStringLiteral("/srv/询价/报价.xls"));
    // The copier receives six rights rows on the new sheet.
    QCOMPARE(f.count(QStringLiteral("DocumentAURights"), QStringLiteral("DocumentID = :p AND Users = :u"),
                     {{QStringLiteral("p"), copy}, {QStringLiteral("u"), copier}}),
             6);
    // The source is untouched.
    QCOMPARE(f.count(QStringLiteral("PellorGoods"), QStringLiteral("Pellor = :p"), {{QStringLiteral("p"), source}}), 2);
    // Locked is still set on the source.
    QCOMPARE(row(source).at(10).toBool(), true);
}

void TstProcedures::runsInsideTheCallersTransaction()
{
    PELLOR_SUITE_FIXTURE(f);
    const int user = f.addUser(QStringLiteral("张伟"));
    db::Connection &conn = f.connection();
    // The transaction is opened before the call; the procedure has to leave it open, so rolling
    // back removes everything it wrote.
    conn.beginTrans();
    Call c(conn, QStringLiteral("sp_Insert_Pellor_ByNull"));
    c.set(QStringLiteral("@QuoteNo"), QStringLiteral("XJ-T")).set(QStringLiteral("@Users"), user).run();
    QVERIFY(c.out(QStringLiteral("@NewQuote")).toInt() > 0);
    QVERIFY(conn.inTransaction());
    conn.rollbackTrans();
    // The fixture had no sheets and no rights rows, so zero proves the procedure committed nothing
    // of its own.
    QCOMPARE(f.count(QStringLiteral("Pellor")), 0);
    QCOMPARE(f.count(QStringLiteral("DocumentAURights")), 0);
}

void TstProcedures::numberTakenMeanwhile_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("proc");
    // The tag is the procedure name without its common 17-character prefix, e.g. "ByAuto".
    for (const char *proc : {"sp_Insert_Pellor_ByNull", "sp_Insert_Pellor_ByCopy", "sp_Insert_Pellor_ByAuto"})
        addBackendRows(QByteArray(proc).mid(17).constData(),
                       [=](QTestData &r) { r << QString::fromLatin1(proc); });
}

// The number passes the procedure's check, then another workstation takes it
// before the insert: the procedure refuses in its message, naming the number,
// and leaves nothing behind, not even the sheets it made before (by quotation);
// the caller's transaction stays usable.
void TstProcedures::numberTakenMeanwhile()
{
    PELLOR_SUITE_FIXTURE(f);
    QFETCH(QString, proc);
    const int user = f.addUser(QStringLiteral("张伟"));
    // The source sheet exists in every row, but only the copy uses it.
    const int source = f.addSheet(QStringLiteral("XJ-001"), user, 2);
    const bool byAuto = proc.endsWith(QLatin1String("ByAuto"));
    const bool byCopy = proc.endsWith(QLatin1String("ByCopy"));
    int equote = 0;
    QString number = QStringLiteral("XJ-RACE");
    // Two lines of different suppliers make two sheets; the first takes its number, and the
    // second's number is made taken, so the refusal comes after one sheet was already inserted.
    if (byAuto) {
        // Two suppliers, two sheets: the second one's number is taken.
        equote = f.addEquote(QStringLiteral("BJ-1"), user);
        f.addEquoteGoods(equote, 1, f.addGoods(QStringLiteral("JT1"), f.addSupplier(QStringLiteral("厂A"))));
        f.addEquoteGoods(equote, 2, f.addGoods(QStringLiteral("JT2"), f.addSupplier(QStringLiteral("厂B"))));
        number = QStringLiteral("XJ%1-0002").arg(QDate::currentDate().year());
    }
    // From here on the given number becomes taken at the moment the procedure inserts it, after
    // the procedure's own check has passed.
    f.takeNumberAtInsert(number);
    // Baselines are counted after all the arranging, so the later checks measure only what the
    // calls added.
    const int sheetsBefore = f.count(QStringLiteral("Pellor"));
    const int linesBefore = f.count(QStringLiteral("PellorGoods"));
    const int rightsBefore = f.count(QStringLiteral("DocumentAURights"));

    db::Connection &conn = f.connection();
    conn.beginTrans();
    Call c(conn, proc);
    c.set(QStringLiteral("@Users"), user).set(QStringLiteral("@Projector"), QStringLiteral("张伟"));
    if (byAuto)
        c.set(QStringLiteral("@EQuote"), equote);
    else
        c.set(byCopy ? QStringLiteral("@QUOTENO") : QStringLiteral("@QuoteNo"), number);
    if (byCopy)
        c.set(QStringLiteral("@SrcPellor"), source);
    // A thrown error means the procedure failed instead of refusing. Rolling back first keeps the
    // connection out of an open transaction, since QFAIL returns from the function at once.
    try {
        c.run();
    } catch (const db::DbError &e) {
        conn.rollbackTrans();
        QFAIL(qPrintable(QStringLiteral("the procedure failed instead of refusing: ") + e.message()));
    }
    // The automatic procedure reports in @Msg, the other two in @ERRORMSG; the refusal has to name
    // the number and contain the given word.
    const QString refusal = c.text(byAuto ? QStringLiteral("@Msg") : QStringLiteral("@ERRORMSG"));
    QVERIFY2(refusal.contains(number) && refusal.contains(QStringLiteral("占用")), qPrintable(refusal));
    // For ByAuto an empty set means no sheets were made.
    if (byAuto)
        QCOMPARE(c.text(QStringLiteral("@PellorSet")), QString());
    else
        QVERIFY(c.out(byCopy ? QStringLiteral("@DESTQUOTE") : QStringLiteral("@NewQuote")).toInt() < 1);
    // The connection's error list stays empty, since the refusal is reported only through the
    // output.
    QVERIFY(conn.errors().isEmpty());   // a refusal, not an error to show

    // Still in the caller's transaction, which goes on working.
    QVERIFY(conn.inTransaction());
    // A second insert inside the same transaction has to succeed, which shows the refusal left the
    // transaction usable.
    Call next(conn, QStringLiteral("sp_Insert_Pellor_ByNull"));
    next.set(QStringLiteral("@QuoteNo"), QStringLiteral("XJ-NEXT")).set(QStringLiteral("@Users"), user).run();
    QCOMPARE(next.text(QStringLiteral("@ERRORMSG")), QString());
    conn.commitTrans();
    // After commit only the XJ-NEXT sheet is new: no lines were added, and the refused call left
    // no rights, since the count skips the new sheet's own.
    QCOMPARE(f.count(QStringLiteral("Pellor")), sheetsBefore + 1);
    QCOMPARE(f.count(QStringLiteral("PellorGoods")), linesBefore);
    QCOMPARE(f.count(QStringLiteral("DocumentAURights"), QStringLiteral("DocumentID <> :p"),
                     {{QStringLiteral("p"), next.out(QStringLiteral("@NewQuote"))}}),
             rightsBefore);
}

void TstProcedures::newSheetRights_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("proc");
    QTest::addColumn<QString>("maker");
    QTest::addColumn<QString>("salesperson");
    // Each expected string has the sheetRights form with user keys swapped for the names used
    // below.
    QTest::addColumn<QString>("expected");   // see sheetRights; users named below
    // Sections: 一部 = a1 (its manager, the first member), a2, a3; 二部 = b1
    // (manager), b2; 三部 = c1. Users in that order: a1 = 1 ... c1 = 6.
    for (const char *proc : {"sp_Insert_Pellor_ByNull", "sp_Insert_Pellor_ByCopy", "sp_Insert_Pellor_ByAuto"}) {
        const QByteArray p = QByteArray(proc).mid(17);
        // The lambda captures p and proc by reference; it is called only within the same loop
        // iteration, while both are alive.
        auto row = [&](const char *what, const char *maker, const char *salesperson, const char *expected) {
            addBackendRows((p + ' ' + what).constData(), [=](QTestData &r) {
                r << QString::fromLatin1(proc) << QString::fromLatin1(maker)
                  << QString::fromUtf8(salesperson) << QString::fromLatin1(expected);
            });
        };
        // a2 makes the sheet for himself: he holds all six rights, the section's manager a1 gets
        // 1, 2 and 5, and the colleague a3 gets 1.
        row("for himself", "a2", "a2", "a1:1,2,5;a2:1,2,4,5,14,15;a3:1");
        // When the manager makes it himself, he holds all six rights and the other members get 1.
        row("by the manager", "a1", "a1", "a1:1,2,4,5,14,15;a2:1;a3:1");
        // The salesperson is in another section, so both sections get rights: b1 as manager gets
        // 1, 2 and 5, b2 gets all six, and c1 gets nothing.
        row("for another section", "a2", "b2",
            "a1:1,2,5;a2:1,2,4,5,14,15;a3:1;b1:1,2,5;b2:1,2,4,5,14,15");
        // The salesperson name matches no user, so only the maker's section gets rights.
        row("salesperson not a user", "a3", "外聘", "a1:1,2,5;a2:1;a3:1,2,4,5,14,15");
        // x belongs to no section (section 0), so only x gets rights.
        row("maker without section", "x", "x", "x:1,2,4,5,14,15");
    }
}

// Every way of making a sheet gives the same rights: the maker and the
// salesperson it is made for hold all, their sections' colleagues may look and
// each section's manager may also change and print.
void TstProcedures::newSheetRights()
{
    PELLOR_SUITE_FIXTURE(f);
    QFETCH(QString, proc);
    QFETCH(QString, maker);
    QFETCH(QString, salesperson);
    QFETCH(QString, expected);
    // Three sections; c1 alone in the third section gets rights in no row.
    const int a = f.addSection(QStringLiteral("一部")), b = f.addSection(QStringLiteral("二部")),
              cs = f.addSection(QStringLiteral("三部"));
    QMap<QString, int> ids;
    // Users are added in the listed order, so their keys ascend a1 to x; x gets section 0.
    for (const auto &u : {qMakePair("a1", a), qMakePair("a2", a), qMakePair("a3", a), qMakePair("b1", b),
                          qMakePair("b2", b), qMakePair("c1", cs), qMakePair("x", 0)})
        ids[QString::fromLatin1(u.first)] = f.addUser(QString::fromLatin1(u.first), false, u.second);
    const int admin = f.addUser(QStringLiteral("admin"), true);
    // The source sheet has one line, and the quotation has one line of one supplier, so ByAuto
    // also makes exactly one sheet.
    const int source = f.addSheet(QStringLiteral("XJ-SRC"), admin, 1);
    const int q = f.addEquote(QStringLiteral("BJ-1"), admin);
    f.addEquoteGoods(q, 1, f.addGoods(QStringLiteral("JT1"), f.addSupplier(QStringLiteral("厂A"))));

    Call c(f.connection(), proc);
    // The salesperson goes in by name through @Projector, which is how a name that matches no user
    // can be passed.
    c.set(QStringLiteral("@Users"), ids.value(maker)).set(QStringLiteral("@Projector"), salesperson);
    int id = 0;
    if (proc.endsWith(QLatin1String("ByNull"))) {
        c.set(QStringLiteral("@QuoteNo"), QStringLiteral("XJ-NEW")).run();
        id = c.out(QStringLiteral("@NewQuote")).toInt();
    } else if (proc.endsWith(QLatin1String("ByCopy"))) {
        c.set(QStringLiteral("@QUOTENO"), QStringLiteral("XJ-NEW")).set(QStringLiteral("@SrcPellor"), source).run();
        id = c.out(QStringLiteral("@DESTQUOTE")).toInt();
    } else {
        c.set(QStringLiteral("@EQuote"), q).run();
        // ByAuto reports its sheets as a parenthesised list; with one supplier it is "(k)", so
        // stripping both parentheses leaves the key.
        id = c.text(QStringLiteral("@PellorSet")).remove(QLatin1Char('(')).remove(QLatin1Char(')')).toInt();
    }
    QVERIFY(id > 0);
    QString got = sheetRights(f, id);
    // Each key is replaced only at the start of an entry, before its colon; for a1 = 1,
    // "1:1,2,5;2:1" becomes "a1:1,2,5;2:1", and right numbers after a colon are left alone.
    for (auto it = ids.cbegin(); it != ids.cend(); ++it)
        got.replace(QRegularExpression(QStringLiteral("(^|;)%1:").arg(it.value())),
                    QStringLiteral("\\1%1:").arg(it.key()));
    // Names sort as the keys do (a1 < a2 < ... < x), so the order holds.
    QCOMPARE(got, expected);
}

// ---------------------------------------------------------------------------

void TstProcedures::byAutoOneSheetPerSupplier()
{
    PELLOR_SUITE_FIXTURE(f);
    const int user = f.addUser(QStringLiteral("张伟"));
    // The first supplier has a contact and payment terms, both checked on its sheet below.
    const int a = f.addSupplier(QStringLiteral("华盛塑料"), QStringLiteral("陈静"), QStringLiteral("月结60天"));
    const int b = f.addSupplier(QStringLiteral("永兴五金"), QStringLiteral("刘洋"));
    // Two units in different unit systems; insert returns the new key.
    const int pcs = int(f.insert(QStringLiteral("Unit"), {{QStringLiteral("CName"), QStringLiteral("个")},
                                                          {QStringLiteral("Usys"), 0}}));
    const int english = int(f.insert(QStringLiteral("Unit"), {{QStringLiteral("CName"), QStringLiteral("PCS")},
                                                              {QStringLiteral("Usys"), 1}}));
    const int red = int(f.insert(QStringLiteral("Color"), {{QStringLiteral("Name"), QStringLiteral("红色")}}));
    const int box = int(f.insert(QStringLiteral("PackMaterial"), {{QStringLiteral("CName"), QStringLiteral("彩盒")}}));
    const int g1 = f.addGoods(QStringLiteral("JT1"), a);
    const int g2 = f.addGoods(QStringLiteral("JT2"), b);
    const int g3 = f.addGoods(QStringLiteral("JT3"), a);
    const int year = QDate::currentDate().year();
    // A sheet numbered 0041 of the current year exists, so the new sheets are numbered 0042 and
    // 0043.
    f.addSheet(QStringLiteral("XJ%1-0041").arg(year), user);   // numbering goes on from here

    const int q = f.addEquote(QStringLiteral("BJ-7"), user);
    f.addEquoteGoods(q, 1, g1, {{QStringLiteral("Unit"), pcs}, {QStringLiteral("Color"), red},
                                {QStringLiteral("OutterMat"), box}, {QStringLiteral("Quantity"), 500.0}});
    f.addEquoteGoods(q, 2, g2, {{QStringLiteral("Unit"), english}});
    // 120 characters, kept in full on the new line.
    f.addEquoteGoods(q, 3, g3, {{QStringLiteral("NullField3"), QString(120, QLatin1Char('n'))}});

    Call c(f.connection(), QStringLiteral("sp_Insert_Pellor_ByAuto"));
    c.set(QStringLiteral("@EQuote"), q).set(QStringLiteral("@Users"), user).set(QStringLiteral("@Projector"), QStringLiteral("王芳")).run();
    QCOMPARE(c.text(QStringLiteral("@Msg")), QString());
    // 1 means every line had a supplier and sheets were made.
    QCOMPARE(c.out(QStringLiteral("@NfirmOk")).toInt(), 1);
    const QString set = c.text(QStringLiteral("@PellorSet"));
    // The set has the form "(k1,k2)", one key per sheet.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\(\\d+,\\d+\\)$")).match(set).hasMatch(), qPrintable(set));

    // The set follows " where Pellor in " directly, as the wizard uses it.
    const auto sheets = f.connection().selectRows(
        QStringLiteral("SELECT Pellor, QuoteNo, Nfirm, Contacter, PayTerms, Projector, Users FROM Pellor"
                       " WHERE Pellor in ") + set + QStringLiteral(" ORDER BY QuoteNo"));
    QCOMPARE(sheets.size(), 2);
    QCOMPARE(sheets[0].at(1).toString(), QStringLiteral("XJ%1-0042").arg(year));
    QCOMPARE(sheets[1].at(1).toString(), QStringLiteral("XJ%1-0043").arg(year));
    QCOMPARE(sheets[0].at(2).toInt(), a);    // suppliers in the order they first appear
    QCOMPARE(sheets[1].at(2).toInt(), b);
    QCOMPARE(sheets[0].at(3).toString(), QStringLiteral("陈静"));
    QCOMPARE(sheets[0].at(4).toString(), QStringLiteral("月结60天"));
    QCOMPARE(sheets[0].at(5).toString(), QStringLiteral("王芳"));
    QCOMPARE(sheets[0].at(6).toInt(), user);

    const auto linesA = f.connection().selectRows(
        QStringLiteral("SELECT IndexNo, GoodsNo, Goods, Unit, Color, OutterMat, Quantity, NullField3, Sampled, PLGoods"
                       " FROM PellorGoods WHERE Pellor = :p ORDER BY IndexNo"),
        {{QStringLiteral("p"), sheets[0].at(0)}});
    QCOMPARE(linesA.size(), 2);
    QCOMPARE(linesA[0].at(0).toInt(), 1);
    QCOMPARE(linesA[0].at(1).toString(), QStringLiteral("JT1"));
    QCOMPARE(linesA[0].at(2).toInt(), g1);
    QCOMPARE(linesA[0].at(3).toString(), QStringLiteral("个"));     // keys become names
    QCOMPARE(linesA[0].at(4).toString(), QStringLiteral("红色"));
    QCOMPARE(linesA[0].at(5).toString(), QStringLiteral("彩盒"));
    QCOMPARE(linesA[0].at(6).toDouble(), 500.0);
    // The Sampled flag starts off on every new line.
    QCOMPARE(linesA[0].at(8).toBool(), false);
    QVERIFY(isBracedGuid(linesA[0].at(9).toString()));
    QCOMPARE(linesA[1].at(0).toInt(), 2);
    QCOMPARE(linesA[1].at(1).toString(), QStringLiteral("JT3"));
    QCOMPARE(linesA[1].at(7).toString().size(), 120);
    // A unit of another unit system has no name in system 0.
    const QVariant unitB = f.scalar(QStringLiteral("SELECT Unit FROM PellorGoods WHERE Pellor = :p"),
                                    {{QStringLiteral("p"), sheets[1].at(0)}});
    // b's unit is of system 1, so the name looked up in system 0 is null or empty.
    QVERIFY(unitB.isNull() || unitB.toString().isEmpty());
    // The maker holds right 1 on both new sheets.
    QCOMPARE(f.count(QStringLiteral("DocumentAURights"), QStringLiteral("Users = :u AND Rights = 1"),
                     {{QStringLiteral("u"), user}}),
             2);
}

void TstProcedures::byAutoGoodsWithoutSupplier()
{
    PELLOR_SUITE_FIXTURE(f);
    const int user = f.addUser(QStringLiteral("张伟"));
    const int a = f.addSupplier(QStringLiteral("华盛塑料"));
    const int gone = f.addSupplier(QStringLiteral("已注销"));
    // The supplier is deleted after the goods that use it, leaving JT3 pointing at a supplier that
    // no longer exists.
    f.execute(QStringLiteral("DELETE FROM Nfirm WHERE Nfirm = :n"), {{QStringLiteral("n"), gone}});
    const int ok = f.addGoods(QStringLiteral("JT1"), a);
    // Supplier 0 means none; the customer goods number is given so the listing can show it.
    const int none = f.addGoods(QStringLiteral("JT2"), 0, {{QStringLiteral("FGoodsNo"), QStringLiteral("C-2")}});
    const int orphan = f.addGoods(QStringLiteral("JT3"), gone);
    const int q = f.addEquote(QStringLiteral("BJ-8"), user);
    f.addEquoteGoods(q, 1, ok);
    f.addEquoteGoods(q, 2, none);
    f.addEquoteGoods(q, 3, orphan);
    // A line whose goods are no longer in the goods master.
    f.addEquoteGoods(q, 4, 0, {{QStringLiteral("Goods"), 9999}, {QStringLiteral("GoodsNo"), QStringLiteral("JT9")},
                               {QStringLiteral("GoodsEName"), QStringLiteral("LOST")}});

    Call c(f.connection(), QStringLiteral("sp_Insert_Pellor_ByAuto"));
    c.set(QStringLiteral("@EQuote"), q).set(QStringLiteral("@Users"), user).set(QStringLiteral("@Projector"), QStringLiteral("张伟")).run();
    // 0 reports goods without a supplier, and no sheet is made.
    QCOMPARE(c.out(QStringLiteral("@NfirmOk")).toInt(), 0);
    QCOMPARE(f.count(QStringLiteral("Pellor")), 0);

    // Run as a query, the same call lists the goods without supplier.
    c.sp.open();
    const db::ProcResultSet &rs = c.sp.resultSet();
    QCOMPARE(rs.columns, (QStringList{QStringLiteral("INDEXNO"), QStringLiteral("GOODSNO"),
                                      QStringLiteral("FGOODSNO"), QStringLiteral("GOODSENAME")}));
    QCOMPARE(rs.rows.size(), 3);
    QCOMPARE(rs.rows[0].at(0).toInt(), 2);
    QCOMPARE(rs.rows[0].at(1).toString(), QStringLiteral("JT2"));
    QCOMPARE(rs.rows[0].at(2).toString(), QStringLiteral("C-2"));
    QCOMPARE(rs.rows[0].at(3).toString(), QStringLiteral("Goods JT2"));
    QCOMPARE(rs.rows[1].at(1).toString(), QStringLiteral("JT3"));
    // Goods 9999 is not in the master, so "LOST" can only come from the quotation line itself.
    QCOMPARE(rs.rows[2].at(3).toString(), QStringLiteral("LOST"));
    QCOMPARE(f.count(QStringLiteral("Pellor")), 0);
}

void TstProcedures::byAutoEmptyQuotation()
{
    PELLOR_SUITE_FIXTURE(f);
    const int user = f.addUser(QStringLiteral("张伟"));
    const int q = f.addEquote(QStringLiteral("BJ-9"), user);
    Call c(f.connection(), QStringLiteral("sp_Insert_Pellor_ByAuto"));
    // Read before run: the values the refreshed declaration gives @Msg and @NfirmOk.
    QCOMPARE(c.out(QStringLiteral("@Msg")).toString(), kNoGoods);        // the declared initial value
    QCOMPARE(c.out(QStringLiteral("@NfirmOk")).toInt(), 1);
    // A caller that reuses its parameters after a success (blank message) still
    // learns that nothing was made.
    c.set(QStringLiteral("@Msg"), QString()).set(QStringLiteral("@PellorSet"), QStringLiteral("(1)"));
    c.set(QStringLiteral("@EQuote"), q).set(QStringLiteral("@Users"), user).run();
    QCOMPARE(c.text(QStringLiteral("@Msg")), kNoGoods);
    QCOMPARE(c.text(QStringLiteral("@PellorSet")), QString());
    QCOMPARE(f.count(QStringLiteral("Pellor")), 0);
}

// ---------------------------------------------------------------------------

void TstProcedures::samplesPerSupplier()
{
    PELLOR_SUITE_FIXTURE(f);
    const int user = f.addUser(QStringLiteral("张伟"));
    // The sheet's own supplier, which receives the temporary goods.
    const int own = f.addSupplier(QStringLiteral("本厂"), QStringLiteral("周杰"));
    const int a = f.addSupplier(QStringLiteral("华盛塑料"), QStringLiteral("陈静"));
    const int b = f.addSupplier(QStringLiteral("永兴五金"));
    const int ga = f.addGoods(QStringLiteral("JT1"), a);
    const int gb = f.addGoods(QStringLiteral("JT2"), b);
    const int sheet = f.addSheet(QStringLiteral("XJ-S"), user, 0, {{QStringLiteral("Nfirm"), own}});
    f.addLine(sheet, 1, QStringLiteral("JT1"), {{QStringLiteral("Goods"), ga}, {QStringLiteral("Sampled"), true}});
    f.addLine(sheet, 2, QStringLiteral("JT2"), {{QStringLiteral("Goods"), gb}, {QStringLiteral("Sampled"), true}});
    f.addLine(sheet, 3, QStringLiteral("JT1"), {{QStringLiteral("Goods"), ga}, {QStringLiteral("Sampled"), false}});
    // A temporary goods goes to the sheet's own supplier.
    f.addLine(sheet, 4, QStringLiteral("TMP-1"), {{QStringLiteral("Sampled"), true}});
    f.addLine(sheet, 5, QStringLiteral("JT1"), {{QStringLiteral("Goods"), ga}, {QStringLiteral("Sampled"), true}});

    Call c(f.connection(), QStringLiteral("sp_Create_Sample_ByPellor"));
    // DeleteOld is set, but no earlier samples exist here.
    c.set(QStringLiteral("@Pellor"), sheet).set(QStringLiteral("@Users"), user).set(QStringLiteral("@DeleteOld"), true).run();
    QCOMPARE(c.text(QStringLiteral("@ErrorMsg")), QString());

    const auto samples = f.connection().selectRows(
        QStringLiteral("SELECT Sample, Nfirm, QuoteNo, SampleNo, Contacter,"
                       " (SELECT COUNT(*) FROM SampleGoods WHERE SampleGoods.Sample = Sample.Sample)"
                       " FROM Sample ORDER BY Sample"));
    QCOMPARE(samples.size(), 3);
    QCOMPARE(samples[0].at(1).toInt(), a);
    QCOMPARE(samples[0].at(5).toInt(), 2);     // lines 1 and 5
    QCOMPARE(samples[0].at(4).toString(), QStringLiteral("陈静"));
    QCOMPARE(samples[1].at(1).toInt(), b);
    QCOMPARE(samples[1].at(5).toInt(), 1);
    QCOMPARE(samples[2].at(1).toInt(), own);
    QCOMPARE(samples[2].at(5).toInt(), 1);
    QSet<QString> numbers;
    for (const auto &s : samples) {
        QCOMPARE(s.at(2).toString(), QStringLiteral("XJ-S"));   // the window lists them by this
        numbers.insert(s.at(3).toString());
    }
    // Every sample gets its own SampleNo.
    QCOMPARE(numbers.size(), 3);
    QCOMPARE(f.scalar(QStringLiteral("SELECT GoodsNo FROM SampleGoods WHERE Sample = :s AND IndexNo = 2"),
                      {{QStringLiteral("s"), samples[0].at(0)}}).toString(),
             QStringLiteral("JT1"));
}

void TstProcedures::samplesDeleteOld_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<bool>("deleteOld");
    addBackendRows("delete old", [](QTestData &r) { r << true; });
    addBackendRows("keep old", [](QTestData &r) { r << false; });
}

void TstProcedures::samplesDeleteOld()
{
    PELLOR_SUITE_FIXTURE(f);
    QFETCH(bool, deleteOld);
    const int user = f.addUser(QStringLiteral("张伟"));
    const int a = f.addSupplier(QStringLiteral("华盛塑料"));
    const int sheet = f.addSheet(QStringLiteral("XJ-S"), user, 0, {{QStringLiteral("Nfirm"), a}});
    f.addLine(sheet, 1, QStringLiteral("JT1"), {{QStringLiteral("Sampled"), true}});
    // An earlier sample of the same sheet number with one line, and one of another number that
    // must survive in both rows.
    const int old = int(f.insert(QStringLiteral("Sample"), {{QStringLiteral("SampleNo"), QStringLiteral("YP-OLD")},
                                                            {QStringLiteral("QuoteNo"), QStringLiteral("XJ-S")}}));
    f.insert(QStringLiteral("SampleGoods"), {{QStringLiteral("Sample"), old}, {QStringLiteral("IndexNo"), 1}});
    const int foreign = int(f.insert(QStringLiteral("Sample"), {{QStringLiteral("SampleNo"), QStringLiteral("YP-X")},
                                                                {QStringLiteral("QuoteNo"), QStringLiteral("XJ-T")}}));
    f.insert(QStringLiteral("SampleGoods"), {{QStringLiteral("Sample"), foreign}, {QStringLiteral("IndexNo"), 1}});

    Call c(f.connection(), QStringLiteral("sp_Create_Sample_ByPellor"));
    c.set(QStringLiteral("@Pellor"), sheet).set(QStringLiteral("@Users"), user).set(QStringLiteral("@DeleteOld"), deleteOld).run();
    QCOMPARE(c.text(QStringLiteral("@ErrorMsg")), QString());
    // The new sample is always there; the old one remains only when DeleteOld is false.
    QCOMPARE(f.count(QStringLiteral("Sample"), QStringLiteral("QuoteNo = 'XJ-S'")), deleteOld ? 1 : 2);
    // Deleting an old sample removes its lines too.
    QCOMPARE(f.count(QStringLiteral("SampleGoods"), QStringLiteral("Sample = :s"), {{QStringLiteral("s"), old}}),
             deleteOld ? 0 : 1);
    // The sample of XJ-T and its line survive whatever DeleteOld says.
    QCOMPARE(f.count(QStringLiteral("Sample"), QStringLiteral("QuoteNo = 'XJ-T'")), 1);
    QCOMPARE(f.count(QStringLiteral("SampleGoods"), QStringLiteral("Sample = :s"), {{QStringLiteral("s"), foreign}}), 1);
}

void TstProcedures::samplesNothingMarked()
{
    PELLOR_SUITE_FIXTURE(f);
    const int user = f.addUser(QStringLiteral("张伟"));
    // The two lines are created without setting Sampled, so no line is marked for sampling.
    const int sheet = f.addSheet(QStringLiteral("XJ-S"), user, 2);
    f.insert(QStringLiteral("Sample"), {{QStringLiteral("SampleNo"), QStringLiteral("YP-OLD")},
                                        {QStringLiteral("QuoteNo"), QStringLiteral("XJ-S")}});
    Call c(f.connection(), QStringLiteral("sp_Create_Sample_ByPellor"));
    c.set(QStringLiteral("@Pellor"), sheet).set(QStringLiteral("@Users"), user).set(QStringLiteral("@DeleteOld"), true).run();
    // The call is refused with a message, even though DeleteOld is set.
    QVERIFY(!c.text(QStringLiteral("@ErrorMsg")).isEmpty());
    // A refusal deletes nothing.
    QCOMPARE(f.count(QStringLiteral("Sample")), 1);
}

QTEST_MAIN(TstProcedures)
#include "tst_procedures.moc"
