// A company's server: the editor's 5,000-line save on PostgreSQL against the same
// writes raw in one transaction, and eight workstations saving at once on one
// database (both backends). The PostgreSQL cases need a cluster: PELLOR_BENCH_PG
// (or PELLOR_TEST_PG), a connection string to any database of it; without one they
// print "skipped". Times on PostgreSQL are wall-clock: the server does the work.
#include "bench/Bench.h"

#include "editor/PellorGoodsLines.h"
#include "editor/TfrPellor_Main.h"
#include "frame/TFileMap.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "suite/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace {

using pellor::db::Connection;
// kLines sizes the single-sheet save; the concurrent case uses kStations sheets of kStationLines
// lines, each saved kSavesEach times, so 8 times 10 = 80 saves in all.
constexpr int kLines = 5000;
constexpr int kRuns = 5;
constexpr int kStations = 8;
constexpr int kStationLines = 500;
constexpr int kSavesEach = 10;

using pellor::bench::serverString;

// A pair of fresh databases "<prefix>trade" and "<prefix>master" on the cluster,
// dropped when the world goes. Returns the trade connection string.
struct ServerDatabases {
    explicit ServerDatabases(const QString &name)
    {
        // admin stays connected to whatever database the cluster string names, and the pair is
        // created and later dropped through it.
        pellor::db::ConnectionString cs = pellor::db::ConnectionString::parse(serverString());
        admin.setConnectionString(cs.toString());
        admin.open();
        // The process id keeps two benches running at once apart; hyphens become underscores, e.g.
        // name "a-b" and pid 4321 give "bench_a_b_4321_".
        prefix = QStringLiteral("bench_%1_%2_").arg(name).arg(QCoreApplication::applicationPid());
        prefix.replace(QLatin1Char('-'), QLatin1Char('_'));
        for (const char *catalog : {"trade", "master"}) {
            // A leftover of the same name is dropped first so that CREATE DATABASE does not fail
            // on it.
            admin.execute(QStringLiteral("DROP DATABASE IF EXISTS \"%1%2\"").arg(prefix, QLatin1String(catalog)));
            admin.execute(QStringLiteral("CREATE DATABASE \"%1%2\"").arg(prefix, QLatin1String(catalog)));
        }
        // The returned string names the catalog "trade" and carries the prefix under the key
        // "database prefix".
        cs.catalog = QStringLiteral("trade");
        cs.extra.insert(QStringLiteral("database prefix"), prefix);
        trade = cs.toString();
    }
    ~ServerDatabases()
    {
        for (const char *catalog : {"trade", "master"}) {
            try {
                // WITH (FORCE) lets PostgreSQL drop a database that still has sessions open; a
                // failed drop is swallowed so the destructor does not throw.
                admin.execute(QStringLiteral("DROP DATABASE IF EXISTS \"%1%2\" WITH (FORCE)").arg(prefix, QLatin1String(catalog)));
            } catch (const pellor::db::DbError &) {
            }
        }
    }
    Connection admin;
    QString prefix;
    QString trade;
};

void check(QSqlQuery &q, bool ok)
{
    if (!ok)
        throw std::runtime_error(q.lastError().text().toStdString());
}

// One supplier, one user and `sheets` sheets of `lines` lines each.
void fill(Connection &c, int sheets, int lines)
{
    // All rows go in one transaction, and the identity keys are synced only after the commit, once
    // every explicit key has been written.
    c.beginTrans();
    c.execute(QStringLiteral("INSERT INTO Users (Users, UserName, IsSuper) VALUES (1, '管理员', :t)"),
              {{QStringLiteral("t"), true}});
    c.execute(QStringLiteral("INSERT INTO Nfirm (Nfirm, Cabb, Code, Contacter, PayTerms)"
                             " VALUES (1, '宁波永达', 'F001', '王经理', '月结30天')"));
    QSqlQuery q(c.database());
    // Eighteen columns and eighteen placeholders, bound by position from the list built for each
    // line.
    check(q, q.prepare(QStringLiteral(
                 "INSERT INTO PellorGoods (PLGoods, Pellor, IndexNo, Goods, GoodsNo, GoodsCName, UnitCost, Quantity,"
                 " Unit, Measure, Material, PackL, PackW, PackH, PackNet, PackGross, PackVolume, Sampled)"
                 " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")));
    for (int p = 1; p <= sheets; ++p) {
        c.execute(QStringLiteral("INSERT INTO Pellor (Pellor, QuoteNo, QuoteDate, Nfirm, Users, CurrentTime,"
                                 " Terms, Currency, Port, Summary, Locked, Deleted, Replied)"
                                 " VALUES (:p, :no, '2026-02-14', 1, 1, '2026-02-14', 'FOB 宁波', 'USD',"
                                 " '宁波', '春季询价', :f, :f, :f)"),
                  {{QStringLiteral("p"), p},
                   {QStringLiteral("no"), QStringLiteral("XJ-BENCH-%1").arg(p)},
                   {QStringLiteral("f"), false}});
        for (int i = 1; i <= lines; ++i) {
            // Line i of any sheet: goods 1000 + i, number "JT" plus i in five digits, cost 12.5 +
            // i % 7, quantity 100 + i % 50; e.g. i = 9 gives "JT00009", cost 14.5 and quantity
            // 109.
            const QVariantList v{QUuid::createUuid().toString(QUuid::WithBraces).toUpper(), p, i, 1000 + i,
                                 QStringLiteral("JT%1").arg(i, 5, 10, QLatin1Char('0')),
                                 QStringLiteral("陶瓷保温杯 %1 号").arg(i), 12.5 + i % 7, 100.0 + i % 50,
                                 QStringLiteral("个"), QStringLiteral("12x15x12CM"), QStringLiteral("陶瓷"), 60.0,
                                 40.0, 50.0, 9.5, 10.5, 0.12, false};
            for (int k = 0; k < v.size(); ++k)
                q.bindValue(k, v.at(k));
            check(q, q.exec());
        }
    }
    c.commitTrans();
    pellor::suite::syncIdentityKeys(c);
}

