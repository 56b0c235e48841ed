// The corvanta program as a user starts it: the demo set-up, and what it says
// when it is started on a folder without data or on a database it cannot use, and
// the set-up on a PostgreSQL server.
#include "frame/Connections.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/settings/Settings.h"
#include "tests/support/SuiteFixture.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace pellor;

namespace {

QString corvanta()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("corvanta"));
}

struct Run {
    int exitCode = -1;
    QString out, err;
};

Run run(const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(corvanta(), args);
    Run r;
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

class TstHost : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void createDemo();
    void createDemoIntoAFileFails();
    void startWithoutDataFails();
    void openedSheetReportsToHost();
    void badDatabaseGivesOneClearMessage_data();
    void badDatabaseGivesOneClearMessage();
    void demoOnAServer();
    void passwordOnTheCommandLineIsRefused();
    // --print writes the PDF without a window; an unknown sheet or a user who
    // may not print it ends non-zero with a message and no file.
    void batchPrint();
    // The printed sheet carries the container-load estimate of its lines,
    // measured against the workstation's own container capacities.
    void printedLoadEstimate_data();
    void printedLoadEstimate();
};

void TstHost::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY2(QFileInfo::exists(corvanta()), qPrintable(corvanta()));
}

void TstHost::createDemo()
{
    test::TestEnv env;
    QTemporaryDir tmp;
    const QString data = tmp.filePath(QStringLiteral("demo"));
    // Without PELLOR_MACHINE_CONFIG_DIR the machine store goes beside the data.
    QProcessEnvironment pe = QProcessEnvironment::systemEnvironment();
    pe.remove(QStringLiteral("PELLOR_MACHINE_CONFIG_DIR"));
    // A machine without a display: the command needs no window.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        pe.remove(QString::fromLatin1(name));

    const Run r = run({QStringLiteral("--create-demo"), data}, pe);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(QFileInfo::exists(data + QStringLiteral("/trade.db")));
    QVERIFY(QFileInfo::exists(data + QStringLiteral("/master.db")));

    // The machine store names the data folder as the server, so the deletion's
    // administrator connection reaches the same databases.
    const QString store = data + QStringLiteral("/machine/Halvern/Corvanta.conf");
    QVERIFY(QFileInfo::exists(store));
    settings::IniFile ini(store);
    QCOMPARE(ini.readString(QStringLiteral("Configuration\\Login"), QStringLiteral("ServerName")),
             QFileInfo(data).absoluteFilePath());

    db::Connection c;
    c.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=%1;Initial Catalog=trade").arg(data));
    c.open();
    QVERIFY(c.scalar(QStringLiteral("select count(*) from Users")).toInt() > 1);
    QVERIFY(c.scalar(QStringLiteral("select count(*) from Pellor")).toInt() > 0);
    db::Connection m;
    m.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=%1;Initial Catalog=master").arg(data));
    m.open();
    QCOMPARE(m.scalar(QStringLiteral("select count(*) from SYSKEYROOM")).toInt(), 1);

    // The demo price lists, read through the same layer as the Excel import: the
    // shipped .xls holds the very list the demo writes as .xlsx.
    QStringList lists;
    for (const char *name : {"pricelist.xlsx", "pricelist.xls"}) {
        const Run d = run({QStringLiteral("--dump-workbook"), data + u'/' + QLatin1String(name)}, pe);
        QVERIFY2(d.exitCode == 0, qPrintable(d.err));
        QVERIFY(d.out.contains(QStringLiteral("# 1: 报价\n货号,工厂货号,中文品名")));
        lists << d.out;
    }
    QCOMPARE(lists.at(0).count(u'\n'), lists.at(1).count(u'\n'));
    QCOMPARE(lists.at(1), lists.at(0));

    // What the deletion does in the host: the administrator connection string
    // from that machine store, the demo's enciphered password and the real
    // cipher library beside the program.
    qputenv("PELLOR_MACHINE_CONFIG_DIR", QString(data + QStringLiteral("/machine")).toLocal8Bit());
    qputenv("PELLOR_HOSTLIB_DIR", QCoreApplication::applicationDirPath().toLocal8Bit());
    db::Connection admin;
    admin.setConnectionString(frame::AdministratorConnectionString());
    admin.open();
    QVERIFY(admin.scalar(QStringLiteral("select count(*) from Pellor")).toInt() > 0);
    qunsetenv("PELLOR_HOSTLIB_DIR");
}

