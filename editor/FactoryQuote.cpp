/*
 * Writes an inquiry sheet's lines to a protected workbook for a factory to fill in, and reads the
 * returned workbook back into a review. factoryColumns fixes the column order and which cells the
 * factory may fill. writeFactoryWorkbook lays the columns out with a marker, the sheet key and the
 * sheet number hidden in column A. readFactoryReview checks those three cells, finds the columns
 * again by their headings, and matches rows to lines by key and then by goods number.
 * applyFactoryReview writes the ticked review lines into the lines dataset. FactoryPictures feeds
 * the writer's picture callback and caches goods-master pictures by upper-cased goods number.
 */
#include "editor/FactoryQuote.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/QuietViews.h"
#include "platform/excel/Book.h"
#include "platform/excel/FillInWorkbook.h"

#include <QLocale>

#include <cmath>

namespace pellor::editor {

using excel::FillInWorkbook;
using Look = FillInWorkbook::Look;
namespace L = FactoryLayout;

const QVector<FactoryColumn> &factoryColumns()
{
    using C = FactoryColumn;
    // The order is the sheet order. The first entry must stay the key: the reader finds the
    // heading row by its caption in column A and takes sheetColumn[0] as the key column. Widths
    // are in characters.
    static const QVector<C> columns{
        {QStringLiteral("PLGoods"), QStringLiteral("PLGoods"), C::Key, C::Text, 10},
        {QStringLiteral("IndexNo"), QStringLiteral("序号"), C::Describe, C::Whole, 5},
        {QStringLiteral("GoodsNo"), QStringLiteral("货号"), C::Describe, C::Text, 14},
        {QStringLiteral("NGoodsNo"), QStringLiteral("厂家货号"), C::Describe, C::Text, 12},
        {QStringLiteral("GoodsCName"), QStringLiteral("中文品名"), C::Describe, C::Text, 20},
        {QStringLiteral("GoodsEName"), QStringLiteral("英文品名"), C::Describe, C::Text, 20},
        {QString(), QStringLiteral("图片"), C::Picture, C::Text, 11.5},
        {QStringLiteral("Measure"), QStringLiteral("产品规格"), C::Describe, C::Text, 18},
        {QStringLiteral("Material"), QStringLiteral("材质"), C::Describe, C::Text, 10},
        {QStringLiteral("Color"), QStringLiteral("颜色"), C::Describe, C::Text, 10},
        {QStringLiteral("GoodsL"), QStringLiteral("件长"), C::Describe, C::Number, 7},
        {QStringLiteral("GoodsW"), QStringLiteral("件宽"), C::Describe, C::Number, 7},
        {QStringLiteral("GoodsH"), QStringLiteral("件高"), C::Describe, C::Number, 7},
        {QStringLiteral("GoodsNet"), QStringLiteral("件净重"), C::Describe, C::Number, 8},
        {QStringLiteral("Unit"), QStringLiteral("单位"), C::Describe, C::Text, 6},
        {QStringLiteral("Quantity"), QStringLiteral("数量"), C::Describe, C::Number, 9},
        {QStringLiteral("InnerQty"), QStringLiteral("内盒件数"), C::Describe, C::Whole, 8},
        {QStringLiteral("MiddleQty"), QStringLiteral("中盒件数"), C::Describe, C::Whole, 8},
        {QStringLiteral("OutterMat"), QStringLiteral("外箱材质"), C::Describe, C::Text, 10},
        {QStringLiteral("UnitCost"), QStringLiteral("采购价"), C::Fill, C::Number, 10},
        {QStringLiteral("MinQuantity"), QStringLiteral("最低订量"), C::Fill, C::Number, 10},
        {QStringLiteral("OutterQty"), QStringLiteral("装箱率"), C::Fill, C::Whole, 8},
        {QStringLiteral("PackL"), QStringLiteral("箱长"), C::Fill, C::Number, 7},
        {QStringLiteral("PackW"), QStringLiteral("箱宽"), C::Fill, C::Number, 7},
        {QStringLiteral("PackH"), QStringLiteral("箱高"), C::Fill, C::Number, 7},
        {QStringLiteral("PackNet"), QStringLiteral("箱净重"), C::Fill, C::Number, 8},
        {QStringLiteral("PackGross"), QStringLiteral("箱毛重"), C::Fill, C::Number, 8},
        {QStringLiteral("Remark"), QStringLiteral("备注"), C::Fill, C::Text, 24},
    };
    return columns;
}

QString factoryMarker()
{
    return QStringLiteral("Pellor询价单工厂报价");
}

// ---------------------------------------------------------------- pictures

FactoryPictures::FactoryPictures(db::Connection *connection, int pellor) : m_connection(connection)
{
    // The master pictures of the stored lines without their own, in one go.
    db::DataSet q(connection);
    // A single query fetches the goods-master pictures for every goods number that a stored line
    // of this sheet uses without a picture of its own.
    q.setSql(QStringLiteral("SELECT b.GoodsNo, b.Picture FROM Goods b WHERE b.Picture IS NOT NULL AND b.GoodsNo IN "
                            "(SELECT a.GoodsNo FROM PellorGoods a WHERE a.Pellor = :Pellor AND a.Picture IS NULL)"));
    q.setParam(QStringLiteral("Pellor"), pellor);
    q.open();
    for (int row = 0; row < q.recordCount(); ++row) {
        // Goods numbers are trimmed and upper-cased as keys. If the master returns two rows for
        // one number, the first row's picture is kept. Every number returned is also marked as
        // already asked.
        const QString no = q.valueAt(row, 0).toString().trimmed().toUpper();
        if (!m_master.contains(no))
            m_master.insert(no, q.valueAt(row, 1).toByteArray());
        m_looked.insert(no, true);
    }
}

QByteArray FactoryPictures::forRow(db::DataSet &lines, int row)
{
    // The field positions are found on the first call and reused, so later calls must pass the
    // same lines dataset. Picture is optional and GoodsNo is required.
    if (m_goodsNoField < 0) {
        db::Field *picture = lines.findField(QStringLiteral("Picture"));
        m_pictureField = picture ? picture->index() : -1;
        m_goodsNoField = lines.fieldByName(QStringLiteral("GoodsNo"))->index();
    }
    if (m_pictureField >= 0) {
        const QByteArray own = lines.valueAt(row, m_pictureField).toByteArray();
        if (!own.isEmpty())
            return own;
    }
    // A blank goods number has no master picture, so the result is empty and no query runs.
    const QString no = lines.valueAt(row, m_goodsNoField).toString().trimmed();
    if (no.isEmpty())
        return {};
    const QString upper = no.toUpper();
    if (const auto it = m_master.constFind(upper); it != m_master.constEnd())
        return it.value();
    // A stored line's number was answered by the statement above; only a line
    // still pending can have a number it did not see.
    if (m_looked.contains(upper) || lines.recordStatus(row) == db::DataSet::RecordStatus::Unchanged)
        return {};
    // The number is marked before the query, and an empty answer is stored in m_master too. A
    // second line with the same number is then answered from the cache without a new query.
    m_looked.insert(upper, true);
    db::DataSet q(m_connection);
    // The query takes the trimmed number as typed, while the cache key is the upper-cased form.
    q.setSql(QStringLiteral("SELECT Picture FROM Goods WHERE GoodsNo = :GoodsNo AND Picture IS NOT NULL LIMIT 1"));
    q.setParam(QStringLiteral("GoodsNo"), no);
    q.open();
    const QByteArray bytes = q.isEmpty() ? QByteArray() : q.valueAt(0, 0).toByteArray();
    m_master.insert(upper, bytes);
    return bytes;
}

// ---------------------------------------------------------------- writing

bool writeFactoryWorkbook(const QString &path, const FactorySheet &sheet, db::DataSet &lines,
                          const std::function<QByteArray(int row)> &picture, QString *error)
{
    const QVector<FactoryColumn> &columns = factoryColumns();
    FillInWorkbook book(path, QStringLiteral("工厂报价"));

    // Which sheet this is, where the reader of the file does not look.
    book.write(L::MarkerRow, 1, factoryMarker(), Look::Hidden);
    book.write(L::KeyRow, 1, sheet.pellor, Look::Hidden);
    book.write(L::NumberRow, 1, sheet.quoteNo, Look::Hidden);
    book.defineName(QStringLiteral("PellorSheet"), L::KeyRow, 1);

    // The header block fills rows 1–7 from column B. The labels go in column C and the values in
    // column D on rows 2–5. An invalid date is written as an empty cell.
    book.write(1, 2, QStringLiteral("询价单（工厂报价）"), Look::Title);
    const QString labels[] = {QStringLiteral("我方公司："), QStringLiteral("询价单号："), QStringLiteral("询价日期："),
                              QStringLiteral("生产厂家：")};
    const QString values[] = {sheet.company, sheet.quoteNo,
                              sheet.quoteDate.isValid() ? sheet.quoteDate.toString(QStringLiteral("yyyy-MM-dd")) : QString(),
                              sheet.supplier};
    for (int i = 0; i < 4; ++i) {
        book.write(2 + i, 3, labels[i], Look::Label);
        book.write(2 + i, 4, values[i], Look::Value);
    }
    book.write(7, 2, QStringLiteral("请在黄色单元格中填写价格、最低订量和装箱资料；新增的产品请填在表格下方的空行中。"),
               Look::Label);

    // Columns list index c goes to sheet column c + 1. Only the key column is hidden, and its
    // heading is written hidden as well.
    for (int c = 0; c < columns.size(); ++c) {
        const FactoryColumn &col = columns.at(c);
        book.setColumn(c + 1, col.width, col.role == FactoryColumn::Key);
        book.write(L::HeadingRow, c + 1, col.caption, col.role == FactoryColumn::Key ? Look::Hidden : Look::Heading);
    }
    book.setRowHeight(L::HeadingRow, 28);
    book.freezeRows(L::HeadingRow);
    book.printAcross(L::HeadingRow);

    // The fields of the columns, found once.
    QVector<int> fieldIndex(columns.size(), -1);
    // Fields are looked up once for all rows. A column whose field the dataset lacks keeps -1 and
    // is written as an empty cell on every line.
    for (int c = 0; c < columns.size(); ++c)
        if (!columns.at(c).field.isEmpty())
            if (db::Field *f = lines.findField(columns.at(c).field))
                fieldIndex[c] = f->index();

    // An inactive dataset writes no lines, only the headings and the spare rows.
    const int count = lines.isActive() ? lines.recordCount() : 0;
    for (int row = 0; row < count; ++row) {
        // Dataset row n goes to sheet row FirstLineRow + n: row 0 to sheet row 9, row 3 to row 12,
        // in the dataset's record order.
        const int sheetRow = L::FirstLineRow + row;
        book.setRowHeight(sheetRow, L::LineHeight);
        for (int c = 0; c < columns.size(); ++c) {
            const FactoryColumn &col = columns.at(c);
            if (col.role == FactoryColumn::Picture) {
                // The picture cell itself stays empty and locked. The image is placed over it in a
                // 76-pixel square, which the 60-point row height is sized for.
                book.write(sheetRow, c + 1, QVariant(), Look::Locked);
                if (picture) {
                    const QByteArray bytes = picture(row);
                    if (!bytes.isEmpty())
                        book.insertPicture(sheetRow, c + 1, bytes, L::PictureBox, L::PictureBox);
                }
                continue;
            }
            QVariant v = fieldIndex[c] >= 0 ? lines.valueAt(row, fieldIndex[c]) : QVariant();
            // Text values are trimmed. Numbers and whole numbers are written as the dataset holds
            // them.
            if (col.value == FactoryColumn::Text && !v.isNull())
                v = v.toString().trimmed();
            const Look look = col.role == FactoryColumn::Key    ? Look::Hidden
                              : col.role == FactoryColumn::Fill ? Look::FillIn
                                                                : Look::Locked;
            book.write(sheetRow, c + 1, v, look);
        }
    }
    // Room for goods the factory offers besides: every cell but the key open.
    for (int spare = 0; spare < L::SpareRows; ++spare)
        for (int c = 1; c < columns.size(); ++c)
            book.write(L::FirstLineRow + count + spare, c + 1, QVariant(), Look::FillIn);

    // Protection comes after all the writes, so only the cells already written as fill-in stay
    // editable.
    book.protect();
    return book.save(error);
}

// ---------------------------------------------------------------- reading back

bool FactoryLine::hasError() const
{
    // An Invalid line counts as in error even when all its cells are fine. That keeps it unticked
    // in readFactoryReview.
    if (kind == Invalid)
        return true;
    for (const FactoryCell &c : cells)
        if (!c.error.isEmpty())
            return true;
    return false;
}

int FactoryReview::count(FactoryLine::Kind kind) const
{
    int n = 0;
    for (const FactoryLine &l : lines)
        n += l.kind == kind ? 1 : 0;
    return n;
}

int FactoryReview::errorCount() const
{
    // An Invalid line counts once, plus once for each cell in error. An added row with no goods
    // number and two bad cells therefore adds 3.
    int n = 0;
    for (const FactoryLine &l : lines) {
        n += l.kind == FactoryLine::Invalid ? 1 : 0;
        for (const FactoryCell &c : l.cells)
            n += c.error.isEmpty() ? 0 : 1;
    }
    return n;
}

QVariant factoryNumber(const QVariant &cell)
{
    // There are three outcomes: a typed null double for an empty cell, a double for a number, and
    // an invalid variant for anything else. Text is read in the C locale after its commas are
    // removed, so "1,200.5" gives 1200.5, "12 pcs" is invalid, and infinities or NaN are rejected.
    if (cell.isNull() || !cell.isValid())
        return QVariant(QMetaType(QMetaType::Double));
    switch (cell.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        return cell.toDouble();
    case QMetaType::QString: {
        QString text = cell.toString().trimmed();
        if (text.isEmpty())
            return QVariant(QMetaType(QMetaType::Double));
        text.remove(QLatin1Char(','));
        bool ok = false;
        const double v = QLocale::c().toDouble(text, &ok);
        return ok && std::isfinite(v) ? QVariant(v) : QVariant();
    }
    default:
        return QVariant();   // a date or a truth value is no number
    }
}

namespace {

bool sameNumber(double a, double b)
{
    // The tolerance is relative to the larger value, with a floor of 1: 1000000 and 1000000.0005
    // count as equal (limit 1e-3), but 0.1 and 0.1000001 do not (limit 1e-9).
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

QString numberText(double v)
{
    // Fifteen significant digits in 'g' form drop a trailing ".0". A goods number stored as the
    // number 12 in the sheet therefore reads back as "12".
    return QLocale::c().toString(v, 'g', 15);
}

// The cell read as the column's value. Sets error when it cannot be one.
QVariant cellValue(const FactoryColumn &col, const QVariant &cell, QString &error)
{
    // For text columns, a cell the spreadsheet holds as a number is turned into text with
    // numberText rather than the displayed text, so a cell format cannot change it.
    if (col.value == FactoryColumn::Text) {
        if (cell.isNull() || !cell.isValid())
            return QVariant(QMetaType(QMetaType::QString));
        const QString text = cell.typeId() == QMetaType::Double || cell.typeId() == QMetaType::LongLong
                                 ? numberText(cell.toDouble())
                                 : excel::displayText(cell).trimmed();
        return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
    }
    // An empty cell passes as null, which clears the value. A negative number is refused. A
    // whole-number column accepts 24.0000000001 as 24 but refuses 24.5.
    const QVariant n = factoryNumber(cell);
    if (!n.isValid()) {
        error = QStringLiteral("不是数字");
        return QVariant();
    }
    if (n.isNull())
        return n;
    const double v = n.toDouble();
    if (v < 0) {
        error = QStringLiteral("不能为负数");
        return QVariant();
    }
    if (col.value == FactoryColumn::Whole) {
        if (std::fabs(v - std::round(v)) > 1e-9) {
            error = QStringLiteral("不是整数");
            return QVariant();
        }
        return QVariant(qlonglong(std::llround(v)));
    }
    return n;
}

bool sameValue(const FactoryColumn &col, const QVariant &before, const QVariant &after)
{
    // The before value comes straight from the dataset, so a blank text counts as empty and is
    // trimmed before comparing. The after value has already been trimmed by cellValue.
    const bool emptyBefore = before.isNull() || !before.isValid()
                             || (col.value == FactoryColumn::Text && before.toString().trimmed().isEmpty());
    const bool emptyAfter = after.isNull() || !after.isValid();
    if (emptyBefore || emptyAfter)
        return emptyBefore == emptyAfter;
    if (col.value == FactoryColumn::Text)
        return before.toString().trimmed() == after.toString();
    return sameNumber(before.toDouble(), after.toDouble());
}

// A copy of one line's values, indexed like factoryColumns. matched is set when a sheet row claims
// the line, so each line is claimed by at most one row.
struct Snapshot {
    QString key;
    QString goodsNo;
    int indexNo = 0;
    QVector<QVariant> values;   // by column
    bool matched = false;
};

QString cellText(const excel::Sheet &sheet, int row, int column)
{
    return excel::displayText(sheet.value(row, column)).trimmed();
}

} // namespace

FactoryReview readFactoryReview(const excel::Sheet &sheet, int pellor, const QString &quoteNo, db::DataSet &lines)
{
    // Whose workbook it is.
    if (cellText(sheet, L::MarkerRow, 1) != factoryMarker())
        throw FactoryRefusal(QStringLiteral("该文件不是询价单导出给工厂报价的工作簿，不能导入！"));
    // The key cell goes through factoryNumber, so it is accepted whether the sheet holds it as a
    // number or as numeric text. It is then truncated to an integer and compared with pellor.
    const QVariant key = factoryNumber(sheet.value(L::KeyRow, 1));
    const QString number = cellText(sheet, L::NumberRow, 1);
    if (!key.isValid() || key.isNull() || qlonglong(key.toDouble()) != pellor
        || number != quoteNo.trimmed())
        throw FactoryRefusal(QStringLiteral("该工作簿是询价单“%1”的工厂报价，不是当前的询价单“%2”，不能导入！")
                                 .arg(number, quoteNo.trimmed()));

    // The columns by their headings, wherever the factory left them.
    const QVector<FactoryColumn> &columns = factoryColumns();
    // The heading row is the first of the top 50 rows whose column A shows the key column's
    // caption, so rows inserted above the headings do not break the reading.
    int heading = 0;
    for (int r = 1; r <= std::min(sheet.rowCount(), 50) && !heading; ++r)
        if (cellText(sheet, r, 1) == columns.first().caption)
            heading = r;
    if (!heading)
        throw FactoryRefusal(QStringLiteral("工作簿中找不到产品清单的标题行，不能导入！"));
    // Each column is found by its heading text anywhere in the heading row, and the first match
    // wins. A heading the factory removed leaves -1, and that column is ignored from then on.
    QVector<int> sheetColumn(columns.size(), -1);
    for (int c = 1; c <= sheet.columnCount(); ++c) {
        const QString caption = cellText(sheet, heading, c);
        for (int i = 0; i < columns.size(); ++i)
            if (sheetColumn[i] < 0 && columns.at(i).caption == caption)
                sheetColumn[i] = c;
    }
    const int keyColumn = sheetColumn[0];
    int goodsNoColumn = -1;
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).field == QLatin1String("GoodsNo"))
            goodsNoColumn = sheetColumn[i];

