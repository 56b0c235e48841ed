// The module's binding over the real stand-in libraries: every export is
// called across the C boundary in scripted mode (no window), so the argument
// order, the malloc'd texts changing hands, TUnitInfo and the out numbers are
// all exercised as the module will exercise them.
#include "frame/HostLibs.h"
#include "hostlibs/cifrex/Cipher.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "tests/support/SuiteFixture.h"
#include "tests/support/TestEnv.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace pellor;
using pellor::frame::EDLLLoadError;
using pellor::frame::HostLibraries;
using pellor::test::SuiteFixture;

namespace {

// Sets an environment variable for a scope.
class ScopedEnv {
public:
    // Saves both whether the variable existed and its old value before overwriting it. This lets
    // the destructor tell an unset variable apart from an empty one.
    ScopedEnv(const char *name, const QString &value) : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value.toUtf8());
    }
    // Restores the saved value, or unsets the variable if it had none before. m_name is a borrowed
    // pointer, and the string literals passed here outlive the object.
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    QByteArray m_old;
    bool m_had;
};

} // namespace

class tst_bindings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void missingLibrary_data();
    void missingLibrary();
    void missingFunction();

    void outTexts();
    void inOutTextsReachTheLibrary();
    void cancelKeepsArguments();
    void outIntegers();
    void unitInfoRoundTrip();

    void pickersReadTheDatabase();
    void filterConditionThroughTheBoundary();
    void accessUsers();
    void goodsMaintenance();
    void sampleSheet();
    void equoteListFollowsRights();
    void printWritesPdf();
    void decrypt();

private:
    void script(const QJsonObject &answers);
    QList<QJsonObject> log() const;
    QJsonObject lastLogged(const QString &function) const;
    // The shared binding every scripted slot uses. missingLibrary and missingFunction build their
    // own with createRealHostLibs, so their changed folder never reaches this one.
    HostLibraries &libs() { return frame::realHostLibs(); }

    std::unique_ptr<test::TestEnv> m_env;
    QTemporaryDir m_dir;
    QString m_libDir;
    // These live as long as the test object, so the script path, log path and TMPDIR stay set for
    // every slot and are restored afterwards.
    std::unique_ptr<ScopedEnv> m_scriptEnv, m_logEnv, m_tmpEnv;
};

void tst_bindings::initTestCase()
{
    m_env = std::make_unique<test::TestEnv>();
    QVERIFY(m_dir.isValid());
    // CTest points PELLOR_HOSTLIB_DIR at the build's bin folder; run by hand the
    // test sits beside the libraries.
    m_libDir = qEnvironmentVariable("PELLOR_HOSTLIB_DIR");
    if (m_libDir.isEmpty()) {
        m_libDir = QCoreApplication::applicationDirPath();
        qputenv("PELLOR_HOSTLIB_DIR", m_libDir.toUtf8());
    }
    // Fails at once, naming the folder, when the libraries are not where the binding will look.
    QVERIFY2(QFile::exists(m_libDir + QStringLiteral("/libKartoteq.so")), qPrintable(m_libDir));
    m_scriptEnv = std::make_unique<ScopedEnv>("PELLOR_HOSTLIB_SCRIPT", m_dir.filePath(QStringLiteral("script.json")));
    m_logEnv = std::make_unique<ScopedEnv>("PELLOR_HOSTLIB_LOG", m_dir.filePath(QStringLiteral("calls.log")));
    QDir(m_dir.path()).mkpath(QStringLiteral("tmp"));
    // TMPDIR points into the temporary folder so printWritesPdf can check that printing leaves no
    // file behind there.
    m_tmpEnv = std::make_unique<ScopedEnv>("TMPDIR", m_dir.filePath(QStringLiteral("tmp")));
}

// Before each slot the log is removed and the script emptied. This way lastLogged sees only this
// slot's calls, and a function with no scripted answer behaves as a cancel.
void tst_bindings::init()
{
    QFile::remove(m_dir.filePath(QStringLiteral("calls.log")));
    script({});
}

