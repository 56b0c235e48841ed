/*
 * Loads an inquiry sheet and paints it on a paged device. loadSheet gathers the Pellor header, the
 * supplier, owner and printing user names, and the PellorGoods lines with their pictures into
 * SheetData, along with container capacities read by localCapacities. renderSheet, which needs
 * that data, draws the heading, a fixed-column table paginated by a fixed row height, the totals
 * from totalsOf, the container-load estimate and the non-empty notes, then returns the page count.
 * preparePdf sets up A4 landscape with 10 mm margins at 300 dpi, and the file overload of
 * renderSheet combines the two, reporting failures as a file that cannot be written.
 */
#include "hostlibs/tiskar/SheetPrinter.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/settings/Settings.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QRegularExpression>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace pellor::tiskar {

namespace {

// Copies one row into a map keyed by field name. String values are trimmed and all other types are
// kept as they are.
QVariantMap rowOf(const db::DataSet &q, int row)
{
    QVariantMap m;
    for (int f = 0; f < q.fieldCount(); ++f) {
        QVariant v = q.valueAt(row, f);
        if (v.typeId() == QMetaType::QString)
            v = v.toString().trimmed(); // fixed-width columns come padded
        m.insert(q.field(f)->name(), v);
    }
    return m;
}

// A case-insensitive linear lookup. A missing name gives an invalid QVariant, which the callers
// turn into empty text or 0.
QVariant valueOf(const QVariantMap &m, const QString &name)
{
    for (auto it = m.cbegin(); it != m.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    return QVariant();
}

QString textOf(const QVariantMap &m, const QString &name)
{
    return valueOf(m, name).toString().trimmed();
}

// Tries, in order, a QDate conversion, a full ISO date-time, and an ISO date in the first ten
// characters. It returns yyyy-MM-dd, or the raw text when none of them parses, which for a null
// value is empty.
QString dateOf(const QVariantMap &m, const QString &name)
{
    const QVariant v = valueOf(m, name);
    QDate d = v.toDate();
    if (!d.isValid())
        d = QDateTime::fromString(v.toString(), Qt::ISODate).date();
    if (!d.isValid())
        d = QDate::fromString(v.toString().left(10), Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : v.toString();
}

// Null or empty gives an empty string, so a blank cell stays blank instead of showing 0. Otherwise
// the value is shown with up to 10 significant digits and no trailing zeros: 12.50 gives "12.5"
// and 3.0 gives "3".
QString numberOf(const QVariantMap &m, const QString &name)
{
    const QVariant v = valueOf(m, name);
    if (v.isNull() || v.toString().isEmpty())
        return QString();
    return QString::number(v.toDouble(), 'g', 10);
}

} // namespace

cargo::Capacities localCapacities()
{
    // PELLOR_HOST_DIR takes precedence over the application folder. With neither available,
    // default Capacities are returned without reading any file.
    QString dir = qEnvironmentVariable("PELLOR_HOST_DIR");
    if (dir.isEmpty() && QCoreApplication::instance())
        dir = QCoreApplication::applicationDirPath();
    if (dir.isEmpty())
        return {};
    const settings::IniFile ini(QDir(dir).filePath(QStringLiteral("Corvanta.ini")));
    const QString section = QString::fromLatin1(cargo::PreferenceSection);
    // Capacities::read supplies each key with its default, and the lambda looks the key up in the
    // preference section of Corvanta.ini.
    return cargo::Capacities::read(
        [&](const QString &key, double def) { return ini.readFloat(section, key, def); });
}

SheetData loadSheet(db::Connection &c, int pellor, int user)
{
    SheetData s;
    s.capacities = localCapacities();
    db::DataSet q(&c);
    q.setSql(QStringLiteral("SELECT * FROM Pellor WHERE Pellor = :Pellor"));
    q.setParam(QStringLiteral("Pellor"), pellor);
    q.open();
    // A missing header throws before any name or line is looked up.
    if (q.isEmpty())
        throw db::DbError(QStringLiteral("询价单不存在（%1）").arg(pellor));
    s.header = rowOf(q, 0);

    s.supplier = c.scalar(QStringLiteral("select Cabb from Nfirm where Nfirm = :Nfirm"),
                          {{QStringLiteral("Nfirm"), valueOf(s.header, QStringLiteral("Nfirm"))}})
                     .toString().trimmed();
    s.owner = c.scalar(QStringLiteral("select UserName from Users where Users = :Users"),
                       {{QStringLiteral("Users"), valueOf(s.header, QStringLiteral("Users"))}})
                  .toString().trimmed();
    // printedBy comes from the user argument, while owner comes from the sheet's own Users column.
    s.printedBy = c.scalar(QStringLiteral("select UserName from Users where Users = :Users"),
                           {{QStringLiteral("Users"), user}})
                      .toString().trimmed();

    db::DataSet lines(&c);
    lines.setSql(QStringLiteral("SELECT * FROM PellorGoods WHERE Pellor = :Pellor ORDER BY IndexNo"));
    lines.setParam(QStringLiteral("Pellor"), pellor);
    lines.open();
    db::DataSet masterPicture(&c);
    masterPicture.setSql(
        QStringLiteral("select Picture from Goods where GoodsNo = :GoodsNo order by Goods LIMIT 1"));
    for (int r = 0; r < lines.recordCount(); ++r) {
        SheetLine line;
        line.values = rowOf(lines, r);
        // The picture bytes are taken out of the value map, so values holds only printable columns
        // and the image is kept separately as a QImage.
        QByteArray bytes = valueOf(line.values, QStringLiteral("Picture")).toByteArray();
        line.values.remove(QStringLiteral("Picture"));
        if (bytes.isEmpty()) {
            // A line without a picture of its own shows its master goods' picture.
            masterPicture.close();
            masterPicture.setParam(QStringLiteral("GoodsNo"), textOf(line.values, QStringLiteral("GoodsNo")));
            masterPicture.open();
            if (!masterPicture.isEmpty())
                bytes = masterPicture.valueAt(0, 0).toByteArray();
        }
        if (!bytes.isEmpty())
            line.picture.loadFromData(bytes); // an unreadable picture prints as none
        s.lines << line;
    }
    return s;
}

// Every run of characters other than word characters and hyphens becomes one underscore, so "Q
// 12/3" gives "Q_12_3". Only an empty QuoteNo falls back to the Pellor key.
QString pdfFileFor(const SheetData &sheet, const QString &folder)
{
    QString no = textOf(sheet.header, QStringLiteral("QuoteNo"));
    // The number is typed by users: keep it to characters that are safe in a file name.
    no.replace(QRegularExpression(QStringLiteral("[^\\w\\-]+"), QRegularExpression::UseUnicodePropertiesOption),
               QStringLiteral("_"));
    if (no.isEmpty())
        no = QString::number(valueOf(sheet.header, QStringLiteral("Pellor")).toInt());
    return QDir(folder).filePath(QStringLiteral("询价单_%1.pdf").arg(no));
}

namespace {

// Page geometry in millimetres; the painter works in device pixels.
class Page {
public:
    // The scale is device pixels per millimetre: at the 300 dpi set by preparePdf it is about
    // 11.81. The usable area is the paint rect, so A4 landscape with 10 mm margins gives 277 by
    // 190 mm.
    Page(QPagedPaintDevice &d, QPainter &p) : m_device(d), m_p(p)
    {
        m_scale = d.logicalDpiX() / 25.4;
        const QRectF r = d.pageLayout().paintRect(QPageLayout::Millimeter);
        m_width = r.width();
        m_height = r.height();
    }
    double px(double mm) const { return mm * m_scale; }
    QRectF rect(double x, double y, double w, double h) const { return QRectF(px(x), px(y), px(w), px(h)); }
    double width() const { return m_width; }
    double height() const { return m_height; }
    // The page count starts at 1 because the first page exists as soon as painting begins, so it
    // always equals the number of the page being drawn.
    void newPage()
    {
        m_device.newPage();
        ++m_pages;
    }
    int pages() const { return m_pages; }
    QPainter &painter() { return m_p; }
    void setFont(double pt, bool bold = false)
    {
        QFont f; // the desktop's font; fontconfig supplies Chinese glyphs
        f.setStyleHint(QFont::SansSerif);
        f.setPointSizeF(pt);
        f.setBold(bold);
        m_p.setFont(f);
    }
    void text(double x, double y, double w, double h, const QString &t, int flags = Qt::AlignLeft | Qt::AlignVCenter)
    {
        m_p.drawText(rect(x, y, w, h), flags | Qt::TextWordWrap, t);
    }

private:
    QPagedPaintDevice &m_device;
    QPainter &m_p;
    double m_scale = 1;
    double m_width = 0, m_height = 0;
    int m_pages = 1;
};

// A width of 0 means the column takes the width left over, and a null value function marks the
// picture column.
struct Column {
    QString title;
    double width; // mm
    std::function<QString(const QVariantMap &)> value;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
};

const Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

// Any part that is present forces the full form, with missing parts left blank: L 30, W empty and
// H 10 give "30××10". The result is empty only when all three parts are empty.
QString measureOf(const QVariantMap &m, const char *l, const char *w, const char *h)
{
    const QString a = numberOf(m, QLatin1String(l)), b = numberOf(m, QLatin1String(w)),
                  c = numberOf(m, QLatin1String(h));
    if (a.isEmpty() && b.isEmpty() && c.isEmpty())
        return QString();
    return a + QStringLiteral("×") + b + QStringLiteral("×") + c;
}

} // namespace

// Units come from the header's VolUnit and PackWgtUnit. Each line's quantities become a
// cargo::LineValues whose lineLoad is added to the running load, and missing numbers count as 0.
// The amount is the sum of Quantity times UnitCost, and cartons and volume are copied from the
// finished load.
SheetTotals totalsOf(const SheetData &sheet)
{
    SheetTotals t;
    t.units = cargo::unitsOf(textOf(sheet.header, QStringLiteral("VolUnit")),
                             textOf(sheet.header, QStringLiteral("PackWgtUnit")));
    for (const SheetLine &line : sheet.lines) {
        const auto num = [&](const char *name) { return valueOf(line.values, QLatin1String(name)).toDouble(); };
        // Part cartons count as whole ones: they are shipped all the same.
        cargo::LineValues v;
        v.quantity = num("Quantity");
        v.outerQty = num("OutterQty");
        v.packVolume = num("PackVolume");
        v.packGross = num("PackGross");
        v.minQuantity = num("MinQuantity");
        t.load.add(cargo::lineLoad(v, t.units));
        t.amount += v.quantity * num("UnitCost");
    }
    t.cartons = t.load.cartons;
    t.volume = t.load.volume;
    return t;
}

// Throws runtime_error when painting cannot begin. Returns the number of pages drawn.
int renderSheet(const SheetData &sheet, QPagedPaintDevice &device, const QString &company)
{
    QPainter painter;
    if (!painter.begin(&device))
        throw std::runtime_error("无法开始打印");
    Page page(device, painter);
    const QVariantMap &h = sheet.header;

    const auto t = [&](const char *name) { return textOf(h, QLatin1String(name)); };
    const auto printHeading = [&] {
        page.setFont(15, true);
        page.text(0, 0, page.width(), 8, company, Qt::AlignHCenter | Qt::AlignVCenter);
        page.setFont(13, true);
        page.text(0, 8, page.width(), 8, QStringLiteral("询  价  单"), Qt::AlignHCenter | Qt::AlignVCenter);
        painter.drawLine(QPointF(0, page.px(16.5)), QPointF(page.px(page.width()), page.px(16.5)));
        page.setFont(9);
        const QList<QPair<QString, QString>> fields = {
            {QStringLiteral("致："), sheet.supplier},
            {QStringLiteral("询价单号："), t("QuoteNo")},
            {QStringLiteral("询价日期："), dateOf(h, QStringLiteral("QuoteDate"))},
            {QStringLiteral("联系人："), t("Contacter")},
            {QStringLiteral("价格条款："), t("Terms")},
            {QStringLiteral("币种："), t("Currency")},
            {QStringLiteral("启运港："), t("Port")},
            {QStringLiteral("目的港："), t("ToPort")},
            {QStringLiteral("业务员："), t("Projector")},
            {QStringLiteral("付款条件："), t("PayTerms")},
            {QStringLiteral("报价有效期："), t("Validity")},
            {QStringLiteral("制单人："), sheet.owner},
        };
        // The twelve heading fields are laid out three per row in equal thirds of the width, each
        // row 5.5 mm high and starting at 18 mm.
        const double colW = page.width() / 3;
        for (int i = 0; i < fields.size(); ++i) {
            const double x = (i % 3) * colW, y = 18 + (i / 3) * 5.5;
            page.text(x, y, colW, 5.5, fields[i].first + fields[i].second);
        }
        // The table starts below the fields: 12 fields make 4 rows, so 18 + 4 × 5.5 + 2 = 42 mm.
        return 18 + ((fields.size() + 2) / 3) * 5.5 + 2;
    };

    const QList<Column> columns = {
        {QStringLiteral("序号"), 9, [](const QVariantMap &m) { return textOf(m, QStringLiteral("IndexNo")); },
         Qt::AlignCenter},
        {QStringLiteral("图片"), 26, nullptr},
        {QStringLiteral("货号"), 24, [](const QVariantMap &m) { return textOf(m, QStringLiteral("GoodsNo")); }},
        {QStringLiteral("品名"), 46, [](const QVariantMap &m) {
             return textOf(m, QStringLiteral("GoodsCName")) + QLatin1Char('\n') + textOf(m, QStringLiteral("GoodsEName"));
         }},
        {QStringLiteral("规格/尺寸(cm)"), 30, [](const QVariantMap &m) {
             const QString size = measureOf(m, "GoodsL", "GoodsW", "GoodsH");
             const QString measure = textOf(m, QStringLiteral("Measure"));
             // The measure as typed; the goods' own size where nothing was typed.
             return measure.isEmpty() ? size : measure;
         }},
        {QStringLiteral("材质/颜色"), 22, [](const QVariantMap &m) {
             return textOf(m, QStringLiteral("Material")) + QLatin1Char('\n') + textOf(m, QStringLiteral("Color"));
         }},
        {QStringLiteral("数量"), 18, [](const QVariantMap &m) {
             return numberOf(m, QStringLiteral("Quantity")) + QLatin1Char(' ') + textOf(m, QStringLiteral("Unit"));
         }, kRight},
        {QStringLiteral("单价"), 16, [](const QVariantMap &m) {
             const QVariant v = valueOf(m, QStringLiteral("UnitCost"));
             return v.isNull() || v.toString().isEmpty() ? QString() : QString::number(v.toDouble(), 'f', 3);
         }, kRight},
        {QStringLiteral("装箱率"), 13, [](const QVariantMap &m) { return numberOf(m, QStringLiteral("OutterQty")); },
         kRight},
        {QStringLiteral("外箱(cm)"), 25, [](const QVariantMap &m) { return measureOf(m, "PackL", "PackW", "PackH"); }},
        {QStringLiteral("毛/净重(kg)"), 18, [](const QVariantMap &m) {
             const QString g = numberOf(m, QStringLiteral("PackGross")), n = numberOf(m, QStringLiteral("PackNet"));
             return g.isEmpty() && n.isEmpty() ? QString() : g + QLatin1Char('/') + n;
         }, kRight},
        {QStringLiteral("体积(m³)"), 15, [](const QVariantMap &m) { return numberOf(m, QStringLiteral("PackVolume")); },
         kRight},
        {QStringLiteral("备注"), 0, [](const QVariantMap &m) { return textOf(m, QStringLiteral("Remark")); }},
    };
    double fixed = 0;
    for (const Column &c : columns)
        fixed += c.width;
    // The fixed columns sum to 262 mm, so on a 277 mm page the remark column gets 15 mm. It is
    // never narrower than 12 mm.
    const double lastWidth = qMax(12.0, page.width() - fixed);
    const auto widthOf = [&](const Column &c) { return c.width > 0 ? c.width : lastWidth; };

    // Heights in millimetres. Every line row is 24 mm, enough for a picture, and 8 mm at the
    // bottom of each page is kept for the footer.
    const double headRow = 7, lineRow = 24, footer = 8;
    const auto printTableHead = [&](double y) {
        page.setFont(8, true);
        painter.fillRect(page.rect(0, y, page.width(), headRow), QColor(235, 235, 235));
        double x = 0;
        for (const Column &c : columns) {
            painter.drawRect(page.rect(x, y, widthOf(c), headRow));
            page.text(x + 0.5, y, widthOf(c) - 1, headRow, c.title, Qt::AlignCenter);
            x += widthOf(c);
        }
        // The body font is set here, so every cell drawn after a table head uses 7.5 pt.
        page.setFont(7.5);
        return y + headRow;
    };
    const auto printFooter = [&] {
        page.setFont(8);
        page.text(0, page.height() - footer + 2, page.width() / 2, footer - 2,
                  QStringLiteral("询价单号：%1    打印人：%2").arg(t("QuoteNo"), sheet.printedBy));
        page.text(page.width() / 2, page.height() - footer + 2, page.width() / 2, footer - 2,
                  QStringLiteral("第 %1 页").arg(page.pages()), Qt::AlignRight | Qt::AlignVCenter);
    };

    // The heading appears only on the first page, and later pages begin with the table head at the
    // top.
    double y = printTableHead(printHeading());
    for (const SheetLine &line : sheet.lines) {
        // A row that would reach into the footer band starts a new page. With a 190 mm page, the
        // first page holds 5 rows (starting at 49 mm) and each later page holds 7 (starting at 7
        // mm).
        if (y + lineRow > page.height() - footer) {
            printFooter();
            page.newPage();
            y = printTableHead(0);
        }
        double x = 0;
        for (const Column &c : columns) {
            const QRectF cell = page.rect(x, y, widthOf(c), lineRow);
            painter.drawRect(cell);
            if (!c.value) {
                if (!line.picture.isNull()) {
                    const QRectF box = cell.adjusted(page.px(1), page.px(1), -page.px(1), -page.px(1));
                    // The picture is fitted inside the cell less 1 mm on every side, keeping its
                    // aspect ratio, and centred. A line without a picture leaves the cell empty.
                    const QSizeF size = QSizeF(line.picture.size()).scaled(box.size(), Qt::KeepAspectRatio);
                    const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
                    painter.drawImage(target, line.picture);
                }
            } else {
                // Text is inset 0.8 mm from each side of its cell.
                page.text(x + 0.8, y, widthOf(c) - 1.6, lineRow, c.value(line.values), c.align);
            }
            x += widthOf(c);
        }
        y += lineRow;
    }

    // Totals under the table, and the containers they would fill.
    const SheetTotals totals = totalsOf(sheet);
    // The totals and load lines need 14 mm together, 7 mm each, so they move to a new page as a
    // pair.
    if (y + 14 > page.height() - footer) {
        printFooter();
        page.newPage();
        y = 0;
    }
    page.setFont(9, true);
    // Cartons are shown with no decimals, volume with three and the amount with two; the currency
    // comes from the header.
    page.text(0, y + 1, page.width(), 6,
              QStringLiteral("合计：%1 项    总箱数：%2 箱    总体积：%3 m³    总毛重：%4 kg    总金额：%5 %6")
                  .arg(sheet.lines.size())
                  .arg(QString::number(totals.cartons, 'f', 0), QString::number(totals.volume, 'f', 3),
                       cargo::number(totals.load.gross, 1), t("Currency"), QString::number(totals.amount, 'f', 2)));
    y += 7;
    // Lists the fill of each container capacity and the best choice. Any gaps text from cargo is
    // appended in parentheses.
    QString load = QStringLiteral("装柜估算：%1    最合适：%2")
                       .arg(cargo::fillTexts(totals.load, sheet.capacities).join(QStringLiteral("    ")),
                            cargo::choiceText(cargo::choose(totals.load, sheet.capacities)));
    const QString gaps = cargo::gapsText(totals.load, totals.units);
    if (!gaps.isEmpty())
        load += QStringLiteral("（%1）").arg(gaps);
    page.setFont(9);
    page.text(0, y, page.width(), 6, load);
    y += 7;

    const QList<QPair<QString, QString>> notes = {
        {QStringLiteral("交货说明："), t("Delivery")},
        {QStringLiteral("包装说明："), t("Packings")},
        {QStringLiteral("质量说明："), t("Qualitys")},
        {QStringLiteral("询价备注："), t("Remark")},
    };
    page.setFont(9);
    // The metrics are taken for the device, so the measured height is in device pixels. It is
    // divided by px(1) to get millimetres, and 2 mm is added.
    const QFontMetricsF fm(painter.font(), &device);
    for (const auto &n : notes) {
        // Empty notes take no space at all.
        if (n.second.isEmpty())
            continue;
        const QRectF bound = fm.boundingRect(page.rect(0, 0, page.width(), page.height()),
                                             Qt::TextWordWrap, n.first + n.second);
        const double nh = bound.height() / page.px(1) + 2;
        // A note that does not fit moves whole to a new page, and one taller than a page is still
        // drawn from the top.
        if (y + 2 + nh > page.height() - footer) {
            printFooter();
            page.newPage();
            y = 0;
        }
        page.text(0, y + 2, page.width(), nh, n.first + n.second, Qt::AlignLeft | Qt::AlignTop);
        y += 2 + nh;
    }
    // Every page ends with a footer, the last one included.
    printFooter();
    painter.end();
    return page.pages();
}

void preparePdf(QPdfWriter &writer, const SheetData &sheet)
{
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    // At 300 dpi, Page converts 1 mm to 300 / 25.4 device pixels.
    writer.setResolution(300);
    writer.setTitle(QStringLiteral("询价单 %1").arg(textOf(sheet.header, QStringLiteral("QuoteNo"))));
    writer.setCreator(QStringLiteral("Tiskar"));
}

int renderSheet(const SheetData &sheet, const QString &pdfFile, const QString &company)
{
    QPdfWriter writer(pdfFile);
    preparePdf(writer, sheet);
    try {
        return renderSheet(sheet, writer, company);
    } catch (const std::runtime_error &) {
        // Any runtime_error while rendering, including a painter that cannot begin on the file, is
        // rethrown as a message naming pdfFile. PrintPellorToFile reports it as code 3.
        throw std::runtime_error(QStringLiteral("无法写入文件 %1").arg(pdfFile).toStdString());
    }
}

} // namespace pellor::tiskar