    // The lines as they stand in the editor (pending changes included).
    QVector<Snapshot> snaps;
    QVector<int> fieldIndex(columns.size(), -1);
    for (int i = 0; i < columns.size(); ++i)
        if (!columns.at(i).field.isEmpty())
            if (db::Field *f = lines.findField(columns.at(i).field))
                fieldIndex[i] = f->index();
    const int keyField = lines.fieldByName(QStringLiteral("PLGoods"))->index();
    const int goodsField = lines.fieldByName(QStringLiteral("GoodsNo"))->index();
    const int indexField = lines.fieldByName(QStringLiteral("IndexNo"))->index();
    // Keys map to snapshot positions. When two lines share a key, the later line wins the entry.
    QHash<QString, int> byKey;
    for (int row = 0; lines.isActive() && row < lines.recordCount(); ++row) {
        Snapshot s;
        s.key = lines.valueAt(row, keyField).toString().trimmed();
        s.goodsNo = lines.valueAt(row, goodsField).toString().trimmed();
        s.indexNo = lines.valueAt(row, indexField).toInt();
        s.values.resize(columns.size());
        for (int i = 0; i < columns.size(); ++i)
            if (fieldIndex[i] >= 0)
                s.values[i] = lines.valueAt(row, fieldIndex[i]);
        byKey.insert(s.key, snaps.size());
        snaps.append(s);
    }

