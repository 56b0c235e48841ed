// A save that nothing can break: a workstation saving a 5,000-line sheet with
// every line changed is killed (SQLite) or loses its server session (PostgreSQL,
// pg_terminate_backend) at many random moments. After each cut the sheet is wholly
// the old one or wholly the new one, and the file passes SQLite's integrity check.
// SQLite runs in WAL mode (the connection sets it at open), synchronous=NORMAL: a
// killed process loses nothing that was committed, and an interrupted commit is
// never half seen.
//
// The saving workstation is this executable started again with "--save-child".
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "tests/support/SuiteFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTextStream>
#include <QThread>
#include <QtTest>

#include <cstdio>

using namespace pellor;
using pellor::test::Backend;
using pellor::test::SuiteFixture;

namespace {

constexpr int kLines = 5000;

void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The child: reads the sheet's lines, changes every one to `value`, then saves the
// lines and the header's stamp in one transaction, as the editor's save does.
// Prints "pid <server pid>" (PostgreSQL) and "saving" before the save starts,
// "saved" after. A lost server is retried once the connection is back, with the
// changes still pending: "lost <message>", then "pending <n>", then "saved".
int runChild(const QString &connectionString, int pellor, int value)
{
    try {
        db::Connection c(connectionString);
        c.open();
        db::DataSet lines(&c);
        lines.setLockType(db::LockType::BatchOptimistic);
        lines.setSql(QStringLiteral("select * from PellorGoods where Pellor = :p order by IndexNo"));
        lines.setParam(QStringLiteral("p"), pellor);
        lines.open();
        for (lines.first(); !lines.eof(); lines.next()) {
            lines.edit();
            lines.setValue(QStringLiteral("UnitCost"), value);
            lines.setValue(QStringLiteral("GoodsCName"), QStringLiteral("品名 %1").arg(value));
            lines.post();
        }
        if (c.provider() == db::Provider::PostgreSQL)
            say(QStringLiteral("pid %1").arg(c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong()));
        say(QStringLiteral("saving"));
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                c.beginTrans();
                lines.updateBatch();
                c.execute(QStringLiteral("UPDATE Pellor SET Summary = :s WHERE Pellor = :p"),
                          {{QStringLiteral("s"), QString::number(value)}, {QStringLiteral("p"), pellor}});
                c.commitTrans();
                say(QStringLiteral("saved"));
                return 0;
            } catch (const db::DbError &e) {
                c.rollbackTrans();
                if (attempt > 0 || !c.connectionLost())
                    throw;
                say(QStringLiteral("lost ") + e.message().simplified());
                int pending = 0;
                for (int row = 0; row < lines.recordCount(); ++row)
                    pending += lines.recordStatus(row) == db::DataSet::RecordStatus::Modified ? 1 : 0;
                say(QStringLiteral("pending %1").arg(pending));
            }
        }
    } catch (const db::DbError &e) {
        say(QStringLiteral("error ") + e.message().simplified());
        return 2;
    }
    return 3;
}

struct Sheet {
    int lines = 0;
    int distinctCosts = 0;
    double cost = 0;
    QString summary;
};

Sheet readSheet(db::Connection &c, int pellor)
{
    Sheet s;
    const auto rows = c.selectRows(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT UnitCost), MIN(UnitCost), "
                                                  "COUNT(DISTINCT GoodsCName) FROM PellorGoods WHERE Pellor = :p"),
                                   {{QStringLiteral("p"), pellor}});
    s.lines = rows.at(0).at(0).toInt();
    // A name and a cost that disagree would be a half-written line as well.
    s.distinctCosts = qMax(rows.at(0).at(1).toInt(), rows.at(0).at(3).toInt());
    s.cost = rows.at(0).at(2).toDouble();
    s.summary = c.scalar(QStringLiteral("SELECT Summary FROM Pellor WHERE Pellor = :p"), {{QStringLiteral("p"), pellor}})
                    .toString();
    return s;
}

} // namespace

class TstSaveKill : public QObject {
    Q_OBJECT
private slots:
    void cutSavesLeaveTheSheetWhole_data() { SuiteFixture::addBackendColumn(); }
    void cutSavesLeaveTheSheetWhole();
};