// Truncate drops the previous slot's answers. The top-level keys are function names, each mapped
// to that function's answer (result, outs, search, row, fields and so on).
void tst_bindings::script(const QJsonObject &answers)
{
    QFile f(m_dir.filePath(QStringLiteral("script.json")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QJsonDocument(answers).toJson());
}

// Reads calls.log as one JSON object per line. A missing log gives an empty list, and blank lines,
// such as the one after the final newline, are skipped.
QList<QJsonObject> tst_bindings::log() const
{
    QList<QJsonObject> out;
    QFile f(m_dir.filePath(QStringLiteral("calls.log")));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            out << QJsonDocument::fromJson(line).object();
    return out;
}

// Walks the log backwards so the newest call of that function wins, and returns its args object.
// The result is an empty object when the function was never called.
QJsonObject tst_bindings::lastLogged(const QString &function) const
{
    const QList<QJsonObject> lines = log();
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        if (it->value(QLatin1String("function")).toString() == function)
            return it->value(QLatin1String("args")).toObject();
    return {};
}

// ---- loading ----

void tst_bindings::missingLibrary_data()
{
    // One row per sibling library; each row calls one function from it.
    QTest::addColumn<QString>("library");
    QTest::newRow("Kartoteq") << QStringLiteral("Kartoteq");
    QTest::newRow("Offerex") << QStringLiteral("Offerex");
    QTest::newRow("Cifrex") << QStringLiteral("Cifrex");
    QTest::newRow("Tiskar") << QStringLiteral("Tiskar");
}

void tst_bindings::missingLibrary()
{
    QFETCH(QString, library);
    // An empty folder: the override is the only place looked at, so the copies
    // beside the test executable must not be found either.
    QTemporaryDir empty;
    ScopedEnv dir("PELLOR_HOSTLIB_DIR", empty.path());
    // The binding is created after the override is set, so it searches only the empty folder.
    auto fresh = frame::createRealHostLibs();
    try {
        QString text;
        int key = 0;
        // Any one function is enough, because the library itself cannot load.
        if (library == QLatin1String("Kartoteq"))
            fresh->PickNFirm(1, key);
        else if (library == QLatin1String("Offerex"))
            fresh->ListEquote(1, key);
        else if (library == QLatin1String("Cifrex"))
            fresh->DecryptRSA(text, 1, 2, QStringLiteral("00"));
        else
            fresh->PrintPellor(1, 1);
        QFAIL("no EDLLLoadError");
    } catch (const EDLLLoadError &e) {
        QCOMPARE(e.library(), library);
        // An empty function name marks a library that failed to load, as opposed to one function
        // that is missing.
        QVERIFY(e.function().isEmpty());
        // For Tiskar the message is a fixed text. For the others it must name the missing file,
        // for example libOfferex.so for the Offerex row.
        if (library == QLatin1String("Tiskar"))
            QCOMPARE(e.message(), QStringLiteral("Unable to Load DLL"));
        else
            QVERIFY2(e.message().contains(QStringLiteral("lib%1.so").arg(library)), qPrintable(e.message()));
    }
}

void tst_bindings::missingFunction()
{
    // PELLOR_PARTIAL_HOSTLIB_DIR, when set, replaces the default partial folder beside the
    // executable.
    const QString partial = qEnvironmentVariable("PELLOR_PARTIAL_HOSTLIB_DIR",
                                                 QCoreApplication::applicationDirPath() + QStringLiteral("/partial"));
    QVERIFY(QFile::exists(partial + QStringLiteral("/libKartoteq.so")));
    ScopedEnv dir("PELLOR_HOSTLIB_DIR", partial);
    auto fresh = frame::createRealHostLibs();
    fresh->ShowVersion(); // present: no error
    // The unit is filled beforehand, so the check after the throw shows that the failed lookup
    // wrote nothing into the record.
    frame::UnitInfo unit(3, QStringLiteral("米"));
    try {
        fresh->PickUnit(1, nullptr, unit.record());
        QFAIL("no EDLLLoadError");
    } catch (const EDLLLoadError &e) {
        QCOMPARE(e.library(), QStringLiteral("Kartoteq"));
        QCOMPARE(e.function(), QStringLiteral("PickUnit"));
        QVERIFY(e.message().contains(QStringLiteral("PickUnit")));
    }
    QCOMPARE(unit.text1(), QStringLiteral("米"));
    // A print library without PrintPellor prints nothing and raises nothing.
    fresh->PrintPellor(1, 1);
}

// ---- scripted answers across the boundary ----

void tst_bindings::outTexts()
{
    // result is what the function returns, and outs fills its out parameters in order. For
    // PickCurr the second out is a number and lands in rate.
    script({{"GetPellorWhereScript", QJsonObject{{"result", true}, {"outs", QJsonArray{"QuoteNo = 'X'"}}}},
            {"PickCity", QJsonObject{{"result", true}, {"outs", QJsonArray{"中国", "宁波港"}}}},
            {"PickColor", QJsonObject{{"result", true}, {"outs", QJsonArray{"7", "大红"}}}},
            {"PickPackMaterial", QJsonObject{{"result", true}, {"outs", QJsonArray{"3", "瓦楞纸"}}}},
            {"PickMaterial", QJsonObject{{"result", true}, {"outs", QJsonArray{"2", "不锈钢"}}}},
            {"PickCurr", QJsonObject{{"result", true}, {"outs", QJsonArray{"USD", 6.75}}}}});
    QString where, city, place, key, name, currency;
    double rate = 0;
    QVERIFY(libs().GetPellorWhereScript(7, where));
    QCOMPARE(where, QStringLiteral("QuoteNo = 'X'"));
    QVERIFY(libs().PickCity(7, city, place));
    QCOMPARE(city, QStringLiteral("中国"));
    QCOMPARE(place, QStringLiteral("宁波港"));
    // A nullptr anchor shows up in the log as anchor false, which the last check relies on.
    QVERIFY(libs().PickColor(7, nullptr, key, name));
    QCOMPARE(name, QStringLiteral("大红"));
    QVERIFY(libs().PickPackMaterial(7, nullptr, key, name));
    QCOMPARE(name, QStringLiteral("瓦楞纸"));
    QVERIFY(libs().PickMaterial(7, nullptr, key, name));
    QCOMPARE(key, QStringLiteral("2"));
    QCOMPARE(name, QStringLiteral("不锈钢"));
    // A real widget makes the logged anchor true, proving the pointer crossed as non-null.
    QWidget anchor;
    QVERIFY(libs().PickCurr(7, &anchor, currency, rate));
    QCOMPARE(currency, QStringLiteral("USD"));
    QCOMPARE(rate, 6.75);
    // The user number and the anchor crossed too.
    QCOMPARE(lastLogged(QStringLiteral("PickCurr")).value(QLatin1String("user")).toInt(), 7);
    QVERIFY(lastLogged(QStringLiteral("PickCurr")).value(QLatin1String("anchor")).toBool());
    QVERIFY(!lastLogged(QStringLiteral("PickColor")).value(QLatin1String("anchor")).toBool());
}

void tst_bindings::inOutTextsReachTheLibrary()
{
    script({{"PickTerms", QJsonObject{{"result", true}, {"outs", QJsonArray{"CIF 上海"}}}},
            {"PickGoodsName", QJsonObject{{"result", true}, {"outs", QJsonArray{"Cup", "杯子"}}}},
            {"PickTFDef", QJsonObject{{"result", true}, {"outs", QJsonArray{"见样\n第二行"}}}}});
    // For in-out texts the logged args hold the value passed in, and the caller's variable then
    // holds the scripted replacement.
    QString terms = QStringLiteral("FOB 宁波");
    QVERIFY(libs().PickTerms(3, nullptr, terms));
    QCOMPARE(lastLogged(QStringLiteral("PickTerms")).value(QLatin1String("terms")).toString(), QStringLiteral("FOB 宁波"));
    QCOMPARE(terms, QStringLiteral("CIF 上海"));

    QString english = QStringLiteral("Mug"), chinese = QStringLiteral("马克杯");
    QVERIFY(libs().PickGoodsName(3, nullptr, english, chinese));
    const QJsonObject names = lastLogged(QStringLiteral("PickGoodsName"));
    QCOMPARE(names.value(QLatin1String("englishName")).toString(), QStringLiteral("Mug"));
    QCOMPARE(names.value(QLatin1String("chineseName")).toString(), QStringLiteral("马克杯"));
    QCOMPARE(english, QStringLiteral("Cup"));
    QCOMPARE(chinese, QStringLiteral("杯子"));

    QString text = QStringLiteral("旧文本");
    // The scripted text contains a newline, which must survive the trip through the malloc'd
    // string.
    QVERIFY(libs().PickTFDef(QStringLiteral("Pellor"), QStringLiteral("PayTerms"), text));
    const QJsonObject tf = lastLogged(QStringLiteral("PickTFDef"));
    QCOMPARE(tf.value(QLatin1String("document")).toString(), QStringLiteral("Pellor"));
    QCOMPARE(tf.value(QLatin1String("column")).toString(), QStringLiteral("PayTerms"));
    QCOMPARE(tf.value(QLatin1String("text")).toString(), QStringLiteral("旧文本"));
    QCOMPARE(text, QStringLiteral("见样\n第二行"));
}

void tst_bindings::cancelKeepsArguments()
{
    // No answers at all: every picker is a cancel and leaves the caller's values.
    script({{"PickTerms", QJsonObject{{"result", false}, {"outs", QJsonArray{"must not arrive"}}}}});
    QString terms = QStringLiteral("FOB"), city = QStringLiteral("a"), place = QStringLiteral("b");
    QString where = QStringLiteral("keep");
    int nfirm = 42, equote = 43;
    // Each call must return false and leave its arguments as they were, as the comparisons below
    // check.
    QVERIFY(!libs().PickTerms(1, nullptr, terms));
    QVERIFY(!libs().PickCity(1, city, place));
    QVERIFY(!libs().GetGoodsWhereScript(1, where));
    QVERIFY(!libs().PickNFirm(1, nfirm));
    QVERIFY(!libs().ListEquote(1, equote));
    QCOMPARE(terms, QStringLiteral("FOB"));
    QCOMPARE(place, QStringLiteral("b"));
    QCOMPARE(where, QStringLiteral("keep"));
    QCOMPARE(nfirm, 42);
    QCOMPARE(equote, 43);
}

void tst_bindings::outIntegers()
{
    // A negative out number checks that the integer crosses as signed.
    script({{"PickNFirm", QJsonObject{{"result", true}, {"outs", QJsonArray{17}}}},
            {"ListEquote", QJsonObject{{"result", true}, {"outs", QJsonArray{-5}}}}});
    int nfirm = 0, equote = 0;
    QVERIFY(libs().PickNFirm(2, nfirm));
    QCOMPARE(nfirm, 17);
    QVERIFY(libs().ListEquote(2, equote));
    QCOMPARE(equote, -5);
}

void tst_bindings::unitInfoRoundTrip()
{
    // The four outs fill the record's texts in order. Text3 is checked directly on the record
    // below.
    script({{"PickUnit", QJsonObject{{"result", true}, {"outs", QJsonArray{"公斤", "千克", "kilogram", "12"}}}}});
    frame::UnitInfo unit(PELLOR_UNIT_WEIGHT, QStringLiteral("克"));
    // A copy taken before the call, so the 12 Reserved bytes can be compared afterwards.
    const TUnitInfo before = unit.record();
    QVERIFY(libs().PickUnit(5, nullptr, unit.record()));
    const QJsonObject args = lastLogged(QStringLiteral("PickUnit"));
    // The logged args show the kind and first text the library received before it overwrote them.
    QCOMPARE(args.value(QLatin1String("kind")).toInt(), 1);
    QCOMPARE(args.value(QLatin1String("text1")).toString(), QStringLiteral("克"));
    QCOMPARE(unit.kind(), 1);
    QCOMPARE(unit.text1(), QStringLiteral("公斤"));
    QCOMPARE(unit.text2(), QStringLiteral("千克"));
    // The library's own members were filled too; the reserved bytes stayed.
    QCOMPARE(frame::hostText(unit.record().Text3), QStringLiteral("kilogram"));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(unit.record().Reserved), 12),
             QByteArray(reinterpret_cast<const char *>(before.Reserved), 12));
    // ~UnitInfo frees the texts the library allocated.
}

