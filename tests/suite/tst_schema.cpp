// The suite schema on both backends: the statements the module issues find every
// table and column, the two schema files describe the same tables, numbers are
// unique without regard to case, and datasets get proper types back.
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/db/SqlText.h"
#include "suite/Schema.h"
#include "tests/support/SuiteFixture.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace pellor;
using pellor::test::Backend;
using pellor::test::SuiteFixture;

namespace {

// The module's statements, in the subset both backends share (how the windows
// write them). Every parameter is bound to 0 or '0'.
const char *const kStatements[][2] = {
    {"header", "SELECT * FROM Pellor WHERE  Pellor = :Pellor"},
    {"lines", "SELECT * FROM PELLORGOODS WHERE PELLOR = :PELLOR ORDER BY IndexNo"},
    {"files", "SELECT * FROM FILELIST WHERE DOCUMENT = :DOCUMENT AND REC_ID = :REC_ID"},
    {"supplier", "select Cabb, Contacter, PayTerms from NFirm where Nfirm = :Nfirm"},
    {"user", "SELECT ISSUPER, UserName FROM USERS WHERE USERS = :USERS"},
    {"lookups", "select Users, UserName from Users union all select Nfirm, Cabb from Nfirm"},
    {"list",
     "select Pellor, QuoteNo, Code, Currency, QuoteDate, Port, ToPort, Users, Terms, Summary, Locked,"
     " Projector, Replied, (select Cabb from Nfirm where Nfirm = Pellor.Nfirm) NfirmCabb,"
     " (Select UserName from Users where Users = Pellor.Users) OwnerName,"
     " (Select UserGroup from Users where Users = Pellor.Users) UserGroup,"
     " (select Name from Sections where Sections = (select sections from users where users = Pellor.users)) SectName"
     " from Pellor where  DELETED = 0  and Pellor in (select DocumentID from DocumentAURights where Users = 7"
     "  and Document = 9  and Rights = 1  and Flag = 1 ) ORDER BY QUOTENO"},
    {"module right", "select Flag from UsersRights  where Users = :Users and Rights = :Rights and Document = :Document"},
    {"document right",
     "select flag from DocumentAURights  where Document = :Document    and DocumentID = :DocumentID"
     "    and Users = :Users    and Rights = :Rights "},
    {"goods key", "select Goods from Goods where GoodsNo = :GoodsNo LIMIT 1"},
    {"goods lookup",
     "select Goods, GoodsNo, NGoodsNo, FGoodsNo, GoodsCName, GoodsEName, UnitCost, GoodsL, GoodsW, GoodsH,"
     " GoodsNet, InnerL, InnerW, InnerH, PackL, PackW, PackH, PackNet, PackGross, PackVolume, Package, InnerQty,"
     " MiddleQty, OutterQty, SetQty, Measure, NullField1, NullField2, NullField3, NullField4, Remark,"
     " MinQty AS MinQuantity, (select CName from Unit where Usys = 0 and Unit = Goods.Unit) AS Unit,"
     " (select Name from Color where Color = Goods.Color) AS Color,"
     " (select CName from Material where Material = Goods.Material) AS Material,"
     " (select CName from PackMaterial where PackMaterial = Goods.GoodsMat) AS GoodsMat,"
     " (select CName from PackMaterial where PackMaterial = Goods.InnerMat) AS InnerMat,"
     " (select CName from PackMaterial where PackMaterial = Goods.MiddleMat) AS MiddleMat,"
     " (select CName from PackMaterial where PackMaterial = Goods.OutterMat) AS OutterMat,"
     " (select Code from Nfirm where Nfirm = Goods.Nfirm) AS NfirmCode, Kinds from Goods where Goods = :Goods"},
    {"line picture",
     "SELECT a.Pellor, a.Goods, a.PLGoods, CASE WHEN a.Picture IS NULL THEN b.Picture ELSE a.Picture END AS Picture"
     " FROM PellorGoods a LEFT JOIN Goods b ON a.GoodsNo = b.GoodsNo WHERE a.PLGoods = :PLGoods"},
    {"picture count", "select Count(*) ttl from PellorGoods where Pellor = :Pellor and Picture is not null"},
    {"load pictures",
     "UPDATE PellorGoods SET Picture = b.Picture FROM Goods b WHERE PellorGoods.GoodsNo = b.GoodsNo"
     " AND PellorGoods.Pellor = :Pellor"},
    {"clear pictures", "update pellorgoods  set picture = null where Pellor = :Pellor"},
    {"picture lines", "select PLGoods, Pellor, Goods, IndexNo, GoodsNo, Picture from Pellorgoods where pellor = :pellor Order by IndexNo"},
    {"gallery", "SELECT GOODS, SUMMARY, PICTURE FROM GOODSIMAGE WHERE GOODS = :GOODS"},
    {"switches", "SELECT ALERT, NAME, BEFOREDAYS FROM ALERT WHERE CODE = :Code"},
    {"preferences", "select * from PellorCfg"},
    {"wizard sheets",
     "SELECT Pellor, UPPER(QuoteNo) AS QuoteNo, QuoteDate, Terms, ToPort, Projector, Users,"
     " (select CAbb from NFirm where NFirm  = Pellor.NFirm) Customer from Pellor where deleted = 0 Order By QuoteNo"},
    {"wizard quotations",
     "SELECT EQuote, UPPER(QuoteNo) AS QuoteNo, QuoteDate, Terms, ToPort, Projector, Users,"
     " (select Abbr from FFirm where FFirm  = EQuote.FFirm) Customer from EQuote where deleted = 0 Order By QuoteNo"},
    {"numbering", "SELECT MAX(QuoteNo) AS QuoteNo FROM Pellor  WHERE Lower(QuoteNo) LIKE :Prefix"},
    {"samples",
     "select Sample, SampleNo, SendDate, (Select CAbb from Nfirm where Nfirm = Sample.Nfirm) FirmCAbb"
     " from Sample where quoteno = (select quoteno from pellor where pellor = :pellor)"},
    {"inquiry prices",
     "SELECT A.PELLOR, B.QUOTENO, B.NFIRM, A.UNITCOST, B.QUOTEDATE, (SELECT CABB FROM NFIRM WHERE NFIRM = B.NFIRM) AS CABB"
     " FROM PELLORGOODS A, PELLOR B WHERE A.PELLOR = B.PELLOR AND A.GOODSNO = :GOODSNO AND A.PELLOR <> :PELLOR"
     " ORDER BY B.QUOTEDATE DESC LIMIT 50"},
    {"purchase prices",
     "Select a.Purchase, b.Nfirm, b.PurchaseNo, a.Goods, a.UnitCost, b.PurchaseDate,"
     " (select CAbb from NFirm where NFirm = b.NFirm) Cabb from PurchaseGoods a, Purchase b"
     " where a.Purchase = b.Purchase and a.GoodsNo = :GoodsNo and b.Deleted = 0 order By b.PurchaseDate Desc"},
    {"supplier prices",
     "SELECT GNFIRM, GOODS, NFIRM, UNITCOST, MinQty, CDATE, REMARK, (SELECT CABB FROM NFIRM WHERE NFIRM = GNFIRM.NFIRM) CABB"
     " FROM GNFIRM WHERE  (SELECT GOODSNO FROM GOODS WHERE GOODS = GNFIRM.GOODS) = :GOODSNO"},
    {"contacts", "select Contacter, Position, Tel from NFirmMan where NFirm = :NFirm"},
    {"goods picker",
     "Select Goods, Color, Upper(GoodsNo) as GoodsNo, Upper(FGoodsNo) AS FGoodsNo, GoodsCName, GoodsEName, SetQty,"
     " InnerQty, OutterQty, (select Code from Kinds where Kinds = Goods.Kinds) KindsCode from Goods order by Goodsno"},
    {"goods picture", "select Goods, Picture from Goods where Goods = :Goods"},
    {"categories", "Select Kinds, Code, CName from Kinds order by code"},
    {"categories of a user",
     "Select Kinds, Code, CName  from Kinds  where substr(code,1,2) in(select distinct a.code"
     "       from Kinds a, KindsForUser b      where a.Kinds = b.Kinds"
     "        and b.Kinds in (select Kinds from KindsForUser where Users = :Users and Valid = 1))  order by code"},
    {"pellor source lines",
     "Select a.Goods, a.GoodsNo, a.NGoodsNo, a.FGoodsNo, a.GoodsCName, a.GoodsEName, a.UnitCost, a.GoodsL, a.GoodsW,"
     " a.GoodsH, a.GoodsNet, a.InnerL, a.InnerW, a.InnerH, a.PackL, a.PackW, a.PackH, a.PackNet, a.PackGross,"
     " a.PackVolume, a.Package, a.InnerQty, a.MiddleQty, a.OutterQty, a.SetQty, a.MinQuantity, a.Quantity,"
     " a.Measure, a.NullField1, a.NullField2, a.NullField3, a.NullField4, a.Remark, a.GoodsMat, a.InnerMat,"
     " a.MiddleMat, a.OutterMat, a.Unit, a.Color, a.Material from PellorGoods a where Pellor = :Pellor order by a.IndexNo"},
    {"quotation source lines",
     "Select a.Goods, a.GoodsNo, a.NGoodsNo, a.FGoodsNo, a.GoodsCName, a.GoodsEName, a.UnitCost, a.GoodsL, a.GoodsW,"
     " a.GoodsH, a.GoodsNet, a.InnerL, a.InnerW, a.InnerH, a.PackL, a.PackW, a.PackH, a.PackNet, a.PackGross,"
     " a.PackVolume, a.Package, a.InnerQty, a.MiddleQty, a.OutterQty, a.SetQty, a.MinQuantity, a.Quantity,"
     " a.Measure, a.NullField1, a.NullField2, a.NullField3, a.NullField4, a.Remark,"
     " (select CName from Unit where Usys = 0 and Unit = a.Unit) AS Unit,"
     " (select Name from Color where Color = a.Color) AS Color,"
     " (select CName from Material where Material = a.Material) AS Material,"
     " (select CName from PackMaterial where PackMaterial = a.GoodsMat) AS GoodsMat,"
     " (select CName from PackMaterial where PackMaterial = a.InnerMat) AS InnerMat,"
     " (select CName from PackMaterial where PackMaterial = a.MiddleMat) AS MiddleMat,"
     " (select CName from PackMaterial where PackMaterial = a.OutterMat) AS OutterMat"
     " from EquoteGoods a WHERE a.EQUOTE = :EQUOTE ORDER BY a.IndexNo"},
    {"quotation number", "select QuoteNo from Equote where Equote = :Equote"},
    {"sample lines", "select Sample, IndexNo, Goods, GoodsNo, GoodsCName, Quantity from SampleGoods where Sample = :Sample"},
    {"cities", "select Country, CName, EName from City where IsPort = 1"},
    {"price terms", "select Name, Remark from PriceTerms"},
    {"currencies", "select Code, CName, Rate from Currency"},
    {"predefined texts", "select Text from TFDef where Document = :Document and ColumnName = :ColumnName"},
    {"units of a kind", "select Unit, CName, EName from Unit where Usys = 0 and UnitKind = :Kind"},
    // Yes/no columns are written with TRUE/FALSE or a bound bool on both backends.
    {"lock", "UPDATE Pellor SET LOCKED = TRUE WHERE Pellor = :Pellor"},
    {"lock bound", "UPDATE Pellor SET LOCKED = :Locked WHERE Pellor = :Pellor"},
};

// Returns the column names of one table as they are written in a schema text. It takes the first
// word of each line inside that table's CREATE TABLE block and skips blank lines, "--" comments
// and PRIMARY KEY lines. Any other line keeps its first word as a column name. For example, "
// QuoteNo VARCHAR(50) NOT NULL," gives "QuoteNo". The table name goes into the pattern unescaped,
// so it must be a plain word, as tablesOf supplies.
QStringList columnsOf(const QString &schema, const QString &table)
{
    // The lazy (.*?) with DotMatchesEverythingOption stops at the first "\n);", so the capture
    // ends at this table's own closing line and does not run into the next table. The closing ");"
    // has to stand at the start of its own line.
    const QRegularExpression block(QStringLiteral("CREATE TABLE %1 \\((.*?)\\n\\);").arg(table),
                                   QRegularExpression::DotMatchesEverythingOption);
    // When the table is absent, captured(1) is an empty string. The split then yields one empty
    // line, which is skipped, so the result is an empty list.
    const QString body = block.match(schema).captured(1);
    QStringList cols;
    for (const QString &line : body.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1String("--")) || t.startsWith(QLatin1String("PRIMARY KEY")))
            continue;
        // section() takes the text before the first space. "Pellor INTEGER," gives "Pellor", but a
        // line without a space keeps its trailing comma.
        cols << t.section(QLatin1Char(' '), 0, 0);
    }
    return cols;
}