// One workstation of concurrent-saves: ten saves of its own sheet, every line
// changed each time, as the editor saves (lines and header in one transaction).
// The exit code is the number of failed saves.
[[noreturn]] void runStation(const QString &station)
{
    // The value is "<sheet>|<connection string>" split at the first bar, so "3|..." gives sheet 3
    // and the rest as the connection string.
    const int bar = station.indexOf(QLatin1Char('|'));
    const int sheet = station.left(bar).toInt();
    int failed = 0;
    try {
        Connection c(station.mid(bar + 1));
        c.open();
        pellor::db::DataSet lines(&c);
        // With the batch-optimistic lock type the edits are held until updateBatch writes them
        // inside the transaction opened for each round.
        lines.setLockType(pellor::db::LockType::BatchOptimistic);
        lines.setSql(QStringLiteral("select * from PellorGoods where Pellor = :p order by IndexNo"));
        lines.setParam(QStringLiteral("p"), sheet);
        lines.open();
        const int cost = lines.fieldByName(QStringLiteral("UnitCost"))->index();
        for (int round = 1; round <= kSavesEach; ++round) {
            for (int i = 0; i < lines.recordCount(); ++i)
                lines.setValueAt(i, cost, 20.0 + round + i % 5);
            try {
                c.beginTrans();
                lines.updateBatch();
                c.execute(QStringLiteral("UPDATE Pellor SET Updater = '管理员', LastUpdateTime = :t WHERE Pellor = :p"),
                          {{QStringLiteral("t"), QDateTime::currentDateTime()}, {QStringLiteral("p"), sheet}});
                c.commitTrans();
            } catch (const pellor::db::DbError &e) {
                // A failed save is rolled back and its pending batch cancelled before the next
                // round sets its prices; each such round counts one failure.
                c.rollbackTrans();
                lines.cancelBatch();
                ++failed;
                qWarning("station %d: %s", sheet, qPrintable(e.message()));
            }
        }
    } catch (const pellor::db::DbError &e) {
        qWarning("station %d: %s", sheet, qPrintable(e.message()));
        // If the connection or the load fails, all ten saves count as failed.
        failed = kSavesEach;
    }
    // The exit code carries the failures, 0 to 10, back to the parent; std::exit keeps the child
    // from returning into the case runner.
    std::exit(failed);
}

