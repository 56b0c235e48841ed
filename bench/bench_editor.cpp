// The quotation editor: loading a 5,000-line sheet into an open editor, and
// saving it with every line changed, each against the same statements run raw.
#include "bench/Bench.h"

#include "editor/PellorGoodsLines.h"
#include "editor/TfrPellor_Main.h"
#include "frame/TFileMap.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "suite/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

using pellor::bench::Backend;
using pellor::db::Connection;
constexpr int kLines = 5000;
// Runs of each side; the best counts (a save is short, so the spread is wide).
constexpr int kRuns = 11;

void check(QSqlQuery &q, bool ok)
{
    if (!ok)
        throw std::runtime_error(q.lastError().text().toStdString());
}

// The editor reads its connection from the host's map and its preferences from
// the host folder: both go into the scratch folder, under a session of the bench's own.
struct EditorWorld {
    EditorWorld(Backend backend, const QString &name)
        : scratch(backend, name, true)
    {
        folder = pellor::bench::scratchDir() + QLatin1Char('/') + name;
        QDir().mkpath(folder + QStringLiteral("/host"));
        qputenv("PELLOR_HOST_DIR", (folder + QStringLiteral("/host")).toLocal8Bit());
        qputenv("PELLOR_SESSION_KEY", QStringLiteral("bench-%1-%2").arg(name).arg(QCoreApplication::applicationPid()).toLocal8Bit());
        cs = scratch.trade();
        c.setConnectionString(cs);
        c.open();
        fill();
        // The host's map: four lines of its own, then the connection string.
        mapOwner = std::make_unique<QWidget>();
        map = std::make_unique<pellor::frame::TFileMap>(mapOwner.get());
        map->setMapStrings({QString(), QString(), QString(), QString(), cs});
    }

    void fill()
    {
        c.beginTrans();
        c.execute(QStringLiteral("INSERT INTO Users (Users, UserName, IsSuper) VALUES (1, '管理员', TRUE)"));
        c.execute(QStringLiteral("INSERT INTO Nfirm (Nfirm, Cabb, Code, Contacter, PayTerms)"
                                 " VALUES (1, '宁波永达', 'F001', '王经理', '月结30天')"));
        for (int p = 1; p <= 2; ++p)
            c.execute(QStringLiteral("INSERT INTO Pellor (Pellor, QuoteNo, QuoteDate, Nfirm, Users, CurrentTime,"
                                     " Terms, Currency, Port, Summary, Locked, Deleted, Replied)"
                                     " VALUES (:p, :no, '2026-02-14', 1, 1, '2026-02-14', 'FOB 宁波', 'USD',"
                                     " '宁波', '春季询价', FALSE, FALSE, FALSE)"),
                      {{QStringLiteral("p"), p}, {QStringLiteral("no"), QStringLiteral("XJ-BENCH-%1").arg(p)}});
        QSqlQuery q(c.database());
        check(q, q.prepare(QStringLiteral(
                     "INSERT INTO PellorGoods (PLGoods, Pellor, IndexNo, Goods, GoodsNo, NGoodsNo, GoodsCName,"
                     " GoodsEName, UnitCost, Quantity, MinQuantity, Unit, Measure, Material, GoodsMat, Color,"
                     " GoodsL, GoodsW, GoodsH, GoodsNet, OutterMat, OutterQty, PackL, PackW, PackH, PackNet,"
                     " PackGross, PackVolume, Package, Remark, Sampled)"
                     " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")));
        for (int p = 1; p <= 2; ++p)
            for (int i = 1; i <= (p == 1 ? kLines : 10); ++i) {
                const QVariantList v{QUuid::createUuid().toString(QUuid::WithBraces).toUpper(), p, i, 1000 + i,
                                     QStringLiteral("JT%1").arg(i, 5, 10, QLatin1Char('0')),
                                     QStringLiteral("N%1").arg(i), QStringLiteral("陶瓷保温杯 %1 号").arg(i),
                                     QStringLiteral("Ceramic cup no. %1").arg(i), 12.5 + i % 7, 100.0 + i % 50,
                                     500.0, QStringLiteral("个"), QStringLiteral("12x15x12CM"),
                                     QStringLiteral("陶瓷"), QStringLiteral("PE袋"), QStringLiteral("白色"), 12.0,
                                     15.0, 12.0, 2.3, QStringLiteral("五层瓦楞纸箱"), 24, 60.0, 40.0, 50.0, 9.5,
                                     10.5, 0.12, QStringLiteral("彩盒"), QString(), i % 3 == 0};
                for (int k = 0; k < v.size(); ++k)
                    q.bindValue(k, v.at(k));
                check(q, q.exec());
            }
        for (int f = 1; f <= 3; ++f)
            c.execute(QStringLiteral("INSERT INTO FILELIST (Document, Rec_id, FileName) VALUES (9, 1, :n)"),
                      {{QStringLiteral("n"), QStringLiteral("/srv/询价/附件%1.xls").arg(f)}});
        c.commitTrans();
        pellor::suite::syncIdentityKeys(c);
    }

    pellor::bench::ScratchDatabase scratch;
    QString folder;
    QString cs;
    Connection c;
    std::unique_ptr<QWidget> mapOwner;
    std::unique_ptr<pellor::frame::TFileMap> map;
};

// Reads every value of every row of a statement, as a client-held cursor does.
qint64 readAll(QSqlQuery &q)
{
    qint64 n = 0;
    const int cols = q.record().count();
    while (q.next())
        for (int f = 0; f < cols; ++f)
            n += q.value(f).isNull() ? 0 : 1;
    return n;
}

} // namespace