// ---- the real windows' logic over a database ----

void tst_bindings::pickersReadTheDatabase()
{
    // The default backend is used, with the tables published for the libraries' windows.
    SuiteFixture f;
    f.publish();
    f.insert(QStringLiteral("Unit"), {{"CName", "公斤"}, {"EName", "kg"}, {"Usys", 0}, {"UnitKind", 1}});
    f.insert(QStringLiteral("Unit"), {{"CName", "米"}, {"EName", "m"}, {"Usys", 0}, {"UnitKind", 3}});
    f.insert(QStringLiteral("Unit"), {{"CName", "厘米"}, {"EName", "cm"}, {"Usys", 0}, {"UnitKind", 3}});
    f.insert(QStringLiteral("Unit"), {{"CName", "英尺"}, {"EName", "ft"}, {"Usys", 1}, {"UnitKind", 3}});
    const int yiwu = f.addSupplier(QStringLiteral("义乌工厂"));
    f.addSupplier(QStringLiteral("宁波工厂"));
    f.insert(QStringLiteral("TFDef"), {{"Document", "Pellor"}, {"ColumnName", "PayTerms"}, {"Text", "30% 预付"}});
    f.insert(QStringLiteral("TFDef"), {{"Document", "Pellor"}, {"ColumnName", "Remark"}, {"Text", "别的列"}});

    // Without outs, the real windows answer from the database. search filters their list, and row
    // picks a zero-based row: row 1 of the length units 厘米 and 米 is 米.
    script({{"PickUnit", QJsonObject{{"result", true}, {"search", ""}, {"row", 1}}},
            {"PickNFirm", QJsonObject{{"result", true}, {"search", "义乌"}}},
            {"PickTFDef", QJsonObject{{"result", true}, {"search", ""}}}});
    // Length units of system 0 only, ordered by name: 厘米, 米.
    frame::UnitInfo unit(PELLOR_UNIT_LENGTH, QString());
    QVERIFY(libs().PickUnit(1, nullptr, unit.record()));
    // The length units exclude 公斤 (kind 1) and 英尺 (system 1).
    QCOMPARE(unit.text1(), QStringLiteral("米"));
    QCOMPARE(unit.text2(), QStringLiteral("米"));
    int nfirm = 0;
    // The search matches one supplier only, so no row is needed and its key comes back.
    QVERIFY(libs().PickNFirm(1, nfirm));
    QCOMPARE(nfirm, yiwu);
    QString text;
    // Only the TFDef row for the PayTerms column of Pellor is offered, not the Remark row.
    QVERIFY(libs().PickTFDef(QStringLiteral("Pellor"), QStringLiteral("PayTerms"), text));
    QCOMPARE(text, QStringLiteral("30% 预付"));

    // A search that matches nothing is a cancel.
    script({{"PickNFirm", QJsonObject{{"result", true}, {"search", "没有这家"}}}});
    nfirm = 99;
    QVERIFY(!libs().PickNFirm(1, nfirm));
    QCOMPARE(nfirm, 99);
}