void TstHost::createDemoIntoAFileFails()
{
    test::TestEnv env;
    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("plain-file"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a folder");
    f.close();

    const Run r = run({QStringLiteral("--create-demo"), file});
    QVERIFY(r.exitCode != 0);
    QVERIFY(!r.err.trimmed().isEmpty());
    QCOMPARE(QFileInfo(file).size(), qint64(12));   // left as it was
}

void TstHost::startWithoutDataFails()
{
    test::TestEnv env;
    QTemporaryDir empty;
    const Run r = run({QStringLiteral("--data"), empty.path(), QStringLiteral("--user"), QStringLiteral("1")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("trade.db")), qPrintable(r.err));
    QVERIFY(QDir(empty.path()).isEmpty());   // no empty database made by accident
}

void TstHost::openedSheetReportsToHost()
{
    // The whole chain: the host publishes the map, loads libpellor.so, calls
    // EditPellor, and the editor's messages reach the host's main window across
    // the library boundary.
    test::TestEnv env;
    QTemporaryDir tmp;
    const QString data = tmp.filePath(QStringLiteral("demo"));
    const Run made = run({QStringLiteral("--create-demo"), data});
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));

    const QString png = tmp.filePath(QStringLiteral("host.png"));
    const Run r = run({QStringLiteral("--data"), data, QStringLiteral("--user"), QStringLiteral("1"),
                       QStringLiteral("--open"), QStringLiteral("1"), QStringLiteral("--screenshot"), png});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err + r.out));
    QVERIFY2(r.out.contains(QStringLiteral("552DA4E5-4334-4D83-A6EE-AC70487821E6")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("EA18DACD-3C56-4086-8720-9E5BFD9DE8B1")), qPrintable(r.out));
    QVERIFY2(!r.out.contains(QStringLiteral("失败")), qPrintable(r.out));
    QVERIFY(QImage(png).width() > 0);
}

// The libpq form of the test cluster, as a person would type it for --server.
QString testServer(const QString &user = QStringLiteral("pellor"))
{
    const db::ConnectionString cs = db::ConnectionString::parse(qEnvironmentVariable("PELLOR_TEST_PG"));
    QString server = QStringLiteral("host=%1 user=%2 dbname=postgres").arg(cs.host(), user);
    if (cs.port() > 0)
        server += QStringLiteral(" port=%1").arg(cs.port());
    return server;
}

void TstHost::badDatabaseGivesOneClearMessage_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("named");   // what the message must name
    QTest::newRow("an empty trade.db") << "empty" << "trade.db";
    QTest::newRow("a damaged trade.db") << "damaged" << "trade.db";
    QTest::newRow("trade.db is a folder") << "folder" << "trade.db";
    QTest::newRow("a database of another program") << "foreign" << "trade.db";
    QTest::newRow("a server that refuses the login") << "login" << "nosuchclerk";
}

void TstHost::badDatabaseGivesOneClearMessage()
{
    QFETCH(QString, kind);
    QFETCH(QString, named);
    test::TestEnv env;
    QTemporaryDir tmp;
    const QString trade = tmp.filePath(QStringLiteral("trade.db"));
    QStringList args{QStringLiteral("--data"), tmp.path(), QStringLiteral("--user"), QStringLiteral("1")};
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(trade));
    } else if (kind == QLatin1String("foreign")) {
        db::Connection c(QStringLiteral("Provider=SQLite;Data Source=%1;Initial Catalog=trade").arg(tmp.path()));
        c.setCreateIfMissing(true);
        c.open();
        c.execute(QStringLiteral("CREATE TABLE Recipes (Id INTEGER PRIMARY KEY, Title TEXT)"));
    } else if (kind == QLatin1String("login")) {
        if (qEnvironmentVariableIsEmpty("PELLOR_TEST_PG"))
            QSKIP("PELLOR_TEST_PG is not set");
        args << QStringLiteral("--server") << testServer(QStringLiteral("nosuchclerk"));
    } else {
        QFile f(trade);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("damaged"))
            f.write(QByteArray("SQLite format 3\0", 16) + QByteArray(2000, '\x7f'));
    }
    const qint64 sizeBefore = QFileInfo(trade).size();

    const Run r = run(args);
    QCOMPARE(r.exitCode, 1);   // a message and an orderly end, no crash
    QVERIFY2(r.err.contains(named), qPrintable(r.err));
    if (kind != QLatin1String("login"))
        QCOMPARE(QFileInfo(trade).size(), sizeBefore);   // never replaced by an empty database
    if (kind == QLatin1String("foreign"))
        QVERIFY2(r.err.contains(QStringLiteral("不是 Corvanta 的数据库")), qPrintable(r.err));
}

