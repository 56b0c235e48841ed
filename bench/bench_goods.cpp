// Goods lines of the editor: the goods lookup while typing a goods number, and
// the renumbering of a long sheet after an insert at the top.
#include "bench/Bench.h"

#include "editor/PellorGoodsLines.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "suite/Schema.h"

#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QWidget>

#include <memory>
#include <vector>

namespace {

using pellor::bench::Backend;
using pellor::db::Connection;

// A trade database with `goods` master goods (names for every key column) and one
// sheet of `lines` lines. Returns the sheet's key.
int makeSheet(Connection &c, const pellor::bench::ScratchDatabase &db, int goods, int lines)
{
    c.setConnectionString(db.trade());
    c.open();
    c.beginTrans();
    const int unit = 1, color = 1, mat = 1;
    c.execute(QStringLiteral("INSERT INTO Unit (Unit, CName, Usys) VALUES (1, '个', 0)"));
    c.execute(QStringLiteral("INSERT INTO Color (Color, Name) VALUES (1, '红色')"));
    c.execute(QStringLiteral("INSERT INTO Material (Material, CName) VALUES (1, '陶瓷')"));
    for (int i = 1; i <= 4; ++i)
        c.execute(QStringLiteral("INSERT INTO PackMaterial (PackMaterial, CName) VALUES (:k, :n)"),
                  {{QStringLiteral("k"), i}, {QStringLiteral("n"), QStringLiteral("包材%1").arg(i)}});
    c.execute(QStringLiteral("INSERT INTO Nfirm (Nfirm, Cabb, Code) VALUES (1, '厂A', 'F001')"));
    for (int g = 1; g <= goods; ++g) {
        c.execute(QStringLiteral(
                      "INSERT INTO Goods (Goods, GoodsNo, NGoodsNo, GoodsCName, GoodsEName, UnitCost, GoodsL, GoodsW,"
                      " GoodsH, GoodsNet, PackL, PackW, PackH, PackNet, PackGross, PackVolume, OutterQty, MinQty,"
                      " Unit, Color, Material, GoodsMat, InnerMat, MiddleMat, OutterMat, Nfirm, Remark)"
                      " VALUES (:g, :no, :nno, :cn, :en, 2.5, 10, 8, 6, 0.3, 60, 40, 50, 9.5, 10.5, 0.12, 24, 500,"
                      " :u, :c, :m, 1, 2, 3, 4, 1, 'remark')"),
                  {{QStringLiteral("g"), g}, {QStringLiteral("no"), QStringLiteral("G-%1").arg(g, 5, 10, QLatin1Char('0'))},
                   {QStringLiteral("nno"), QStringLiteral("N-%1").arg(g)},
                   {QStringLiteral("cn"), QStringLiteral("产品%1").arg(g)},
                   {QStringLiteral("en"), QStringLiteral("Goods %1").arg(g)}, {QStringLiteral("u"), unit},
                   {QStringLiteral("c"), color}, {QStringLiteral("m"), mat}});
    }
    c.execute(QStringLiteral("INSERT INTO Pellor (Pellor, QuoteNo, Users, Terms, Locked, Deleted, Replied)"
                             " VALUES (1, 'XJ-BENCH', 1, 'FOB', FALSE, FALSE, FALSE)"));
    for (int i = 1; i <= lines; ++i)
        c.execute(QStringLiteral("INSERT INTO PellorGoods (PLGoods, Pellor, IndexNo, GoodsNo, Sampled)"
                                 " VALUES (:k, 1, :i, :no, FALSE)"),
                  {{QStringLiteral("k"), QUuid::createUuid().toString(QUuid::WithBraces).toUpper()},
                   {QStringLiteral("i"), i}, {QStringLiteral("no"), QStringLiteral("L-%1").arg(i)}});
    c.commitTrans();
    pellor::suite::syncIdentityKeys(c);
    return 1;
}

} // namespace

