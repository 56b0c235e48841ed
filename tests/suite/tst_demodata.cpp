// The demo company: believable counts and relations, real pictures, a password the
// cipher gives back, the same data from the same seed, and the scalable mode.
#include "hostlibs/cifrex/Cipher.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/StoredProc.h"
#include "suite/DemoData.h"
#include "suite/Procedures.h"
#include "suite/Schema.h"
#include "tests/support/SuiteFixture.h"
#include "tests/support/TestEnv.h"

#include <QCryptographicHash>
#include <QImage>
#include <algorithm>
#include <array>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace pellor;
using pellor::test::Backend;
using pellor::test::SuiteFixture;

namespace {

// Returns the first column of the first row as an int; QVariant::toInt gives 0 for a NULL result,
// so an aggregate such as MIN over no rows also reads as 0.
int count(db::Connection &c, const QString &sql)
{
    return c.scalar(sql).toInt();
}

// A digest of what a run produced, to compare two runs.
QByteArray fingerprint(db::Connection &c)
{
    // Hashes four queries' rows in a fixed ORDER BY, so two databases with equal content give
    // equal digests however their rows are stored; the Picture column is included, so generated
    // images must repeat too.
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const char *sql : {"SELECT QuoteNo, Nfirm, Users, Terms FROM Pellor ORDER BY Pellor",
                            "SELECT PLGoods, GoodsNo, Quantity, UnitCost FROM PellorGoods ORDER BY PLGoods",
                            "SELECT GoodsNo, GoodsCName, Nfirm, Picture FROM Goods ORDER BY Goods",
                            "SELECT Users, Document, Rights FROM UsersRights ORDER BY Users, Document, Rights"})
        for (const QVariantList &row : c.selectRows(QString::fromLatin1(sql)))
            for (const QVariant &v : row)
                h.addData(v.toByteArray() + '|');
    // The raw 20-byte SHA-1 digest; the '|' added after each value keeps "ab","c" and "a","bc"
    // from hashing the same.
    return h.result();
}

} // namespace

// QtTest runs each private slot as a test in declaration order, after initTestCase; every test
// builds its own demo in a fresh QTemporaryDir, or through the fixture.
class TstDemoData : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void demoCompany();
    void clerkWouldRecogniseIt();
    void sameSeedSameData();
    void scaledSheetsAndRightsKnob();
    void keyNumbersThatDoNotMatchAreRefused();
    // Adds the backend column, so QtTest runs fillsPostgreSQLToo once for each row added there.
    void fillsPostgreSQLToo_data() { SuiteFixture::addBackendColumn(); }
    void fillsPostgreSQLToo();

private:
    // Created in initTestCase and kept for the whole run.
    std::unique_ptr<test::TestEnv> m_env;
};

void TstDemoData::initTestCase()
{
    // Qt's test mode points QStandardPaths at test locations; it is set before the environment is
    // built, so any path resolved afterwards is a test one.
    QStandardPaths::setTestModeEnabled(true);
    m_env = std::make_unique<test::TestEnv>();
    // Registered once, before any test calls the sp_… procedures by name through db::StoredProc.
    suite::registerProcedures();
}

