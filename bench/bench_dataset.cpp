// Dataset cases: opening lines, writing a batch, filtering in the client, memory.
// Each builds its own database (a SQLite file in the scratch folder, or a fresh
// database on the cluster), with tables shaped like the suite's inquiry sheets and
// their goods lines.
#include "bench/Bench.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <stdexcept>
#include <vector>

using namespace pellor::db;
using pellor::bench::Backend;
using pellor::bench::Result;
using pellor::bench::ScratchDatabase;

namespace {

// %1 is the table name, filled by arg(). The 29 columns match, in order, the column list of
// kLinesInsert and the values of lineValues.
const char *kLinesTable =
    "CREATE TABLE %1 (PLGoods VARCHAR(38) NOT NULL PRIMARY KEY, Pellor INTEGER NOT NULL, IndexNo INTEGER, "
    "Goods INTEGER, GoodsNo VARCHAR(50), NGoodsNo VARCHAR(50), GoodsCName VARCHAR(250), GoodsEName VARCHAR(250), "
    "UnitCost REAL, Quantity REAL, MinQuantity REAL, Unit VARCHAR(50), Measure VARCHAR(255), Material VARCHAR(50), "
    "Color VARCHAR(250), GoodsL REAL, GoodsW REAL, GoodsH REAL, GoodsNet REAL, InnerQty INTEGER, PackL REAL, "
    "PackW REAL, PackH REAL, PackNet REAL, PackGross REAL, PackVolume REAL, Package VARCHAR(250), "
    "Remark VARCHAR(255), Sampled BOOLEAN DEFAULT 0)";
const char *kLinesInsert =
    "INSERT INTO %1 (PLGoods, Pellor, IndexNo, Goods, GoodsNo, NGoodsNo, GoodsCName, GoodsEName, UnitCost, "
    "Quantity, MinQuantity, Unit, Measure, Material, Color, GoodsL, GoodsW, GoodsH, GoodsNet, InnerQty, PackL, "
    "PackW, PackH, PackNet, PackGross, PackVolume, Package, Remark, Sampled) "
    "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

// Gives the values of line i of sheet pellor in insert column order. A new UUID is made on each
// call, so calling again never repeats a primary key. For i = 10 this gives GoodsNo GN-000010,
// UnitCost 12.5 + 3 = 15.5, Quantity 110 and Sampled false, since 10 % 3 is not 0.
QVariantList lineValues(int pellor, int i)
{
    return {QUuid::createUuid().toString(QUuid::WithBraces).toUpper(), pellor, i, 1000 + i,
            QStringLiteral("GN-%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("NG%1").arg(i),
            QStringLiteral("不锈钢保温杯 %1 号").arg(i), QStringLiteral("Stainless cup no. %1").arg(i),
            12.5 + i % 7, double(100 + i % 50), 50.0, QStringLiteral("个"), QStringLiteral("7x7x21cm"),
            QStringLiteral("304不锈钢"), QStringLiteral("银色"), 7.0, 7.0, 21.0, 0.35, 24, 45.0, 30.0, 25.0, 9.0,
            10.5, 0.034, QStringLiteral("彩盒"), QString(), i % 3 == 0};
}

// The tables' text for the backend: PostgreSQL spells an identity key, a yes/no
// default and a double differently.
QString ddl(Backend backend, QString text)
{
    // The leading space in " REAL" limits the match to column types. "DEFAULT 0" appears only on
    // the BOOLEAN columns of both tables, so each of them becomes DEFAULT FALSE.
    if (backend == Backend::PostgreSQL)
        text.replace(QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"), QStringLiteral("SERIAL PRIMARY KEY"))
            .replace(QStringLiteral("DEFAULT 0"), QStringLiteral("DEFAULT FALSE"))
            .replace(QStringLiteral(" REAL"), QStringLiteral(" DOUBLE PRECISION"));
    return text;
}

// A failed prepare or exec throws the driver's error text, which ends the case instead of timing a
// statement that did nothing.
void check(QSqlQuery &q, bool ok)
{
    if (!ok)
        throw std::runtime_error(q.lastError().text().toStdString());
}

// One prepared insert is rebound for every row, and all rows go in inside one transaction. IndexNo
// runs from firstIndex upward, so firstIndex 10000 with 500 rows gives 10000 to 10499.
void fillLines(Connection &c, const QString &table, int pellor, int rows, int firstIndex = 0)
{
    QSqlQuery q(c.database());
    check(q, q.prepare(QString::fromLatin1(kLinesInsert).arg(table)));
    c.beginTrans();
    for (int i = 0; i < rows; ++i) {
        const QVariantList v = lineValues(pellor, firstIndex + i);
        for (int k = 0; k < v.size(); ++k)
            q.bindValue(k, v.at(k));
        check(q, q.exec());
    }
    c.commitTrans();
}

// A bare database of the case's own, and its open connection (closed first).
struct BenchDatabase {
    // scratch is declared before c, so it is built first and trade() can supply the connection
    // string.
    BenchDatabase(Backend backend, const QString &name)
        : scratch(backend, name, false)
        , c(std::make_unique<Connection>(scratch.trade()))
    {
        // The create-if-missing flag is set only for SQLite, where the database is a file in the
        // scratch folder.
        c->setCreateIfMissing(backend == Backend::SQLite);
        c->open();
    }
    Connection *get() const { return c.get(); }
    Connection *operator->() const { return c.get(); }
    Connection &operator*() const { return *c; }

    // Members are destroyed in reverse order, so the connection in c is destroyed before scratch.
    ScratchDatabase scratch;
    std::unique_ptr<Connection> c;
};

// Pellor is an AUTOINCREMENT key, which is why the insert below leaves it out. ddl turns it into
// SERIAL on PostgreSQL.
const char *kHeaderTable =
    "CREATE TABLE Sheet (Pellor INTEGER PRIMARY KEY AUTOINCREMENT, QuoteNo VARCHAR(50) NOT NULL, "
    "QuoteDate TIMESTAMP, Code VARCHAR(50), Nfirm INTEGER, Contacter VARCHAR(30), Terms VARCHAR(50), "
    "Currency VARCHAR(50), Port VARCHAR(50), ToPort VARCHAR(50), PayTerms VARCHAR(255), Delivery VARCHAR(200), "
    "Validity VARCHAR(100), Summary VARCHAR(100), GoodsName VARCHAR(250), Remark TEXT, Replied BOOLEAN NOT NULL DEFAULT 0, "
    "Projector VARCHAR(50), LenUnit VARCHAR(50), WgtUnit VARCHAR(50), Users INTEGER, CurrentTime TIMESTAMP, "
    "Updater VARCHAR(50), LastUpdateTime TIMESTAMP, Locked BOOLEAN NOT NULL DEFAULT 0, Deleted BOOLEAN NOT NULL DEFAULT 0)";

// 100,000 sheets; one in eight numbered "AB...", some "ab..." (the filter ignores case).
Connection &headerDatabase(Backend backend)
{
    // Kept for the whole run; goes with the application object, before Qt SQL's globals.
    static BenchDatabase *made[2] = {nullptr, nullptr};
    // Slot 0 holds SQLite and slot 1 the other backend. A later call for the same backend returns
    // the connection already filled, without inserting again.
    BenchDatabase *&d = made[backend == Backend::SQLite ? 0 : 1];
    if (d)
        return *d->c;
    d = new BenchDatabase(backend, QStringLiteral("headers"));
    // The database is deleted when the application object is destroyed.
    QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [d] { delete d; });
    Connection *c = d->get();
    c->execute(ddl(backend, QString::fromLatin1(kHeaderTable)));
    QSqlQuery q(c->database());
    check(q, q.prepare(QStringLiteral(
                 "INSERT INTO Sheet (QuoteNo, QuoteDate, Code, Nfirm, Contacter, Terms, Currency, Port, ToPort, PayTerms, "
                 "Delivery, Validity, Summary, GoodsName, Remark, Replied, Projector, LenUnit, WgtUnit, Users, CurrentTime, "
                 "Updater, LastUpdateTime) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")));
    c->beginTrans();
    // Each sheet is dated 600 s after the one before, so i = 6 falls at 10:00 on the base day.
    const QDateTime base(QDate(2024, 1, 1), QTime(9, 0));
    // Index 0 is "AB" and index 5 is "ab". With the case ignored, 2 of every 16 rows match AB,
    // which is 12,500 of the 100,000.
    static const char *prefixes[] = {"AB", "XJ", "XJ", "CD", "XJ", "ab", "XJ", "EF", "XJ", "XJ", "GH", "XJ", "XJ", "XJ", "XJ", "XJ"};
    for (int i = 0; i < 100000; ++i) {
        const QDateTime when = base.addSecs(qint64(i) * 600);
        // The QuoteNo is the prefix, then the year 2024 + i / 40000, then i padded to six digits.
        // For example, i = 5 gives ab2024-000005, and i = 85,000 falls in year 2026.
        const QVariantList v{QStringLiteral("%1%2-%3").arg(QLatin1String(prefixes[i % 16])).arg(2024 + i / 40000).arg(i, 6, 10, QLatin1Char('0')),
                             when, QStringLiteral("C%1").arg(i % 500), 1 + i % 60, QStringLiteral("王经理"),
                             QStringLiteral("FOB"), QStringLiteral("USD"), QStringLiteral("宁波"), QStringLiteral("汉堡"),
                             QStringLiteral("T/T 30% deposit"), QStringLiteral("30天"), QStringLiteral("90天"),
                             QStringLiteral("询价 %1").arg(i), QStringLiteral("保温杯"), QString(), i % 2 == 0,
                             QStringLiteral("项目%1").arg(i % 20), QStringLiteral("CM"), QStringLiteral("KG"), 1 + i % 20,
                             when, QStringLiteral("张三"), when};
        for (int k = 0; k < v.size(); ++k)
            q.bindValue(k, v.at(k));
        check(q, q.exec());
    }
    c->commitTrans();
    return *c;
}

} // namespace

PELLOR_BENCH_DB_CASE("dataset-open")
{
    BenchDatabase c(backend, QStringLiteral("open"));
    c->execute(ddl(backend, QString::fromLatin1(kLinesTable)).arg(QStringLiteral("Lines")));
    // The second fill adds 500 lines of sheet 2, with IndexNo 10000 to 10499, so the filter on
    // Pellor has rows to skip.
    fillLines(*c, QStringLiteral("Lines"), 1, 10000);
    fillLines(*c, QStringLiteral("Lines"), 2, 500, 10000);   // another sheet's lines, not read
    const QString sql = QStringLiteral("SELECT * FROM Lines WHERE Pellor = :Pellor ORDER BY IndexNo");

    Result r;
    DataSet ds(c.get());
    ds.setSql(sql);
    ds.setParam(QStringLiteral("Pellor"), 1);
    // The dataset is given ds.close() as the step beside each open.
    r.ours = pellor::bench::bestOfOn(backend, 7, [&] { ds.open(); }, [&] { ds.close(); });
    if (ds.recordCount() != 10000)
        throw std::runtime_error("dataset-open: wrong row count");

    // The raw floor copies every value of every row into vectors, and rows is cleared beside each
    // run.
    std::vector<QVector<QVariant>> rows;
    r.raw = pellor::bench::bestOfOn(backend, 7, [&] {
        QSqlQuery q(c->database());
        q.setForwardOnly(true);
        check(q, q.prepare(QStringLiteral("SELECT * FROM Lines WHERE Pellor = ? ORDER BY IndexNo")));
        q.bindValue(0, 1);
        check(q, q.exec());
        const int n = q.record().count();
        while (q.next()) {
            QVector<QVariant> row(n);
            for (int i = 0; i < n; ++i)
                row[i] = q.value(i);
            rows.push_back(std::move(row));
        }
    }, [&] { rows.clear(); });
    return r;
}

PELLOR_BENCH_DB_CASE("batch-write")
{
    BenchDatabase c(backend, QStringLiteral("batch"));
    const QString base = ddl(backend, QString::fromLatin1(kLinesTable));
    Result r;

    // Ours: 10,000 lines read, each changed, and 10,000 appended, then one updateBatch.
    DataSet ds(c.get());
    // Only updateBatch is timed. prepareOurs rebuilds the table and makes the 10,000 edits and
    // 10,000 appends that it writes.
    ds.setLockType(LockType::BatchOptimistic);
    auto prepareOurs = [&] {
        // The dataset is closed before its table is dropped and made again.
        ds.close();
        c->execute(QStringLiteral("DROP TABLE IF EXISTS Ours"));
        c->execute(base.arg(QStringLiteral("Ours")));
        fillLines(*c, QStringLiteral("Ours"), 1, 10000);
        ds.setSql(QStringLiteral("SELECT * FROM Ours WHERE Pellor = :p ORDER BY IndexNo"));
        ds.setParam(QStringLiteral("p"), 1);
        ds.open();
        Field *qty = ds.fieldByName(QStringLiteral("Quantity"));
        Field *cost = ds.fieldByName(QStringLiteral("UnitCost"));
        ds.disableControls();
        for (ds.first(); !ds.eof(); ds.next()) {
            ds.edit();
            // Quantity goes up by one and UnitCost by a tenth, so 100 becomes 101 and 12.5 becomes
            // 13.75.
            qty->setValue(qty->asFloat() + 1);
            cost->setValue(cost->asFloat() * 1.1);
            ds.post();
        }
        for (int i = 0; i < 10000; ++i) {
            ds.append();
            const QVariantList v = lineValues(1, 20000 + i);
            for (int k = 0; k < v.size(); ++k)
                ds.field(k)->setValue(v.at(k));
            ds.post();
        }
        ds.enableControls();
    };
    r.ours = pellor::bench::bestOfOn(backend, 3, [&] { ds.updateBatch(); }, prepareOurs);
    // 10,000 rows read plus 10,000 appended must give 20,000 rows after the batch.
    if (c->scalar(QStringLiteral("SELECT COUNT(*) FROM Ours")).toInt() != 20000)
        throw std::runtime_error("batch-write: wrong row count");

    // Raw: the same inserts and updates with two prepared statements in one transaction.
    std::vector<QVariantList> inserts;
    std::vector<QVariantList> updates;
    // The update values are stored in the order of the UPDATE's placeholders: Quantity, UnitCost,
    // then the PLGoods key.
    auto prepareRaw = [&] {
        c->execute(QStringLiteral("DROP TABLE IF EXISTS Raw"));
        c->execute(base.arg(QStringLiteral("Raw")));
        fillLines(*c, QStringLiteral("Raw"), 1, 10000);
        inserts.clear();
        updates.clear();
        QSqlQuery q(c->database());
        check(q, q.exec(QStringLiteral("SELECT PLGoods, Quantity, UnitCost FROM Raw")));
        while (q.next())
            updates.push_back({q.value(1).toDouble() + 1, q.value(2).toDouble() * 1.1, q.value(0)});
        for (int i = 0; i < 10000; ++i)
            inserts.push_back(lineValues(1, 20000 + i));
    };
    // The raw side runs all inserts and then all updates in a single transaction, each with one
    // prepared statement rebound per row.
    r.raw = pellor::bench::bestOfOn(backend, 3, [&] {
        c->beginTrans();
        QSqlQuery ins(c->database());
        check(ins, ins.prepare(QString::fromLatin1(kLinesInsert).arg(QStringLiteral("Raw"))));
        for (const QVariantList &v : inserts) {
            for (int k = 0; k < v.size(); ++k)
                ins.bindValue(k, v.at(k));
            check(ins, ins.exec());
        }
        QSqlQuery upd(c->database());
        check(upd, upd.prepare(QStringLiteral("UPDATE Raw SET Quantity = ?, UnitCost = ? WHERE PLGoods = ?")));
        for (const QVariantList &v : updates) {
            for (int k = 0; k < v.size(); ++k)
                upd.bindValue(k, v.at(k));
            check(upd, upd.exec());
        }
        c->commitTrans();
    }, prepareRaw);
    return r;
}

PELLOR_BENCH_DB_CASE("client-filter")
{
    // This case shares the 100,000-row header database with dataset-memory.
    Connection &c = headerDatabase(backend);
    DataSet ds(&c);
    ds.setSql(QStringLiteral("SELECT * FROM Sheet"));
    ds.open();
    Result r;
    int ours = 0;
    // The filter is switched off beside each run, so every run filters from all rows again.
    r.ours = pellor::bench::bestOfCpu(9, [&] {
        ds.setFilter(QStringLiteral("QuoteNo like 'AB%'"));
        ds.setFiltered(true);
        ours = ds.recordCount();
    }, [&] { ds.setFiltered(false); });

    // The QuoteNo values are copied once, outside the timing, so the raw loop measures only the
    // matching.
    const int col = ds.fieldByName(QStringLiteral("QuoteNo"))->index();
    ds.setFiltered(false);
    QVector<QVariant> values;
    values.reserve(ds.recordCount());
    for (int i = 0; i < ds.recordCount(); ++i)
        values << ds.valueAt(i, col);
    std::vector<int> hits;
    // The match is a case-insensitive prefix test on AB. Its count must equal the dataset's
    // filtered count, which is checked at the end.
    r.raw = pellor::bench::bestOfCpu(9, [&] {
        hits.clear();
        hits.reserve(values.size());
        for (int i = 0; i < values.size(); ++i)
            if (values.at(i).toString().startsWith(QLatin1String("AB"), Qt::CaseInsensitive))
                hits.push_back(i);
    });
    if (int(hits.size()) != ours)
        throw std::runtime_error("client-filter: the filter and the loop disagree");
    r.extra = QStringLiteral("rows=%1 hits=%2").arg(values.size()).arg(ours);
    return r;
}

PELLOR_BENCH_DB_CASE("dataset-memory")
{
    Connection &c = headerDatabase(backend);
    // Reads the resident size in kilobytes from the VmRSS line of the process status file, or -1
    // if that line is not found.
    auto rssKb = [] {
        QFile f(QStringLiteral("/proc/self/status"));
        f.open(QIODevice::ReadOnly);
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').first().toLongLong();
        return qint64(-1);
    };
    Result r;
    // The resident size before and after the open gives dataset_kb, and peakRssKb gives the peak
    // of the whole run.
    const qint64 before = rssKb();
    DataSet ds(&c);
    ds.setSql(QStringLiteral("SELECT * FROM Sheet"));
    r.ours = pellor::bench::secondsOn(backend, [&] { ds.open(); });
    const qint64 after = rssKb();
    const qint64 peak = pellor::bench::peakRssKb();
    const int rows = ds.recordCount();
    // The dataset is closed before the raw read, so its rows are not held during it.
    ds.close();

    std::vector<QVector<QVariant>> raw;
    // The raw rows stay in raw until the case returns.
    r.raw = pellor::bench::secondsOn(backend, [&] {
        QSqlQuery q(c.database());
        q.setForwardOnly(true);
        check(q, q.exec(QStringLiteral("SELECT * FROM Sheet")));
        const int n = q.record().count();
        while (q.next()) {
            QVector<QVariant> row(n);
            for (int i = 0; i < n; ++i)
                row[i] = q.value(i);
            raw.push_back(std::move(row));
        }
    });
    r.extra = QStringLiteral("rows=%1 peak_rss_kb=%2 dataset_kb=%3").arg(rows).arg(peak).arg(after - before);
    return r;
}
