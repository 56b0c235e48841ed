/*
 * Collects cell values per sheet in memory and, on save, turns them into the XML parts of a
 * SpreadsheetML package, which it zips with libzip. setCell and setFormula always write into the
 * sheet added last, and create a "Sheet1" first when there is none. save works on a copy of the
 * sheets. It builds each worksheet while filling the shared-string table, then the workbook,
 * relationships, content types and styles, and only then opens the zip file. Dates and date-times
 * become serial day numbers tied to the second and third cell formats of the fixed style sheet.
 */
#include "platform/excel/XlsxWriter.h"

#include "platform/excel/Book.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>

#include <zip.h>

#include <cmath>
#include <list>

namespace pellor::excel {

namespace {

// Qt's HTML escaping replaces the XML-special characters, and the result is returned as UTF-8, the
// encoding every part declares.
QByteArray esc(const QString &s)
{
    QString t = s.toHtmlEscaped();
    return t.toUtf8();
}

// Days since the 1900 system's day 0, counting its 29 February 1900.
double serialOf(const QDateTime &dt)
{
    // Counting from 30 December 1899 lines up with that system: 1 March 1900 is 61 days later,
    // which is its serial.
    const qint64 days = QDate(1899, 12, 30).daysTo(dt.date());
    // The time becomes a fraction of a day, so 12:00 adds 0.5.
    const double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
    return double(days) + frac;
}

// The cellXfs order fixes the s indexes used in save: 0 is the default, 1 is the built-in date
// format 14 for QDate cells, and 2 is the custom format 164 for QDateTime cells.
const char *kStyles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"yyyy\\-mm\\-dd\\ hh:mm:ss\"/></numFmts>"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"14\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

} // namespace

void XlsxWriter::addSheet(const QString &name)
{
    // The new sheet is appended at the back, so later setCell and setFormula calls fill it.
    m_sheets.push_back({name, {}});
}

void XlsxWriter::setCell(int row, int column, const QVariant &value)
{
    if (m_sheets.empty())
        addSheet(QStringLiteral("Sheet1"));
    // A null or invalid value returns without touching the map, so a cell already set at that
    // place keeps its old value.
    if (!value.isValid() || value.isNull())
        return;
    // Rows and columns are std::map keys, so cells can be set in any order and save emits them
    // sorted. Setting the same place again overwrites it and drops any formula there.
    m_sheets.back().rows[row][column] = {value, QString()};
}

void XlsxWriter::setFormula(int row, int column, const QString &formula, const QVariant &cached)
{
    if (m_sheets.empty())
        addSheet(QStringLiteral("Sheet1"));
    // Unlike setCell, an invalid cached value is kept; save then writes the formula as a text cell
    // with an empty value.
    m_sheets.back().rows[row][column] = {cached, formula};
}

bool XlsxWriter::save(const QString &path, QString *error) const
{
    // Working on a copy keeps save const, and the package always gets at least one worksheet.
    std::vector<SheetData> sheets = m_sheets;
    if (sheets.empty())
        sheets.push_back({QStringLiteral("Sheet1"), {}});

    QStringList strings;
    QHash<QString, int> stringIndex;
    std::list<QByteArray> parts;   // zip_source_buffer reads them at zip_close
    // Each file entry pairs a part name with a pointer into parts. parts is a std::list because
    // its elements never move when more are added, so those pointers stay valid until zip_close.
    std::vector<std::pair<QString, const QByteArray *>> files;
    // add takes the data by value and moves it into parts, so callers can pass temporaries or
    // literals.
    auto add = [&](const QString &name, QByteArray data) {
        parts.push_back(std::move(data));
        files.emplace_back(name, &parts.back());
    };

    QByteArray ct = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                    "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                    "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
                    "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
    QByteArray wb = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                    "<bookViews><workbookView activeTab=\""
                    + QByteArray::number(m_active) + "\"/></bookViews><sheets>";
    QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    // Sheet i gets the number i+1 for its part name, sheetId and relationship id. Styles and
    // shared strings take the two ids after the last sheet: with two sheets, rId1 and rId2 are the
    // sheets, rId3 the styles and rId4 the shared strings.
    for (size_t i = 0; i < sheets.size(); ++i) {
        const QByteArray n = QByteArray::number(qulonglong(i + 1));
        ct += "<Override PartName=\"/xl/worksheets/sheet" + n
              + ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        wb += "<sheet name=\"" + esc(sheets[i].name) + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n
                + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                  "Target=\"worksheets/sheet" + n + ".xml\"/>";

        QByteArray xml;
        xml.reserve(1 << 16);
        xml += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
               "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
        // Row keys go into the r attribute and the cell reference unchanged, so the caller's row
        // numbers become the sheet's row numbers.
        for (const auto &[r, cells] : sheets[i].rows) {
            const QByteArray rn = QByteArray::number(r);
            xml += "<row r=\"" + rn + "\">";
            for (const auto &[c, cell] : cells) {
                const QByteArray ref = columnName(c).toLatin1() + rn;
                const QVariant &v = cell.value;
                // The formula is escaped and always placed before the cached value, the order the
                // cell element expects.
                QByteArray f = cell.formula.isEmpty() ? QByteArray() : "<f>" + esc(cell.formula) + "</f>";
                switch (v.typeId()) {
                case QMetaType::Bool:
                    xml += "<c r=\"" + ref + "\" t=\"b\">" + f + "<v>" + (v.toBool() ? "1" : "0") + "</v></c>";
                    break;
                case QMetaType::Int:
                case QMetaType::LongLong:
                case QMetaType::UInt:
                case QMetaType::ULongLong:
                    xml += "<c r=\"" + ref + "\">" + f + "<v>" + QByteArray::number(v.toLongLong()) + "</v></c>";
                    break;
                case QMetaType::Double:
                case QMetaType::Float:
                    // Seventeen significant digits let a double read back as the same value.
                    xml += "<c r=\"" + ref + "\">" + f + "<v>" + QByteArray::number(v.toDouble(), 'g', 17) + "</v></c>";
                    break;
                case QMetaType::QDate:
                    // A QDate counts as midnight and gets style 1; a QDateTime below keeps its
                    // time and gets style 2.
                    xml += "<c r=\"" + ref + "\" s=\"1\">" + f + "<v>"
                           + QByteArray::number(serialOf(QDateTime(v.toDate(), QTime(0, 0))), 'g', 17) + "</v></c>";
                    break;
                case QMetaType::QDateTime:
                    xml += "<c r=\"" + ref + "\" s=\"2\">" + f + "<v>"
                           + QByteArray::number(serialOf(v.toDateTime()), 'g', 17) + "</v></c>";
                    break;
                default: {
                    // Every other type, strings included, is written as its toString text.
                    const QString s = v.toString();
                    if (!f.isEmpty()) {
                        // A formula cell keeps its text result inline as t="str"; shared-string
                        // indexes are used only for plain text here.
                        xml += "<c r=\"" + ref + "\" t=\"str\">" + f + "<v>" + esc(s) + "</v></c>";
                    } else if (m_inline) {
                        xml += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + esc(s)
                               + "</t></is></c>";
                    } else {
                        // Each distinct text is stored once: writing "a", "b", "a" gives indexes
                        // 0, 1, 0 and two table entries. The table is filled across all sheets, so
                        // one index can serve cells on several sheets.
                        auto it = stringIndex.find(s);
                        if (it == stringIndex.end()) {
                            it = stringIndex.insert(s, int(strings.size()));
                            strings << s;
                        }
                        xml += "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(it.value()) + "</v></c>";
                    }
                }
                }
            }
            xml += "</row>";
        }
        xml += "</sheetData></worksheet>";
        add(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1), std::move(xml));
    }
    ct += "</Types>";
    wb += "</sheets></workbook>";
    const QByteArray n = QByteArray::number(qulonglong(sheets.size() + 1));
    rels += "<Relationship Id=\"rId" + n
            + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
              "<Relationship Id=\"rId" + QByteArray::number(qulonglong(sheets.size() + 2))
            + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
              "Target=\"sharedStrings.xml\"/></Relationships>";
    // The table is written only after every sheet has added to it. With inline strings it stays
    // empty but is still part of the package.
    QByteArray sst = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                     "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\""
                     + QByteArray::number(strings.size()) + "\" uniqueCount=\"" + QByteArray::number(strings.size())
                     + "\">";
    for (const QString &s : strings)
        sst += "<si><t xml:space=\"preserve\">" + esc(s) + "</t></si>";
    sst += "</sst>";

