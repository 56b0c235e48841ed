// The factory's workbook: a 2,000-line sheet with a picture on every line
// written through the editor's export command (lines as the editor holds them,
// the master pictures read in one statement, the cells and pictures placed),
// against libxlsxwriter writing the same cells, looks and pictures straight
// from memory.
#include "bench/Bench.h"
#include "bench/BenchSheets.h"

#include "editor/FactoryQuote.h"
#include "editor/TfrPellor_Main.h"
#include "frame/TFileMap.h"
#include "platform/db/Connection.h"
#include "platform/excel/FillInWorkbook.h"
#include "platform/ui/DialogService.h"
#include "suite/Schema.h"

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QWidget>

#include <xlsxwriter.h>

#include <memory>
#include <stdexcept>

namespace {

// Number of lines seeded into the sheet and reported in the result text; the export and the raw
// copy both go over exactly these lines.
constexpr int kLines = 2000;

// Every fourth line has its own picture, the others show the master's.
struct FactoryWorld : pellor::bench::SheetFolder {
    FactoryWorld() : SheetFolder(QStringLiteral("factory-export"), QStringLiteral("bench-factory"))
    {
        // One firm with key 1 and one quotation with key 1 that points at it, so the editor can
        // load quotation 1 in the case below.
        c.execute(QStringLiteral("INSERT INTO Nfirm (Nfirm, Cabb) VALUES (1, '宁波厂')"));
        c.execute(QStringLiteral("INSERT INTO Pellor (Pellor, QuoteNo, QuoteDate, Users, CurrentTime, Terms, Nfirm,"
                                 " Locked, Deleted, Replied) VALUES (1, 'XJ-FAC', '2026-02-14', 1, '2026-02-14',"
                                 " 'FOB', 1, 0, 0, 0)"));
        // Both statements are prepared once and re-bound for each line, so the loop costs one
        // execution per row rather than one parse per row.
        QSqlQuery goods(c.database()), line(c.database());
        goods.prepare(QStringLiteral("INSERT INTO Goods (Goods, GoodsNo, Picture) VALUES (?, ?, ?)"));
        line.prepare(QStringLiteral(
            "INSERT INTO PellorGoods (PLGoods, Pellor, IndexNo, Goods, GoodsNo, GoodsCName, GoodsEName, Measure,"
            " Material, GoodsL, GoodsW, GoodsH, Quantity, UnitCost, MinQuantity, OutterQty, PackL, PackW, PackH,"
            " PackGross, Remark, Picture) VALUES (?, 1, ?, ?, ?, ?, ?, ?, '陶瓷', 12, 8, 10, 1000, ?, 500, 24,"
            " 60, 40, 50, 12.5, ?, ?)"));
        for (int i = 1; i <= kLines; ++i) {
            const QString no = QStringLiteral("JT/%1").arg(i, 5, 10, QLatin1Char('0'));
            goods.bindValue(0, i);
            goods.bindValue(1, no);
            // Every master goods gets its own 120×90 picture seeded by i, so each line has at
            // least the master's picture to show.
            goods.bindValue(2, pellor::bench::shapesJpeg(120, 90, i));
            if (!goods.exec())
                throw std::runtime_error(goods.lastError().text().toStdString());
            int k = 0;
            // The line key is a fresh braced, upper-cased UUID.
            line.bindValue(k++, QUuid::createUuid().toString(QUuid::WithBraces).toUpper());
            line.bindValue(k++, i);
            line.bindValue(k++, i);
            line.bindValue(k++, no);
            line.bindValue(k++, QStringLiteral("陶瓷杯 %1 号").arg(i));
            line.bindValue(k++, QStringLiteral("Ceramic mug no. %1").arg(i));
            line.bindValue(k++, QStringLiteral("Φ8×10cm, 350ml"));
            line.bindValue(k++, 3.5 + i % 100 / 10.0);
            // Only lines whose number is divisible by 3 get a remark; the others bind a null
            // string.
            line.bindValue(k++, i % 3 ? QString() : QStringLiteral("双色釉"));
            // Only every fourth line stores its own 100×100 picture; a null here makes the reading
            // query fall back to the master's picture.
            line.bindValue(k++, i % 4 == 0 ? QVariant(pellor::bench::shapesJpeg(100, 100, i + 7)) : QVariant());
            if (!line.exec())
                throw std::runtime_error(line.lastError().text().toStdString());
        }
        publish();
    }
};

// The floor: the same cells with the same looks and the same pictures, every
// value already in memory, straight through libxlsxwriter.
struct RawRow {
    // Each of the three lists holds one entry per column in the same order, and isNumber decides
    // which of texts or numbers the writer reads.
    QList<QByteArray> texts;   // by column; empty: a number or nothing
    QList<double> numbers;
    QList<bool> isNumber;
    QByteArray picture;
    // Scale applied to the picture in both directions, taken from fitScale so the picture fits the
    // editor's picture box.
    double scale = 1;
};

// Builds the whole workbook in one pass: formats first, then a heading row, then one row per line
// with cells and an optional picture, then sheet protection, and the file only appears on close.
void rawWrite(const QString &path, const std::vector<RawRow> &rows, int columns, const QList<int> &fillColumns)
{
    lxw_workbook *book = workbook_new(path.toUtf8().constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "工厂报价");
    lxw_format *locked = workbook_add_format(book);
    format_set_border(locked, LXW_BORDER_THIN);
    format_set_text_wrap(locked);
    lxw_format *fill = workbook_add_format(book);
    format_set_border(fill, LXW_BORDER_THIN);
    format_set_bg_color(fill, 0xFFF2CC);
    // Fill columns use this unlocked format, so they stay editable once the sheet is protected;
    // every other cell uses the locked format.
    format_set_unlocked(fill);
    lxw_format *heading = workbook_add_format(book);
    format_set_bold(heading);
    format_set_border(heading, LXW_BORDER_THIN);
    // The layout's line row minus one is used as libxlsxwriter's zero-based row, and the heading
    // goes one row above it.
    const int first = pellor::editor::FactoryLayout::FirstLineRow - 1;
    for (int c = 0; c < columns; ++c)
        worksheet_write_string(sheet, first - 1, lxw_col_t(c), "标题", heading);
    for (size_t r = 0; r < rows.size(); ++r) {
        const RawRow &row = rows[r];
        const lxw_row_t at = lxw_row_t(first + int(r));
        worksheet_set_row(sheet, at, pellor::editor::FactoryLayout::LineHeight, nullptr);
        for (int c = 0; c < columns; ++c) {
            // Every cell is written even when empty, as a blank with the format, so borders and
            // the locked or unlocked state cover the whole grid.
            lxw_format *f = fillColumns.contains(c) ? fill : locked;
            if (row.isNumber[c])
                worksheet_write_number(sheet, at, lxw_col_t(c), row.numbers[c], f);
            else if (!row.texts[c].isEmpty())
                worksheet_write_string(sheet, at, lxw_col_t(c), row.texts[c].constData(), f);
            else
                worksheet_write_blank(sheet, at, lxw_col_t(c), f);
        }
        // When a row has no picture bytes, no image is inserted for it.
        if (!row.picture.isEmpty()) {
            lxw_image_options o{};
            o.x_offset = o.y_offset = 2;
            o.x_scale = o.y_scale = row.scale;
            // The picture moves and resizes with its cells, and is offset 2 pixels from the cell
            // corner.
            o.object_position = LXW_OBJECT_MOVE_AND_SIZE;
            o.description = const_cast<char *>("");
            // Pictures go into zero-based column 6 of the line's row.
            worksheet_insert_image_buffer_opt(sheet, at, 6, reinterpret_cast<const unsigned char *>(row.picture.constData()),
                                              size_t(row.picture.size()), &o);
        }
    }
    // The protection has no password, and row insertion and deletion are still allowed on the
    // protected sheet.
    lxw_protection p{};
    p.insert_rows = p.delete_rows = 1;
    worksheet_protect(sheet, nullptr, &p);
    // libxlsxwriter writes the file at close, so a failure to write surfaces here and turns into
    // an exception.
    if (workbook_close(book) != LXW_NO_ERROR)
        throw std::runtime_error("raw workbook not written");
}

} // namespace

