// The corvanta program as a user starts it: the demo set-up, and what it says
// when it is started on a folder without data.
#include "frame/Connections.h"
#include "platform/db/Connection.h"
#include "platform/settings/Settings.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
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

    // The demo price lists, read through the same layer as the Excel import.
    for (const char *name : {"pricelist.xlsx", "pricelist.xls"}) {
        const Run d = run({QStringLiteral("--dump-workbook"), data + u'/' + QLatin1String(name),
                           QStringLiteral("--sheet"), QStringLiteral("1")}, pe);
        QVERIFY2(d.exitCode == 0, qPrintable(d.err));
        QCOMPARE(d.out.count(u'\n'), 241);
        QVERIFY(d.out.startsWith(QStringLiteral("货号,工厂货号,中文品名")));
    }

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

QTEST_MAIN(TstHost)
#include "tst_host.moc"
