// The editor's price picker and printing: the price history of a goods number
// quoted in 5,000 sheets and bought in 5,000 orders, against its three queries run
// raw; and a 500-line sheet with pictures rendered to PDF (time and pages a second).
#include "bench/Bench.h"

#include "creation/TfrPellor_SelectNfirm.h"
#include "hostlibs/tiskar/SheetPrinter.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "suite/Schema.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlQuery>
#include <QUuid>

namespace {

using pellor::db::Connection;

// Each inserted goods line gets its own braced, upper-case UUID as its PLGoods key, so the 5,000
// line inserts never collide.
QString newKey()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

// The seed picks the background hue as seed * 37 mod 360, so seed 3 gives hue 111. The 20 seeds
// used below therefore give 20 different pictures, each saved as a JPEG at quality 80.
QByteArray jpeg(int seed)
{
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(seed * 37 % 360, 160, 220));
    QPainter p(&image);
    p.drawEllipse(20, 10, 120, 100);
    p.end();
    // The buffer is opened without a byte array of its own, so the encoded bytes are read back
    // from its internal array through data().
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    image.save(&b, "JPEG", 80);
    return b.data();
}

} // namespace

// Opening the picker: the three lists closed and reopened for the line, their
// columns labelled and formatted, against the three statements run raw.
PELLOR_BENCH_CASE("price-history")
{
    pellor::bench::Result r;
    const QString folder = pellor::bench::scratchDir() + QStringLiteral("/price-history");
    QDir().mkpath(folder);
    Connection c;
    c.setConnectionString(pellor::suite::createDatabaseFolder(folder, pellor::suite::Existing::Replace));
    c.open();
    // Every sheet and every order below quotes the single goods number HOT-1, so all three of the
    // picker's lists fill from this one number.
    constexpr int sheets = 5000, orders = 5000;
    c.beginTrans();
    for (int n = 1; n <= 20; ++n)
        c.execute(QStringLiteral("INSERT INTO Nfirm (Nfirm, Cabb, Code) VALUES (:n, :c, :k)"),
                  {{QStringLiteral("n"), n}, {QStringLiteral("c"), QStringLiteral("工厂%1").arg(n)},
                   {QStringLiteral("k"), QStringLiteral("F%1").arg(n)}});
    c.execute(QStringLiteral("INSERT INTO Goods (Goods, GoodsNo, Nfirm) VALUES (1, 'HOT-1', 1)"));
    // There is one supplier price for goods 1 from each of the 20 suppliers, at 1.0 + n / 10, so
    // supplier 5 quotes 1.5.
    for (int n = 1; n <= 20; ++n)
        c.execute(QStringLiteral("INSERT INTO GNfirm (Goods, Nfirm, UnitCost, MinQty) VALUES (1, :n, :u, 100)"),
                  {{QStringLiteral("n"), n}, {QStringLiteral("u"), 1.0 + n / 10.0}});
    // Sheet s goes to supplier 1 + s % 20 and is dated s % 1500 days after the start date. Its
    // number is padded to five digits (s = 7 gives XJ-00007), and its one line costs 2.0 + (s %
    // 100) / 10.0, so s = 57 gives 7.7.
    for (int s = 1; s <= sheets; ++s) {
        c.execute(QStringLiteral("INSERT INTO Pellor (Pellor, QuoteNo, Users, Nfirm, Terms, QuoteDate, Locked, Deleted,"
                                 " Replied) VALUES (:p, :no, 1, :n, 'FOB', :d, 0, 0, 0)"),
                  {{QStringLiteral("p"), s}, {QStringLiteral("no"), QStringLiteral("XJ-%1").arg(s, 5, 10, QLatin1Char('0'))},
                   {QStringLiteral("n"), 1 + s % 20}, {QStringLiteral("d"), QDate(2020, 1, 1).addDays(s % 1500)}});
        c.execute(QStringLiteral("INSERT INTO PellorGoods (PLGoods, Pellor, IndexNo, GoodsNo, UnitCost, Sampled)"
                                 " VALUES (:k, :p, 1, 'HOT-1', :u, 0)"),
                  {{QStringLiteral("k"), newKey()}, {QStringLiteral("p"), s}, {QStringLiteral("u"), 2.0 + s % 100 / 10.0}});
    }
    // Every fiftieth order is flagged Deleted, 100 of the 5,000, and the raw purchase query leaves
    // these out.
    for (int o = 1; o <= orders; ++o) {
        c.execute(QStringLiteral("INSERT INTO Purchase (Purchase, PurchaseNo, Nfirm, PurchaseDate, Deleted)"
                                 " VALUES (:o, :no, :n, :d, :del)"),
                  {{QStringLiteral("o"), o}, {QStringLiteral("no"), QStringLiteral("PO-%1").arg(o)},
                   {QStringLiteral("n"), 1 + o % 20}, {QStringLiteral("d"), QDate(2020, 1, 1).addDays(o % 1500)},
                   {QStringLiteral("del"), o % 50 == 0}});
        c.execute(QStringLiteral("INSERT INTO PurchaseGoods (Purchase, IndexNo, GoodsNo, UnitCost, Quantity)"
                                 " VALUES (:o, 1, 'HOT-1', :u, 100)"),
                  {{QStringLiteral("o"), o}, {QStringLiteral("u"), 3.0 + o % 70 / 10.0}});
    }
    c.commitTrans();

    // The lines of sheet 1 are the picker's current line. The raw quote query leaves that sheet
    // out with A.PELLOR <> ?.
    pellor::db::DataSet line(&c);
    line.setSql(QStringLiteral("SELECT * FROM PellorGoods WHERE Pellor = 1"));
    line.open();
    pellor::TfrPellor_SelectNfirm picker(c, line);
    int rows = 0;
    // rows keeps the total of the three lists from the last run; it is only reported in extra.
    r.ours = pellor::bench::bestOf(5, [&] {
        picker.OpenLists();
        rows = picker.qryQuote->recordCount() + picker.qryPurchase->recordCount() + picker.qryNfirm->recordCount();
    });

    // The raw side runs the same three statements through QSqlQuery on the connection's own
    // database handle.
    QSqlDatabase db = c.database();
    qint64 sink = 0;
    r.raw = pellor::bench::bestOf(5, [&] {
        QSqlQuery quote(db), purchase(db), nfirm(db);
        quote.prepare(QStringLiteral(
            "SELECT A.PELLOR, B.QUOTENO, B.NFIRM, A.UNITCOST, B.QUOTEDATE,"
            " (SELECT CABB FROM NFIRM WHERE NFIRM = B.NFIRM) AS CABB FROM PELLORGOODS A, PELLOR B"
            " WHERE A.PELLOR = B.PELLOR AND A.GOODSNO = ? AND A.PELLOR <> ? ORDER BY B.QUOTEDATE DESC LIMIT 50"));
        quote.addBindValue(QStringLiteral("HOT-1"));
        quote.addBindValue(1);
        purchase.prepare(QStringLiteral(
            "Select a.Purchase, b.Nfirm, b.PurchaseNo, a.Goods, a.UnitCost, b.PurchaseDate,"
            " (select CAbb from NFirm where NFirm = b.NFirm) Cabb from PurchaseGoods a, Purchase b"
            " where a.Purchase = b.Purchase and a.GoodsNo = ? and b.Deleted = FALSE order By b.PurchaseDate Desc"));
        purchase.addBindValue(QStringLiteral("HOT-1"));
        nfirm.prepare(QStringLiteral(
            "SELECT GNFIRM, GOODS, NFIRM, UNITCOST, MinQty, CDATE, REMARK,"
            " (SELECT CABB FROM NFIRM WHERE NFIRM = GNFIRM.NFIRM) CABB FROM GNFIRM"
            " WHERE (SELECT GOODSNO FROM GOODS WHERE GOODS = GNFIRM.GOODS) = ?"));
        nfirm.addBindValue(QStringLiteral("HOT-1"));
        // Each query runs in turn, and the string lengths of the first eight values of every row
        // are summed into sink, so every row is fetched and converted.
        for (QSqlQuery *q : {&quote, &purchase, &nfirm}) {
            q->exec();
            while (q->next())
                for (int f = 0; f < 8; ++f)
                    sink += q->value(f).toString().size();
        }
    });
    r.extra = QStringLiteral("rows=%1").arg(rows);
    (void)sink;
    return r;
}