// The company's set-up on a server: the demo databases and machine store made with
// --create-demo DIR --server, the workstation started from the machine store alone,
// and the deletion's logins usable.
void TstHost::demoOnAServer()
{
    if (qEnvironmentVariableIsEmpty("PELLOR_TEST_PG"))
        QSKIP("PELLOR_TEST_PG is not set");
    test::TestEnv env;
    QTemporaryDir tmp;
    db::Connection admin(qEnvironmentVariable("PELLOR_TEST_PG"));
    admin.open();
    // Other tests use prefixed names; these two are the set-up's own.
    auto dropBoth = [&] {
        for (const char *name : {"trade", "master"})
            admin.execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(QLatin1String(name)));
    };
    dropBoth();
    QProcessEnvironment pe = QProcessEnvironment::systemEnvironment();
    pe.remove(QStringLiteral("PELLOR_MACHINE_CONFIG_DIR"));
    const Run made = run({QStringLiteral("--create-demo"), tmp.path(), QStringLiteral("--server"), testServer()}, pe);
    QVERIFY2(made.exitCode == 0, qPrintable(made.err + made.out));

    const QString store = tmp.filePath(QStringLiteral("machine/Halvern/Corvanta.conf"));
    settings::IniFile ini(store);
    const QString login = QStringLiteral("Configuration\\Login");
    QCOMPARE(ini.readString(login, QStringLiteral("Provider")), QStringLiteral("PostgreSQL"));
    QCOMPARE(ini.readString(login, QStringLiteral("ServerName")),
             db::ConnectionString::parse(qEnvironmentVariable("PELLOR_TEST_PG")).dataSource);
    QFile text(store);
    QVERIFY(text.open(QIODevice::ReadOnly));
    QVERIFY(!text.readAll().toLower().contains("password"));

    // A second start from the machine store alone opens a sheet on the server.
    const QString png = tmp.filePath(QStringLiteral("host.png"));
    const Run r = run({QStringLiteral("--data"), tmp.path(), QStringLiteral("--user"), QStringLiteral("1"),
                       QStringLiteral("--open"), QStringLiteral("1"), QStringLiteral("--screenshot"), png},
                      pe);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err + r.out));
    QVERIFY2(r.out.contains(QStringLiteral("EA18DACD-3C56-4086-8720-9E5BFD9DE8B1")), qPrintable(r.out));

    // The deletion's way in: bootstrap login, enciphered password, login "sa".
    qputenv("PELLOR_MACHINE_CONFIG_DIR", tmp.filePath(QStringLiteral("machine")).toLocal8Bit());
    qputenv("PELLOR_HOSTLIB_DIR", QCoreApplication::applicationDirPath().toLocal8Bit());
    {
        db::Connection sa;
        sa.setConnectionString(frame::AdministratorConnectionString());
        sa.open();
        QVERIFY(sa.scalar(QStringLiteral("select count(*) from Pellor")).toInt() > 0);
    }
    qunsetenv("PELLOR_HOSTLIB_DIR");

    // A second set-up on the same server replaces nothing.
    QTemporaryDir again;
    const Run twice = run({QStringLiteral("--create-demo"), again.path(), QStringLiteral("--server"), testServer()}, pe);
    QCOMPARE(twice.exitCode, 1);
    QVERIFY2(twice.err.contains(QStringLiteral("未作任何修改")), qPrintable(twice.err));
    dropBoth();
}

void TstHost::passwordOnTheCommandLineIsRefused()
{
    test::TestEnv env;
    QTemporaryDir tmp;
    for (const QString &server : {QStringLiteral("host=db1 user=clerk password=Pa55word"),
                                  QStringLiteral("postgresql://clerk:Pa55word@db1:5432/postgres")}) {
        const Run r = run({QStringLiteral("--create-demo"), tmp.path(), QStringLiteral("--server"), server});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("PGPASSWORD")), qPrintable(r.err));
        QVERIFY2(!r.err.contains(QStringLiteral("Pa55word")) && !r.out.contains(QStringLiteral("Pa55word")),
                 qPrintable(r.err));
        QVERIFY(QDir(tmp.path()).isEmpty());
    }
}

