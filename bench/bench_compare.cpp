// The price comparison on the goods lines: the figures of a 2,000-line sheet read
// against a long history, and what the comparison adds to typing in the lines.
#include "bench/Bench.h"

#include "editor/PellorGoodsLines.h"
#include "editor/PriceComparison.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetModel.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QWidget>

#include <unistd.h>

namespace {

using pellor::bench::Backend;
using pellor::db::Connection;

constexpr int kSheetLines = 2000;
constexpr int kGoods = 20000;
constexpr int kLinesPerOldSheet = 10;

// A history of `sheets` sheets of ten lines each over 20,000 goods numbers (every
// number on some 5 sheets in 100,000 / 10,000), purchase orders with ten lines each
// for a fifth of the sheets (one in twenty deleted), two supplier prices for every
// other goods number; and the sheet under test, with 2,000 distinct goods numbers, made
// last. Made by the database itself from a counting query: a million lines go in
// within seconds. Returns the sheet's key.
int makeHistory(Connection &c, Backend backend, int sheets)
{
    const bool pg = backend == Backend::PostgreSQL;
    // The statements are put together by naming their parts ({N}, {GOODS}, ...):
    // the formats of the backends hold '%' signs of their own.
    const auto sql = [](QString text, std::initializer_list<std::pair<const char *, QString>> parts) {
        for (const auto &p : parts)
            text.replace(QLatin1Char('{') + QLatin1String(p.first) + QLatin1Char('}'), p.second);
        return text;
    };
    // n.i: 1 .. count
    const auto counting = [](qint64 count) {
        return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ")
               + QString::number(count) + QStringLiteral(") ");
    };
    // Goods number of a number 0 .. 19,999: "G00000" ...
    const auto goodsNo = [pg](const QString &expr) {
        return pg ? QStringLiteral("'G' || lpad(CAST(") + expr + QStringLiteral(" AS TEXT), 5, '0')")
                  : QStringLiteral("'G' || printf('%05d', ") + expr + QStringLiteral(")");
    };
    const auto daysBefore = [pg](const QString &days) {
        return pg ? QStringLiteral("(TIMESTAMP '2026-12-01 00:00:00' - (") + days + QStringLiteral(") * INTERVAL '1 day')")
                  : QStringLiteral("datetime('2026-12-01', '-' || (") + days + QStringLiteral(") || ' days')");
    };
    const QString lines = QString::number(kLinesPerOldSheet);
    const QString goods = QString::number(kGoods);
    const int orders = sheets / 5;

    c.beginTrans();
    c.execute(QStringLiteral("INSERT INTO Nfirm (Nfirm, Cabb, Code) VALUES (1, '厂A', 'F001')"));
    c.execute(QStringLiteral("INSERT INTO Nfirm (Nfirm, Cabb, Code) VALUES (2, '厂B', 'F002')"));
    c.execute(counting(kGoods) + sql(QStringLiteral("INSERT INTO Goods (Goods, GoodsNo, GoodsCName, UnitCost, Nfirm)"
                                                    " SELECT i, {NO}, '产品' || i, 10, 1 FROM n"),
                                     {{"NO", goodsNo(QStringLiteral("i - 1"))}}));
    c.execute(counting(sheets + 1)
              + sql(QStringLiteral("INSERT INTO Pellor (Pellor, QuoteNo, QuoteDate, Users, Terms, Locked, Deleted, Replied)"
                                   " SELECT i, 'XJ' || i, {DATE}, 1, 'FOB', FALSE, FALSE, FALSE FROM n"),
                    {{"DATE", daysBefore(QStringLiteral("(%1 + 1 - i) % 730").arg(sheets))}}));
    // Line k of sheet s carries goods (s * 7 + k * 2003) mod 20,000.
    c.execute(counting(qint64(sheets) * kLinesPerOldSheet)
              + sql(QStringLiteral("INSERT INTO PellorGoods (PLGoods, Pellor, IndexNo, GoodsNo, GoodsCName, GoodsEName,"
                                   " Measure, Remark, UnitCost, Quantity, Sampled)"
                                   " SELECT '{L' || i || '}', (i - 1) / {LINES} + 1, (i - 1) % {LINES} + 1, {NO},"
                                   " '不锈钢保温杯（大号）', 'STAINLESS STEEL MUG, LARGE', '直径8.5x高12.5CM',"
                                   " '请按确认样颜色生产', 8 + (i % 50) * 0.1, 1000, FALSE FROM n"),
                    {{"NO", goodsNo(QStringLiteral("(((i - 1) / {LINES} + 1) * 7 + ((i - 1) % {LINES}) * 2003) % {GOODS}"))},
                     {"LINES", lines},
                     {"GOODS", goods}}));
    c.execute(counting(orders)
              + sql(QStringLiteral("INSERT INTO Purchase (Purchase, PurchaseNo, Nfirm, PurchaseDate, Users, Deleted)"
                                   " SELECT i, 'CG' || i, 1, {DATE}, 1, CASE WHEN i % 20 = 0 THEN TRUE ELSE FALSE END"
                                   " FROM n"),
                    {{"DATE", daysBefore(QStringLiteral("i % 700"))}}));
    c.execute(counting(qint64(orders) * 10)
              + sql(QStringLiteral("INSERT INTO PurchaseGoods (PurchaseGoods, Purchase, IndexNo, Goods, GoodsNo, UnitCost,"
                                   " Quantity) SELECT i, (i - 1) / 10 + 1, (i - 1) % 10 + 1, NULL, {NO},"
                                   " 7 + (i % 40) * 0.1, 500 FROM n"),
                    {{"NO", goodsNo(QStringLiteral("(i * 13) % {GOODS}"))}, {"GOODS", goods}}));
    // Two prices from two factories for every odd goods key (key i holds number
    // i - 1, so these are the even numbers, the sheet's among them).
    c.execute(counting(kGoods)
              + sql(QStringLiteral("INSERT INTO GNfirm (Goods, Nfirm, UnitCost, MinQty, CDate)"
                                   " SELECT i, 1 + k, 9 + (i % 30) * 0.1 + k, 100, {DATE}"
                                   " FROM n, (SELECT 0 AS k UNION ALL SELECT 1) K WHERE i % 2 = 1"),
                    {{"DATE", daysBefore(QStringLiteral("(i + k * 300) % 900"))}}));
    // The sheet under test: the newest, with every tenth goods number.
    const int sheet = sheets + 1;
    c.execute(counting(kSheetLines)
              + sql(QStringLiteral("INSERT INTO PellorGoods (PLGoods, Pellor, IndexNo, GoodsNo, UnitCost, Sampled)"
                                   " SELECT '{S' || i || '}', {SHEET}, i, {NO}, 9, FALSE FROM n"),
                    {{"NO", goodsNo(QStringLiteral("((i - 1) * 10) % {GOODS}"))},
                     {"GOODS", goods},
                     {"SHEET", QString::number(sheet)}}));
    // A commit that does not wait for its log to reach the disk (as the test clusters
    // are set up) leaves the rows unmarked as committed for a moment, and a VACUUM in
    // that moment cannot mark any page all-visible: index-only reads would then
    // still visit every row, which no server in use sees once autovacuum has been.
    if (pg)
        c.execute(QStringLiteral("SET LOCAL synchronous_commit TO on"));
    c.commitTrans();
    // As a database in use is: its statistics gathered (and on the server, its
    // tables vacuumed, which lets index-only reads skip the rows).
    c.execute(pg ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
    // A snapshot older than the history (autovacuum analysing the new database's
    // catalogs, say) keeps VACUUM from marking the pages; autovacuum would come back
    // to them later, and so does this, a few times at most.
    for (int i = 0; pg && i < 20; ++i) {
        const QVariant unmarked = c.scalar(QStringLiteral(
            "SELECT COUNT(*) FROM pg_class WHERE relname IN ('pellor', 'pellorgoods', 'purchase', 'purchasegoods',"
            " 'goods', 'gnfirm') AND relallvisible < relpages"));
        if (unmarked.toInt() == 0)
            break;
        usleep(250 * 1000);
        c.execute(QStringLiteral("VACUUM"));
    }
    return sheet;
}

// Processor seconds the server process of the connection has used so far (the
// server runs on this machine in the benchmarks); 0 on SQLite or when unknown.
double serverCpuSeconds(Connection &c, Backend backend)
{
    if (backend != Backend::PostgreSQL)
        return 0;
    static qint64 pid = 0;
    if (!pid)
        pid = c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // utime and stime: fields 14 and 15 of the line, 12 and 13 after the name.
    return f.size() > 13 ? double(f.at(11).toLongLong() + f.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK)) : 0;
}

// Runs the statement as written, through QSqlQuery, every value of every row read:
// the floor of a load.
qint64 rawLoad(Connection &c, int sheet)
{
    QString sql = pellor::PriceComparison::sheetStatement(c.provider(), kSheetLines);
    QSqlQuery q(c.database());
    q.setForwardOnly(true);
    const int marks = int(sql.count(QStringLiteral(":Pellor")));
    sql.replace(QStringLiteral(":Pellor"), QStringLiteral("?"));
    q.prepare(sql);
    for (int i = 0; i < marks; ++i)
        q.bindValue(i, sheet);
    q.exec();
    qint64 rows = 0;
    while (q.next()) {
        for (int f = 0; f < 7; ++f)
            (void)q.value(f);
        ++rows;
    }
    return rows;
}

} // namespace