// Returns every table name in the order the schema declares them, duplicates included. The caller
// compares these lists with QCOMPARE, so both schema files must declare their tables in the same
// order, not just the same set.
QStringList tablesOf(const QString &schema)
{
    QStringList out;
    // \w+ stops at the first non-word character, so only a bare name after "CREATE TABLE " is
    // captured whole.
    auto it = QRegularExpression(QStringLiteral("CREATE TABLE (\\w+)")).globalMatch(schema);
    while (it.hasNext())
        out << it.next().captured(1);
    return out;
}

} // namespace

// Qt Test runs the private slots in declaration order, initTestCase first. Each *_data slot
// supplies the rows for the slot of the same name without the suffix. The four that call
// SuiteFixture::addBackendColumn get only a backend column, while moduleStatementsRun_data adds
// its own backend and sql columns.
class TstSchema : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void moduleStatementsRun_data();
    void moduleStatementsRun();
    void bothSchemasDescribeTheSameTables();
    void quoteNoUniqueWithoutCase_data() { SuiteFixture::addBackendColumn(); }
    void quoteNoUniqueWithoutCase();
    void textsKeepToTheirColumnLength_data() { SuiteFixture::addBackendColumn(); }
    void textsKeepToTheirColumnLength();
    void datasetsGetProperTypes_data() { SuiteFixture::addBackendColumn(); }
    void datasetsGetProperTypes();
    void yesNoColumnsCompareWithNumbers_data() { SuiteFixture::addBackendColumn(); }
    void yesNoColumnsCompareWithNumbers();
    void databaseFolder();

