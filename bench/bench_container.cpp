// The container-load line under the goods grid of a 2,000-line sheet: what it
// adds to typing quantities into lines, and what reading every line again costs.
#include "bench/Bench.h"

#include "editor/ContainerLoadBar.h"
#include "editor/PellorGoodsLines.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "suite/Schema.h"

#include <QCoreApplication>
#include <QUuid>
#include <QWidget>

#include <memory>

namespace {

using pellor::db::Connection;

constexpr int kLines = 2000;

// One sheet of kLines lines with cartons, some of them part cartons.
int makeSheet(Connection &c, const pellor::bench::ScratchDatabase &db)
{
    c.setConnectionString(db.trade());
    c.open();
    c.beginTrans();
    c.execute(QStringLiteral("INSERT INTO Pellor (Pellor, QuoteNo, Users, Terms, Locked, Deleted, Replied)"
                             " VALUES (1, 'XJ-LOAD', 1, 'FOB', FALSE, FALSE, FALSE)"));
    for (int i = 1; i <= kLines; ++i)
        c.execute(QStringLiteral("INSERT INTO PellorGoods (PLGoods, Pellor, IndexNo, GoodsNo, Quantity, OutterQty,"
                                 " PackVolume, PackGross, MinQuantity, Sampled)"
                                 " VALUES (:k, 1, :i, :no, :q, 12, 0.12, 10.5, 500, FALSE)"),
                  {{QStringLiteral("k"), QUuid::createUuid().toString(QUuid::WithBraces).toUpper()},
                   {QStringLiteral("i"), i},
                   {QStringLiteral("no"), QStringLiteral("L-%1").arg(i)},
                   {QStringLiteral("q"), 600 + (i % 7) * 50}});
    c.commitTrans();
    pellor::suite::syncIdentityKeys(c);
    return 1;
}

} // namespace

// Typing a quantity into 300 lines of the sheet with the load line under the
// grid (each typing reads that line again and tells the label once) against the
// same typing without it; the extra prints what reading all 2,000 lines costs.
PELLOR_BENCH_CASE("container-load")
{
    pellor::bench::Result r;
    const pellor::bench::ScratchDatabase scratch(pellor::bench::Backend::SQLite, QStringLiteral("container-load"),
                                                 true);
    Connection c;
    const int sheet = makeSheet(c, scratch);
    constexpr int typings = 300;

    const auto typeQuantities = [](pellor::db::DataSet &q) {
        for (int i = 0; i < typings; ++i) {
            q.setRecNo(i * 6);
            q.edit();
            q.setValue(QStringLiteral("Quantity"), 1000 + i);
            q.post();
            // The label is told when the event loop turns, as it does between keys.
            QCoreApplication::processEvents();
        }
    };

    double full = 0;
    QString cartons;
    {
        QWidget parent;
        pellor::PellorGoodsLines lines(&c, &parent);
        lines.setUser(1);
        lines.reopen(sheet);
        lines.setEditable(true);
        auto *bar = pellor::editor::ContainerLoadBar::attach(lines, nullptr);
        r.ours = pellor::bench::bestOfCpu(3, [&] { typeQuantities(*lines.Query2); }, [&] { lines.cancelUpdates(); });
        full = pellor::bench::bestOfCpu(20, [&] {
            bar->recount();
            bar->totals();
        });
        cartons = QString::number(bar->totals().cartons, 'f', 0);
    }
    {
        QWidget parent;
        pellor::PellorGoodsLines lines(&c, &parent);
        lines.setUser(1);
        lines.reopen(sheet);
        lines.setEditable(true);
        r.raw = pellor::bench::bestOfCpu(3, [&] { typeQuantities(*lines.Query2); }, [&] { lines.cancelUpdates(); });
    }
    r.extra = QStringLiteral("lines=%1 typings=%2 per_typing_ms=%3 full_recount_ms=%4 cartons=%5")
                  .arg(kLines)
                  .arg(typings)
                  .arg(r.ours * 1000.0 / typings, 0, 'f', 3)
                  .arg(full * 1000.0, 0, 'f', 3)
                  .arg(cartons);
    return r;
}