// Builds the default demo and checks counts, parent links, rights, pictures, the ciphered
// password, the procedures, and that a second demo replaces the first.
void TstDemoData::demoCompany()
{
    // The directory and both demos made in it are removed when the test ends.
    QTemporaryDir tmp;
    suite::DemoOptions o;
    // A non-ASCII password, so the cipher round trip is checked on Unicode and not only ASCII.
    o.adminPassword = QStringLiteral("秘密-sa-7");
    const suite::DemoSummary s = suite::createDemo(tmp.path(), o);
    QCOMPARE(s.sheets, 300);
    db::Connection c(s.connectionString);
    c.open();

    QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM Users")), 20);
    QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM Users WHERE IsSuper = 1")), 1);
    QCOMPARE(c.scalar(QStringLiteral("SELECT UserName FROM Users WHERE IsSuper = 1")).toString(), QStringLiteral("admin"));
    QCOMPARE(count(c, QStringLiteral("SELECT COUNT(DISTINCT Sections) FROM Users")), 3);
    QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM Nfirm")), 60);
    // At least one NFirmMan row for each of the 60 Nfirm rows.
    QVERIFY(count(c, QStringLiteral("SELECT COUNT(*) FROM NFirmMan")) >= 60);
    QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM Goods")), 2000);
    QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM Pellor")), 300);
    QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM EQuote")), 50);
    // The line total is not fixed; it must equal what createDemo reports.
    QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM PellorGoods")), s.lines);
    // Counts sheets with fewer than 5 or more than 40 lines; the derived table needs its alias x
    // in SQL.
    QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM (SELECT Pellor FROM PellorGoods GROUP BY Pellor"
                                     " HAVING COUNT(*) < 5 OR COUNT(*) > 40) x")), 0);
    // Each of the 300 sheets has at least one line.
    QCOMPARE(count(c, QStringLiteral("SELECT COUNT(DISTINCT Pellor) FROM PellorGoods")), 300);
    for (const char *table : {"EquoteGoods", "GNfirm", "Purchase", "PurchaseGoods", "Sample", "SampleGoods",
                              "GoodsImage", "KindsForUser", "FILELIST", "City", "PriceTerms", "Currency", "TFDef"})
        QVERIFY2(count(c, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table))) > 0, table);
    QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM PellorCfg")), 1);
    // Exactly seven Alert rows carry one of these codes.
    QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM Alert WHERE Code IN (101, 108, 111, 115, 1001, 1002, 1003)")), 7);
    QVERIFY(count(c, QStringLiteral("SELECT BeforeDays FROM Alert WHERE Code = 1003")) > 0);

    // Three levels of categories, every one below the top under an existing parent;
    // goods hang on the lowest level.
    for (int len : {2, 4, 6})
        QVERIFY(count(c, QStringLiteral("SELECT COUNT(*) FROM Kinds WHERE LENGTH(Code) = %1").arg(len)) > 0);
    // A parent code is the child's code minus its last two characters: "051203" needs "0512", and
    // "0512" needs "05"; codes of length 2 are the top and are skipped.
    QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM Kinds k WHERE LENGTH(k.Code) > 2 AND NOT EXISTS"
                                     " (SELECT 1 FROM Kinds p WHERE p.Code = SUBSTR(k.Code, 1, LENGTH(k.Code) - 2))")), 0);
    // All 2000 goods sit on six-character codes, the lowest level.
    QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM Goods g JOIN Kinds k ON k.Kinds = g.Kinds"
                                     " WHERE LENGTH(k.Code) = 6")), 2000);

    // Lines point at goods that exist (or are temporary goods); supplier prices and
    // unit names resolve.
    QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM PellorGoods a WHERE a.Goods IS NOT NULL"
                                     " AND NOT EXISTS (SELECT 1 FROM Goods g WHERE g.Goods = a.Goods)")), 0);
    // Lines with a NULL Goods are the temporary goods; at least one must exist so that case is
    // exercised.
    QVERIFY(count(c, QStringLiteral("SELECT COUNT(*) FROM PellorGoods WHERE Goods IS NULL")) > 0);
    // A unit name on a line must match the CName of a Unit row whose Usys is 0.
    QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM PellorGoods a WHERE a.Unit IS NOT NULL AND NOT EXISTS"
                                     " (SELECT 1 FROM Unit u WHERE u.CName = a.Unit AND u.Usys = 0)")), 0);
    // Goods without a supplier must exist; the quotation checks below depend on them.
    QVERIFY(count(c, QStringLiteral("SELECT COUNT(*) FROM Goods WHERE Nfirm IS NULL")) > 0);

    // Rights matter: the owner holds his rights; somebody who is not a super user
    // sees fewer sheets than exist; some may not delete.
    QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM Pellor p WHERE NOT EXISTS (SELECT 1 FROM DocumentAURights r"
                                     " WHERE r.Document = 9 AND r.DocumentID = p.Pellor AND r.Users = p.Users"
                                     " AND r.Rights = 14 AND r.Flag = 1)")), 0);
    // For each non-super user, counts document 9 rights rows with Rights 1 and Flag 1, then takes
    // the smallest count.
    const int fewest = count(c, QStringLiteral("SELECT MIN(n) FROM (SELECT u.Users, (SELECT COUNT(*) FROM DocumentAURights r"
                                               " WHERE r.Users = u.Users AND r.Document = 9 AND r.Rights = 1 AND r.Flag = 1) n"
                                               " FROM Users u WHERE u.IsSuper = 0) x"));
    // Below 300 means some non-super user lacks that right on at least one sheet.
    QVERIFY(fewest < 300);
    // Staff who raise inquiry sheets from export quotations can see some of them.
    QVERIFY(count(c, QStringLiteral("SELECT COUNT(DISTINCT Users) FROM DocumentAURights"
                                    " WHERE Document = 2 AND Rights = 1 AND Flag = 1")) > 1);
    // Counts non-super users who hold no UsersRights row of document 9 with Rights 2 and Flag 1.
    QVERIFY(count(c, QStringLiteral("SELECT COUNT(*) FROM Users u WHERE u.IsSuper = 0 AND NOT EXISTS"
                                    " (SELECT 1 FROM UsersRights r WHERE r.Users = u.Users AND r.Document = 9"
                                    " AND r.Rights = 2 AND r.Flag = 1)")) > 0);

    // Pictures are real JPEGs of the promised size.
    const QByteArray jpeg = c.scalar(QStringLiteral("SELECT Picture FROM Goods WHERE Goods = 17")).toByteArray();
    // Reused below for the GoodsImage picture.
    QImage img;
    // Naming "JPEG" makes the load fail for any bytes that are not a JPEG, not merely any image.
    QVERIFY(img.loadFromData(jpeg, "JPEG"));
    // Both sides must lie between 64 and 160 pixels.
    QVERIFY(img.width() >= 64 && img.width() <= 160 && img.height() >= 64 && img.height() <= 160);
    QVERIFY(img.loadFromData(c.scalar(QStringLiteral("SELECT PICTURE FROM GoodsImage LIMIT 1")).toByteArray(), "JPEG"));

    // The administrator password deciphers with the default key numbers.
    db::Connection m(suite::sqliteConnectionString(tmp.path(), QStringLiteral("master")));
    // The password lives in a separate "master" database next to the company one, opened through
    // its own connection string.
    m.open();
    const QString stored = m.scalar(QStringLiteral("SELECT SAPASSWORD FROM SYSKEYROOM LIMIT 1")).toString();
    QVERIFY(!stored.isEmpty());
    // The stored form must not contain the plain text.
    QVERIFY(!stored.contains(QStringLiteral("sa-7")));
    // decipher returns an optional; an empty one on failure would not equal the expected password.
    QCOMPARE(cifrex::decipher(stored, cifrex::kDefaultModulus, cifrex::kDefaultPrivateExponent),
             std::optional<QString>(QStringLiteral("秘密-sa-7")));

    // The procedures work on the demo: a new sheet continues the numbering.
    db::StoredProc sn(&c);
    sn.setProcName(QStringLiteral("sp_GetNextSN;1"));
    sn.refreshParams();
    // The current highest QuoteNo goes in; the procedure returns the following number in @NEXTSN.
    sn.setParam(QStringLiteral("@CURRENTSN"), c.scalar(QStringLiteral("SELECT MAX(QuoteNo) FROM Pellor")));
    sn.execProc();
    db::StoredProc ins(&c);
    ins.setProcName(QStringLiteral("sp_Insert_Pellor_ByNull;1"));
    ins.refreshParams();
    // The number just produced becomes the new sheet's QuoteNo.
    ins.setParam(QStringLiteral("@QuoteNo"), sn.paramValue(QStringLiteral("@NEXTSN")));
    ins.setParam(QStringLiteral("@Users"), 2);
    ins.setParam(QStringLiteral("@Projector"), QStringLiteral("张伟"));
    ins.execProc();
    // An empty @ERRORMSG means the insert succeeded.
    QCOMPARE(ins.paramValue(QStringLiteral("@ERRORMSG")).toString(), QString());
    // With 300 sheets already present, the new key is 301.
    QCOMPARE(ins.paramValue(QStringLiteral("@NewQuote")).toInt(), 301);

    // A second demo into the same folder replaces the first.
    c.close();
    m.close();
    suite::DemoOptions small;
    small.goods = 20;
    small.sheets = 3;
    small.equotes = 1;
    small.purchases = 1;
    // No pictures, so the second demo is small.
    small.pictures = false;
    const suite::DemoSummary again = suite::createDemo(tmp.path(), small);
    db::Connection c2(again.connectionString);
    c2.open();
    // Three sheets, not 303, shows the old data was replaced rather than added to.
    QCOMPARE(count(c2, QStringLiteral("SELECT COUNT(*) FROM Pellor")), 3);
}