// Rendering a 500-line sheet with a picture on every line into a PDF file; the
// floor is the same pages drawn with QPainter alone (pictures and cell frames,
// no text layout).
PELLOR_BENCH_CASE("print")
{
    pellor::bench::Result r;
    pellor::tiskar::SheetData sheet;
    sheet.header = {{QStringLiteral("QuoteNo"), QStringLiteral("XJ-BENCH")}, {QStringLiteral("Terms"), QStringLiteral("FOB")},
                    {QStringLiteral("Currency"), QStringLiteral("RMB")}, {QStringLiteral("Contacter"), QStringLiteral("王经理")}};
    sheet.supplier = QStringLiteral("义乌工厂");
    sheet.printedBy = QStringLiteral("张三");
    QList<QImage> pictures;
    // Only 20 pictures are decoded, and line i reuses pictures[i % 20].
    for (int i = 0; i < 20; ++i)
        pictures << QImage::fromData(jpeg(i));
    for (int i = 1; i <= 500; ++i) {
        pellor::tiskar::SheetLine line;
        line.values = {{QStringLiteral("IndexNo"), i}, {QStringLiteral("GoodsNo"), QStringLiteral("G-%1").arg(i)},
                       {QStringLiteral("GoodsCName"), QStringLiteral("陶瓷杯子%1").arg(i)},
                       {QStringLiteral("GoodsEName"), QStringLiteral("CERAMIC MUG %1").arg(i)},
                       {QStringLiteral("Quantity"), 1200}, {QStringLiteral("Unit"), QStringLiteral("个")},
                       {QStringLiteral("UnitCost"), 3.25}, {QStringLiteral("OutterQty"), 48},
                       {QStringLiteral("PackL"), 60}, {QStringLiteral("PackW"), 40}, {QStringLiteral("PackH"), 35},
                       {QStringLiteral("PackVolume"), 0.084}, {QStringLiteral("Measure"), QStringLiteral("8x8x10cm")}};
        line.picture = pictures.at(i % pictures.size());
        sheet.lines << line;
    }
    const QString file = pellor::bench::scratchDir() + QStringLiteral("/print.pdf");
    int pages = 0;
    // renderSheet returns the page count. The raw pass below needs it, so this timing has to run
    // first.
    r.ours = pellor::bench::bestOf(2, [&] { pages = pellor::tiskar::renderSheet(sheet, file, QStringLiteral("示范贸易有限公司")); });
    const QString rawFile = pellor::bench::scratchDir() + QStringLiteral("/print-raw.pdf");
    r.raw = pellor::bench::bestOf(2, [&] {
        QPdfWriter writer(rawFile);
        pellor::tiskar::preparePdf(writer, sheet);
        QPainter p(&writer);
        // mm is device units per millimetre taken from the writer's logical DPI: at 1200 dpi this
        // is about 47.2.
        const double mm = writer.logicalDpiX() / 25.4;
        // This is the ceiling of 500 / pages, so the raw pass draws the same number of pages. For
        // example, 17 pages gives (500 + 16) / 17 = 30 lines a page, and a zero page count falls
        // back to a single page of 500.
        const int perPage = pages > 0 ? (500 + pages - 1) / pages : 500;
        for (int i = 0; i < 500; ++i) {
            if (i > 0 && i % perPage == 0)
                writer.newPage();
            // The cells are 24 mm squares placed 10 mm from the left edge, starting 40 mm down and
            // stepping 24 mm. The fourth line on a page (index 3) sits at 40 + 72 = 112 mm.
            const QRectF cell(10 * mm, (40 + (i % perPage) * 24) * mm, 24 * mm, 24 * mm);
            p.drawRect(cell);
            // The picture is inset 1 mm inside its cell frame.
            p.drawImage(cell.adjusted(mm, mm, -mm, -mm), sheet.lines.at(i).picture);
        }
    });
    // Pages a second is pages divided by the best time: 17 pages in 0.5 s prints 34.0. A time that
    // is not positive prints 0.
    r.extra = QStringLiteral("pages=%1 pages_per_second=%2").arg(pages).arg(r.ours > 0 ? pages / r.ours : 0, 0, 'f', 1);
    return r;
}