// The scripted number a'b holds a quote and is lower case. The returned condition must still match
// A'B-1 and not AB-2, as the record count below checks.
void tst_bindings::filterConditionThroughTheBoundary()
{
    SuiteFixture f;
    const int u = f.addUser(QStringLiteral("张三"));
    f.addSheet(QStringLiteral("A'B-1"), u);
    f.addSheet(QStringLiteral("AB-2"), u);
    script({{"GetPellorWhereScript", QJsonObject{{"result", true}, {"fields", QJsonObject{{"number", "a'b"}}}}}});
    QString where;
    QVERIFY(libs().GetPellorWhereScript(u, where));
    db::DataSet q(&f.connection());
    // The condition is appended verbatim, so it must be a complete SQL expression.
    q.setSql(QStringLiteral("select QuoteNo from Pellor where DELETED = 0 and ") + where);
    q.open();
    QCOMPARE(q.recordCount(), 1);
    QCOMPARE(q.value(QStringLiteral("QuoteNo")).toString().trimmed(), QStringLiteral("A'B-1"));
}

void tst_bindings::accessUsers()
{
    SuiteFixture f;
    f.publish();
    const int owner = f.addUser(QStringLiteral("张三"));
    const int other = f.addUser(QStringLiteral("李四"));
    const int sheet = f.addSheet(QStringLiteral("XJ-1"), owner);
    f.grantSheetRights(owner, sheet);
    f.grantDocumentRight(other, 9, sheet, 1);
    f.grantDocumentRight(other, 9, sheet, 99); // not managed here: must survive
    // Returns the Flag 1 rights the user holds on this sheet, sorted for list comparison.
    const auto rights = [&](int user) {
        db::DataSet q(&f.connection());
        q.setSql(QStringLiteral("select Rights from DocumentAURights where Document = 9 and DocumentID = :d "
                                "and Users = :u and Flag = 1 order by Rights"));
        q.setParam(QStringLiteral("d"), sheet);
        q.setParam(QStringLiteral("u"), user);
        q.open();
        QList<int> out;
        for (int r = 0; r < q.recordCount(); ++r)
            out << q.valueAt(r, 0).toInt();
        return out;
    };

    // checks maps a user id, as text, to the rights to tick for that user.
    script({{"SetAccessUsers",
             QJsonObject{{"result", true}, {"checks", QJsonObject{{QString::number(other), QJsonArray{2, 5}}}}}}});
    // The other user holds no right 4: the library refuses him whatever he asks.
    QVERIFY(!libs().SetAccessUsers(9, sheet, other));
    // The refused call changed nothing: the other user still has 1 and 99.
    QCOMPARE(rights(other), (QList<int>{1, 99}));
    QVERIFY(libs().SetAccessUsers(9, sheet, owner));
    // Called as the owner, the other user's rights become 2 and 5 with 1 dropped, while the
    // unmanaged 99 stays.
    QCOMPARE(rights(other), (QList<int>{2, 5, 99}));
    QCOMPARE(rights(owner), (QList<int>{1, 2, 4, 5, 14, 15}));
}