private:
    // Holds the test environment for the whole run. It is created once in initTestCase, after
    // standard-path test mode is on.
    std::unique_ptr<test::TestEnv> m_env;
};

void TstSchema::initTestCase()
{
    // Test mode makes QStandardPaths resolve to test-specific locations. Turning it on before
    // TestEnv is built keeps every path resolved from here on away from the user's real folders.
    QStandardPaths::setTestModeEnabled(true);
    m_env = std::make_unique<test::TestEnv>();
}

// Builds the cross product of both backends and every statement in kStatements. Each statement
// therefore runs once per backend, with rows tagged like "sqlite/header" and "postgresql/header".
void TstSchema::moduleStatementsRun_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("sql");
    for (Backend b : {Backend::SQLite, Backend::PostgreSQL})
        for (const auto &s : kStatements) {
            // The tag prefixes the statement's short name with the backend, so a failing row names
            // both the statement and the backend it broke on.
            const QByteArray tag = (b == Backend::SQLite ? QByteArray("sqlite/") : QByteArray("postgresql/")) + s[0];
            QTest::newRow(tag.constData()) << b << QString::fromUtf8(s[1]);
        }
}

// Passes as long as the statement runs without a DbError; it never checks what rows come back.
void TstSchema::moduleStatementsRun()
{
    PELLOR_SUITE_FIXTURE(f);
    QFETCH(QString, sql);
    // One row in every table the statements join, so the subqueries really run.
    const int user = f.addUser(QStringLiteral("张伟"));
    const int sheet = f.addSheet(QStringLiteral("XJ-1"), user, 1);
    f.grantSheetRights(user, sheet);

    QVariantMap params;
    // Each named parameter that db::detail::toPositional finds is bound once in the map; a
    // repeated name just overwrites the same key. Names are compared without case: "Prefix" gets
    // the text pattern "x%" for the LIKE, "Locked" gets a bool, and all others get 0. For example,
    // "numbering" binds Prefix = 'x%', while "lock bound" binds Locked = true and Pellor = 0.
    for (const QString &name : db::detail::toPositional(sql).names)
        params.insert(name, name.compare(QLatin1String("prefix"), Qt::CaseInsensitive) == 0
                                ? QVariant(QStringLiteral("x%"))
                                : name.compare(QLatin1String("locked"), Qt::CaseInsensitive) == 0 ? QVariant(true)
                                                                                                  : QVariant(0));
    try {
        // Only statements that begin with "update" in any case go through execute. These are
        // "lock", "lock bound", "load pictures" and "clear pictures". The rest, including the
        // union and the nested subqueries, go through selectRows.
        if (sql.startsWith(QLatin1String("update"), Qt::CaseInsensitive))
            f.connection().execute(sql, params);
        else
            f.connection().selectRows(sql, params);
    } catch (const db::DbError &e) {
        // A DbError becomes a test failure carrying the database's own message, alongside the row
        // tag.
        QFAIL(qPrintable(e.message()));
    }
}

