// Goods intake: opening the goods picker on a large goods master, one keystroke
// of its search box under a category, and copying the lines of a long sheet
// into the editor's lines, each against the same work done by hand.
#include "bench/Bench.h"

#include "editor/PellorGoodsLines.h"
#include "frame/Connections.h"
#include "frame/TFileMap.h"
#include "intake/TfrAddPLGoodsFrom.h"
#include "intake/TfrmPickGoods.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "suite/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTreeWidget>
#include <QUuid>
#include <QWidget>

#include <memory>
#include <stdexcept>

namespace {

// Size of the goods master. The picker-open case requires that both sides list exactly this many
// rows.
constexpr int kGoods = 100000;
// Number of lines on the source sheet. The add-from-sheet case requires exactly this many lines
// added and copied.
constexpr int kSourceLines = 2000;

// 100,000 goods over a category tree of 6 x 4 x 5 (two characters a level),
// every goods on a leaf; a sheet of 2,000 lines and an empty sheet. Made once.
QString intakeDatabase()
{
    // The connection string is cached in a static, so the database is built only once per process;
    // every later call returns it as is, including the one from each IntakeWorld.
    static QString cs;
    if (!cs.isEmpty())
        return cs;
    const QString folder = pellor::bench::scratchDir() + QStringLiteral("/intake");
    // Any folder already at this path is replaced, so each process starts from a freshly built
    // database.
    const QString made = pellor::suite::createDatabaseFolder(folder, pellor::suite::Existing::Replace);
    pellor::db::Connection c(made);
    c.open();
    c.beginTrans();
    QVector<int> leaves;
    int key = 0;
    // Codes gain two digits per level: top levels 01 to 06, then 0101 and the like, then leaves
    // such as 010101. Keys are handed out depth-first, giving 6 + 24 + 120 = 150 kinds, and only
    // the 120 leaf keys are collected.
    for (int a = 1; a <= 6; ++a) {
        const QString ca = QStringLiteral("%1").arg(a, 2, 10, QLatin1Char('0'));
        c.execute(QStringLiteral("INSERT INTO Kinds (Kinds, Code, CName) VALUES (:k, :c, :n)"),
                  {{QStringLiteral("k"), ++key}, {QStringLiteral("c"), ca}, {QStringLiteral("n"), QStringLiteral("类%1").arg(a)}});
        for (int b = 1; b <= 4; ++b) {
            const QString cb = ca + QStringLiteral("%1").arg(b, 2, 10, QLatin1Char('0'));
            c.execute(QStringLiteral("INSERT INTO Kinds (Kinds, Code, CName) VALUES (:k, :c, :n)"),
                      {{QStringLiteral("k"), ++key}, {QStringLiteral("c"), cb}, {QStringLiteral("n"), QStringLiteral("类%1-%2").arg(a).arg(b)}});
            for (int d = 1; d <= 5; ++d) {
                const QString cd = cb + QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0'));
                c.execute(QStringLiteral("INSERT INTO Kinds (Kinds, Code, CName) VALUES (:k, :c, :n)"),
                          {{QStringLiteral("k"), ++key}, {QStringLiteral("c"), cd},
                           {QStringLiteral("n"), QStringLiteral("类%1-%2-%3").arg(a).arg(b).arg(d)}});
                leaves << key;
            }
        }
    }
    c.execute(QStringLiteral("INSERT INTO Alert (Code, Alert, Name) VALUES (108, 0, ''), (115, 0, 'JT')"));
    c.execute(QStringLiteral("INSERT INTO Users (Users, UserName, IsSuper) VALUES (1, 'admin', 1)"));
    // Three goods in four are numbered with JT in front (goods 5 becomes JT100005), and every
    // fourth has plain digits (goods 4 becomes 100004). The leaf is leaves[g % 120], so goods 124
    // lands on leaves[4], which is kind 7, code 010105.
    for (int g = 1; g <= kGoods; ++g) {
        c.execute(QStringLiteral("INSERT INTO Goods (Goods, GoodsNo, FGoodsNo, GoodsCName, GoodsEName, InnerQty,"
                                 " OutterQty, SetQty, Color, Kinds) VALUES (:g, :no, :f, :cn, :en, 6, 48, '1', 1, :k)"),
                  {{QStringLiteral("g"), g},
                   {QStringLiteral("no"), g % 4 ? QStringLiteral("JT%1").arg(100000 + g) : QString::number(100000 + g)},
                   {QStringLiteral("f"), QStringLiteral("C%1").arg(g * 7 % 1000000)},
                   {QStringLiteral("cn"), QStringLiteral("产品%1").arg(g)},
                   {QStringLiteral("en"), QStringLiteral("GOODS %1").arg(g)},
                   {QStringLiteral("k"), leaves[g % leaves.size()]}});
    }
    // Sheet 1 is the source that gets filled below; sheet 2 has no lines and is the target that
    // IntakeWorld opens for editing.
    c.execute(QStringLiteral("INSERT INTO Pellor (Pellor, QuoteNo, Users, Terms, Locked, Deleted, Replied)"
                             " VALUES (1, 'XJ-SOURCE', 1, 'FOB', 0, 0, 0), (2, 'XJ-TARGET', 1, 'FOB', 0, 0, 0)"));
    // Each source line refers to goods i and carries the number JT followed by 100000 + i, in
    // IndexNo order 1 to 2,000.
    for (int i = 1; i <= kSourceLines; ++i)
        c.execute(QStringLiteral("INSERT INTO PellorGoods (PLGoods, Pellor, IndexNo, Goods, GoodsNo, GoodsCName,"
                                 " GoodsEName, UnitCost, PackL, PackW, PackH, PackVolume, OutterQty, Unit, Color,"
                                 " Material, Remark, Sampled) VALUES (:k, 1, :i, :i, :no, :cn, :en, 2.5, 60, 40, 50,"
                                 " 0.12, 48, '个', '红色', '陶瓷', 'remark', 0)"),
                  {{QStringLiteral("k"), QUuid::createUuid().toString(QUuid::WithBraces).toUpper()},
                   {QStringLiteral("i"), i}, {QStringLiteral("no"), QStringLiteral("JT%1").arg(100000 + i)},
                   {QStringLiteral("cn"), QStringLiteral("产品%1").arg(i)},
                   {QStringLiteral("en"), QStringLiteral("GOODS %1").arg(i)}});
    // All the inserts above go in one transaction and are committed here.
    c.commitTrans();
    cs = made;
    return cs;
}

// The picker reads its connection from the host's map and keeps its settings in
// a store of the bench's own.
struct IntakeWorld {
    // The host folder and session key go into the environment before the map and the settings are
    // written. The key includes the process id, so concurrent bench processes don't share a
    // session.
    IntakeWorld()
    {
        const QString host = pellor::bench::scratchDir() + QStringLiteral("/intake-host");
        QDir().mkpath(host);
        qputenv("PELLOR_HOST_DIR", host.toLocal8Bit());
        qputenv("PELLOR_SESSION_KEY",
                QStringLiteral("bench-intake-%1").arg(QCoreApplication::applicationPid()).toLocal8Bit());
        cs = intakeDatabase();
        c.setConnectionString(cs);
        c.open();
        mapOwner = std::make_unique<QWidget>();
        map = std::make_unique<pellor::frame::TFileMap>(mapOwner.get());
        // Only the fifth map string is filled, and it holds the intake database's connection
        // string.
        map->setMapStrings({QString(), QString(), QString(), QString(), cs});
        // The picker's settings have it open its dataset as soon as the window is created and show
        // no pictures.
        pellor::frame::WriteUserSetting(QStringLiteral("SelectGoods"), QStringLiteral("OpenDataSetOnCreateThisWindow"),
                                        QStringLiteral("1"));
        pellor::frame::WriteUserSetting(QStringLiteral("SelectGoods"), QStringLiteral("ShowPicture"),
                                        QStringLiteral("0"));
        // The lines being edited are those of the empty sheet 2, and they are what the picker and
        // the copy window are given as target.
        lines = std::make_unique<pellor::PellorGoodsLines>(&c, &parent);
        lines->setUser(1);
        lines->reopen(2);
        lines->setEditable(true);
    }