// Loading the 5,000-line sheet into an editor that shows another sheet: the header,
// the lines ordered by IndexNo, the files, the rights and look-ups, the grids told,
// against the header, lines and files statements read raw.
PELLOR_BENCH_DB_CASE("editor-load")
{
    pellor::bench::Result r;
    EditorWorld w(backend, QStringLiteral("editor-load"));
    pellor::TfrPellor_Main editor;
    editor.SetUser(1);
    editor.LoadQuotation(2);
    editor.show();
    QCoreApplication::processEvents();
    bool loaded = false;
    r.ours = pellor::bench::bestOfOn(backend, kRuns, [&] {
        editor.LoadQuotation(1);
        QCoreApplication::processEvents();
    }, [&] {
        editor.LoadQuotation(2);
        QCoreApplication::processEvents();
    });
    loaded = editor.goodsLines->Query2->recordCount() == kLines && editor.Query3->recordCount() == 3;

    QSqlDatabase db = w.c.database();
    qint64 sink = 0;
    r.raw = pellor::bench::bestOfOn(backend, kRuns, [&] {
        QSqlQuery header(db), lines(db), files(db);
        for (QSqlQuery *q : {&header, &lines, &files})
            q->setForwardOnly(true);
        header.prepare(QStringLiteral("SELECT * FROM Pellor WHERE  Pellor = ?"));
        header.bindValue(0, 1);
        header.exec();
        sink += readAll(header);
        lines.prepare(QStringLiteral("SELECT * FROM PELLORGOODS WHERE PELLOR = ? ORDER BY IndexNo"));
        lines.bindValue(0, 1);
        lines.exec();
        sink += readAll(lines);
        files.prepare(QStringLiteral("SELECT * FROM FILELIST WHERE DOCUMENT = ? AND REC_ID = ?"));
        files.bindValue(0, 9);
        files.bindValue(1, 1);
        files.exec();
        sink += readAll(files);
    });
    r.extra = QStringLiteral("lines=%1 loaded=%2%3")
                  .arg(kLines)
                  .arg(loaded ? QStringLiteral("yes") : QStringLiteral("NO"))
                  .arg(sink < 0 ? QStringLiteral(" sink") : QString());
    return r;
}

// Saving the 5,000-line sheet with every line's price changed: the header row
// stamped and written, the lines batch written, in one transaction, against the
// same row writes through one prepared statement each in one transaction.
PELLOR_BENCH_DB_CASE("editor-save")
{
    pellor::bench::Result r;
    EditorWorld w(backend, QStringLiteral("editor-save"));
    pellor::TfrPellor_Main editor;
    editor.SetUser(1);
    editor.LoadQuotation(1);
    pellor::db::DataSet &lines = *editor.goodsLines->Query2;
    const int cost = lines.fieldByName(QStringLiteral("UnitCost"))->index();
    int round = 0;
    bool saved = true;
    r.ours = pellor::bench::bestOfOn(backend, kRuns, [&] { saved = editor.actSaveExecute() && saved; }, [&] {
        ++round;
        editor.actModifyExecute();
        lines.disableControls();
        for (int i = 0; i < lines.recordCount(); ++i)
            lines.setValueAt(i, cost, 10.0 + round + i % 7);
        lines.enableControls();
    });
    const int written = w.c.scalar(QStringLiteral("SELECT COUNT(*) FROM PellorGoods WHERE Pellor = 1 AND UnitCost = :c"),
                                   {{QStringLiteral("c"), 10.0 + round}}).toInt();
    saved = saved && written == (kLines + 6) / 7;

    // The floor: the same writes through QSqlQuery in one transaction: the header
    // row, and every line's new price found by its key and its price as read (the
    // check that tells a row changed by another workstation), one prepared
    // statement each. Printed beside it: the writes by key alone.
    QVector<QString> keys;
    {
        QSqlQuery q(w.c.database());
        q.exec(QStringLiteral("SELECT PLGoods FROM PellorGoods WHERE Pellor = 1 ORDER BY IndexNo"));
        while (q.next())
            keys << q.value(0).toString();
    }
    auto rawSave = [&](bool checked) {
        QSqlDatabase db = w.c.database();
        db.transaction();
        QSqlQuery header(db), line(db);
        header.prepare(QStringLiteral("UPDATE Pellor SET Updater = ?, LastUpdateTime = ? WHERE Pellor = ?"));
        header.bindValue(0, QStringLiteral("管理员"));
        header.bindValue(1, QStringLiteral("2026-02-14 00:00:00"));
        header.bindValue(2, 1);
        header.exec();
        line.prepare(checked ? QStringLiteral("UPDATE PellorGoods SET UnitCost = ? WHERE PLGoods = ?"
                                              " AND abs(UnitCost - ?) <= ?")
                             : QStringLiteral("UPDATE PellorGoods SET UnitCost = ? WHERE PLGoods = ?"));
        for (int i = 0; i < keys.size(); ++i) {
            const double was = 10.0 + round + i % 7;
            line.bindValue(0, was + 1.0);
            line.bindValue(1, keys.at(i));
            if (checked) {
                line.bindValue(2, was);
                line.bindValue(3, std::max(1.0, was) * 1e-9);
            }
            line.exec();
        }
        db.commit();
        ++round;
    };
    r.raw = pellor::bench::bestOfOn(backend, kRuns, [&] { rawSave(true); });
    const double byKey = pellor::bench::bestOfOn(backend, kRuns, [&] { rawSave(false); });
    r.extra = QStringLiteral("raw_by_key_only=%1 ratio_to_that=%2 ").arg(byKey, 0, 'f', 6).arg(r.ours / byKey, 0, 'f', 3);
    r.extra += QStringLiteral("lines=%1 saved=%2").arg(kLines).arg(saved ? QStringLiteral("yes") : QStringLiteral("NO"));
    return r;
}