    FactoryReview review;
    for (int r = heading + 1; r <= sheet.rowCount(); ++r) {
        const QString rowKey = keyColumn > 0 ? cellText(sheet, r, keyColumn) : QString();
        const QString goodsNo = goodsNoColumn > 0 ? cellText(sheet, r, goodsNoColumn) : QString();
        // A row counts when it has a key or any text under a known heading. The loop starts at 1
        // because the key was already checked.
        bool any = !rowKey.isEmpty();
        for (int i = 1; i < columns.size() && !any; ++i)
            any = sheetColumn[i] > 0 && !cellText(sheet, r, sheetColumn[i]).isEmpty();
        if (!any)
            continue;   // an empty row (the spare rows stay so)

        // The line by its key; when the key is gone, the first line not yet
        // matched with the same goods number.
        int match = -1;
        // Example: when the factory copies a row with its key, the copy finds that key already
        // claimed. It then falls back to the first unclaimed line with the same goods number,
        // compared case-insensitively, or else becomes an added row.
        if (!rowKey.isEmpty())
            if (const auto it = byKey.constFind(rowKey); it != byKey.constEnd() && !snaps[*it].matched)
                match = *it;
        if (match < 0 && !goodsNo.isEmpty())
            for (int s = 0; s < snaps.size() && match < 0; ++s)
                if (!snaps[s].matched && snaps[s].goodsNo.compare(goodsNo, Qt::CaseInsensitive) == 0)
                    match = s;

        FactoryLine line;
        line.sheetRow = r;
        line.goodsNo = goodsNo;
        if (match >= 0) {
            Snapshot &s = snaps[match];
            s.matched = true;
            line.kind = FactoryLine::Changed;
            line.key = s.key;
            line.goodsNo = s.goodsNo;
            line.indexNo = s.indexNo;
            for (int i = 0; i < columns.size(); ++i) {
                const FactoryColumn &col = columns.at(i);
                // Only the fill-in columns are compared. Describe columns the factory edited
                // anyway are ignored for an existing line.
                if (col.role != FactoryColumn::Fill || sheetColumn[i] < 0 || fieldIndex[i] < 0)
                    continue;
                const QVariant raw = sheet.value(r, sheetColumn[i]);
                FactoryCell cell{col.field, col.caption, s.values[i], QVariant(), excel::displayText(raw), QString()};
                cell.after = cellValue(col, raw, cell.error);
                if (cell.error.isEmpty() && sameValue(col, cell.before, cell.after))
                    continue;
                line.cells.append(cell);
            }
            // A matched row whose every fill-in cell equals the line and reads without error
            // yields nothing in the review, but still claims its line, so the line is not reported
            // as removed.
            if (line.cells.isEmpty())
                continue;   // unchanged
        } else {
            // A row the factory added: what it wrote of the goods, with a goods number.
            line.kind = FactoryLine::Added;
            // An added row takes every known column except the key, the picture and IndexNo,
            // including the describe columns. Empty cells are dropped and cells in error are kept.
            for (int i = 0; i < columns.size(); ++i) {
                const FactoryColumn &col = columns.at(i);
                if (col.role == FactoryColumn::Key || col.role == FactoryColumn::Picture || sheetColumn[i] < 0
                    || fieldIndex[i] < 0 || col.field == QLatin1String("IndexNo"))
                    continue;
                const QVariant raw = sheet.value(r, sheetColumn[i]);
                FactoryCell cell{col.field, col.caption, QVariant(), QVariant(), excel::displayText(raw), QString()};
                cell.after = cellValue(col, raw, cell.error);
                if (cell.error.isEmpty() && (cell.after.isNull() || !cell.after.isValid()))
                    continue;
                line.cells.append(cell);
            }
            if (goodsNo.isEmpty()) {
                line.kind = FactoryLine::Invalid;
                line.note = QStringLiteral("没有货号，不能新增");
            }
        }
        // Lines start ticked only when they have no error, so Invalid lines and lines with a bad
        // cell start unticked.
        line.ticked = !line.hasError();
        review.lines.append(line);
    }
    // Lines with no row left in the workbook.
    for (const Snapshot &s : snaps) {
        if (s.matched)
            continue;
        FactoryLine line;
        line.kind = FactoryLine::Removed;
        line.key = s.key;
        line.goodsNo = s.goodsNo;
        line.indexNo = s.indexNo;
        review.lines.append(line);
    }
    return review;
}

