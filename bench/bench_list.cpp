// The quotation list window over the scaled demo data: the search as a user who
// is not a super user (the rights filter on every row), and the quick filter on
// the rows it loaded, each against the same work done by hand.
#include "bench/Bench.h"

#include "frame/HostLibs.h"
#include "frame/TFileMap.h"
#include "frame/TfrPellorList.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "suite/DemoData.h"
#include "suite/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QWidget>

#include <memory>
#include <stdexcept>

namespace {

constexpr int kSheets = 100000;
constexpr int kVisible = 20000;
constexpr int kClerk = 7;   // a user of the demo company who is not a super user

// 100,000 sheets in the scaled demo company; the clerk holds right 1 on exactly
// the first 20,000 of them (the generator also gives him his own sheets: those
// beyond the first 20,000 lose his right here). Made once for both cases; the
// connection string is returned.
QString demoDatabase(pellor::bench::Backend backend)
{
    static QString cached[2];
    QString &cs = cached[backend == pellor::bench::Backend::SQLite ? 0 : 1];
    if (!cs.isEmpty())
        return cs;
    pellor::suite::DemoOptions o = pellor::suite::scaledOptions(kSheets, 0);
    o.rightsUser = kClerk;
    o.rightsSheets = kVisible;
    QString made;
    if (backend == pellor::bench::Backend::SQLite) {
        const QString folder = pellor::bench::scratchDir() + QStringLiteral("/list");
        made = pellor::suite::createDemo(folder, o).connectionString;
    } else {
        // Kept for the whole run, dropped with the application object.
        auto *db = new pellor::bench::ScratchDatabase(backend, QStringLiteral("list"), true);
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [db] { delete db; });
        pellor::db::Connection trade(db->trade()), master(db->master());
        trade.open();
        master.open();
        pellor::suite::fillDemo(trade, &master, o);
        made = db->trade();
    }
    pellor::db::Connection c(made);
    c.open();
    c.execute(QStringLiteral("DELETE FROM DocumentAURights WHERE Users = :u AND Document = 9 AND Rights = 1"
                             " AND DocumentID > :k"),
              {{QStringLiteral("u"), kClerk}, {QStringLiteral("k"), kVisible}});
    if (c.scalar(QStringLiteral("SELECT IsSuper FROM Users WHERE Users = :u"), {{QStringLiteral("u"), kClerk}}).toBool())
        throw std::runtime_error("list bench: the clerk of the demo company is a super user");
    cs = made;
    return cs;
}

// The list reads its connection from the host's map and keeps its grid layout
// in a host folder of the bench's own, under a session of the bench's own.
struct ListWorld {
    explicit ListWorld(pellor::bench::Backend backend)
    {
        const QString host = pellor::bench::scratchDir() + QStringLiteral("/list-host");
        QDir().mkpath(host);
        qputenv("PELLOR_HOST_DIR", host.toLocal8Bit());
        qputenv("PELLOR_SESSION_KEY",
                QStringLiteral("bench-list-%1").arg(QCoreApplication::applicationPid()).toLocal8Bit());
        cs = demoDatabase(backend);
        c.setConnectionString(cs);
        c.open();
        mapOwner = std::make_unique<QWidget>();
        map = std::make_unique<pellor::frame::TFileMap>(mapOwner.get());
        map->setMapStrings({QString(), QString(), QString(), QString(), cs});
    }

    QString cs;
    pellor::db::Connection c;
    std::unique_ptr<QWidget> mapOwner;
    std::unique_ptr<pellor::frame::TFileMap> map;
};

void check(QSqlQuery &q, bool ok)
{
    if (!ok)
        throw std::runtime_error(q.lastError().text().toStdString());
}

} // namespace

// One search: the super-user look-up, the statement with the deletion mark and
// the rights filter, every row and value into the window's client cursor and its
// grid told; against the same statement read raw, every value of every row.
PELLOR_BENCH_DB_CASE("list-search")
{
    pellor::bench::Result r;
    ListWorld w(backend);
    pellor::TfrPellorList list;
    list.setUser(kClerk);
    int rows = 0;
    r.ours = pellor::bench::bestOf(5, [&] {
        list.Search(QString());
        rows = list.qryDBGrid->recordCount();
    });

    const QString sql = list.SearchStatement(QString());
    qint64 values = 0;
    int rawRows = 0;
    r.raw = pellor::bench::bestOf(5, [&] {
        QSqlQuery q(w.c.database());
        q.setForwardOnly(true);
        check(q, q.exec(sql));
        const int cols = q.record().count();
        rawRows = 0;
        while (q.next()) {
            ++rawRows;
            for (int f = 0; f < cols; ++f)
                values += q.value(f).isNull() ? 0 : 1;
        }
    });
    // The clerk's 20,000 less the sheets marked deleted.
    if (rows != rawRows || rows > kVisible || rows < kVisible * 9 / 10)
        throw std::runtime_error(QStringLiteral("list-search: %1 rows listed, the statement gives %2")
                                     .arg(rows).arg(rawRows).toStdString());
    r.extra = QStringLiteral("rows=%1 of=%2").arg(rows).arg(kSheets);
    return r;
}

// Typing a sheet number into the search box over the 20,000 loaded rows: per
// keystroke the filter set, the rows re-filtered and the grid told; against a
// hand-written loop over the same numbers collecting the matching rows. Both
// are given per keystroke.
PELLOR_BENCH_DB_CASE("quick-filter")
{
    pellor::bench::Result r;
    ListWorld w(backend);
    pellor::TfrPellorList list;
    list.setUser(kClerk);
    list.Search(QString());
    pellor::db::DataSet &q = *list.qryDBGrid;
    const int loaded = q.recordCount();

    // The typed text: a number of the loaded rows, one character at a time,
    // narrowing to one row; then cleared, back to all.
    q.setRecNo(loaded / 2);
    const QString number = q.value(QStringLiteral("QuoteNo")).toString();
    QStringList typings;
    for (int n = 1; n <= number.size(); ++n)
        typings << number.left(n).toLower();
    typings << QString();

    int shown = -1;
    const double ours = pellor::bench::bestOf(5, [&] {
        for (const QString &t : typings)
            list.Edit1->setText(t);
        shown = q.recordCount();
    });
    if (shown != loaded)
        throw std::runtime_error("quick-filter: clearing the box did not show every row again");
    list.Edit1->setText(number);
    const int narrowed = q.recordCount();

    QVector<QString> numbers;
    numbers.reserve(q.recordCount());
    list.Edit1->clear();
    const int field = q.fieldByName(QStringLiteral("QuoteNo"))->index();
    for (int row = 0; row < q.recordCount(); ++row)
        numbers << q.valueAt(row, field).toString();
    QVector<int> visible;
    const double raw = pellor::bench::bestOf(5, [&] {
        for (const QString &t : typings) {
            const QString prefix = t.toUpper().trimmed();
            visible.clear();
            for (int row = 0; row < numbers.size(); ++row)
                if (prefix.isEmpty() || numbers.at(row).startsWith(prefix, Qt::CaseInsensitive))
                    visible << row;
        }
    });
    r.ours = ours / typings.size();
    r.raw = raw / typings.size();
    r.extra = QStringLiteral("rows=%1 keystrokes=%2 last_match=%3 ms_per_key=%4")
                  .arg(numbers.size())
                  .arg(typings.size())
                  .arg(narrowed)
                  .arg(r.ours * 1000, 0, 'f', 2);
    return r;
}