void tst_bindings::goodsMaintenance()
{
    SuiteFixture f;
    f.publish();
    const int clerk = f.addUser(QStringLiteral("张三"));
    const int admin = f.addUser(QStringLiteral("admin"), true);
    const int unit = int(f.insert(QStringLiteral("Unit"), {{"CName", "个"}, {"Usys", 0}}));
    const QString picture = m_dir.filePath(QStringLiteral("goods.png"));
    // A PNG on disk, which must come back from the database as JPG data of the same 40×30 size.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(picture));

    // The pack sizes 10 × 20 × 50 give 10000, and the stored PackVolume is 0.01, a millionth of
    // that.
    script({{"NewGoods", QJsonObject{{"result", true},
                                     {"fields", QJsonObject{{"GoodsNo", "G'01"}, {"GoodsCName", "杯子"},
                                                            {"Unit", unit}, {"PackL", 10}, {"PackW", 20},
                                                            {"PackH", 50}}},
                                     {"pictureFile", picture}}}});
    // The clerk is refused, and no Goods row appears.
    QVERIFY(!libs().NewGoods(clerk)); // no right 2 on goods
    QCOMPARE(f.count(QStringLiteral("Goods")), 0);
    QVERIFY(libs().NewGoods(admin));
    // The quote in G'01 is doubled inside the SQL literal.
    const int goods = f.scalar(QStringLiteral("select Goods from Goods where GoodsNo = 'G''01'")).toInt();
    QVERIFY(goods > 0);
    QCOMPARE(f.scalar(QStringLiteral("select Unit from Goods where Goods = :g"), {{"g", goods}}).toInt(), unit);
    QCOMPARE(f.scalar(QStringLiteral("select PackVolume from Goods where Goods = :g"), {{"g", goods}}).toDouble(), 0.01);
    QImage stored;
    QVERIFY(stored.loadFromData(
        f.scalar(QStringLiteral("select Picture from Goods where Goods = :g"), {{"g", goods}}).toByteArray(), "JPG"));
    QCOMPARE(stored.size(), QSize(40, 30));

    // The same number again (other case) is refused and adds nothing.
    script({{"NewGoods", QJsonObject{{"result", true}, {"fields", QJsonObject{{"GoodsNo", "g'01"}}}}}});
    QVERIFY(!libs().NewGoods(admin));
    QCOMPARE(f.count(QStringLiteral("Goods")), 1);
    // The refusal reason shows up only in the log's error text.
    QVERIFY(lastLogged(QStringLiteral("NewGoods")).value(QLatin1String("error")).toString().contains(QStringLiteral("货号重复")));

    // Only GoodsEName is scripted, and the edit must leave GoodsCName as it was.
    script({{"EditGoods", QJsonObject{{"result", true}, {"fields", QJsonObject{{"GoodsEName", "Cup"}}}}}});
    QVERIFY(libs().EditGoods(goods, admin));
    QCOMPARE(f.scalar(QStringLiteral("select GoodsEName from Goods where Goods = :g"), {{"g", goods}}).toString(),
             QStringLiteral("Cup"));
    QCOMPARE(f.scalar(QStringLiteral("select GoodsCName from Goods where Goods = :g"), {{"g", goods}}).toString(),
             QStringLiteral("杯子"));

    // An image row for the goods, which deleting the goods must remove as well.
    f.insert(QStringLiteral("GoodsImage"), {{"GOODS", goods}, {"SUMMARY", "侧面"}});
    script({{"DeleteGoods", QJsonObject{{"result", true}}}});
    QVERIFY(!libs().DeleteGoods(clerk, goods));
    QCOMPARE(f.count(QStringLiteral("Goods")), 1);
    // After this grant the same clerk may delete, and both the goods and its image rows are gone.
    f.grantUserRight(clerk, 101, 14);
    QVERIFY(libs().DeleteGoods(clerk, goods));
    QCOMPARE(f.count(QStringLiteral("Goods")), 0);
    QCOMPARE(f.count(QStringLiteral("GoodsImage")), 0);
}