// The figures of a 2,000-line sheet against 100,000 sheets of history (a million
// lines), 20,000 purchase orders and 20,000 supplier prices: one statement, read
// into the comparison. Target: under 200 ms (wall clock).
PELLOR_BENCH_DB_CASE("compare-load")
{
    pellor::bench::Result r;
    const pellor::bench::ScratchDatabase scratch(backend, QStringLiteral("compare-load"), true);
    Connection c;
    c.setConnectionString(scratch.trade());
    c.open();
    int sheet = 0;
    const double made = pellor::bench::seconds([&] { sheet = makeHistory(c, backend, 100000); });

    QWidget parent;
    pellor::PellorGoodsLines lines(&c, &parent);
    lines.reopen(sheet);
    pellor::PriceComparison &cmp = *lines.comparison();
    r.ours = pellor::bench::bestOfOn(backend, 5, [&] { cmp.load(sheet); });
    const double wall = pellor::bench::bestOf(5, [&] { cmp.load(sheet); });
    // On a busy machine the server's own processor time of a load is the steadier figure.
    const double serverBefore = serverCpuSeconds(c, backend);
    for (int i = 0; i < 5; ++i)
        cmp.load(sheet);
    const double serverCpu = (serverCpuSeconds(c, backend) - serverBefore) / 5;
    int known = 0, bought = 0, supplied = 0;
    for (int row = 0; row < lines.Query2->recordCount(); ++row) {
        const QString g = lines.Query2->valueAt(row, lines.Query2->fieldByName(QStringLiteral("GoodsNo"))->index()).toString();
        if (const pellor::PriceReference *ref = cmp.reference(g)) {
            ++known;
            bought += qIsNaN(ref->purchasePrice) ? 0 : 1;
            supplied += qIsNaN(ref->supplierPrice) ? 0 : 1;
        }
    }
    qint64 rows = 0;
    r.raw = pellor::bench::bestOfOn(backend, 5, [&] { rows = rawLoad(c, sheet); });
    r.extra = QStringLiteral("lines=%1 figures=%2 with_purchase=%3 with_supplier=%4 raw_rows=%5 ours_wall_ms=%6"
                             " target_ms=200 within=%7 history_made_s=%8 server_cpu_ms=%9")
                  .arg(lines.Query2->recordCount())
                  .arg(known)
                  .arg(bought)
                  .arg(supplied)
                  .arg(rows)
                  .arg(wall * 1000.0, 0, 'f', 1)
                  .arg(r.ours < 0.2 ? QStringLiteral("yes") : QStringLiteral("NO"))
                  .arg(made, 0, 'f', 1)
                  .arg(serverCpu * 1000.0, 0, 'f', 1);
    return r;
}