    QString cs;
    pellor::db::Connection c;
    std::unique_ptr<QWidget> mapOwner;
    std::unique_ptr<pellor::frame::TFileMap> map;
    QWidget parent;
    std::unique_ptr<pellor::PellorGoodsLines> lines;
};

// Turns a failed QSqlQuery call into an exception carrying the driver's error text.
void check(QSqlQuery &q, bool ok)
{
    if (!ok)
        throw std::runtime_error(q.lastError().text().toStdString());
}

// One goods as the raw filter sees it: its number in upper case and the code of its category.
struct RawGoods {
    QString goodsNo;
    QString kindsCode;
};

} // namespace

// Opening the picker with its list loaded at once: the window, its connection,
// the switches, the rights, the category tree and 100,000 goods in the client
// cursor with the grid told; against the goods statement read raw into memory.
PELLOR_BENCH_CASE("picker-open")
{
    pellor::bench::Result r;
    IntakeWorld w;
    int rows = 0;
    // Each round creates, starts and destroys a whole picker, so the window setup is timed along
    // with the load.
    r.ours = pellor::bench::bestOf(3, [&] {
        pellor::TfrmPickGoods picker;
        picker.startUp(w.lines->Query2, 1);
        rows = picker.qryGoods->recordCount();
    });
    // A separate picker supplies the statement the picker itself uses, with an ordering by goods
    // number appended, so the raw read runs the same query.
    QString sql;
    {
        pellor::TfrmPickGoods picker;
        sql = picker.baseStatement() + QStringLiteral("\n order by Goodsno");
    }
    int rawRows = 0;
    r.raw = pellor::bench::bestOf(3, [&] {
        QSqlQuery q(w.c.database());
        // A forward-only cursor, with every column of every row copied into memory.
        q.setForwardOnly(true);
        check(q, q.exec(sql));
        const int cols = q.record().count();
        QVector<QVariantList> all;
        while (q.next()) {
            QVariantList row;
            row.reserve(cols);
            for (int f = 0; f < cols; ++f)
                row << q.value(f);
            all << row;
        }
        rawRows = all.size();
    });
    // The timings are only reported when both sides saw all 100,000 goods; otherwise the case
    // throws.
    if (rows != kGoods || rawRows != kGoods)
        throw std::runtime_error(QStringLiteral("picker-open: %1 goods listed, %2 read").arg(rows).arg(rawRows).toStdString());
    r.extra = QStringLiteral("goods=%1 target_ratio<=1.5").arg(rows);
    return r;
}