int applyFactoryReview(const FactoryReview &review, db::DataSet &lines, QStringList *refused)
{
    if (!lines.isActive())
        return 0;
    // Any edit in progress is posted before the loop starts moving the current record with locate
    // and append.
    lines.post();
    const QStringList keyField{QStringLiteral("PLGoods")};
    auto store = [&lines, refused](const FactoryLine &line) {
        for (const FactoryCell &cell : line.cells) {
            // Cells in error or invalid are skipped. GoodsNo is never written through here: an
            // added line sets it separately first, and an existing line keeps its own.
            if (!cell.error.isEmpty() || !cell.after.isValid() || cell.field == QLatin1String("GoodsNo"))
                continue;
            if (!lines.isEditing())
                lines.edit();
            try {
                // A typed null is stored as a plain empty QVariant, which clears the field. A
                // refused value is recorded as "goods number caption: message", and the remaining
                // cells are still stored.
                lines.setValue(cell.field, cell.after.isNull() ? QVariant() : cell.after);
            } catch (const std::exception &e) {
                if (refused)
                    refused->append(QStringLiteral("%1 %2：%3").arg(line.goodsNo, cell.caption,
                                                                   QString::fromUtf8(e.what())));
            }
        }
    };
    int applied = 0;
    for (const FactoryLine &line : review.lines) {
        // Unticked lines are skipped, and so are Invalid ones even when ticked.
        if (!line.ticked || !line.canApply())
            continue;
        switch (line.kind) {
        case FactoryLine::Changed:
            // A line whose key no longer exists in the dataset is skipped and not counted.
            if (!lines.locate(keyField, {line.key}))
                continue;
            store(line);
            break;
        case FactoryLine::Added:
            // The goods number first: the line fills itself from the goods master,
            // then takes what the factory wrote.
            lines.append();
            if (!lines.isEditing())
                lines.edit();
            lines.setValue(QStringLiteral("GoodsNo"), line.goodsNo);
            store(line);
            break;
        case FactoryLine::Removed:
            if (!lines.locate(keyField, {line.key}))
                continue;
            lines.remove();
            break;
        case FactoryLine::Invalid:
            continue;
        }
        // Each line is posted before the next locate or append. applied counts lines, so a changed
        // line whose every value was refused still counts as one.
        if (lines.isEditing())
            lines.post();
        ++applied;
    }
    return applied;
}

} // namespace pellor::editor