// Checks the two schema texts against each other: the same tables in the same order, the same
// columns in the same order for each table, and equal identity-column maps. A final lookup under
// "filelist" must give "FileID".
void TstSchema::bothSchemasDescribeTheSameTables()
{
    const QString lite = suite::tradeSchemaSql(db::Provider::SQLite);
    const QString pg = suite::tradeSchemaSql(db::Provider::PostgreSQL);
    const QStringList tables = tablesOf(lite);
    QCOMPARE(tablesOf(pg), tables);
    // If the pattern matched nothing in either text, two empty lists would compare equal and every
    // loop below would pass with nothing checked. Requiring more than 25 tables rules that out.
    QVERIFY(tables.size() > 25);
    for (const QString &t : tables)
        QCOMPARE(columnsOf(pg, t), columnsOf(lite, t));
    QCOMPARE(suite::identityColumns(db::Provider::PostgreSQL), suite::identityColumns(db::Provider::SQLite));
    QCOMPARE(suite::identityColumns(db::Provider::SQLite).value(QStringLiteral("filelist")), QStringLiteral("FileID"));
}

// "Ab-1" and "aB-1" differ only in case, so the second insert must be refused. "Ab-2" must then
// still go in, which shows the refusal is about the number, not about the user or the fixture.
void TstSchema::quoteNoUniqueWithoutCase()
{
    PELLOR_SUITE_FIXTURE(f);
    const int user = f.addUser(QStringLiteral("张伟"));
    f.addSheet(QStringLiteral("Ab-1"), user);
    QVERIFY_THROWS_EXCEPTION(db::DbError, f.addSheet(QStringLiteral("aB-1"), user));
    f.addSheet(QStringLiteral("Ab-2"), user);
    // Two rows, "Ab-1" and "Ab-2": the refused insert left nothing behind.
    QCOMPARE(f.count(QStringLiteral("Pellor")), 2);
}