// One keystroke of the search box with a top category chosen: the filter text
// built, the 100,000 goods re-filtered and the grid told; against a hand-written
// scan of the same rows for the same rule (category and number, with the
// prefix). Both per keystroke.
PELLOR_BENCH_CASE("picker-filter")
{
    pellor::bench::Result r;
    IntakeWorld w;
    pellor::TfrmPickGoods picker;
    picker.startUp(w.lines->Query2, 1);
    QTreeWidgetItem *root = picker.TreeView1->topLevelItem(0);
    // The third child of the first top-level tree item is selected; the raw scan below uses
    // category code 03 for this choice.
    picker.TreeView1->setCurrentItem(root->child(2));
    // Each key is one more typed character, ending at 10012, and the total time is divided by five
    // to give the time per keystroke.
    const QStringList keys{QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("100"), QStringLiteral("1001"),
                           QStringLiteral("10012")};
    int shown = 0;
    r.ours = pellor::bench::bestOf(3, [&] {
                 for (const QString &k : keys) {
                     picker.Edit1->setText(k);
                     shown = picker.qryGoods->recordCount();
                 }
             }) / keys.size();

    QVector<RawGoods> all;
    {
        QSqlQuery q(w.c.database());
        q.setForwardOnly(true);
        // Numbers and category codes are read once, outside the timing, so the raw side times only
        // the scan.
        check(q, q.exec(QStringLiteral("SELECT Upper(GoodsNo), (select Code from Kinds where Kinds = Goods.Kinds)"
                                       " FROM Goods")));
        while (q.next())
            all.append({q.value(0).toString(), q.value(1).toString()});
    }
    const QString code = QStringLiteral("03");
    int rawShown = 0;
    r.raw = pellor::bench::bestOf(3, [&] {
                for (const QString &k : keys) {
                    const QString withPrefix = QStringLiteral("JT") + k;
                    QVector<int> rows;
                    for (int i = 0; i < all.size(); ++i) {
                        const RawGoods &g = all[i];
                        // A goods matches either when its category code starts with 03 and its
                        // number starts with the key, or, in any category, when its number starts
                        // with JT plus the key. With key 10012, goods 121 (JT100121) matches
                        // through the second rule, and goods 124 (100124, code 010105) fails both.
                        if ((g.kindsCode.startsWith(code) && g.goodsNo.startsWith(k, Qt::CaseInsensitive))
                            || g.goodsNo.startsWith(withPrefix, Qt::CaseInsensitive))
                            rows << i;
                    }
                    rawShown = rows.size();
                }
            }) / keys.size();
    // Both sides must find the same count for the last key, or the case throws.
    if (shown != rawShown)
        throw std::runtime_error(QStringLiteral("picker-filter: %1 shown, the scan finds %2").arg(shown).arg(rawShown).toStdString());
    // The reported time is in milliseconds per keystroke, since r.ours was already divided by the
    // number of keys.
    r.extra = QStringLiteral("ms_per_key=%1 target_ms<30 target_ratio<=2").arg(r.ours * 1000, 0, 'f', 1);
    return r;
}

