// How windows and the deletion reach the database: the window connection from
// line 4 of the shared map, the administrator connection through the bootstrap
// login, and the module's configuration stores.
#include "abi/CipherKeys.h"
#include "frame/Connections.h"
#include "frame/HostLibs.h"
#include "frame/TFileMap.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/settings/Settings.h"
#include "tests/support/FakeHostLibs.h"
#include "suite/ServerLogins.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTest>
#include <QWidget>

using namespace pellor;
using pellor::frame::FakeHostLibs;

namespace {

const QString kLogin = QStringLiteral("Configuration\\Login");
// Set as a machine setting in the failure rows, so that any error text carrying it shows the
// password leaked.
const QString kBootstrapPassword = QStringLiteral("Bootstrap#Pw9");
// Stored in SYSKEYROOM and expected as the third DecryptRSA argument; like the bootstrap password,
// it must never reach an error text.
const QString kCipherText = QStringLiteral("C1PHERTEXT0042");

// An SQLite catalog in the folder, with the statements run on it.
void makeCatalog(const QString &folder, const QString &catalog, const QStringList &statements)
{
    // Create-if-missing is set before open so that the folder's catalog is made on first use. The
    // Probe table makes sure that an empty statement list still leaves a real catalog behind.
    db::Connection c;
    c.setCreateIfMissing(true);
    c.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=%1;Initial Catalog=%2").arg(folder, catalog));
    c.open();
    c.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS Probe (x INTEGER)"));
    for (const QString &sql : statements)
        c.execute(sql);
}

// Gathers every text an exception carries, from what(), the DbError message and each error item's
// fields, so that a secret hidden in any of them is found by one contains().
QString textsOf(const std::exception &e)
{
    QString all = QString::fromUtf8(e.what());
    if (auto *d = dynamic_cast<const db::DbError *>(&e)) {
        all += d->message();
        for (const db::ErrorItem &i : d->errors())
            all += i.source + i.description + i.helpFile + i.sqlState + i.nativeError;
    }
    return all;
}

} // namespace

// Every test except the PostgreSQL rows works on SQLite files under the env's root, so rows never
// share state.
class tst_Connections : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void windowConnectionFromLineFour_data();
    void windowConnectionFromLineFour();
    void administratorConnection_data();
    void administratorConnection();
    void bootstrapFailures_data();
    void bootstrapFailures();
    void emptyServerName();
    void administratorAndWindowsUseOneDatabase_data();
    void administratorAndWindowsUseOneDatabase();
    void iniFilePath();
    void userSettings();

private:
    // Recreated in init and destroyed in cleanup; it owns the root folder, the ini path and the
    // machine settings of one row.
    std::unique_ptr<test::TestEnv> m_env;
    // Counts calls to the quit-request handler, so a test can check that a bootstrap failure asks
    // to quit exactly once and that a success never does.
    int m_quitRequests = 0;
};

void tst_Connections::init()
{
    m_env = std::make_unique<test::TestEnv>();
    m_quitRequests = 0;
    // The lambda captures this, which is why cleanup clears the handler first.
    frame::setQuitRequestHandler([this] { ++m_quitRequests; });
}

void tst_Connections::cleanup()
{
    // Cleared before the env is reset, so no handler pointing into this object survives the row.
    frame::setQuitRequestHandler({});
    m_env.reset();
}

void tst_Connections::windowConnectionFromLineFour_data()
{
    QTest::addColumn<int>("lineCount");
    QTest::newRow("never published") << 0;
    QTest::newRow("four lines") << 4;
    QTest::newRow("five lines") << 5;
    QTest::newRow("more lines after the connection") << 7;
    // A value of line 2 that held a line break and another connection string: the
    // host's own string now stands on line 6, the foreign one on line 4.
    QTest::newRow("lines shifted by a line break") << -7;
}