void tst_bindings::sampleSheet()
{
    SuiteFixture f;
    f.publish();
    const int u = f.addUser(QStringLiteral("张三"));
    const int nfirm = f.addSupplier(QStringLiteral("义乌工厂"));
    const int sample = int(f.insert(QStringLiteral("Sample"), {{"SampleNo", "SY-1"}, {"QuoteNo", "XJ-1"}}));
    f.insert(QStringLiteral("SampleGoods"), {{"Sample", sample}, {"IndexNo", 1}, {"GoodsNo", "A1"}, {"Quantity", 1}});
    // The first scripted line updates the existing A1 line's quantity to 3. The second adds B2,
    // which gets IndexNo 2.
    script({{"EditSample", QJsonObject{{"result", true},
                                       {"fields", QJsonObject{{"Nfirm", nfirm}, {"SendDate", "2024-05-06"}}},
                                       {"lines", QJsonArray{QJsonObject{{"Quantity", 3}},
                                                            QJsonObject{{"GoodsNo", "B2"}, {"Quantity", 2}}}}}}});
    QVERIFY(!libs().EditSample(sample, u)); // no right 2 on sample sheets
    f.grantUserRight(u, 1, 2);
    // Once the right is granted, the header fields and lines are written.
    QVERIFY(libs().EditSample(sample, u));
    QCOMPARE(f.scalar(QStringLiteral("select Nfirm from Sample where Sample = :s"), {{"s", sample}}).toInt(), nfirm);
    QVERIFY(f.scalar(QStringLiteral("select SendDate from Sample where Sample = :s"), {{"s", sample}})
                .toString().startsWith(QStringLiteral("2024-05-06")));
    QCOMPARE(f.count(QStringLiteral("SampleGoods"), QStringLiteral("Sample = :s"), {{"s", sample}}), 2);
    QCOMPARE(f.scalar(QStringLiteral("select Quantity from SampleGoods where GoodsNo = 'A1'")).toDouble(), 3.0);
    QCOMPARE(f.scalar(QStringLiteral("select IndexNo from SampleGoods where GoodsNo = 'B2'")).toInt(), 2);
}