// Copying the 2,000 lines of another sheet into the editor's lines (every field
// by name, each line posted into the batch with its new key and number);
// against the raw copy: the source rows read and turned into new rows in memory
// with a new key and number each.
PELLOR_BENCH_CASE("add-from-sheet")
{
    pellor::bench::Result r;
    IntakeWorld w;
    int added = 0;
    r.ours = pellor::bench::bestOf(3,
                                   [&] {
                                       pellor::TfrAddPLGoodsFrom win;
                                       // The goods lookup is switched off around the copy and
                                       // switched back on before the lines are counted.
                                       w.lines->setGoodsLookup(false);
                                       win.setTarget(w.lines->Query2);
                                       win.setUser(1);
                                       win.setSourceCode(pellor::TfrAddPLGoodsFrom::SourcePellor);
                                       // Sheet 1 is chosen as the source, all of its lines are
                                       // selected, and they are added into the target dataset.
                                       win.chooseSource(1);
                                       win.actSelAllExecute();
                                       win.btnAddClick();
                                       w.lines->setGoodsLookup(true);
                                       added = w.lines->Query2->recordCount();
                                   },
                                   [&] { w.lines->cancelUpdates(); });
    QString sql;
    {
        pellor::TfrAddPLGoodsFrom win;
        win.setTarget(w.lines->Query2);
        win.setSourceCode(pellor::TfrAddPLGoodsFrom::SourcePellor);
        // The statement is taken from the copy window's own source query and then reused raw.
        sql = win.sourceQuery()->sql();
    }
    int copied = 0;
    r.raw = pellor::bench::bestOf(3, [&] {
        QSqlQuery q(w.c.database());
        q.setForwardOnly(true);
        // The named parameter is turned into a positional one and bound to source sheet 1.
        check(q, q.prepare(QString(sql).replace(QStringLiteral(":Pellor"), QStringLiteral("?"))));
        q.addBindValue(1);
        check(q, q.exec());
        const int cols = q.record().count();
        QVector<QVariantList> rows;
        while (q.next()) {
            QVariantList row;
            // Each new row starts with a fresh key, target sheet 2 and a 1-based number taken from
            // the rows built so far, then takes every source column except the last.
            row << QUuid::createUuid().toString(QUuid::WithBraces).toUpper() << 2 << rows.size() + 1;
            for (int f = 0; f + 1 < cols; ++f)
                row << q.value(f);
            rows << row;
        }
        copied = rows.size();
    });
    // Both sides must end with exactly 2,000 lines, or the case throws.
    if (added != kSourceLines || copied != kSourceLines)
        throw std::runtime_error(QStringLiteral("add-from-sheet: %1 added, %2 copied").arg(added).arg(copied).toStdString());
    r.extra = QStringLiteral("lines=%1 target_ratio<=2").arg(added);
    return r;
}
