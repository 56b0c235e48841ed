// pellor-bench: runs every registered case, or the ones named on the command line,
// and prints "<case> ours=<seconds> raw=<seconds> ratio=<ours/raw>" for each.
#include "bench/Bench.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>

namespace pellor::bench {

std::vector<Case> &cases()
{
    // A function-local static is built on first call, so cases registered from other files' static
    // initialisers find it ready whatever their order.
    static std::vector<Case> all;
    return all;
}

double seconds(const std::function<void()> &fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    // Elapsed wall-clock time, converted from nanoseconds to seconds.
    return double(t.nsecsElapsed()) / 1e9;
}

double cpuSeconds(const std::function<void()> &fn)
{
    timespec a{}, b{};
    // CLOCK_PROCESS_CPUTIME_ID counts processor time of all the process's threads, so time spent
    // waiting on a database server adds nothing.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
    fn();
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
    // A negative nanosecond difference is absorbed by the seconds term, e.g. 1.9 s to 2.1 s gives
    // 1 - 0.8 = 0.2.
    return double(b.tv_sec - a.tv_sec) + double(b.tv_nsec - a.tv_nsec) / 1e9;
}

double bestOfCpu(int n, const std::function<void()> &fn, const std::function<void()> &setup)
{
    double best = -1;
    for (int i = 0; i < n; ++i) {
        if (setup)
            setup();
        const double s = cpuSeconds(fn);
        if (best < 0 || s < best)
            best = s;
    }
    return best;
}

double bestOf(int n, const std::function<void()> &fn, const std::function<void()> &setup)
{
    double best = -1;
    // setup runs untimed before each run and the fastest of n is kept; with n of zero -1 is
    // returned.
    for (int i = 0; i < n; ++i) {
        if (setup)
            setup();
        const double s = seconds(fn);
        if (best < 0 || s < best)
            best = s;
    }
    return best;
}

namespace {
std::unique_ptr<QTemporaryDir> g_scratch;
}

QString scratchDir()
{
    // Made on first use; the temporary folder and every case's files in it go when g_scratch is
    // destroyed at exit.
    if (!g_scratch)
        g_scratch = std::make_unique<QTemporaryDir>();
    return g_scratch->path();
}

qint64 peakRssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

} // namespace pellor::bench

int main(int argc, char **argv)
{
    // Window cases (the editor, the goods grid) need widgets; without a display
    // they draw offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the host does at start: local times converted without reading the zone
    // file again each time.
    if (qEnvironmentVariableIsEmpty("TZ") && QFileInfo::exists(QStringLiteral("/etc/localtime")))
        qputenv("TZ", ":/etc/localtime");
    QApplication app(argc, argv);
    // Test mode moves QStandardPaths to test locations, so cases do not touch the user's own
    // settings.
    QStandardPaths::setTestModeEnabled(true);
    QStringList wanted = app.arguments().mid(1);
    // --list prints the registered names in registration order and runs nothing.
    if (wanted.contains(QStringLiteral("--list"))) {
        for (const auto &c : pellor::bench::cases())
            std::printf("%s\n", qPrintable(c.name));
        return 0;
    }
    int failures = 0;
    int ran = 0;
    for (const auto &c : pellor::bench::cases()) {
        if (!wanted.isEmpty() && !wanted.contains(c.name))
            continue;
        ++ran;
        try {
            const pellor::bench::Result r = c.run();
            // A ratio of 0 is printed whenever raw is not positive.
            const double ratio = r.raw > 0 ? r.ours / r.raw : 0;
            std::printf("%s ours=%.6f raw=%.6f ratio=%.3f%s%s\n", qPrintable(c.name), r.ours, r.raw, ratio,
                        r.extra.isEmpty() ? "" : " ", qPrintable(r.extra));
        } catch (const std::exception &e) {
            std::printf("%s failed: %s\n", qPrintable(c.name), e.what());
            ++failures;
        }
        // Flushed after each case so its line appears at once even when the output is piped.
        std::fflush(stdout);
    }
    // Exit 2 only when names were given and none matched; any failed case gives 1.
    if (ran == 0 && !wanted.isEmpty()) {
        std::fprintf(stderr, "no such case: %s\n", qPrintable(wanted.join(QLatin1Char(' '))));
        return 2;
    }
    return failures ? 1 : 0;
}