    add(QStringLiteral("[Content_Types].xml"), ct);
    add(QStringLiteral("_rels/.rels"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"xl/workbook.xml\"/></Relationships>");
    add(QStringLiteral("xl/workbook.xml"), wb);
    add(QStringLiteral("xl/_rels/workbook.xml.rels"), rels);
    // The style sheet is fixed text; any new cell format must be added there and its index used in
    // the s attributes above.
    add(QStringLiteral("xl/styles.xml"), kStyles);
    add(QStringLiteral("xl/sharedStrings.xml"), sst);

    int err = 0;
    QFile::remove(path);
    // encodeName gives the path in the file system's encoding.
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) {
        if (error)
            *error = QStringLiteral("无法创建文件 %1").arg(path);
        return false;
    }
    for (const auto &[name, data] : files) {
        // The last argument 0 tells libzip not to free the buffer. libzip reads it only at
        // zip_close, while parts is still alive.
        zip_source_t *src = zip_source_buffer(z, data->constData(), zip_uint64_t(data->size()), 0);
        // When zip_file_add fails, the source still belongs to the caller and is freed here; once
        // added, the archive owns it.
        if (!src || zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            if (src)
                zip_source_free(src);
            // zip_discard closes the archive without writing anything.
            zip_discard(z);
            if (error)
                *error = QStringLiteral("无法写入 %1").arg(path);
            return false;
        }
    }
    // zip_close writes the file; when it fails the archive stays open, so it is discarded to free
    // it.
    if (zip_close(z) != 0) {
        zip_discard(z);
        if (error)
            *error = QStringLiteral("无法写入 %1").arg(path);
        return false;
    }
    return true;
}

} // namespace pellor::excel