void tst_Connections::windowConnectionFromLineFour()
{
    QFETCH(int, lineCount);
    // A negative row value stands for a shifted layout of that many lines.
    const bool shifted = lineCount < 0;
    lineCount = qAbs(lineCount);
    const QString data = m_env->root() + "/data";
    const QString other = m_env->root() + "/other";
    makeCatalog(data, "trade", {});
    makeCatalog(other, "trade", {});
    const QString windowString = QStringLiteral("Provider=SQLite;Data Source=%1;Initial Catalog=trade").arg(data);
    // The foreign string starts with a space and a lowercase key, so the shift is expected to be
    // reported rather than this string being opened.
    const QString foreign = QStringLiteral(" provider = SQLite;Data Source=%1;Initial Catalog=trade").arg(other);
    QStringList lines;
    for (int i = 0; i < lineCount; ++i)
        lines << (i == (shifted ? 6 : 4) ? windowString
                  : shifted && i == 4    ? foreign
                                         : QStringLiteral("host line %1").arg(i));

    QWidget host, window;
    frame::TFileMap published(&host);
    published.setMapStrings(lines);
    // The window's map is created after the host has published, so it must pick up strings already
    // present.
    frame::TFileMap map(&window);   // the window's own map, created after the host published

    db::Connection connection;
    QString error;
    try {
        frame::openWindowConnection(connection, map);
    } catch (const db::DbError &e) {
        error = e.message();
    }
    // Index 4 exists only from five lines on, so both the zero-line and the four-line rows land
    // here.
    if (lineCount < 5) {
        QVERIFY2(error.contains(QStringLiteral("共享映射中没有连接字符串")) && error.contains("4"), qPrintable(error));
        QVERIFY(!connection.isOpen());
    } else if (shifted) {
        QVERIFY2(error.contains(QStringLiteral("映射的行已错位")), qPrintable(error));
        QVERIFY(!connection.isOpen());
    } else {
        QCOMPARE(error, QString());
        QVERIFY(connection.isOpen());
        QCOMPARE(connection.connectionString(), windowString);
    }
}

void tst_Connections::administratorConnection_data()
{
    QTest::addColumn<test::Backend>("backend");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("keyA");   // machine setting, empty: default
    QTest::addColumn<QString>("keyB");
    QTest::addColumn<quint32>("expectA");
    QTest::addColumn<quint32>("expectB");

    // The keys DecryptRSA must receive whenever the machine settings give no usable key.
    const quint32 modulus = pellor::cifrex::kDefaultModulus;
    const quint32 exponent = pellor::cifrex::kDefaultPrivateExponent;
    for (const auto &[name, b] : {std::pair{"sqlite", test::Backend::SQLite},
                                  std::pair{"postgresql", test::Backend::PostgreSQL}}) {
        auto row = [name = name](const char *what) -> QTestData & {
            return QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name), QLatin1String(what))));
        };
        row("defaults") << b << "S3cret" << "" << "" << modulus << exponent;
        // Decimal and 0x-prefixed hex are both read: "0x10" becomes 16.
        row("site keys") << b << "S3cret" << "123457" << "0x10" << 123457u << 16u;
        // -5 is negative and 99999999999 is above 4294967295, so each falls back to its default
        // with the warning expected in the test.
        row("key out of range gives the default") << b << "S3cret" << "-5" << "99999999999" << modulus << exponent;
        // A password that looks like more keys must stay a password.
        row("password with a separator") << b << "x;Data Source=/elsewhere" << "" << "" << modulus << exponent;
    }
}