// Typing a known goods number into lines of a 2,000-line sheet: the key query, the
// goods row with its names, and every column copied into the line (with the carton
// volume recomputed on the way), against the same two queries run raw.
PELLOR_BENCH_DB_CASE("goods-lookup")
{
    pellor::bench::Result r;
    const pellor::bench::ScratchDatabase scratch(backend, QStringLiteral("goods-lookup"), true);
    Connection c;
    const int sheet = makeSheet(c, scratch, 2000, 2000);
    constexpr int typings = 300;

    QWidget parent;
    pellor::PellorGoodsLines lines(&c, &parent);
    lines.setUser(1);
    lines.reopen(sheet);
    lines.setEditable(true);
    pellor::db::DataSet &q = *lines.Query2;
    bool filled = false;
    r.ours = pellor::bench::bestOf(3, [&] {
        for (int i = 0; i < typings; ++i) {
            q.setRecNo(i * 6);
            q.edit();
            q.setValue(QStringLiteral("GoodsNo"), QStringLiteral("G-%1").arg(1 + (i * 7) % 2000, 5, 10, QLatin1Char('0')));
            q.post();
        }
        filled = q.fieldByName(QStringLiteral("Goods"))->asInt() > 0;
    }, [&] { lines.cancelUpdates(); });

    // The floor: the same two statements through QSqlQuery, prepared once, every
    // value of the goods row read.
    QSqlDatabase db = c.database();
    const QString productSql = QStringLiteral(
        "SELECT G.Goods, G.GoodsNo, G.NGoodsNo, G.FGoodsNo, G.GoodsCName, G.GoodsEName, G.UnitCost,"
        " G.GoodsL, G.GoodsW, G.GoodsH, G.GoodsNet, G.InnerL, G.InnerW, G.InnerH,"
        " G.PackL, G.PackW, G.PackH, G.PackNet, G.PackGross, G.Package,"
        " G.InnerQty, G.MiddleQty, G.OutterQty, G.SetQty, G.Measure,"
        " G.NullField1, G.NullField2, G.NullField3, G.NullField4, G.Remark,"
        " G.MinQty AS MinQuantity,"
        " (SELECT CName FROM Unit WHERE Usys = 0 AND Unit = G.Unit) AS Unit,"
        " (SELECT Name FROM Color WHERE Color = G.Color) AS Color,"
        " (SELECT CName FROM Material WHERE Material = G.Material) AS Material,"
        " (SELECT CName FROM PackMaterial WHERE PackMaterial = G.GoodsMat) AS GoodsMat,"
        " (SELECT CName FROM PackMaterial WHERE PackMaterial = G.InnerMat) AS InnerMat,"
        " (SELECT CName FROM PackMaterial WHERE PackMaterial = G.MiddleMat) AS MiddleMat,"
        " (SELECT CName FROM PackMaterial WHERE PackMaterial = G.OutterMat) AS OutterMat,"
        " (SELECT Code FROM Nfirm WHERE Nfirm = G.Nfirm) AS NfirmCode,"
        " G.PackVolume"
        " FROM Goods G WHERE G.Goods = ?");
    qint64 sink = 0;
    r.raw = pellor::bench::bestOf(3, [&] {
        QSqlQuery key(db), product(db);
        key.prepare(QStringLiteral("SELECT Goods FROM Goods WHERE UPPER(GoodsNo) = UPPER(?) LIMIT 1"));
        product.prepare(productSql);
        for (int i = 0; i < typings; ++i) {
            key.bindValue(0, QStringLiteral("G-%1").arg(1 + (i * 7) % 2000, 5, 10, QLatin1Char('0')));
            key.exec();
            if (!key.next())
                continue;
            product.bindValue(0, key.value(0));
            product.exec();
            if (product.next()) {
                const QSqlRecord rec = product.record();
                for (int f = 0; f < rec.count(); ++f)
                    sink += product.value(f).toString().size();
            }
            key.finish();
            product.finish();
        }
    });
    // For comparison: the raw statements prepared for every typing, as the windows'
    // datasets do when they open.
    const double rawPrepared = pellor::bench::bestOf(3, [&] {
        for (int i = 0; i < typings; ++i) {
            QSqlQuery key(db), product(db);
            key.prepare(QStringLiteral("SELECT Goods FROM Goods WHERE UPPER(GoodsNo) = UPPER(?) LIMIT 1"));
            key.bindValue(0, QStringLiteral("G-%1").arg(1 + (i * 7) % 2000, 5, 10, QLatin1Char('0')));
            key.exec();
            if (!key.next())
                continue;
            product.prepare(productSql);
            product.bindValue(0, key.value(0));
            product.exec();
            if (product.next()) {
                const QSqlRecord rec = product.record();
                for (int f = 0; f < rec.count(); ++f)
                    sink += product.value(f).toString().size();
            }
        }
    });
    r.extra = QStringLiteral("typings=%1 lines=2000 per_typing_ms=%2 raw_prepared_each=%3 ratio_to_that=%4 filled=%5")
                  .arg(typings)
                  .arg(r.ours * 1000.0 / typings, 0, 'f', 3)
                  .arg(rawPrepared, 0, 'f', 6)
                  .arg(r.ours / rawPrepared, 0, 'f', 2)
                  .arg(filled ? QStringLiteral("yes") : QStringLiteral("NO"));
    if (sink < 0)
        r.extra += QStringLiteral(" sink");
    return r;
}

// An insert at the top of a 5,000-line sheet: the new line is posted and every
// line renumbered, against a raw loop writing the same numbers into plain rows.
PELLOR_BENCH_DB_CASE("renumber")
{
    pellor::bench::Result r;
    const pellor::bench::ScratchDatabase scratch(backend, QStringLiteral("renumber"), true);
    Connection c;
    constexpr int count = 5000;
    const int sheet = makeSheet(c, scratch, 10, count);

    QWidget parent;
    pellor::PellorGoodsLines lines(&c, &parent);
    lines.setUser(1);
    lines.reopen(sheet);
    lines.setEditable(true);
    pellor::db::DataSet &q = *lines.Query2;
    r.ours = pellor::bench::bestOf(5, [&] {
        q.first();
        q.insert();      // posts the new line and renumbers all of them
    }, [&] { lines.cancelUpdates(); });
    const bool ok = q.recordCount() == count + 1
                    && q.valueAt(count, q.fieldByName(QStringLiteral("IndexNo"))->index()).toInt() == count + 1;

    // The floor: the same numbers written into rows of variants by a plain loop.
    const int fields = q.fieldCount();
    std::vector<std::vector<QVariant>> rows(count + 1, std::vector<QVariant>(size_t(fields)));
    const int indexNo = q.fieldByName(QStringLiteral("IndexNo"))->index();
    for (int i = 0; i < count + 1; ++i)
        rows[size_t(i)][size_t(indexNo)] = i;   // shifted by one as after an insert at the top
    r.raw = pellor::bench::bestOf(5, [&] {
        for (int i = 0; i < count + 1; ++i) {
            QVariant &v = rows[size_t(i)][size_t(indexNo)];
            if (v.toInt() != i + 1)
                v = i + 1;
        }
    }, [&] {
        for (int i = 0; i < count + 1; ++i)
            rows[size_t(i)][size_t(indexNo)] = i;
    });
    r.extra = QStringLiteral("lines=%1 ours_ms=%2 target_ms=100 %3")
                  .arg(count)
                  .arg(r.ours * 1000.0, 0, 'f', 2)
                  .arg(ok ? QStringLiteral("numbers=ok") : QStringLiteral("numbers=WRONG"));
    return r;
}