void TstHost::batchPrint()
{
    test::TestEnv env;
    QTemporaryDir tmp;
    const QString data = tmp.filePath(QStringLiteral("demo"));
    QVERIFY(run({QStringLiteral("--create-demo"), data}).exitCode == 0);
    db::Connection c;
    c.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=%1;Initial Catalog=trade").arg(data));
    c.open();
    c.execute(QStringLiteral("insert into Users (Users, UserName, IsSuper) values (9001, :n, 0)"),
              {{QStringLiteral("n"), QStringLiteral("无权用户")}});
    const int sheet = c.scalar(QStringLiteral("select min(Pellor) from Pellor")).toInt();
    // No window may open: the platform has no display.
    QProcessEnvironment pe = QProcessEnvironment::systemEnvironment();
    pe.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    const QString pdf = tmp.filePath(QStringLiteral("out.pdf"));
    Run r = run({QStringLiteral("--data"), data, QStringLiteral("--user"), QStringLiteral("1"), QStringLiteral("--print"),
                 QString::number(sheet), QStringLiteral("--pdf"), pdf},
                pe);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.read(5), QByteArray("%PDF-"));

    const QString none = tmp.filePath(QStringLiteral("none.pdf"));
    r = run({QStringLiteral("--data"), data, QStringLiteral("--user"), QStringLiteral("1"), QStringLiteral("--print"),
             QStringLiteral("999999"), QStringLiteral("--pdf"), none},
            pe);
    QVERIFY(r.exitCode != 0);
    QVERIFY2(r.err.contains(QStringLiteral("不存在")), qPrintable(r.err));
    r = run({QStringLiteral("--data"), data, QStringLiteral("--user"), QStringLiteral("9001"), QStringLiteral("--print"),
             QString::number(sheet), QStringLiteral("--pdf"), none},
            pe);
    QVERIFY(r.exitCode != 0);
    QVERIFY2(r.err.contains(QStringLiteral("权限")), qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(none));
}

void TstHost::printedLoadEstimate_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("gp20");     // the 20'GP's figures as printed
    QTest::addColumn<QString>("choice");
    QTest::newRow("the usual containers") << QByteArray() << QStringLiteral("20'GP体积36.0%重量3.9%")
                                          << QStringLiteral("最合适：20'GP");
    QTest::newRow("this site's smaller 20'GP") << QByteArray("[ContainerLoad]\n20GPVolume=10\n")
                                               << QStringLiteral("20'GP体积100.8%重量3.9%")
                                               << QStringLiteral("最合适：40'GP");
}

void TstHost::printedLoadEstimate()
{
    QFETCH(QByteArray, ini);
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    test::TestEnv env;
    test::SuiteFixture f;
    const int user = f.addUser(QStringLiteral("张三"), true);
    const int sheet = f.addSheet(QStringLiteral("XJ-9"), user);
    // 1,000 pieces in cartons of 12 (60 x 40 x 50 cm, 10 kg): 84 cartons, the last
    // one part; and a line without pieces per carton, which the estimate leaves out.
    f.addLine(sheet, 1, QStringLiteral("A1"),
              {{QStringLiteral("Quantity"), 1000}, {QStringLiteral("OutterQty"), 12},
               {QStringLiteral("PackVolume"), 0.12}, {QStringLiteral("PackGross"), 10}});
    f.addLine(sheet, 2, QStringLiteral("A2"), {{QStringLiteral("Quantity"), 30}});
    if (!ini.isEmpty()) {
        QFile file(env.iniPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
    }
    const QString data = QRegularExpression(QStringLiteral("Data Source=([^;]+)"))
                             .match(f.connectionString())
                             .captured(1);
    QVERIFY(QFileInfo::exists(QDir(data).filePath(QStringLiteral("trade.db"))));
    QProcessEnvironment pe = QProcessEnvironment::systemEnvironment();
    pe.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(QStringLiteral("sheet.pdf"));
    const Run r = run({QStringLiteral("--data"), data, QStringLiteral("--user"), QString::number(user),
                       QStringLiteral("--print"), QString::number(sheet), QStringLiteral("--pdf"), pdf},
                      pe);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    QProcess p;
    p.start(pdftotext, {pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    // The extracted text loses the spaces between Chinese and digits.
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).remove(QLatin1Char(' '));
    QFETCH(QString, gp20);
    QFETCH(QString, choice);
    for (const QString &expected : {QStringLiteral("总箱数：84箱"), QStringLiteral("总体积：10.080m³"),
                                    QStringLiteral("总毛重：840.0kg"), gp20, choice,
                                    QStringLiteral("1行未填装箱率，未计入")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" in ") + text.right(400)));
}

QTEST_MAIN(TstHost)
#include "tst_host.moc"