// For each backend this puts the ciphered password in master.SYSKEYROOM, lets the fake library
// decipher it to the row's password, and checks the key arguments and every field of the resulting
// string.
void tst_Connections::administratorConnection()
{
    QFETCH(test::Backend, backend);
    PELLOR_SKIP_UNLESS_AVAILABLE(backend);
    QFETCH(QString, password);
    QFETCH(QString, keyA);
    QFETCH(QString, keyB);
    QFETCH(quint32, expectA);
    QFETCH(quint32, expectB);
    const bool pg = backend == test::Backend::PostgreSQL;
    QString server = m_env->root() + "/server";
    std::unique_ptr<test::TestDatabase> tdb;
    QWidget host;
    std::unique_ptr<frame::TFileMap> published;
    // On PostgreSQL the logins are created with the row's password, and the host map's index 4
    // carries the test database's connection string.
    if (pg) {
        // The cluster's databases carry a test prefix: the host's map hands it over.
        tdb = std::make_unique<test::TestDatabase>(backend);
        server = db::ConnectionString::parse(tdb->connectionString()).dataSource;
        auto master = tdb->connect(QStringLiteral("master"));
        master->execute("CREATE TABLE SYSKEYROOM (SAPASSWORD VARCHAR(200))");
        master->execute("INSERT INTO SYSKEYROOM (SAPASSWORD) VALUES ('" + kCipherText + "')");
        suite::createServerLogins(*tdb->connect(), *master, password);
        m_env->setMachineSetting(kLogin, "Provider", "PostgreSQL");
        published = std::make_unique<frame::TFileMap>(&host);
        published->setMapStrings({"", "", "", "", tdb->connectionString()});
    } else {
        makeCatalog(server, "master", {"CREATE TABLE SYSKEYROOM (SAPASSWORD VARCHAR(200))",
                                       "INSERT INTO SYSKEYROOM (SAPASSWORD) VALUES ('" + kCipherText + "')"});
    }
    m_env->setMachineSetting(kLogin, "ServerName", server);
    // Both keys are set together, or neither, so an empty keyA leaves the defaults in force.
    if (!keyA.isEmpty()) {
        m_env->setMachineSetting(kLogin, "CipherKey1", keyA);
        m_env->setMachineSetting(kLogin, "CipherKey2", keyB);
    }
    FakeHostLibs libs;
    libs.answer("DecryptRSA", true, {password});

    // A leading minus on keyA and more than ten characters on keyB are exactly the out-of-range
    // row, whose warnings must be expected or the test fails.
    if (keyA.startsWith('-'))
        QTest::ignoreMessage(QtWarningMsg, "machine setting CipherKey1 is not a 32-bit key number; the default is used");
    if (keyB.size() > 10)
        QTest::ignoreMessage(QtWarningMsg, "machine setting CipherKey2 is not a 32-bit key number; the default is used");
    const QString result = frame::AdministratorConnectionString();

    QCOMPARE(libs.calls("DecryptRSA").size(), 1);
    // The key order is CipherKey1, CipherKey2, and then the text read from SYSKEYROOM.
    QCOMPARE(libs.calls("DecryptRSA").first().args, QVariantList({expectA, expectB, kCipherText}));
    const db::ConnectionString cs = db::ConnectionString::parse(result);
    QCOMPARE(cs.password, password);
    QCOMPARE(cs.dataSource, server);
    QCOMPARE(cs.catalog, QStringLiteral("trade"));
    QCOMPARE(cs.userId, QStringLiteral("sa"));
    QCOMPARE(cs.provider, pg ? db::Provider::PostgreSQL : db::Provider::SQLite);
    if (pg) {
        // The string opens: the login "sa" with that password on the windows' database.
        db::Connection admin(result);
        admin.open();
        QCOMPARE(admin.scalar("SELECT current_user").toString(), QStringLiteral("sa"));
        QCOMPARE(admin.scalar("SELECT current_database()").toString(),
                 db::ConnectionString::parse(tdb->connectionString()).databaseName());
    } else if (!password.contains(';'))
        QCOMPARE(result, "Provider=SQLite;Persist Security Info=False;Password=" + password
                             + ";Initial Catalog=trade;User ID=sa;Data Source=" + server);
    // A successful build must not ask the application to quit.
    QCOMPARE(m_quitRequests, 0);
}

void tst_Connections::bootstrapFailures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("no server name") << "noServer";
    QTest::newRow("no master database") << "noMaster";
    QTest::newRow("no SYSKEYROOM table") << "noTable";
    QTest::newRow("no SYSKEYROOM row") << "noRow";
    QTest::newRow("text does not decipher") << "decipher";
    QTest::newRow("cipher library missing") << "noLibrary";
    QTest::newRow("decipher error quoting its input") << "quoting";
}