// Checks that the data makes practical sense: trades match goods, packing dimensions add up,
// prices use domestic terms, phone numbers carry local area codes, the quotation wizard behaves,
// and pictures show their colour.
void TstDemoData::clerkWouldRecogniseIt()
{
    QTemporaryDir tmp;
    suite::DemoOptions o;
    // A fixed date, so anything derived from today is the same on every run.
    o.today = QDate(2026, 2, 14);
    o.goods = 600;
    o.sheets = 40;
    o.equotes = 24;
    const suite::DemoSummary s = suite::createDemo(tmp.path(), o);
    db::Connection c(s.connectionString);
    c.open();

    // A factory makes the goods of its trade: a glass factory glassware, a
    // stationery factory what the stationery category holds.
    const struct {
        // trade is part of a factory name; rule is an SQL condition, on g or k, that every goods
        // of such a factory must meet.
        const char *trade, *rule;
    } trades[] = {
        {"玻璃制品", "g.Material = (SELECT Material FROM Material WHERE CName = '玻璃')"},
        {"陶瓷", "g.Material = (SELECT Material FROM Material WHERE CName = '陶瓷')"},
        {"文具", "k.Code LIKE '05%'"},
        {"五金工具", "k.Code LIKE '03%'"},
        {"玩具", "k.Code LIKE '04%'"},
    };
    // For each trade, such factories must have some goods, and none of those goods may break the
    // rule.
    for (const auto &t : trades) {
        // arg fills %1 and leaves the SQL % wildcards on either side, giving LIKE '%<trade>%'.
        const QString of = QStringLiteral("SELECT COUNT(*) FROM Goods g JOIN Nfirm n ON n.Nfirm = g.Nfirm"
                                          " JOIN Kinds k ON k.Kinds = g.Kinds WHERE n.Name LIKE '%%1%'")
                               .arg(QString::fromUtf8(t.trade));
        QVERIFY2(count(c, of) > 0, t.trade);
        // The same query with AND NOT (rule) counts the goods that break the rule; the join on
        // Kinds lets the rule use k.
        QVERIFY2(count(c, of + QStringLiteral(" AND NOT (%1)").arg(QString::fromLatin1(t.rule))) == 0, t.trade);
    }

    // Piece, inner box and carton fit inside each other, and the counts fill the
    // carton with whole inner boxes of pieces that fit in it.
    int checked = 0;
    // Column positions: 0 number, 1–3 piece, 4 inner quantity, 5–7 inner box, 8 carton quantity,
    // 9–11 carton, 12 volume, 13 net, 14 gross.
    for (const QVariantList &r : c.selectRows(QStringLiteral(
             "SELECT GoodsNo, GoodsL, GoodsW, GoodsH, InnerQty, InnerL, InnerW, InnerH, OutterQty,"
             " PackL, PackW, PackH, PackVolume, PackNet, PackGross FROM Goods"))) {
        // Sorting each triple makes fitting independent of orientation: a piece 10×30×20 becomes
        // {10,20,30} and fits a box {15,25,40} side by side.
        auto dims = [&r](int at) {
            std::array<double, 3> d{r[at].toDouble(), r[at + 1].toDouble(), r[at + 2].toDouble()};
            std::sort(d.begin(), d.end());
            return d;
        };
        // Compares the smallest side with the smallest side, the middle with the middle, and the
        // largest with the largest.
        auto fits = [](const std::array<double, 3> &in, const std::array<double, 3> &out) {
            return in[0] <= out[0] && in[1] <= out[1] && in[2] <= out[2];
        };
        auto volume = [](const std::array<double, 3> &d) { return d[0] * d[1] * d[2]; };
        const QString no = r[0].toString();
        const auto piece = dims(1), inner = dims(5), carton = dims(9);
        const int innerQty = r[4].toInt(), outterQty = r[8].toInt();
        QVERIFY2(piece[0] > 0 && outterQty > 0, qPrintable(no));
        // An inner quantity of 0 means no inner box, so only the piece against the carton is
        // checked.
        if (innerQty > 0) {
            QVERIFY2(fits(piece, inner) && fits(inner, carton), qPrintable(no));
            QVERIFY2(innerQty * volume(piece) <= volume(inner), qPrintable(no));
            // The carton holds whole inner boxes: 48 pieces with 12 per inner box gives 4 boxes,
            // and 48 % 12 is 0.
            QVERIFY2(outterQty % innerQty == 0, qPrintable(no));
            // Those 4 inner boxes must together fit within the carton's volume.
            QVERIFY2(outterQty / innerQty * volume(inner) <= volume(carton), qPrintable(no));
        } else {
            QVERIFY2(fits(piece, carton), qPrintable(no));
        }
        // Holds in both cases: all the carton's pieces together fit within its volume.
        QVERIFY2(outterQty * volume(piece) <= volume(carton), qPrintable(no));
        // The carton's volume as a clerk writes it: m3 to three places, a half up.
        QCOMPARE(qRound64(r[12].toDouble() * 1000), (qint64(volume(carton)) + 500) / 1000);
        // Gross weight must exceed net weight.
        QVERIFY2(r[14].toDouble() > r[13].toDouble(), qPrintable(no));
        ++checked;
    }
    // Confirms all 600 goods were checked and none skipped.
    QCOMPARE(checked, 600);

    // Domestic price terms, never an export term.
    for (const char *sql : {"SELECT Name FROM PriceTerms", "SELECT DISTINCT Terms FROM Pellor",
                            "SELECT Terms FROM PellorCfg"}) {
        const QVector<QVariantList> rows = c.selectRows(QString::fromLatin1(sql));
        // Each source must return rows, so the export-term check below is not vacuous.
        QVERIFY(!rows.isEmpty());
        for (const QVariantList &r : rows) {
            const QString t = r[0].toString();
            QVERIFY2(!t.contains(QStringLiteral("CIF")) && !t.contains(QStringLiteral("CFR"))
                         && !t.contains(QStringLiteral("FOB")) && !t.contains(QStringLiteral("EXW")),
                     qPrintable(t));
        }
    }
    // Each domestic term must appear in some PriceTerms name; the term is bound as a parameter and
    // wrapped in % wildcards.
    for (const QString &term : {QStringLiteral("出厂价"), QStringLiteral("送货到仓"), QStringLiteral("不含税")})
        QVERIFY2(c.scalar(QStringLiteral("SELECT COUNT(*) FROM PriceTerms WHERE Name LIKE :t"),
                                 {{QStringLiteral("t"), QLatin1Char('%') + term + QLatin1Char('%')}}).toInt() > 0,
                 qPrintable(term));

    // Telephone numbers carry the area code of the factory's town.
    const QHash<QString, QString> areaCodes{
        {QStringLiteral("宁波"), QStringLiteral("0574")}, {QStringLiteral("慈溪"), QStringLiteral("0574")},
        {QStringLiteral("余姚"), QStringLiteral("0574")}, {QStringLiteral("义乌"), QStringLiteral("0579")},
        {QStringLiteral("永康"), QStringLiteral("0579")}, {QStringLiteral("金华"), QStringLiteral("0579")},
        {QStringLiteral("温州"), QStringLiteral("0577")}, {QStringLiteral("台州"), QStringLiteral("0576")},
        {QStringLiteral("绍兴"), QStringLiteral("0575")}, {QStringLiteral("杭州"), QStringLiteral("0571")},
        {QStringLiteral("东莞"), QStringLiteral("0769")}, {QStringLiteral("佛山"), QStringLiteral("0757")},
        {QStringLiteral("深圳"), QStringLiteral("0755")}, {QStringLiteral("汕头"), QStringLiteral("0754")},
        {QStringLiteral("潮州"), QStringLiteral("0768")}, {QStringLiteral("泉州"), QStringLiteral("0595")},
        {QStringLiteral("厦门"), QStringLiteral("0592")}, {QStringLiteral("苏州"), QStringLiteral("0512")},
        {QStringLiteral("淄博"), QStringLiteral("0533")}, {QStringLiteral("阳江"), QStringLiteral("0662")}};
    // value() returns an empty string for a town that is not in the table, which the next check
    // rejects.
    for (const QVariantList &r : c.selectRows(QStringLiteral("SELECT City, Tel, Fax FROM Nfirm"))) {
        const QString code = areaCodes.value(r[0].toString());
        QVERIFY2(!code.isEmpty(), qPrintable(r[0].toString()));
        // The phone and fax numbers must both start with the town's code followed by '-'.
        QVERIFY2(r[1].toString().startsWith(code + QLatin1Char('-')), qPrintable(r[0].toString() + r[1].toString()));
        QVERIFY2(r[2].toString().startsWith(code + QLatin1Char('-')), qPrintable(r[0].toString() + r[2].toString()));
    }

    // Export quotations hold goods of two to four factories; a few hold goods
    // without a supplier.
    const QString factoriesPerQuote = QStringLiteral(
        "SELECT q.EQuote, (SELECT COUNT(DISTINCT g.Nfirm) FROM EquoteGoods a JOIN Goods g ON g.Goods = a.Goods"
        " WHERE a.EQuote = q.EQuote), (SELECT COUNT(*) FROM EquoteGoods a JOIN Goods g ON g.Goods = a.Goods"
        " WHERE a.EQuote = q.EQuote AND g.Nfirm IS NULL) FROM EQuote q ORDER BY q.EQuote");
    // These hold the first quotation id of each kind; 0 stands for "none found yet", which relies
    // on quotation ids being nonzero.
    int clean = 0, withoutSupplier = 0;
    for (const QVariantList &r : c.selectRows(factoriesPerQuote)) {
        // COUNT(DISTINCT g.Nfirm) skips NULLs, so goods without a supplier do not count as a
        // factory.
        QVERIFY2(r[1].toInt() >= 2 && r[1].toInt() <= 4, qPrintable(r[0].toString()));
        if (r[2].toInt() > 0 && !withoutSupplier)
            withoutSupplier = r[0].toInt();
        if (r[2].toInt() == 0 && !clean)
            clean = r[0].toInt();
    }
    // Both kinds must exist for the two wizard calls below.
    QVERIFY(clean && withoutSupplier);
    // By quotation, the wizard makes one sheet of several lines per factory ...
    db::StoredProc proc(&c);
    // The wizard runs on the quotation whose goods all have suppliers.
    proc.setProcName(QStringLiteral("sp_Insert_Pellor_ByAuto;1"));
    proc.refreshParams();
    proc.setParam(QStringLiteral("@EQuote"), clean);
    proc.setParam(QStringLiteral("@Users"), 2);
    proc.setParam(QStringLiteral("@Projector"), QStringLiteral("张伟"));
    proc.execProc();
    // An empty @Msg means the wizard made its sheets.
    QCOMPARE(proc.paramValue(QStringLiteral("@Msg")).toString(), QString());
    const QString made = proc.paramValue(QStringLiteral("@PellorSet")).toString();
    // Drops the first and last character of @PellorSet, then splits on commas into one id string
    // per sheet.
    const QStringList sheets = made.mid(1, made.size() - 2).split(QLatin1Char(','));
    // One sheet per factory, so 2 to 4 sheets, matching the factory counts checked above.
    QVERIFY2(sheets.size() >= 2 && sheets.size() <= 4, qPrintable(made));
    for (const QString &id : sheets)
        QVERIFY2(count(c, QStringLiteral("SELECT COUNT(*) FROM PellorGoods WHERE Pellor = %1").arg(id.toInt())) >= 2,
                 qPrintable(id));
    // ... and lists the goods without a supplier instead of making anything.
    db::StoredProc refused(&c);
    refused.setProcName(QStringLiteral("sp_Insert_Pellor_ByAuto;1"));
    refused.refreshParams();
    refused.setParam(QStringLiteral("@EQuote"), withoutSupplier);
    refused.setParam(QStringLiteral("@Users"), 2);
    refused.setParam(QStringLiteral("@Projector"), QStringLiteral("张伟"));
    refused.execProc();
    // An @NfirmOk of 0 with a non-empty result set means the wizard listed the goods without a
    // supplier instead of making sheets.
    QCOMPARE(refused.paramValue(QStringLiteral("@NfirmOk")).toInt(), 0);
    QVERIFY(!refused.resultSet().rows.isEmpty());

    // The purchasing staff, who ask the factories, see every export quotation.
    QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM Users u JOIN Sections s ON s.Sections = u.Sections"
                                     " JOIN EQuote q ON 1 = 1 WHERE s.Name = '采购部' AND NOT EXISTS"
                                     " (SELECT 1 FROM DocumentAURights r WHERE r.Document = 2 AND r.DocumentID = q.EQuote"
                                     " AND r.Users = u.Users AND r.Rights = 1 AND r.Flag = 1)")), 0);
    // At least one purchasing user must exist; otherwise the cross join above (ON 1 = 1) would
    // have no rows and pass trivially.
    QVERIFY(count(c, QStringLiteral("SELECT COUNT(*) FROM Users u JOIN Sections s ON s.Sections = u.Sections"
                                    " WHERE s.Name = '采购部'")) > 0);

    // A picture shows the goods in its colour: a red goods has plenty of red in it,
    // a blue one plenty of blue, and neither much of the other.
    const struct {
        const char *colour;
        // The target hue in HSV degrees, from 0 to 359.
        int hue;
    } colours[] = {{"红色", 0}, {"蓝色", 220}, {"绿色", 127}};
    for (const auto &k : colours) {
        const QByteArray jpeg = c.scalar(QStringLiteral("SELECT g.Picture FROM Goods g JOIN Color k ON k.Color = g.Color"
                                                        " WHERE k.Name = :n AND g.Picture IS NOT NULL ORDER BY g.Goods LIMIT 1"),
                                         {{QStringLiteral("n"), QString::fromUtf8(k.colour)}})
                                   .toByteArray();
        QImage img;
        // The first goods of that colour that has a picture, by key order.
        QVERIFY2(img.loadFromData(jpeg, "JPEG"), k.colour);
        int near = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor px = img.pixelColor(x, y);
                // hsvHue is -1 for grey pixels; the saturation test below excludes them anyway.
                const int d = qAbs(px.hsvHue() - k.hue);
                // Hue distance is measured around the circle: a red pixel at 350 gives d = 350 and
                // 360 − 350 = 10, which is within 25.
                if (px.hsvSaturation() > 120 && px.value() > 60 && qMin(d, 360 - d) < 25)
                    ++near;
            }
        // More than 3% of the pixels must be strongly coloured near the target hue.
        QVERIFY2(near * 100 > img.width() * img.height() * 3, k.colour);
    }
}

