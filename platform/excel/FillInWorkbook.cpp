/*
 * Builds a one-sheet .xlsx through libxlsxwriter. The constructor creates the workbook, its sheet
 * and one format per Look, stored by the enum's value, and every writing method converts the
 * 1-based row and column to the library's 0-based ones. When the workbook cannot be created, the
 * sheet stays null, so each method does nothing and save reports the failure. save closes the
 * workbook, which writes the file and frees the library's objects, and it nulls both pointers, so
 * later calls are no-ops. insertPicture reads only the image header for its size and decodes and
 * re-encodes only what is too large or not in a format passed through unchanged.
 */
#include "platform/excel/FillInWorkbook.h"
#include "platform/excel/Book.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>

namespace pellor::excel {

namespace {

// What the library takes as it is (it tells the kind by the first bytes).
bool takenAsIs(const QByteArray &b)
{
    // A buffer starting with one of these signatures is given to the library as it is, without
    // decoding.
    return b.startsWith("\x89PNG") || b.startsWith("\xFF\xD8") || b.startsWith("GIF8") || b.startsWith("BM");
}

// PNG when the image has alpha, so transparency survives, otherwise JPEG at quality 85; an empty
// result means encoding failed, and insertPicture treats that as no picture.
QByteArray encoded(const QImage &image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, image.hasAlphaChannel() ? "png" : "jpeg");
    writer.setQuality(85);
    return writer.write(image) ? out : QByteArray();
}

// A picture far larger than its box only makes the file large: past this, a copy
// of twice the box (sharp on a zoomed sheet) goes in instead.
constexpr int OversizeFactor = 4;
constexpr int OversizeBytes = 512 * 1024;

} // namespace

struct FillInWorkbook::Impl {
    QString path;
    lxw_workbook *book = nullptr;
    lxw_worksheet *sheet = nullptr;
    // One slot per Look, in the enum's order, filled by the constructor.
    lxw_format *looks[7] = {};
    bool saved = false;
};

FillInWorkbook::FillInWorkbook(const QString &path, const QString &sheetName) : d(std::make_unique<Impl>())
{
    d->path = path;
    // A null workbook means the library could not start one; every other method then returns
    // early.
    d->book = workbook_new(path.toUtf8().constData());
    if (!d->book)
        return;
    d->sheet = workbook_add_worksheet(d->book, sheetName.toUtf8().constData());
    // Every format starts as Arial 10, vertically centred, and each Look then adds its own
    // settings to what make returns.
    auto make = [this](Look look) {
        lxw_format *f = workbook_add_format(d->book);
        d->looks[int(look)] = f;
        format_set_font_name(f, "Arial");
        format_set_font_size(f, 10);
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        return f;
    };
    lxw_format *title = make(Look::Title);
    format_set_bold(title);
    format_set_font_size(title, 14);
    format_set_bold(make(Look::Label));
    make(Look::Value);
    lxw_format *heading = make(Look::Heading);
    format_set_bold(heading);
    format_set_bg_color(heading, 0xD9D9D9);
    format_set_border(heading, LXW_BORDER_THIN);
    format_set_text_wrap(heading);
    format_set_align(heading, LXW_ALIGN_CENTER);
    lxw_format *locked = make(Look::Locked);
    format_set_border(locked, LXW_BORDER_THIN);
    format_set_text_wrap(locked);
    lxw_format *fill = make(Look::FillIn);
    format_set_border(fill, LXW_BORDER_THIN);
    format_set_bg_color(fill, 0xFFF2CC);
    // FillIn is the only format made unlocked, so after protect() only its cells can be edited.
    format_set_unlocked(fill);
    make(Look::Hidden);
}

FillInWorkbook::~FillInWorkbook()
{
    // A workbook never saved is still freed (and leaves a file behind only if
    // save() was called).
    if (d->book && !d->saved)
        lxw_workbook_free(d->book);
}

void FillInWorkbook::write(int row, int column, const QVariant &value, Look look)
{
    if (!d->sheet || row < 1 || column < 1)
        return;
    lxw_format *f = d->looks[int(look)];
    const lxw_row_t r = lxw_row_t(row - 1);
    const lxw_col_t c = lxw_col_t(column - 1);
    // A null value still writes a blank cell with the format, so a cell to be filled gets its
    // border and colour.
    if (value.isNull() || !value.isValid()) {
        worksheet_write_blank(d->sheet, r, c, f);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort: {
        // Every numeric type goes through double; NaN and infinity are not written as numbers but
        // fall through and are written as their text.
        const double v = value.toDouble();
        if (std::isfinite(v)) {
            worksheet_write_number(d->sheet, r, c, v, f);
            return;
        }
        break;
    }
    default:
        break;
    }
    const QString text = value.toString();
    // A value with no text conversion gives an empty string and is written as a blank cell.
    if (text.isEmpty())
        worksheet_write_blank(d->sheet, r, c, f);
    else
        worksheet_write_string(d->sheet, r, c, text.toUtf8().constData(), f);
}

void FillInWorkbook::setColumn(int column, double width, bool hidden)
{
    if (!d->sheet || column < 1)
        return;
    // Zeroed options with only hidden set; the null format keeps the column's default look.
    lxw_row_col_options options{};
    options.hidden = hidden ? 1 : 0;
    worksheet_set_column_opt(d->sheet, lxw_col_t(column - 1), lxw_col_t(column - 1), width, nullptr, &options);
}