// Each fault removes one step of the bootstrap: the server name, the master catalog, the table,
// its row, the decipher result, the library, or a clean error. Every one must throw, request one
// quit, and leave neither secret in any exception text.
void tst_Connections::bootstrapFailures()
{
    QFETCH(QString, fault);
    const QString server = m_env->root() + "/server";
    QDir().mkpath(server);
    // With no server name the folder exists but holds no master catalog; noMaster keeps the name
    // but still makes no catalog.
    if (fault != "noMaster" && fault != "noServer") {
        QStringList sql;
        // noTable leaves only the Probe table; noRow creates SYSKEYROOM but leaves it empty.
        if (fault != "noTable")
            sql << "CREATE TABLE SYSKEYROOM (SAPASSWORD VARCHAR(200))";
        if (fault != "noTable" && fault != "noRow")
            sql << "INSERT INTO SYSKEYROOM (SAPASSWORD) VALUES ('" + kCipherText + "')";
        makeCatalog(server, "master", sql);
    }
    if (fault != "noServer")
        m_env->setMachineSetting(kLogin, "ServerName", server);
    m_env->setMachineSetting(kLogin, "BootstrapPassword", kBootstrapPassword);

    FakeHostLibs libs;
    if (fault == "noLibrary")
        libs.missingLibrary("Cifrex");
    else if (fault == "quoting")
        libs.setHandler("DecryptRSA", [](const frame::HostCall &call) -> frame::HostAnswer {
            // A faulty cipher library that puts what it was given into its error.
            throw db::DbError("cannot decipher " + call.args.value(2).toString() + " for " + kBootstrapPassword);
        });
    else
        libs.answer("DecryptRSA", false);

    QString texts;
    bool thrown = false;
    try {
        frame::AdministratorConnectionString();
    } catch (const std::exception &e) {
        thrown = true;
        texts = textsOf(e);
        if (fault == "noLibrary")
            QVERIFY(dynamic_cast<const frame::EDLLLoadError *>(&e));
    }
    QVERIFY(thrown);
    QCOMPARE(m_quitRequests, 1);
    // A failure must still say something; only the secrets are to be kept out.
    QVERIFY(!texts.isEmpty());
    QVERIFY2(!texts.contains(kBootstrapPassword), qPrintable(texts));
    QVERIFY2(!texts.contains(kCipherText), qPrintable(texts));
}

void tst_Connections::administratorAndWindowsUseOneDatabase_data()
{
    QTest::addColumn<QString>("provider");   // of the machine store
    QTest::addColumn<QString>("server");     // "<window>": the window's folder
    QTest::addColumn<bool>("accepted");
    QTest::newRow("the window's folder") << "SQLite" << "<window>" << true;
    // With "/./" appended the folder must still match, which is why the accepted case compares
    // canonical paths.
    QTest::newRow("the same folder spelt otherwise") << "SQLite" << "<window>/./" << true;
    QTest::newRow("another folder") << "SQLite" << "<other>" << false;
    // Moving only the machine store to a server sent deletions there while the
    // user kept working on the folder.
    QTest::newRow("the machine store on a server") << "PostgreSQL" << "db.example:5432" << false;
}