pellor::bench::Result concurrentSaves(const QString &tradeString, const QString &label)
{
    pellor::bench::Result r;
    {
        // The sheets are filled before any station starts, in a scope so that this connection is
        // closed first.
        Connection c(tradeString);
        c.open();
        fill(c, kStations, kStationLines);
    }
    // The floor: the same saves one after another from one process, raw.
    QElapsedTimer t;
    QList<QProcess *> stations;
    t.start();
    // Each station is this same executable started with the case name; the variable set below
    // sends it to runStation with its sheet number and the database.
    for (int s = 1; s <= kStations; ++s) {
        auto *p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PELLOR_BENCH_STATION"), QStringLiteral("%1|%2").arg(s).arg(tradeString));
        p->setProcessEnvironment(env);
        // ForwardedChannels lets the stations' warnings reach this process's output.
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("concurrent-saves")});
        stations << p;
    }
    int failed = 0;
    for (QProcess *p : stations) {
        // A station may take up to 600,000 ms, ten minutes; a timeout or crash counts all ten of
        // its saves as failed, otherwise its exit code gives the count.
        if (!p->waitForFinished(600000) || p->exitStatus() != QProcess::NormalExit)
            failed += kSavesEach;
        else
            failed += p->exitCode();
        delete p;
    }
    // The ours figure is wall-clock time from the first start to the last exit, so process
    // start-up and each station's load are inside it.
    r.ours = t.elapsed() / 1000.0;

    Connection c(tradeString);
    c.open();
    QSqlDatabase db = c.database();
    QSqlQuery keys(db);
    // Keys are read once, before timing, in sheet and line order, so line i of each sheet gets the
    // same place in the price pattern as in the stations.
    check(keys, keys.exec(QStringLiteral("SELECT Pellor, PLGoods FROM PellorGoods ORDER BY Pellor, IndexNo")));
    QVector<QPair<int, QString>> all;
    while (keys.next())
        all.append({keys.value(0).toInt(), keys.value(1).toString()});
    // The finished query is released before the timed writes begin.
    keys = QSqlQuery();
    // Eighty transactions, one per station and round; each scans all 4,000 keys and updates the
    // 500 of sheet s, with prices 40 + round + i % 5 that differ from the stations' so every row
    // changes.
    r.raw = pellor::bench::seconds([&] {
        for (int s = 1; s <= kStations; ++s)
            for (int round = 1; round <= kSavesEach; ++round) {
                db.transaction();
                QSqlQuery line(db);
                line.prepare(QStringLiteral("UPDATE PellorGoods SET UnitCost = ? WHERE PLGoods = ?"));
                int i = 0;
                for (const auto &k : all) {
                    if (k.first != s)
                        continue;
                    line.bindValue(0, 40.0 + round + i++ % 5);
                    line.bindValue(1, k.second);
                    line.exec();
                }
                db.commit();
            }
    });
    const int saves = kStations * kSavesEach;
    // saves_per_second divides the 80 saves by the stations' wall-clock time; failed sums the
    // stations' failures.
    r.extra = QStringLiteral("backend=%1 stations=%2 saves=%3 saves_per_second=%4 failed=%5")
                  .arg(label)
                  .arg(kStations)
                  .arg(saves)
                  .arg(saves / r.ours, 0, 'f', 1)
                  .arg(failed);
    return r;
}

} // namespace