// A text longer than its column is refused on both backends: by the dataset when
// it is set (naming the field), and by the database for whoever writes it directly.
void TstSchema::textsKeepToTheirColumnLength()
{
    PELLOR_SUITE_FIXTURE(f);
    const int user = f.addUser(QStringLiteral("张伟"));
    // Fifty-one characters is one past QuoteNo's limit of 50, and this direct write must throw.
    // The count of 1 below shows the refused row was not kept.
    QVERIFY_THROWS_EXCEPTION(db::DbError, f.addSheet(QString(51, QLatin1Char('X')), user));
    const int sheet = f.addSheet(QString(50, QChar(0x8be2)), user);   // 50 characters, whatever their bytes
    QCOMPARE(f.count(QStringLiteral("Pellor")), 1);

    db::DataSet ds(&f.connection());
    ds.setSql(QStringLiteral("SELECT Pellor, QuoteNo, Remark FROM Pellor WHERE Pellor = :p"));
    ds.setParam(QStringLiteral("p"), sheet);
    ds.open();
    // size() reports the declared length: 50 for QuoteNo and -1 for Remark. Remark is later given
    // 5000 characters and posts.
    QCOMPARE(ds.fieldByName(QStringLiteral("QuoteNo"))->size(), 50);
    QCOMPARE(ds.fieldByName(QStringLiteral("Remark"))->size(), -1);
    ds.edit();
    try {
        // The dataset must refuse the value in setValue, before post. Its message must name the
        // field in double quotes and give the limit 50; both checks ignore case.
        ds.setValue(QStringLiteral("QuoteNo"), QString(1000, QLatin1Char('X')));
        QFAIL("a text longer than its column was taken");
    } catch (const db::DbError &e) {
        QVERIFY2(e.message().contains(QLatin1String("\"QuoteNo\""), Qt::CaseInsensitive) && e.message().contains(QLatin1String("50")),
                 qPrintable(e.message()));
    }
    // The refused setValue leaves the field at the 50 characters it was loaded with.
    QCOMPARE(ds.value(QStringLiteral("QuoteNo")).toString(), QString(50, QChar(0x8be2)));
    ds.setValue(QStringLiteral("QuoteNo"), QString(50, QLatin1Char('Y')));
    ds.setValue(QStringLiteral("Remark"), QString(5000, QLatin1Char('r')));
    ds.post();
    // The 50 'Y's are written into the condition text inside quotes, which works because 'Y' needs
    // no escaping. Exactly one row matching shows that post stored the new number.
    QCOMPARE(f.count(QStringLiteral("Pellor"), QStringLiteral("QuoteNo = '%1'").arg(QString(50, QLatin1Char('Y')))), 1);
}