void FillInWorkbook::setRowHeight(int row, double points)
{
    if (d->sheet && row >= 1)
        worksheet_set_row(d->sheet, lxw_row_t(row - 1), points, nullptr);
}

double FillInWorkbook::fitScale(int w, int h, int boxWidth, int boxHeight)
{
    if (w <= 0 || h <= 0)
        return 1.0;
    // Example: 800×600 into a 400×400 box gives min(1, 0.5, 0.667) = 0.5; a picture smaller than
    // the box gets 1, and a zero or negative size also gets 1.
    return std::min({1.0, double(boxWidth) / w, double(boxHeight) / h});
}

bool FillInWorkbook::insertPicture(int row, int column, const QByteArray &bytes, int boxWidth, int boxHeight)
{
    if (!d->sheet || bytes.isEmpty() || row < 1 || column < 1)
        return false;
    // A copy, because QBuffer needs a non-const QByteArray.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Reads only the header; an invalid size means Qt recognises no image in the bytes.
    QSize size = reader.size();
    if (!size.isValid())
        return false;
    // Example: a 200×150 box with a 1000×500 image is oversize (1000 > 800) and is scaled to
    // 400×200, then placed at fitScale(400, 200, 200, 150) = 0.5. Bytes over 512 KiB count as
    // oversize whatever the pixel size.
    const bool oversize = size.width() > OversizeFactor * boxWidth || size.height() > OversizeFactor * boxHeight
                          || bytes.size() > OversizeBytes;
    if (oversize || !takenAsIs(bytes)) {
        QImage image = reader.read();
        if (image.isNull())
            return false;
        if (oversize)
            image = image.scaled(2 * boxWidth, 2 * boxHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        data = encoded(image);
        if (data.isEmpty())
            return false;
        // The scale below must be computed from the pixels actually inserted, not from the
        // original ones.
        size = image.size();
    }
    lxw_image_options options{};
    options.x_offset = 2;
    options.y_offset = 2;
    options.x_scale = options.y_scale = fitScale(size.width(), size.height(), boxWidth, boxHeight);
    // The picture is 2 pixels in from the cell's corner and moves and resizes with its cell.
    options.object_position = LXW_OBJECT_MOVE_AND_SIZE;
    options.description = const_cast<char *>("");
    return worksheet_insert_image_buffer_opt(d->sheet, lxw_row_t(row - 1), lxw_col_t(column - 1),
                                             reinterpret_cast<const unsigned char *>(data.constData()),
                                             size_t(data.size()), &options)
           == LXW_NO_ERROR;
}

void FillInWorkbook::defineName(const QString &name, int row, int column)
{
    if (!d->book || !d->sheet)
        return;
    // An absolute reference with the sheet name quoted and any apostrophe doubled: sheet Q'1,
    // column 2, row 3 gives ='Q''1'!$B$3.
    const QString target = QStringLiteral("='%1'!$%2$%3")
                               .arg(QString::fromUtf8(d->sheet->name).replace(QLatin1Char('\''), QStringLiteral("''")))
                               .arg(columnName(column))
                               .arg(row);
    workbook_define_name(d->book, name.toUtf8().constData(), target.toUtf8().constData());
}

void FillInWorkbook::freezeRows(int rows)
{
    // Freezes the rows above row rows + 1 and no columns; a count of zero or below is ignored.
    if (d->sheet && rows > 0)
        worksheet_freeze_panes(d->sheet, lxw_row_t(rows), 0);
}

void FillInWorkbook::printAcross(int headingRow)
{
    if (!d->sheet)
        return;
    worksheet_set_landscape(d->sheet);
    worksheet_set_paper(d->sheet, 9);   // A4
    // One page wide; a height of 0 lets the library use as many pages as needed.
    worksheet_fit_to_pages(d->sheet, 1, 0);
    // The first and last rows are the same, so only the heading row itself repeats on each page.
    if (headingRow > 0)
        worksheet_repeat_rows(d->sheet, lxw_row_t(headingRow - 1), lxw_row_t(headingRow - 1));
}

void FillInWorkbook::protect()
{
    if (!d->sheet)
        return;
    // Only inserting and deleting rows and formatting rows and columns are allowed; the other
    // fields stay 0. The null password means no password.
    lxw_protection options{};
    options.insert_rows = 1;
    options.delete_rows = 1;
    options.format_columns = 1;
    options.format_rows = 1;
    worksheet_protect(d->sheet, nullptr, &options);
}

bool FillInWorkbook::save(QString *error)
{
    if (!d->book) {
        if (error)
            *error = QStringLiteral("无法创建工作簿");
        return false;
    }
    // workbook_close frees the workbook even on failure, so the flag stops the destructor from
    // freeing it again.
    d->saved = true;   // closing frees the workbook whatever it returns
    const lxw_error rc = workbook_close(d->book);
    // With both pointers null, later writes do nothing and a second save reports that no workbook
    // exists.
    d->book = nullptr;
    d->sheet = nullptr;
    if (rc == LXW_NO_ERROR)
        return true;
    if (error)
        *error = QString::fromUtf8(lxw_strerror(rc));
    return false;
}

} // namespace pellor::excel