// Two runs with the same options must give identical data, and a run with the seed increased by
// one must differ.
void TstDemoData::sameSeedSameData()
{
    suite::DemoOptions o;
    o.today = QDate(2026, 2, 14);
    o.goods = 40;
    o.sheets = 12;
    o.equotes = 3;
    o.purchases = 3;
    QTemporaryDir a, b, c;
    const QString csA = suite::createDemo(a.path(), o).connectionString;
    const QString csB = suite::createDemo(b.path(), o).connectionString;
    // Only the seed changes for the third demo.
    o.seed += 1;
    const QString csC = suite::createDemo(c.path(), o).connectionString;
    db::Connection ca(csA), cb(csB), cc(csC);
    ca.open();
    cb.open();
    cc.open();
    QCOMPARE(fingerprint(ca), fingerprint(cb));
    QVERIFY(fingerprint(ca) != fingerprint(cc));
    // With the date fixed, the highest sheet number is a known string.
    QCOMPARE(ca.scalar(QStringLiteral("SELECT MAX(QuoteNo) FROM Pellor")).toString(), QStringLiteral("XJ2026-0001"));
}

void TstDemoData::scaledSheetsAndRightsKnob()
{
    // Asks for 1500 sheets of 4 lines each, so 6000 lines.
    suite::DemoOptions o = suite::scaledOptions(1500, 4);
    o.goods = 100;
    // User 5 receives rights on the first rightsSheets sheets.
    o.rightsUser = 5;
    o.rightsSheets = 1000;
    QTemporaryDir tmp;
    const suite::DemoSummary s = suite::createDemo(tmp.path(), o);
    QCOMPARE(s.sheets, 1500);
    QCOMPARE(s.lines, 6000);
    db::Connection c(s.connectionString);
    c.open();
    QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM PellorGoods")), 6000);
    QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM Pellor")), 1500);
    // None of the goods in this mode has a picture.
    QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM Goods WHERE Picture IS NOT NULL")), 0);
    // User 5 sees the first 1000 sheets and his own, nothing else.
    const int visible = count(c, QStringLiteral("SELECT COUNT(*) FROM Pellor WHERE Pellor IN (SELECT DocumentID FROM"
                                                " DocumentAURights WHERE Users = 5 AND Document = 9 AND Rights = 1 AND Flag = 1)"));
    // Relies on sheet keys starting at 1 in order, so Pellor <= 1000 picks the first 1000 sheets,
    // plus any that user 5 owns.
    const int expected = count(c, QStringLiteral("SELECT COUNT(*) FROM Pellor WHERE Pellor <= 1000 OR Users = 5"));
    QCOMPARE(visible, expected);
    // Below 1500, so the rights setting really hides some sheets.
    QVERIFY(expected < 1500);
    // Every sheet number is unique even at this size.
    QCOMPARE(count(c, QStringLiteral("SELECT COUNT(DISTINCT QuoteNo) FROM Pellor")), 1500);
}