void TstSaveKill::cutSavesLeaveTheSheetWhole()
{
    QFETCH(Backend, backend);
    SuiteFixture f(backend);
    if (!f.isAvailable())
        QSKIP(qPrintable(f.skipReason()));
    const bool pg = backend == Backend::PostgreSQL;
    const int owner = f.addUser(QStringLiteral("张三"));
    const int pellor = f.addSheet(QStringLiteral("XJ-KILL"), owner);
    db::Connection &c = f.connection();
    c.beginTrans();
    for (int i = 1; i <= kLines; ++i)
        f.addLine(pellor, i, QStringLiteral("G%1").arg(i),
                  {{QStringLiteral("UnitCost"), 0}, {QStringLiteral("GoodsCName"), QStringLiteral("品名 0")}});
    c.execute(QStringLiteral("UPDATE Pellor SET Summary = '0' WHERE Pellor = :p"), {{QStringLiteral("p"), pellor}});
    c.commitTrans();

    auto start = [&](int value, QProcess &child) {
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--save-child"), f.connectionString(), QString::number(pellor),
                     QString::number(value)});
        QVERIFY(child.waitForStarted());
    };
    // Waits for a line that starts with `prefix`; the line, or empty when the child ended first.
    auto lineOf = [](QProcess &child, const QString &prefix) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 120000) {
            while (child.canReadLine()) {
                const QString line = QString::fromUtf8(child.readLine()).trimmed();
                if (line.startsWith(prefix))
                    return line;
            }
            if (child.state() == QProcess::NotRunning && !child.canReadLine())
                return QString();
            child.waitForReadyRead(100);
        }
        return QString();
    };

    // One save that runs through gives the time a save takes.
    qint64 saveMs = 0;
    {
        QProcess child;
        start(1, child);
        QVERIFY(!lineOf(child, QStringLiteral("saving")).isEmpty());
        QElapsedTimer t;
        t.start();
        QVERIFY(!lineOf(child, QStringLiteral("saved")).isEmpty());
        saveMs = qMax<qint64>(t.elapsed(), 20);
        QVERIFY(child.waitForFinished());
    }
    Sheet s = readSheet(c, pellor);
    QCOMPARE(s.lines, kLines);
    QCOMPARE(s.cost, 1.0);

    // Each cut comes at a random moment of the save (some after it), with a new value.
    const int cuts = pg ? 20 : 30;
    int old = 1, whole = 0, cutMidway = 0;
    QRandomGenerator random(20261213);
    for (int cut = 0; cut < cuts; ++cut) {
        const int value = cut + 2;
        QProcess child;
        start(value, child);
        qint64 serverPid = 0;
        if (pg)
            serverPid = lineOf(child, QStringLiteral("pid ")).mid(4).toLongLong();
        QVERIFY(!lineOf(child, QStringLiteral("saving")).isEmpty());
        QThread::msleep(random.bounded(int(saveMs * 11 / 10) + 1));
        if (pg) {
            db::Connection &killer = f.openSecondConnection();
            killer.scalar(QStringLiteral("SELECT pg_terminate_backend(:p)"), {{QStringLiteral("p"), serverPid}});
            // The child notices, keeps its changes and saves them on a new session.
            QVERIFY(child.waitForFinished(120000));
            const QString rest = QString::fromUtf8(child.readAllStandardOutput());
            QCOMPARE(child.exitCode(), 0);
            if (rest.contains(QStringLiteral("lost "))) {
                ++cutMidway;
                QVERIFY2(rest.contains(QStringLiteral("连接已断开")), qPrintable(rest));
                QVERIFY2(rest.contains(QStringLiteral("pending %1").arg(kLines)), qPrintable(rest));
            }
            s = readSheet(c, pellor);
            QCOMPARE(s.lines, kLines);
            QCOMPARE(s.distinctCosts, 1);
            QCOMPARE(s.cost, double(value));
            QCOMPARE(s.summary, QString::number(value));
        } else {
            child.kill();
            QVERIFY(child.waitForFinished());
            s = readSheet(c, pellor);
            QCOMPARE(s.lines, kLines);
            QCOMPARE(s.distinctCosts, 1);
            QVERIFY2(s.cost == old || s.cost == value, qPrintable(QStringLiteral("%1 after %2/%3").arg(s.cost).arg(old).arg(value)));
            QCOMPARE(s.summary, QString::number(int(s.cost)));   // the header went with its lines
            if (s.cost == old)
                ++cutMidway;
            old = int(s.cost);
            QCOMPARE(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        }
        ++whole;
    }
    QCOMPARE(whole, cuts);
    // Not every cut may land after the commit, or nothing was tested.
    QVERIFY2(cutMidway > 0, "no cut came before the end of a save");
    qInfo("%d cuts, %d before the commit; a save takes %lld ms", cuts, cutMidway, saveMs);
}

int main(int argc, char *argv[])
{
    if (argc == 5 && qstrcmp(argv[1], "--save-child") == 0) {
        QCoreApplication app(argc, argv);
        return runChild(QString::fromUtf8(argv[2]), QByteArray(argv[3]).toInt(), QByteArray(argv[4]).toInt());
    }
    QCoreApplication app(argc, argv);
    TstSaveKill t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_savekill.moc"
