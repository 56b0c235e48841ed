#pragma once
// A small registry of benchmark cases for pellor-bench.
//
// Each case measures our path and the raw floor (the same work done directly with
// QSqlQuery and friends) on the same data in the same run, and returns both times:
//
//   PELLOR_BENCH_CASE("dataset-open") {
//       pellor::bench::Result r;
//       ... prepare data in pellor::bench::scratchDir() ...
//       r.ours = pellor::bench::seconds([&] { ... });
//       r.raw  = pellor::bench::seconds([&] { ... });
//       return r;
//   }
//
// pellor-bench runs every case (or the ones named on the command line) and prints
//   <case> ours=<seconds> raw=<seconds> ratio=<ours/raw>[ <extra>]
//
// A database case runs on each backend: PELLOR_BENCH_DB_CASE("dataset-open") gives
// the case "dataset-open" on SQLite and "dataset-open@pg" on the PostgreSQL cluster
// that PELLOR_BENCH_PG (or PELLOR_TEST_PG) names (a connection string to any of its
// databases; without one the @pg case prints "skipped"). The body gets `backend`
// and makes its databases with ScratchDatabase; its raw floor is the same work
// through QSqlQuery on the same backend.
#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace pellor::bench {

struct Result {
    double ours = 0;       // seconds
    double raw = 0;        // seconds
    QString extra;         // appended to the line (e.g. "peak_rss_kb=123456")
};

using CaseFn = std::function<Result()>;

struct Case {
    QString name;
    CaseFn run;
};

std::vector<Case> &cases();

struct Registrar {
    Registrar(const char *name, CaseFn fn) { cases().push_back({QString::fromUtf8(name), std::move(fn)}); }
};

// Wall-clock seconds of one call of fn.
double seconds(const std::function<void()> &fn);
// Processor seconds of the process for one call of fn (steadier than wall-clock time
// on a busy machine; for work that does not wait on other processes).
double cpuSeconds(const std::function<void()> &fn);
// Best (smallest) of n calls; setup runs before each call, untimed.
double bestOf(int n, const std::function<void()> &fn, const std::function<void()> &setup = {});
double bestOfCpu(int n, const std::function<void()> &fn, const std::function<void()> &setup = {});
// A scratch folder for the whole run, removed at exit.
QString scratchDir();
// Peak resident memory of the process in KiB (VmHWM).
qint64 peakRssKb();

enum class Backend { SQLite, PostgreSQL };

// The cluster the PostgreSQL cases run on (PELLOR_BENCH_PG, else PELLOR_TEST_PG);
// empty when none is named.
QString serverString();

using DbCaseFn = std::function<Result(Backend)>;
struct DbRegistrar {
    DbRegistrar(const char *name, DbCaseFn fn);
};

// Best of n on the backend's clock: processor time of this process on SQLite (the
// work is done here), wall-clock time on PostgreSQL (the server does part of it).
double bestOfOn(Backend backend, int n, const std::function<void()> &fn, const std::function<void()> &setup = {});
double secondsOn(Backend backend, const std::function<void()> &fn);

// Fresh databases of a case. SQLite: with the suite schema, the folder
// <scratch>/<name> made by the suite (trade.db, master.db); without, the bare file
// <scratch>/<name>.db. PostgreSQL: new databases "bench_<name>_<pid>_trade" and
// "..._master" on the cluster (with the suite schema when asked), dropped with the
// object.
class ScratchDatabase {
public:
    ScratchDatabase(Backend backend, const QString &name, bool suiteSchema);
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase &) = delete;
    ScratchDatabase &operator=(const ScratchDatabase &) = delete;
    // The connection string of "trade" / "master".
    QString trade() const { return m_trade; }
    QString master() const { return m_master; }
    // SQLite: the folder holding the databases.
    QString folder() const { return m_folder; }

private:
    Backend m_backend;
    QString m_admin;
    QString m_prefix;
    QString m_folder;
    QString m_trade;
    QString m_master;
};

} // namespace pellor::bench

#define PELLOR_BENCH_CAT2(a, b) a##b
#define PELLOR_BENCH_CAT(a, b) PELLOR_BENCH_CAT2(a, b)
#define PELLOR_BENCH_CASE(name)                                                              \
    static pellor::bench::Result PELLOR_BENCH_CAT(pellorBenchCase_, __LINE__)();              \
    static const pellor::bench::Registrar PELLOR_BENCH_CAT(pellorBenchReg_, __LINE__)(        \
        name, &PELLOR_BENCH_CAT(pellorBenchCase_, __LINE__));                                 \
    static pellor::bench::Result PELLOR_BENCH_CAT(pellorBenchCase_, __LINE__)()

#define PELLOR_BENCH_DB_CASE(name)                                                           \
    static pellor::bench::Result PELLOR_BENCH_CAT(pellorBenchCase_, __LINE__)(pellor::bench::Backend); \
    static const pellor::bench::DbRegistrar PELLOR_BENCH_CAT(pellorBenchReg_, __LINE__)(      \
        name, &PELLOR_BENCH_CAT(pellorBenchCase_, __LINE__));                                 \
    static pellor::bench::Result PELLOR_BENCH_CAT(pellorBenchCase_, __LINE__)(                \
        [[maybe_unused]] pellor::bench::Backend backend)
