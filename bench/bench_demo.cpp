// The scalable demo data: N sheets of M lines each (benchmark databases), against
// a raw prepared-statement loop writing the same number of line rows.
// PELLOR_BENCH_DEMO_SHEETS / PELLOR_BENCH_DEMO_LINES change the size (default
// 10,000 x 10; the generator goes up to 100,000 sheets and 1,000,000 lines).
#include "bench/Bench.h"

#include "platform/db/Connection.h"
#include "suite/DemoData.h"
#include "suite/Schema.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <memory>

namespace {

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

} // namespace

PELLOR_BENCH_DB_CASE("demo-scaled")
{
    using pellor::bench::Backend;
    const int sheets = envInt("PELLOR_BENCH_DEMO_SHEETS", 10000);
    const int lines = envInt("PELLOR_BENCH_DEMO_LINES", 10);
    const QString ourDir = QDir(pellor::bench::scratchDir()).filePath(QStringLiteral("demo-ours"));
    pellor::bench::Result r;

    const pellor::suite::DemoOptions o = pellor::suite::scaledOptions(sheets, lines);
    pellor::suite::DemoSummary s;
    std::unique_ptr<pellor::bench::ScratchDatabase> ours;
    if (backend == Backend::SQLite) {
        r.ours = pellor::bench::seconds([&] { s = pellor::suite::createDemo(ourDir, o); });
    } else {
        // On a server the databases exist already (made by its administrator): the
        // tables and the data are ours.
        ours = std::make_unique<pellor::bench::ScratchDatabase>(backend, QStringLiteral("demo-ours"), false);
        pellor::db::Connection trade(ours->trade()), master(ours->master());
        trade.open();
        master.open();
        r.ours = pellor::bench::seconds([&] {
            pellor::suite::createSchema(trade);
            pellor::suite::createMasterSchema(master);
            s = pellor::suite::fillDemo(trade, &master, o);
        });
    }

    // The floor: the same count of line rows, same columns filled, one transaction.
    const pellor::bench::ScratchDatabase raw(backend, QStringLiteral("demo-raw"), true);
    pellor::db::Connection c(raw.trade());
    c.open();
    r.raw = pellor::bench::seconds([&] {
        QSqlDatabase db = c.database();
        db.transaction();
        QSqlQuery q(db);
        QStringList marks;
        for (int i = 0; i < 45; ++i)
            marks << QStringLiteral("?");
        q.prepare(QStringLiteral(
                      "INSERT INTO PellorGoods (PLGoods, Pellor, IndexNo, Goods, GoodsNo, NGoodsNo, FGoodsNo, GoodsCName,"
                      " GoodsEName, UnitCost, Quantity, MinQuantity, Unit, SetQty, Measure, Material, GoodsMat, Color,"
                      " GoodsL, GoodsW, GoodsH, GoodsNet, InnerMat, InnerQty, InnerL, InnerW, InnerH, MiddleMat,"
                      " MiddleQty, OutterMat, OutterQty, PackL, PackW, PackH, PackNet, PackGross, PackVolume, Package,"
                      " Remark, NullField1, NullField2, NullField3, NullField4, Sampled, Picture) VALUES (%1)")
                      .arg(marks.join(QLatin1Char(','))));
        for (int p = 1; p <= sheets; ++p) {
            for (int i = 1; i <= lines; ++i) {
                q.bindValue(0, QUuid::createUuid().toString(QUuid::WithBraces).toUpper());
                q.bindValue(1, p);
                q.bindValue(2, i);
                q.bindValue(3, i);
                q.bindValue(4, QStringLiteral("JT%1").arg(10000 + i));
                for (int k = 5; k < 9; ++k)
                    q.bindValue(k, QStringLiteral("text %1").arg(k));
                for (int k = 9; k < 43; ++k)
                    q.bindValue(k, double(k));
                q.bindValue(43, false);
                q.bindValue(44, QVariant());
                if (!q.exec())
                    qFatal("raw insert failed: %s", qPrintable(q.lastError().text()));
            }
        }
        db.commit();
    });
    r.extra = QStringLiteral("sheets=%1 lines=%2").arg(s.sheets).arg(s.lines);
    return r;
}