PELLOR_BENCH_CASE("factory-export")
{
    pellor::bench::Result r;
    FactoryWorld w;
    pellor::TfrPellor_Main editor;
    editor.SetUser(1);
    editor.LoadQuotation(1);
    // Dialogs are answered with OK and the save target is taken from this object, so the export
    // runs without any user input; the service is cleared again once the timing is done.
    pellor::bench::AnsweringDialogs dialogs;
    dialogs.answer = pellor::ui::IdOk;
    pellor::ui::setDialogService(&dialogs);
    int round = 0;
    // The second callable moves the save target to a new numbered file (ours-1, ours-2, …), so
    // each timed export writes a file of its own.
    r.ours = pellor::bench::bestOf(5, [&] {
        if (!editor.actFactoryExportExecute())
            throw std::runtime_error("export failed");
    }, [&] { dialogs.saveTarget = w.folder + QStringLiteral("/ours-%1.xlsx").arg(++round); });
    pellor::ui::setDialogService(nullptr);
    // The size comes from the last target written, that is, from the final round.
    const qint64 oursSize = QFileInfo(dialogs.saveTarget).size();

    // The same cells, read once beforehand.
    const auto &columns = pellor::editor::factoryColumns();
    QList<int> fills;
    for (int c = 0; c < columns.size(); ++c)
        if (columns.at(c).role == pellor::editor::FactoryColumn::Fill)
            fills << c;
    std::vector<RawRow> rows;
    QSqlQuery q(w.c.database());
    q.exec(QStringLiteral("SELECT a.*, CASE WHEN a.Picture IS NULL THEN b.Picture ELSE a.Picture END AS Shown"
                          " FROM PellorGoods a LEFT JOIN Goods b ON a.GoodsNo = b.GoodsNo ORDER BY a.IndexNo"));
    while (q.next()) {
        RawRow row;
        for (const auto &col : columns) {
            // A column without a field reads as null and ends up as a blank cell.
            const QVariant v = col.field.isEmpty() ? QVariant() : q.value(col.field);
            // A value counts as a number only when the column is not a Text column and the value
            // is not null; other values become trimmed UTF-8 text, or empty when null.
            const bool number = col.value != pellor::editor::FactoryColumn::Text && !v.isNull();
            row.isNumber << number;
            row.numbers << (number ? v.toDouble() : 0);
            row.texts << (number || v.isNull() ? QByteArray() : v.toString().trimmed().toUtf8());
        }
        row.picture = q.value(QStringLiteral("Shown")).toByteArray();
        QBuffer b(&row.picture);
        b.open(QIODevice::ReadOnly);
        // QImageReader reads only the image's size from the bytes, which is all fitScale needs.
        const QSize size = QImageReader(&b).size();
        const int box = pellor::editor::FactoryLayout::PictureBox;
        row.scale = pellor::excel::FillInWorkbook::fitScale(size.width(), size.height(), box, box);
        rows.push_back(row);
    }
    // The counter restarts, so the raw files are numbered raw-1 to raw-5 as well.
    round = 0;
    QString rawPath;
    r.raw = pellor::bench::bestOf(5, [&] { rawWrite(rawPath, rows, int(columns.size()), fills); },
                                  [&] { rawPath = w.folder + QStringLiteral("/raw-%1.xlsx").arg(++round); });
    // Both file sizes are in whole kilobytes, using integer division.
    r.extra = QStringLiteral("lines=%1 ours_kb=%2 raw_kb=%3")
                  .arg(kLines)
                  .arg(oursSize / 1024)
                  .arg(QFileInfo(rawPath).size() / 1024);
    return r;
}