// Seeds one sheet with Replied true and one line with UnitCost 1.25 and a JPEG picture, then joins
// them into a single dataset row. It checks each field's reported type: the integer key is not a
// date-time, Replied is a bool, QuoteDate is a date-time, UnitCost is a double, Picture is a byte
// array and InnerQty is numeric. The values must then come back unchanged.
void TstSchema::datasetsGetProperTypes()
{
    PELLOR_SUITE_FIXTURE(f);
    const int user = f.addUser(QStringLiteral("张伟"));
    const int sheet = f.addSheet(QStringLiteral("XJ-1"), user, 0, {{QStringLiteral("Replied"), true}});
    const QByteArray pic = SuiteFixture::jpeg();
    f.addLine(sheet, 1, QStringLiteral("JT1"), {{QStringLiteral("UnitCost"), 1.25}, {QStringLiteral("Picture"), pic}});

    db::DataSet ds(&f.connection());
    ds.setSql(QStringLiteral("SELECT a.Pellor, a.Replied, a.QuoteDate, b.UnitCost, b.Picture, b.InnerQty, a.QuoteNo"
                             " FROM Pellor a, PellorGoods b WHERE a.Pellor = b.Pellor"));
    ds.open();
    // One sheet with one line, joined on Pellor, gives exactly one row.
    QCOMPARE(ds.recordCount(), 1);
    QVERIFY(!ds.fieldByName(QStringLiteral("Pellor"))->isDateTime());
    QCOMPARE(ds.fieldByName(QStringLiteral("Replied"))->type().id(), int(QMetaType::Bool));
    QVERIFY(ds.fieldByName(QStringLiteral("QuoteDate"))->isDateTime());
    QCOMPARE(ds.fieldByName(QStringLiteral("UnitCost"))->type().id(), int(QMetaType::Double));
    QCOMPARE(ds.fieldByName(QStringLiteral("Picture"))->type().id(), int(QMetaType::QByteArray));
    QVERIFY(ds.fieldByName(QStringLiteral("InnerQty"))->isNumeric());
    QCOMPARE(ds.value(QStringLiteral("Replied")).toBool(), true);
    QCOMPARE(ds.value(QStringLiteral("UnitCost")).toDouble(), 1.25);
    QCOMPARE(ds.value(QStringLiteral("Picture")).toByteArray(), pic);
    // The test sets no QuoteDate on the sheet, yet its date must equal today's.
    QCOMPARE(ds.fieldByName(QStringLiteral("QuoteDate"))->asDateTime().date(), QDate::currentDate());
}