// The editor's save of a 5,000-line sheet with every line changed, on PostgreSQL,
// against the same writes through QSqlQuery in one transaction.
PELLOR_BENCH_CASE("pg-editor-save")
{
    pellor::bench::Result r;
    // With neither variable set the case returns at once, reporting skipped and no times.
    if (serverString().isEmpty()) {
        r.extra = QStringLiteral("skipped (no PELLOR_BENCH_PG or PELLOR_TEST_PG)");
        return r;
    }
    ServerDatabases server(QStringLiteral("editor_save"));
    {
        Connection c(server.trade);
        c.open();
        // The schema and one 5,000-line sheet are made in a scope whose connection closes before
        // the editor opens its own.
        pellor::suite::createSchema(c);
        fill(c, 1, kLines);
    }
    const QString folder = pellor::bench::scratchDir() + QStringLiteral("/pg-editor-save");
    QDir().mkpath(folder + QStringLiteral("/host"));
    // Set before the map and the editor are made, so the editor finds the bench's host folder and
    // session.
    qputenv("PELLOR_HOST_DIR", (folder + QStringLiteral("/host")).toLocal8Bit());
    qputenv("PELLOR_SESSION_KEY",
            QStringLiteral("bench-pg-%1").arg(QCoreApplication::applicationPid()).toLocal8Bit());
    auto mapOwner = std::make_unique<QWidget>();
    auto map = std::make_unique<pellor::frame::TFileMap>(mapOwner.get());
    // The fifth map string is the trade connection the editor reads.
    map->setMapStrings({QString(), QString(), QString(), QString(), server.trade});

    bool saved = true;
    int round = 0;
    {
        pellor::TfrPellor_Main editor;
        editor.SetUser(1);
        editor.LoadQuotation(1);
        pellor::db::DataSet &lines = *editor.goodsLines->Query2;
        const int cost = lines.fieldByName(QStringLiteral("UnitCost"))->index();
        // The save is called before && so it still runs after an earlier pass failed; the untimed
        // setup puts the editor into modify and sets line i to 10 + round + i % 7 between
        // disableControls and enableControls.
        r.ours = pellor::bench::bestOf(kRuns, [&] { saved = editor.actSaveExecute() && saved; }, [&] {
            ++round;
            editor.actModifyExecute();
            lines.disableControls();
            for (int i = 0; i < lines.recordCount(); ++i)
                lines.setValueAt(i, cost, 10.0 + round + i % 7);
            lines.enableControls();
        });
    }
    Connection c(server.trade);
    c.open();
    // After five runs round is 5, so the prices are 15 + i % 7; i % 7 is zero for i = 0, 7, ...,
    // 4998, which is (5000 + 6) / 7 = 715 lines at 15.
    saved = saved
            && c.scalar(QStringLiteral("SELECT COUNT(*) FROM PellorGoods WHERE Pellor = 1 AND UnitCost = :c"),
                        {{QStringLiteral("c"), 10.0 + round}})
                       .toInt()
                   == (kLines + 6) / 7;
    QVector<QString> keys;
    {
        QSqlQuery q(c.database());
        q.exec(QStringLiteral("SELECT PLGoods FROM PellorGoods WHERE Pellor = 1 ORDER BY IndexNo"));
        while (q.next())
            keys << q.value(0).toString();
    }
    // The floor: the header's stamp and every line found by its key and its price as
    // read (how a change by another workstation is told), one prepared statement each.
    r.raw = pellor::bench::bestOf(kRuns, [&] {
        QSqlDatabase db = c.database();
        db.transaction();
        QSqlQuery header(db), line(db);
        header.prepare(QStringLiteral("UPDATE Pellor SET Updater = ?, LastUpdateTime = ? WHERE Pellor = ?"));
        header.bindValue(0, QStringLiteral("管理员"));
        header.bindValue(1, QStringLiteral("2026-02-14 00:00:00"));
        header.bindValue(2, 1);
        header.exec();
        // A line is matched by key and by its price as read, within a relative tolerance of max(1,
        // was) times 1e-9; was = 15 gives 1.5e-8.
        line.prepare(QStringLiteral("UPDATE PellorGoods SET UnitCost = ? WHERE PLGoods = ? AND abs(UnitCost - ?) <= ?"));
        for (int i = 0; i < keys.size(); ++i) {
            // was rebuilds the price the previous pass left: the editor's last run left 10 + round
            // + i % 7, and each raw pass writes was + 1 then raises round, so the next pass's was
            // follows on from it.
            const double was = 10.0 + round + i % 7;
            line.bindValue(0, was + 1.0);
            line.bindValue(1, keys.at(i));
            line.bindValue(2, was);
            line.bindValue(3, std::max(1.0, was) * 1e-9);
            line.exec();
        }
        db.commit();
        ++round;
    });
    // saved reads NO if any save returned false or the count check failed.
    r.extra = QStringLiteral("lines=%1 saved=%2 target_ratio<=1.5")
                  .arg(kLines)
                  .arg(saved ? QStringLiteral("yes") : QStringLiteral("NO"));
    return r;
}

// Eight workstations, each a process saving its own 500-line sheet ten times on one
// database, on SQLite and (when a cluster is named) on PostgreSQL. The raw figure is
// the same eighty saves' line writes one after another from one process.
PELLOR_BENCH_CASE("concurrent-saves")
{
    // A child station finds PELLOR_BENCH_STATION set and goes straight to runStation, before any
    // database is made.
    const QString station = qEnvironmentVariable("PELLOR_BENCH_STATION");
    if (!station.isEmpty())
        runStation(station);   // a child started below; never returns

    const QString folder = pellor::bench::scratchDir() + QStringLiteral("/concurrent-saves");
    // Any database already in the folder is replaced; concurrentSaves then fills it.
    const QString sqlite = pellor::suite::createDatabaseFolder(folder, pellor::suite::Existing::Replace);
    pellor::bench::Result r = concurrentSaves(sqlite, QStringLiteral("sqlite"));
    // Without a cluster only the SQLite result is returned, marked in extra.
    if (serverString().isEmpty()) {
        r.extra += QStringLiteral(" | postgresql skipped");
        return r;
    }
    ServerDatabases server(QStringLiteral("concurrent"));
    {
        Connection c(server.trade);
        c.open();
        // concurrentSaves fills tables but does not create them, so the schema is made here first.
        pellor::suite::createSchema(c);
    }
    const pellor::bench::Result pg = concurrentSaves(server.trade, QStringLiteral("postgresql"));
    // main prints a ratio only for the SQLite side, so the PostgreSQL times and their ratio are
    // appended to extra.
    r.extra += QStringLiteral(" | postgresql ours=%1 raw=%2 ratio=%3 %4")
                   .arg(pg.ours, 0, 'f', 6)
                   .arg(pg.raw, 0, 'f', 6)
                   .arg(pg.ours / pg.raw, 0, 'f', 3)
                   .arg(pg.extra);
    return r;
}