// The administrator string is accepted only when the machine store's server names the same
// database as the window connection the host published, index 3 holding the window's folder and
// index 4 its connection string.
void tst_Connections::administratorAndWindowsUseOneDatabase()
{
    QFETCH(QString, provider);
    QFETCH(QString, server);
    QFETCH(bool, accepted);
    const QString window = m_env->root() + "/window";
    const QString other = m_env->root() + "/other";
    for (const QString &folder : {window, other})
        makeCatalog(folder, "master", {"CREATE TABLE SYSKEYROOM (SAPASSWORD VARCHAR(200))",
                                       "INSERT INTO SYSKEYROOM (SAPASSWORD) VALUES ('" + kCipherText + "')"});
    server.replace("<window>", window).replace("<other>", other);
    m_env->setMachineSetting(kLogin, "Provider", provider);
    m_env->setMachineSetting(kLogin, "ServerName", server);
    FakeHostLibs libs;
    libs.answer("DecryptRSA", true, {QStringLiteral("pw")});

    QWidget host;
    frame::TFileMap published(&host);
    published.setMapStrings({"Corvanta 7.0", "1", "admin", window,
                             QStringLiteral("Provider=SQLite;Data Source=%1;Initial Catalog=trade").arg(window)});

    QString error, result;
    try {
        result = frame::AdministratorConnectionString();
    } catch (const db::DbError &e) {
        error = e.message();
    }
    if (accepted) {
        QCOMPARE(error, QString());
        QCOMPARE(QDir(db::ConnectionString::parse(result).dataSource).canonicalPath(), QDir(window).canonicalPath());
    } else {
        QVERIFY2(error.contains(QStringLiteral("不是同一个数据库")) && error.contains(window), qPrintable(error));
        // A mismatch must be caught before deciphering, so the fake library is never called.
        QCOMPARE(libs.calls("DecryptRSA").size(), 0);
    }
}

// With no ServerName setting, both builders must still produce strings that parse back to an empty
// data source without losing the other fields.
void tst_Connections::emptyServerName()
{
    QCOMPARE(frame::ReadServerName(), QString());
    const QString admin = frame::administratorConnectionString("SQLite", frame::ReadServerName(), "pw");
    QVERIFY2(admin.endsWith(";Data Source="), qPrintable(admin));
    // The exact spacing, including the double spaces, is part of the expected text, and the '&' in
    // the password passes through unchanged.
    QCOMPARE(frame::bootstrapConnectionString("SQLite", QString(), "tkw&lumbrade"),
             QStringLiteral("Provider=SQLite; Persist Security Info=True; User ID=corvanta;  Initial Catalog=master;  "
                            "Data Source=;  Password=tkw&lumbrade"));
    // Both read back with an empty server and nothing else lost.
    const db::ConnectionString boot =
        db::ConnectionString::parse(frame::bootstrapConnectionString("SQLite", QString(), "tkw&lumbrade"));
    QCOMPARE(boot.dataSource, QString());
    QCOMPARE(boot.catalog, QStringLiteral("master"));
    QCOMPARE(boot.userId, QStringLiteral("corvanta"));
    QCOMPARE(boot.password, QStringLiteral("tkw&lumbrade"));
}

void tst_Connections::iniFilePath()
{
    QCOMPARE(frame::IniFilePath(), m_env->iniPath());
    // The override ends with a slash, and the ini file name is expected right after it with no
    // doubled separator.
    frame::setHostDirOverride(m_env->root() + "/elsewhere/");
    QCOMPARE(frame::IniFilePath(), m_env->root() + "/elsewhere/Corvanta.ini");
    // An empty override restores the env's own ini path.
    frame::setHostDirOverride({});
    QCOMPARE(frame::IniFilePath(), m_env->iniPath());
}

void tst_Connections::userSettings()
{
    // The value is non-ASCII, so it must survive both the frame's reader and a plain QSettings
    // read of the user store's file under Section/Key.
    QVERIFY(frame::WriteUserSetting("SelectGoods", "LastKind", "五金"));
    QCOMPARE(frame::ReadUserSetting("SelectGoods", "LastKind"), QStringLiteral("五金"));
    QCOMPARE(QSettings(settings::UserStore::filePath(), QSettings::IniFormat).value("SelectGoods/LastKind").toString(),
             QStringLiteral("五金"));
    // A missing key and a missing section both read back as an empty string rather than failing.
    QCOMPARE(frame::ReadUserSetting("SelectGoods", "Missing"), QString());
    QCOMPARE(frame::ReadUserSetting("NoSuchSection", "LastKind"), QString());
}

QTEST_MAIN(tst_Connections)
#include "tst_connections.moc"