// Typing into a 2,000-line sheet with the comparison on (ours) and off (raw): a
// price typed into every line, with the price cell and every cell of the band read
// back as the grid draws them. Beside it (extra), typing goods numbers the sheet
// does not hold yet into 200 lines, each fetched for its line alone, with the
// comparison on and off.
PELLOR_BENCH_DB_CASE("compare-typing")
{
    pellor::bench::Result r;
    const pellor::bench::ScratchDatabase scratch(backend, QStringLiteral("compare-typing"), true);
    Connection c;
    c.setConnectionString(scratch.trade());
    c.open();
    const int sheet = makeHistory(c, backend, 10000);

    QWidget parent;
    pellor::PellorGoodsLines lines(&c, &parent);
    lines.setUser(1);
    lines.reopen(sheet);
    lines.setEditable(true);
    pellor::PriceComparison &cmp = *lines.comparison();
    pellor::db::DataSetModel &m = *lines.model;
    const int price = m.columnOf(QStringLiteral("UnitCost"));
    const int goodsNo = m.columnOf(QStringLiteral("GoodsNo"));
    const int first = m.columnOf(pellor::PriceComparison::columnKeys().first());
    constexpr int goodsTypings = 200;
    qint64 sink = 0;
    const auto typePrices = [&] {
        for (int row = 0; row < kSheetLines; ++row) {
            m.setData(m.index(row, price), 9.5 + (row % 7) * 0.5);
            for (int col : {price, first, first + 1, first + 2, first + 3, first + 4, first + 5})
                for (int role : {int(Qt::DisplayRole), int(Qt::BackgroundRole), int(Qt::ToolTipRole)})
                    sink += m.index(row, col).data(role).isValid() ? 1 : 0;
        }
        lines.Query2->post();
    };
    // Numbers of the history the sheet does not hold (it holds every tenth).
    const auto typeGoods = [&] {
        for (int i = 0; i < goodsTypings; ++i)
            m.setData(m.index(i * 10, goodsNo), QStringLiteral("G%1").arg(i * 10 + 2, 5, 10, QLatin1Char('0')));
        lines.Query2->post();
    };
    const auto reload = [&] {
        lines.cancelUpdates();
        cmp.load(sheet);
    };
    reload();
    r.ours = pellor::bench::bestOfOn(backend, 3, typePrices, reload);
    const int before = cmp.statementCount();
    const double goodsOn = pellor::bench::bestOfOn(backend, 3, typeGoods, reload);
    const int fetched = cmp.statementCount() - before - 3;   // less the three reloads
    cmp.setEnabled(false);
    const auto plain = [&] { lines.cancelUpdates(); };
    r.raw = pellor::bench::bestOfOn(backend, 3, typePrices, plain);
    const double goodsOff = pellor::bench::bestOfOn(backend, 3, typeGoods, plain);
    r.extra = QStringLiteral("prices_typed=%1 per_price_us=%2 plain_per_price_us=%3 goods_numbers_typed=%4"
                             " per_goods_number_ms=%5 plain_per_goods_number_ms=%6 fetches=%7")
                  .arg(kSheetLines)
                  .arg(r.ours * 1e6 / kSheetLines, 0, 'f', 1)
                  .arg(r.raw * 1e6 / kSheetLines, 0, 'f', 1)
                  .arg(goodsTypings)
                  .arg(goodsOn * 1e3 / goodsTypings, 0, 'f', 3)
                  .arg(goodsOff * 1e3 / goodsTypings, 0, 'f', 3)
                  .arg(fetched);
    if (sink < 0)
        r.extra += QStringLiteral(" sink");
    return r;
}
