// The backends the database cases run on, and the fresh databases they use.
#include "bench/Bench.h"

#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "suite/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace pellor::bench {

// Takes PELLOR_BENCH_PG first and falls back to PELLOR_TEST_PG only when that one is empty or
// unset; an empty result means no PostgreSQL cluster is named.
QString serverString()
{
    const QString s = qEnvironmentVariable("PELLOR_BENCH_PG");
    return s.isEmpty() ? qEnvironmentVariable("PELLOR_TEST_PG") : s;
}

// Registers two cases under one body: the plain name runs it on SQLite, and name + "@pg" runs it
// on PostgreSQL.
DbRegistrar::DbRegistrar(const char *name, DbCaseFn fn)
{
    const QString n = QString::fromUtf8(name);
    cases().push_back({n, [fn] { return fn(Backend::SQLite); }});
    // The server check happens when the case runs, not at registration, so the @pg case is always
    // listed and reports itself skipped, with zero times, when no cluster is named.
    cases().push_back({n + QStringLiteral("@pg"), [fn] {
                           if (serverString().isEmpty()) {
                               Result r;
                               r.extra = QStringLiteral("backend=postgresql skipped (no PELLOR_BENCH_PG or PELLOR_TEST_PG)");
                               return r;
                           }
                           Result r = fn(Backend::PostgreSQL);
                           // Tags the result with its backend, keeping any extra text of the case
                           // after a blank, e.g. "backend=postgresql peak_rss_kb=123".
                           r.extra = QStringLiteral("backend=postgresql") + (r.extra.isEmpty() ? QString() : QStringLiteral(" ") + r.extra);
                           return r;
                       }});
}

// SQLite does its work in this process, so its processor time is counted; PostgreSQL does part of
// it in the server, so wall-clock time is counted.
double bestOfOn(Backend backend, int n, const std::function<void()> &fn, const std::function<void()> &setup)
{
    return backend == Backend::SQLite ? bestOfCpu(n, fn, setup) : bestOf(n, fn, setup);
}

double secondsOn(Backend backend, const std::function<void()> &fn)
{
    return backend == Backend::SQLite ? cpuSeconds(fn) : seconds(fn);
}

ScratchDatabase::ScratchDatabase(Backend backend, const QString &name, bool suiteSchema)
    : m_backend(backend)
{
    if (backend == Backend::SQLite) {
        if (suiteSchema) {
            m_folder = scratchDir() + QLatin1Char('/') + name;
            QDir().mkpath(m_folder);
            m_trade = suite::createDatabaseFolder(m_folder, suite::Existing::Replace);
            m_master = suite::sqliteConnectionString(m_folder, QStringLiteral("master"));
        } else {
            m_folder = scratchDir();
            // Removes a file left from an earlier case of the same name, so the bare database
            // starts empty.
            QFile::remove(m_folder + QLatin1Char('/') + name + QStringLiteral(".db"));
            m_trade = QStringLiteral("Provider=SQLite;Data Source=%1;Initial Catalog=%2").arg(m_folder, name);
        }
        return;
    }
    db::ConnectionString cs = db::ConnectionString::parse(serverString());
    m_admin = cs.toString();
    m_prefix = QStringLiteral("bench_%1_%2_").arg(name).arg(QCoreApplication::applicationPid());
    // Hyphens in case names become underscores, e.g. "dataset-open" with pid 4711 gives
    // "bench_dataset_open_4711_".
    m_prefix.replace(QLatin1Char('-'), QLatin1Char('_'));
    {
        db::Connection admin(m_admin);
        admin.open();
        for (const char *catalog : {"trade", "master"}) {
            // Drops a leftover database of the same name before creating it.
            admin.execute(QStringLiteral("DROP DATABASE IF EXISTS \"%1%2\"").arg(m_prefix, QLatin1String(catalog)));
            admin.execute(QStringLiteral("CREATE DATABASE \"%1%2\"").arg(m_prefix, QLatin1String(catalog)));
        }
    }
    // Points the trade and master connection strings at the prefixed databases made above.
    cs.extra.insert(QStringLiteral("database prefix"), m_prefix);
    cs.catalog = QStringLiteral("trade");
    m_trade = cs.toString();
    cs.catalog = QStringLiteral("master");
    m_master = cs.toString();
    if (suiteSchema) {
        db::Connection trade(m_trade), master(m_master);
        trade.open();
        master.open();
        suite::createSchema(trade);
        suite::createMasterSchema(master);
    }
}

ScratchDatabase::~ScratchDatabase()
{
    if (m_backend != Backend::PostgreSQL)
        return;
    // A destructor must not throw, so database errors while dropping are swallowed.
    try {
        db::Connection admin(m_admin);
        admin.open();
        for (const char *catalog : {"trade", "master"})
            admin.execute(QStringLiteral("DROP DATABASE IF EXISTS \"%1%2\" WITH (FORCE)").arg(m_prefix, QLatin1String(catalog)));
    } catch (const db::DbError &) {
    }
}

} // namespace pellor::bench