// If the key numbers cannot decipher the stored password, createDemo must throw and leave no
// sheets behind.
void TstDemoData::keyNumbersThatDoNotMatchAreRefused()
{
    // A stored password the module could not decipher would make every deletion
    // fail; such a demo is not made at all.
    suite::DemoOptions o;
    o.goods = 5;
    o.sheets = 1;
    o.pictures = false;
    // An exponent that does not match the default modulus, so the password cannot be deciphered.
    o.keyB = cifrex::kDefaultPrivateExponent + 2;
    QTemporaryDir tmp;
    QVERIFY_THROWS_EXCEPTION(db::DbError, suite::createDemo(tmp.path(), o));
    // Without a name, the connection string opens the company database rather than master.
    db::Connection c(suite::sqliteConnectionString(tmp.path()));
    c.open();
    // No sheet survived the failed creation.
    QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM Pellor")), 0);
}

// Fills an existing connection for each backend row and checks that identity counters continue
// past the generated keys.
void TstDemoData::fillsPostgreSQLToo()
{
    PELLOR_SUITE_FIXTURE(f);
    suite::DemoOptions o;
    o.goods = 60;
    o.sheets = 8;
    o.equotes = 2;
    o.purchases = 2;
    // fillDemo writes into the fixture's open connection; nullptr is passed for its second
    // argument.
    const suite::DemoSummary s = suite::fillDemo(f.connection(), nullptr, o);
    QCOMPARE(f.count(QStringLiteral("Pellor")), 8);
    QCOMPARE(f.count(QStringLiteral("PellorGoods")), s.lines);
    // Pictures are on by default here, so all 60 goods have one.
    QCOMPARE(f.count(QStringLiteral("Goods"), QStringLiteral("Picture IS NOT NULL")), 60);
    // The identity counters went past the keys the generator chose: new rows fit.
    QCOMPARE(f.addSheet(QStringLiteral("XJ-NEW"), 2), 9);
    // A new goods key must be past the 60 generated goods.
    QVERIFY(f.addGoods(QStringLiteral("NEW-1")) > 60);
}

QTEST_MAIN(TstDemoData)
#include "tst_demodata.moc"