void TstSchema::yesNoColumnsCompareWithNumbers()
{
    // The suite's statements test yes/no columns against 0 and 1 ("deleted = 0",
    // "Flag = 1"); that has to hold on both backends, also with the number first.
    PELLOR_SUITE_FIXTURE(f);
    const int user = f.addUser(QStringLiteral("张伟"));
    f.addSheet(QStringLiteral("XJ-1"), user, 0, {{QStringLiteral("Locked"), true}});
    f.addSheet(QStringLiteral("XJ-2"), user);
    // Two sheets: XJ-1 with Locked true and XJ-2 left unset. "Locked = 1" must match XJ-1 only.
    QCOMPARE(f.count(QStringLiteral("Pellor"), QStringLiteral("Locked = 1")), 1);
    // Counting XJ-2 here requires its Locked to be false rather than NULL, because NULL <> 1 is
    // unknown in SQL and the row would not be counted.
    QCOMPARE(f.count(QStringLiteral("Pellor"), QStringLiteral("Locked <> 1")), 1);
    // Puts the number on the left; this must match XJ-2.
    QCOMPARE(f.count(QStringLiteral("Pellor"), QStringLiteral("0 = Locked")), 1);
    // Matches XJ-1 only, and needs Deleted = 0 to hold on that sheet.
    QCOMPARE(f.count(QStringLiteral("Pellor"), QStringLiteral("Locked = TRUE AND Deleted = 0")), 1);
    // A bound false must compare against the column just as the literal does, matching XJ-2.
    QCOMPARE(f.count(QStringLiteral("Pellor"), QStringLiteral("Locked = :l"), {{QStringLiteral("l"), false}}), 1);
}

// createDatabaseFolder makes trade.db and master.db in a folder and returns a connection string
// for the database that holds Users. A second call on the same folder must throw and leave the
// data alone. Only Existing::Replace builds the files afresh, which empties Users again.
void TstSchema::databaseFolder()
{
    QTemporaryDir tmp;
    // QTemporaryDir creates only its own folder, so "data" does not exist yet and
    // createDatabaseFolder has to create it.
    const QString folder = tmp.filePath(QStringLiteral("data"));
    const QString cs = suite::createDatabaseFolder(folder);
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/trade.db")));
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/master.db")));
    {
        // This scope ensures c and m are destroyed before createDatabaseFolder is called on the
        // folder again.
        db::Connection c(cs);
        c.open();
        c.execute(QStringLiteral("INSERT INTO Users (UserName, IsSuper) VALUES ('admin', 1)"));
        db::Connection m(suite::sqliteConnectionString(folder, QStringLiteral("master")));
        m.open();
        // The master database is created with an empty SYSKEYROOM table.
        QCOMPARE(m.scalar(QStringLiteral("SELECT COUNT(*) FROM SYSKEYROOM")).toInt(), 0);
    }
    // An existing database is never overwritten by accident...
    QVERIFY_THROWS_EXCEPTION(db::DbError, suite::createDatabaseFolder(folder));
    {
        db::Connection c(cs);
        c.open();
        // Still one user after the refused call shows it left the existing trade database as it
        // was.
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Users")).toInt(), 1);
    }
    // ...only when asked to.
    suite::createDatabaseFolder(folder, suite::Existing::Replace);
    db::Connection c(cs);
    c.open();
    // Zero users shows Replace rebuilt the trade database instead of keeping the old one.
    QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Users")).toInt(), 0);
}

QTEST_MAIN(TstSchema)
#include "tst_schema.moc"
