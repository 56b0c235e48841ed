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

} // namespace pellor::bench

#define PELLOR_BENCH_CAT2(a, b) a##b
#define PELLOR_BENCH_CAT(a, b) PELLOR_BENCH_CAT2(a, b)
#define PELLOR_BENCH_CASE(name)                                                              \
    static pellor::bench::Result PELLOR_BENCH_CAT(pellorBenchCase_, __LINE__)();              \
    static const pellor::bench::Registrar PELLOR_BENCH_CAT(pellorBenchReg_, __LINE__)(        \
        name, &PELLOR_BENCH_CAT(pellorBenchCase_, __LINE__));                                 \
    static pellor::bench::Result PELLOR_BENCH_CAT(pellorBenchCase_, __LINE__)()