// BJ-1 is not granted and BJ-3 is deleted, so the list holds only BJ-2.
void tst_bindings::equoteListFollowsRights()
{
    SuiteFixture f;
    f.publish();
    const int u = f.addUser(QStringLiteral("张三"));
    f.addEquote(QStringLiteral("BJ-1"), u);
    const int visible = f.addEquote(QStringLiteral("BJ-2"), u);
    const int deleted = f.addEquote(QStringLiteral("BJ-3"), u, 0, {{"Deleted", true}});
    f.grantDocumentRight(u, 2, visible, 1);
    f.grantDocumentRight(u, 2, deleted, 1);
    script({{"ListEquote", QJsonObject{{"result", true}, {"search", ""}}}});
    int equote = 0;
    QVERIFY(libs().ListEquote(u, equote));
    QCOMPARE(equote, visible);
    script({{"ListEquote", QJsonObject{{"result", true}, {"row", 1}}}});
    // Row 1 does not exist in a one-row list, so the call cancels.
    QVERIFY(!libs().ListEquote(u, equote)); // only one row to choose from
}

void tst_bindings::printWritesPdf()
{
    SuiteFixture f;
    f.publish();
    const int u = f.addUser(QStringLiteral("张三"));
    const int nfirm = f.addSupplier(QStringLiteral("义乌工厂"));
    const int sheet = f.addSheet(QStringLiteral("XJ/2024:1"), u, 0, {{"Nfirm", nfirm}, {"Contacter", "王经理"}});
    f.addGoods(QStringLiteral("A2"), nfirm, {{"Picture", SuiteFixture::jpeg(60, 40)}});
    f.addLine(sheet, 1, QStringLiteral("A1"), {{"GoodsCName", "杯子"}, {"Picture", SuiteFixture::jpeg()},
                                               {"Quantity", 100}, {"OutterQty", 24}, {"PackVolume", 0.05}});
    f.addLine(sheet, 2, QStringLiteral("A2"), {{"GoodsCName", "碗"}}); // the master goods' picture
    QStringList goodsNos{QStringLiteral("A1"), QStringLiteral("A2")};
    for (int i = 3; i <= 12; ++i) { // enough lines for a second page
        f.addLine(sheet, i, QStringLiteral("C%1").arg(i));
        goodsNos << QStringLiteral("C%1").arg(i);
    }

    // Scripted, the preview is not shown: the sheet goes to the script's file.
    const QString file = m_dir.filePath(QStringLiteral("out/sheet.pdf"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    // With a pdf path in the script, the sheet is written to that file instead of being shown.
    script({{"PrintPellor", QJsonObject{{"pdf", file}}}});
    libs().PrintPellor(sheet, u);
    // PrintPellor returns nothing, so its outcome is read from the log: file, lines and pages, or
    // error.
    const QJsonObject args = lastLogged(QStringLiteral("PrintPellor"));
    QVERIFY2(!args.contains(QLatin1String("error")), qPrintable(args.value(QLatin1String("error")).toString()));
    QCOMPARE(args.value(QLatin1String("file")).toString(), file);
    QCOMPARE(args.value(QLatin1String("lines")).toInt(), 12);
    QVERIFY(args.value(QLatin1String("pages")).toInt() >= 2);
    // Nothing lands in the shared temporary folder.
    QVERIFY(QDir(m_dir.filePath(QStringLiteral("tmp"))).entryList(QDir::Files).isEmpty());

    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QProcess p;
    // The "-" argument makes pdftotext write the text to standard output.
    p.start(pdftotext, {file, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    // The extracted text loses the spaces between Chinese and digits.
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).remove(QLatin1Char(' '));
    for (const QString &expected : QStringList{QStringLiteral("XJ/2024:1"), QStringLiteral("义乌工厂"),
                                               QStringLiteral("王经理"), QStringLiteral("第2页")} + goodsNos)
        QVERIFY2(text.contains(expected), qPrintable(expected));
    // 100 pieces at 24 a carton are 5 cartons of 0.05 m³.
    QVERIFY2(text.contains(QStringLiteral("总箱数：5箱")), qPrintable(text.right(400)));
    // 5 cartons × 0.05 gives 0.250, printed with three decimals.
    QVERIFY(text.contains(QStringLiteral("总体积：0.250m³")));

    // An unknown sheet is reported, nothing is written, nothing is thrown.
    init();
    // The sheet number is 100 past the only sheet, so it does not exist.
    libs().PrintPellor(sheet + 100, u);
    QVERIFY(lastLogged(QStringLiteral("PrintPellor")).value(QLatin1String("error")).toString().contains(QStringLiteral("询价单不存在")));
}

void tst_bindings::decrypt()
{
    // Enciphered with the default key, which the first call decrypts with its matching private
    // exponent.
    const QString enciphered = cifrex::encipher(QStringLiteral("Halvern@sa7"));
    QString plain = QStringLiteral("untouched");
    QVERIFY(libs().DecryptRSA(plain, cifrex::kDefaultModulus, cifrex::kDefaultPrivateExponent, enciphered));
    QCOMPARE(plain, QStringLiteral("Halvern@sa7"));
    plain = QStringLiteral("untouched");
    // A wrong exponent must fail and leave plain untouched.
    QVERIFY(!libs().DecryptRSA(plain, cifrex::kDefaultModulus, 12345, enciphered));
    QCOMPARE(plain, QStringLiteral("untouched"));
    // The secret is not written to the call log.
    QFile logFile(m_dir.filePath(QStringLiteral("calls.log")));
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    const QByteArray logged = logFile.readAll();
    // Neither the plain text nor the private exponent may appear anywhere in the log.
    QVERIFY(!logged.contains("Halvern"));
    QVERIFY(!logged.contains(QByteArray::number(cifrex::kDefaultPrivateExponent)));
}

QTEST_MAIN(tst_bindings)
#include "tst_bindings.moc"
