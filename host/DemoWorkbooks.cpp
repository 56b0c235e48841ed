/*
 * Builds the demo price-list workbooks. The .xlsx is generated row by row from the trade
 * database's goods, padded with invented articles, and the .xls is copied from a Qt resource. Save
 * and copy failures are thrown as std::runtime_error; errors from the connection itself are not
 * caught here and reach the caller as thrown.
 */
#include "host/DemoWorkbooks.h"

#include "platform/db/Connection.h"
#include "platform/excel/XlsxWriter.h"

#include <QDate>
#include <QDir>
#include <QFile>

#include <stdexcept>

namespace pellor::host {

void writeDemoPriceList(const QString &xlsxPath, const QString &tradeConnection)
{
    db::Connection c;
    c.setConnectionString(tradeConnection);
    // Neither open() nor selectRows() is guarded here.
    c.open();
    const auto goods = c.selectRows(QStringLiteral(
        "select GoodsNo, GoodsCName, GoodsEName, UnitCost, PackL, PackW, PackH, PackGross, OutterQty "
        "from Goods order by Goods"));

    excel::XlsxWriter w;
    w.addSheet(QStringLiteral("报价"));
    const QStringList heads = {QStringLiteral("货号"),   QStringLiteral("工厂货号"), QStringLiteral("中文品名"),
                               QStringLiteral("英文品名"), QStringLiteral("单价"),     QStringLiteral("起订量"),
                               QStringLiteral("外箱长"),   QStringLiteral("外箱宽"),   QStringLiteral("外箱高"),
                               QStringLiteral("毛重"),     QStringLiteral("装箱数"),   QStringLiteral("有样品"),
                               QStringLiteral("报价日期"), QStringLiteral("金额")};
    // Row 1 holds the 14 headings, so data rows start at row 2.
    for (int i = 0; i < heads.size(); ++i)
        w.setCell(1, i + 1, heads.at(i));
    const QDate quoted(2026, 11, 20);
    const int rows = 240;
    for (int i = 0; i < rows; ++i) {
        const int r = i + 2;
        // Every eleventh line is a new article of the factory, unknown to the goods master.
        const bool known = i % 11 != 10 && i < goods.size();
        // The goods columns by index are: 0 number, 1 Chinese name, 2 English name, 3 unit cost, 4
        // to 6 carton sizes, 7 gross weight, 8 carton quantity. For an unknown row g is empty and
        // never read; for example i = 10 is unknown and gets "NEW-011".
        const QVariantList g = known ? goods.at(i) : QVariantList();
        w.setCell(r, 1, known ? g.at(0) : QVariant(QStringLiteral("NEW-%1").arg(i + 1, 3, 10, QLatin1Char('0'))));
        // The factory's own numbers keep their leading zeros.
        w.setCell(r, 2, QStringLiteral("%1").arg(3107 + i * 7, 6, 10, QLatin1Char('0')));
        w.setCell(r, 3, known ? g.at(1) : QVariant(QStringLiteral("新款礼品%1").arg(i + 1)));
        w.setCell(r, 4, known ? g.at(2) : QVariant(QStringLiteral("New gift %1").arg(i + 1)));
        // A missing or null cost falls back to a pattern: i = 5 gives 3.5 + 5 × 0.75 = 7.25. The
        // cost is rounded to cents before it is written.
        const double cost = known && !g.at(3).isNull() ? g.at(3).toDouble() : 3.5 + (i % 17) * 0.75;
        w.setCell(r, 5, qRound(cost * 100) / 100.0);
        // The minimum order cycles from 500 to 3000 in steps of 500; for example i = 5 gives 3000.
        const int qty = 500 * (1 + i % 6);
        w.setCell(r, 6, qty);
        // Each carton value from the goods master is used when present, with a cycling made-up
        // value when it is null or the row is unknown.
        w.setCell(r, 7, known && !g.at(4).isNull() ? g.at(4) : QVariant(40 + i % 20));
        w.setCell(r, 8, known && !g.at(5).isNull() ? g.at(5) : QVariant(30 + i % 15));
        w.setCell(r, 9, known && !g.at(6).isNull() ? g.at(6) : QVariant(25 + i % 10));
        w.setCell(r, 10, known && !g.at(7).isNull() ? g.at(7) : QVariant(8.5 + (i % 9) * 0.5));
        w.setCell(r, 11, known && !g.at(8).isNull() ? g.at(8) : QVariant(24));
        w.setCell(r, 12, i % 3 == 0);
        // The quote date steps back one day per row and repeats every 30 rows.
        w.setCell(r, 13, quoted.addDays(-(i % 30)));
        // The amount is a formula whose cached result is computed from the same rounded price, so
        // a reader that does not recalculate still sees price × quantity.
        w.setFormula(r, 14, QStringLiteral("E%1*F%1").arg(r), qRound(cost * 100) / 100.0 * qty);
    }
    w.addSheet(QStringLiteral("说明"));
    w.setCell(1, 1, QStringLiteral("华美礼品厂 2026 秋季报价"));
    w.setCell(2, 1, QStringLiteral("价格为出厂价（人民币），含税。"));
    w.setCell(3, 1, QStringLiteral("报价有效期："));
    w.setCell(3, 2, QDate(2026, 12, 31));
    QString error;
    if (!w.save(xlsxPath, &error))
        throw std::runtime_error(error.toStdString());
}

void writeDemoWorkbooks(const QString &folder, const QString &tradeConnection)
{
    const QDir dir(folder);
    writeDemoPriceList(dir.filePath(QStringLiteral("pricelist.xlsx")), tradeConnection);
    // No BIFF writer of our own: the .xls of the same list ships with the host.
    const QString xls = dir.filePath(QStringLiteral("pricelist.xls"));
    // The old copy is removed first, so a stale .xls does not survive even when the resource
    // cannot be read.
    QFile::remove(xls);
    QFile shipped(QStringLiteral(":/demo/pricelist.xls"));
    if (!shipped.open(QIODevice::ReadOnly))
        throw std::runtime_error("the shipped pricelist.xls is missing");
    QFile out(xls);
    if (!out.open(QIODevice::WriteOnly) || out.write(shipped.readAll()) < 0)
        throw std::runtime_error(QStringLiteral("无法写入 %1").arg(xls).toStdString());
}

} // namespace pellor::host
