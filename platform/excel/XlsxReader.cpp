// .xlsx: the zip package read with libzip, its XML parts with QXmlStreamReader.
// Only what the values need is read: the workbook's sheet list and date system,
// the shared strings, the number formats of the cell styles (to tell dates from
// numbers) and the sheets themselves, each on first use.
#include "platform/excel/Book.h"

#include <QHash>
#include <QXmlStreamReader>

#include <zip.h>

#include <cmath>
#include <vector>

namespace pellor::excel {

namespace {

// A part larger than this is taken for a damaged (or hostile) package.
constexpr zip_uint64_t MaxPartSize = zip_uint64_t(1) << 30;

// Holds its own copy of the package bytes and a read-only libzip archive opened over them, and
// hands out whole parts by name.
class Package {
public:
    Package(const QByteArray &data, const QString &fileName) : m_data(data), m_file(fileName)
    {
        zip_error_t err;
        zip_error_init(&err);
        // With freep 0 the source never frees the buffer, so the bytes stay owned by m_data, which
        // lives as long as the archive.
        zip_source_t *src = zip_source_buffer_create(m_data.constData(), zip_uint64_t(m_data.size()), 0, &err);
        if (!src) {
            zip_error_fini(&err);
            throw BookError(fileName, QStringLiteral("内存不足"));
        }
        m_zip = zip_open_from_source(src, ZIP_RDONLY, &err);
        // The code is taken before zip_error_fini releases the error, since it is needed after
        // that.
        const int code = zip_error_code_zip(&err);
        zip_error_fini(&err);
        if (!m_zip) {
            // The source passes to the archive only when the open succeeds; on failure it is still
            // ours to free.
            zip_source_free(src);
            // ZIP_ER_NOZIP means the bytes are no zip at all, so not a workbook; every other
            // failure counts as damage.
            if (code == ZIP_ER_NOZIP)
                throw BookError(fileName, QStringLiteral("不是Excel工作簿"));
            throw BookError(fileName, QStringLiteral("文件已损坏或不完整"));
        }
    }
    // zip_discard closes without writing anything back, which fits an archive opened read-only.
    ~Package()
    {
        if (m_zip)
            zip_discard(m_zip);
    }
    // A copy would share the same zip_t and discard it twice.
    Package(const Package &) = delete;
    Package &operator=(const Package &) = delete;

    bool has(const QString &name) const
    {
        // Case is ignored, as in read, so "xl/Workbook.xml" and "xl/workbook.xml" both match.
        return zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
    }

    // The part's bytes; empty when absent and not required.
    QByteArray read(const QString &name, bool required) const
    {
        const zip_int64_t index = zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
        if (index < 0) {
            if (required)
                throw BookError(m_file, QStringLiteral("不是Excel工作簿（缺少%1）").arg(name));
            return {};
        }
        zip_stat_t st;
        zip_stat_init(&st);
        // The size must be known, because the whole buffer is allocated before reading.
        if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            throw BookError(m_file, QStringLiteral("文件已损坏"));
        // The stated size is checked before allocating, so a header that claims a huge part fails
        // here instead of reserving that much memory.
        if (st.size > MaxPartSize)
            throw BookError(m_file, QStringLiteral("文件已损坏（%1过大）").arg(name));
        // An encrypted entry is refused before it is opened.
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            throw BookError(m_file, QStringLiteral("工作簿已加密"));
        zip_file_t *zf = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
        if (!zf)
            throw BookError(m_file, QStringLiteral("文件已损坏（无法读取%1）").arg(name));
        QByteArray out;
        // zip_fread may return fewer bytes than asked, so the loop fills the buffer piece by
        // piece.
        out.resize(qsizetype(st.size));
        zip_int64_t got = 0;
        while (got < zip_int64_t(st.size)) {
            const zip_int64_t n = zip_fread(zf, out.data() + got, st.size - zip_uint64_t(got));
            // An error or an early end stops the loop; the short count in got is caught below.
            if (n <= 0)
                break;
            got += n;
        }
        // A short read or a bad checksum (seen at the end) is a damaged part.
        char extra;
        // With every stated byte read, one more read should find the end and return 0: 1 means
        // more data than stated, and -1 an error. Example: a stated size of 100 with 120 bytes
        // stored gives tail 1 and a damaged part.
        const zip_int64_t tail = got == zip_int64_t(st.size) ? zip_fread(zf, &extra, 1) : -1;
        zip_fclose(zf);
        if (got != zip_int64_t(st.size) || tail != 0)
            throw BookError(m_file, QStringLiteral("文件已损坏或不完整（%1）").arg(name));
        return out;
    }

private:
    QByteArray m_data;   // zip_source_buffer reads from it: kept alive here
    QString m_file;
    zip_t *m_zip = nullptr;
};

// The path of a relationship target, relative to the folder of the part that
// names it ("worksheets/sheet1.xml" from "xl/workbook.xml").
QString resolveTarget(const QString &baseFolder, QString target)
{
    // A leading slash names a path from the package root: "/xl/workbook.xml" gives
    // "xl/workbook.xml".
    if (target.startsWith(u'/'))
        return target.mid(1);
    // Example: base "xl" and target "../docProps/app.xml" give ["xl"], then ".." empties it, then
    // "docProps/app.xml". A ".." above the root is dropped.
    QStringList parts = baseFolder.split(u'/', Qt::SkipEmptyParts);
    for (const QString &p : target.split(u'/', Qt::SkipEmptyParts)) {
        if (p == QLatin1String(".."))
            parts.isEmpty() ? void() : parts.removeLast();
        else if (p != QLatin1String("."))
            parts << p;
    }
    return parts.join(u'/');
}

// Turns a parser error into a BookError that names the part and the parser's message.
void checkXml(const QXmlStreamReader &xml, const QString &file, const QString &part)
{
    if (xml.hasError())
        throw BookError(file, QStringLiteral("文件已损坏（%1：%2）").arg(part, xml.errorString()));
}

// "B12" -> row 12, column 2; false when it is no cell reference.
bool parseRef(QStringView ref, int &row, int &column)
{
    // Letters give the column in base 26 with A=1: "AB" is 1*26+2 = 28. Digits give the row.
    int i = 0, c = 0, r = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        const char16_t ch = ref[i].toUpper().unicode();
        // A fourth letter is refused; the range test also rejects letters outside A–Z that
        // isLetter accepts.
        if (ch < u'A' || ch > u'Z' || i >= 3)
            return false;
        c = c * 26 + (ch - u'A' + 1);
        ++i;
    }
    // No letters, or letters with no digits after them, such as "AB", is no reference.
    if (i == 0 || i == ref.size())
        return false;
    for (; i < ref.size(); ++i) {
        const char16_t ch = ref[i].unicode();
        // Parsing stops as soon as the digits so far pass MaxRows, so a long run of digits is
        // refused rather than read on.
        if (ch < u'0' || ch > u'9' || r > MaxRows)
            return false;
        r = r * 10 + (ch - u'0');
    }
    // "A0" fails here on r < 1.
    if (r < 1 || r > MaxRows || c < 1 || c > MaxColumns)
        return false;
    row = r;
    column = c;
    return true;
}

// The text of an <si> or <is>: its <t>, or the <t> of each rich-text run; the
// phonetic guides (<rPh>) are not part of the text.
QString readRichText(QXmlStreamReader &xml)
{
    // Called with the reader on the opening <si> or <is>; depth starts at 1, so the loop ends on
    // its matching end element and leaves the reader there.
    QString text;
    const QString outer = xml.name().toString();
    int depth = 1;
    bool inPhonetic = false;
    while (depth > 0 && !xml.atEnd()) {
        const auto tok = xml.readNext();
        if (tok == QXmlStreamReader::StartElement) {
            ++depth;
            if (xml.name() == QLatin1String("rPh"))
                inPhonetic = true;
            else if (xml.name() == QLatin1String("t") && !inPhonetic) {
                // readElementText consumes through </t>, whose end element the loop then never
                // sees, so depth is lowered here for it.
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth;
            }
        } else if (tok == QXmlStreamReader::EndElement) {
            --depth;
            if (xml.name() == QLatin1String("rPh"))
                inPhonetic = false;
        }
    }
    return text;
}

// The constructor reads the workbook first, because the shared-strings and styles part names come
// from its relationships; each sheet is read only when first asked for.
class XlsxBook : public Book {
public:
    XlsxBook(const QByteArray &data, const QString &fileName) : Book(fileName), m_pkg(data, fileName)
    {
        readWorkbook();
        readSharedStrings();
        readStyles();
        // One empty slot per listed sheet, filled by sheet().
        m_sheets.resize(size_t(m_names.size()));
    }

    const Sheet &sheet(int index) override
    {
        if (index < 0 || index >= m_names.size())
            throw BookError(m_file, QStringLiteral("没有第%1个工作表").arg(index + 1));
        auto &slot = m_sheets[size_t(index)];
        // A readSheet that throws leaves the slot empty, so the next call tries again.
        if (!slot)
            slot = readSheet(index);
        return *slot;
    }

private:
    void readWorkbook()
    {
        // Kept when there are no package relationships or none of type officeDocument.
        QString workbookPart = QStringLiteral("xl/workbook.xml");
        // The package's own relationships name the workbook part.
        const QByteArray rootRels = m_pkg.read(QStringLiteral("_rels/.rels"), false);
        if (!rootRels.isEmpty()) {
            QXmlStreamReader xml(rootRels);
            while (!xml.atEnd()) {
                if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Relationship")
                    && xml.attributes().value(QLatin1String("Type")).endsWith(QLatin1String("/officeDocument"))) {
                    workbookPart = resolveTarget(QString(), xml.attributes().value(QLatin1String("Target")).toString());
                    break;
                }
            }
        }
        // Example: "xl/workbook.xml" gives folder "xl" and relationships
        // "xl/_rels/workbook.xml.rels"; with no slash, slash is -1 and mid(0) keeps the whole
        // name.
        const int slash = workbookPart.lastIndexOf(u'/');
        const QString folder = slash >= 0 ? workbookPart.left(slash) : QString();
        m_folder = folder;

        QHash<QString, QString> targets;
        const QString relsName = (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/")
                                 + workbookPart.mid(slash + 1) + QStringLiteral(".rels");
        {
            // A workbook without its relationships part cannot map sheets to parts, so that part
            // is required.
            QXmlStreamReader xml(m_pkg.read(relsName, true));
            while (!xml.atEnd()) {
                if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Relationship")) {
                    const auto a = xml.attributes();
                    // Keyed by relationship Id; for a repeated Id, the later entry replaces the
                    // earlier.
                    targets.insert(a.value(QLatin1String("Id")).toString(),
                                   a.value(QLatin1String("Target")).toString());
                    const QString type = a.value(QLatin1String("Type")).toString();
                    if (type.endsWith(QLatin1String("/sharedStrings")))
                        m_sharedPart = resolveTarget(folder, a.value(QLatin1String("Target")).toString());
                    else if (type.endsWith(QLatin1String("/styles")))
                        m_stylesPart = resolveTarget(folder, a.value(QLatin1String("Target")).toString());
                }
            }
            checkXml(xml, m_file, relsName);
        }

        QXmlStreamReader xml(m_pkg.read(workbookPart, true));
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto a = xml.attributes();
            if (xml.name() == QLatin1String("workbookPr")) {
                // Only "1" or "true" switch to the 1904 date system; any other value or none keeps
                // the 1900 system.
                const auto d = a.value(QLatin1String("date1904"));
                m_date1904 = d == QLatin1String("1") || d == QLatin1String("true");
            } else if (xml.name() == QLatin1String("workbookView")) {
                // toInt gives 0 for a missing or bad value; out-of-range values are reset below.
                m_active = a.value(QLatin1String("activeTab")).toInt();
            } else if (xml.name() == QLatin1String("sheet")) {
                QString rid;
                // Matched by local name, so the relationship id is found whatever prefix the file
                // binds to its namespace.
                for (const QXmlStreamAttribute &attr : a)
                    if (attr.name() == QLatin1String("id"))
                        rid = attr.value().toString();
                const QString target = targets.value(rid);
                if (target.isEmpty())
                    continue;   // a chart sheet or a dangling entry: nothing to read
                // m_names and m_sheetParts grow together, so one index names a sheet and its part.
                m_names << a.value(QLatin1String("name")).toString();
                m_sheetParts << resolveTarget(folder, target);
            }
        }
        checkXml(xml, m_file, workbookPart);
        if (m_names.isEmpty())
            throw BookError(m_file, QStringLiteral("工作簿中没有工作表"));
        // Example: activeTab="7" with three sheets becomes 0.
        if (m_active < 0 || m_active >= m_names.size())
            m_active = 0;
    }

    void readSharedStrings()
    {
        if (m_sharedPart.isEmpty())
            m_sharedPart = QStringLiteral("xl/sharedStrings.xml");
        // Without this part m_strings stays empty, and any cell of type "s" then fails in
        // readCell.
        const QByteArray data = m_pkg.read(m_sharedPart, false);
        if (data.isEmpty())
            return;
        QXmlStreamReader xml(data);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement) {
                if (xml.name() == QLatin1String("sst")) {
                    // Example: uniqueCount 1000000 in a 4096-byte part is over 4096/8 = 512, so
                    // nothing is reserved.
                    const int unique = xml.attributes().value(QLatin1String("uniqueCount")).toInt();
                    // A stated count is a hint only, and bounded by what the part can hold.
                    if (unique > 0 && unique < data.size() / 8)
                        m_strings.reserve(unique);
                } else if (xml.name() == QLatin1String("si")) {
                    // Strings are indexed by the order of <si>, so an empty <si> still takes its
                    // index.
                    m_strings << readRichText(xml);
                }
            }
        }
        checkXml(xml, m_file, m_sharedPart);
    }

    void readStyles()
    {
        if (m_stylesPart.isEmpty())
            m_stylesPart = QStringLiteral("xl/styles.xml");
        const QByteArray data = m_pkg.read(m_stylesPart, false);
        if (data.isEmpty())
            return;
        // Custom formats by id; a custom id overrides the built-in meaning of the same id. Only
        // <numFmt> elements seen before an <xf> are found for it.
        QHash<int, bool> customIsDate;
        QXmlStreamReader xml(data);
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            const auto tok = xml.readNext();
            if (tok == QXmlStreamReader::StartElement) {
                const auto a = xml.attributes();
                if (xml.name() == QLatin1String("numFmt")) {
                    customIsDate.insert(a.value(QLatin1String("numFmtId")).toInt(),
                                        isDateFormat(a.value(QLatin1String("formatCode")).toString()));
                } else if (xml.name() == QLatin1String("cellXfs")) {
                    // Only <xf> inside <cellXfs> count: a cell's s attribute indexes this list,
                    // while <cellStyleXfs> holds <xf> too.
                    inCellXfs = true;
                } else if (inCellXfs && xml.name() == QLatin1String("xf")) {
                    const int id = a.value(QLatin1String("numFmtId")).toInt();
                    // m_dateStyle[k] tells whether the k-th cell format shows a date.
                    m_dateStyle.push_back(customIsDate.contains(id) ? customIsDate.value(id) : isBuiltinDateFormat(id));
                }
            } else if (tok == QXmlStreamReader::EndElement && xml.name() == QLatin1String("cellXfs")) {
                inCellXfs = false;
            }
        }
        checkXml(xml, m_file, m_stylesPart);
    }

    std::unique_ptr<GridSheet> readSheet(int index)
    {
        const QString part = m_sheetParts.at(index);
        auto sheet = std::make_unique<GridSheet>(m_names.at(index));
        QXmlStreamReader xml(m_pkg.read(part, true));
        int row = 0;
        int column = 0;
        bool inData = false;
        while (!xml.atEnd()) {
            const auto tok = xml.readNext();
            // The end of sheetData is checked before end elements are skipped below, so cells
            // after it are ignored.
            if (tok == QXmlStreamReader::EndElement && xml.name() == QLatin1String("sheetData"))
                inData = false;
            if (tok != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("sheetData")) {
                inData = true;
                continue;
            }
            if (!inData)
                continue;
            if (xml.name() == QLatin1String("row")) {
                const auto r = xml.attributes().value(QLatin1String("r"));
                bool ok = false;
                const int n = r.toInt(&ok);
                // A row with no valid r counts on from the last: after r="5" it becomes 6.
                row = ok && n >= 1 && n <= MaxRows ? n : row + 1;
                column = 0;
                // Counting on from row MaxRows passes the limit.
                if (row > MaxRows)
                    throw BookError(m_file, QStringLiteral("文件已损坏（行数超出范围）"));
            } else if (xml.name() == QLatin1String("c")) {
                const auto a = xml.attributes();
                // A cell without r takes the next column in the current row.
                int r = row, c = column + 1;
                const auto ref = a.value(QLatin1String("r"));
                if (!ref.isEmpty() && !parseRef(ref, r, c))
                    throw BookError(m_file, QStringLiteral("文件已损坏（单元格“%1”）").arg(ref.toString()));
                // row is still 0 only for a cell that comes before any <row>.
                if (r < 1)
                    r = 1;
                // column + 1 can pass the limit when no reference is given.
                if (c > MaxColumns)
                    throw BookError(m_file, QStringLiteral("文件已损坏（列数超出范围）"));
                row = r;
                column = c;
                const QString type = a.value(QLatin1String("t")).toString();
                // A missing s reads as 0, the first cell format.
                const int style = a.value(QLatin1String("s")).toInt();
                // readCell reads through </c>, so the next token belongs to what follows the cell.
                sheet->set(r, c, readCell(xml, type, style));
            }
        }
        checkXml(xml, m_file, part);
        sheet->trim();
        return sheet;
    }

    // Reads to the end of the <c> element and returns its value.
    QVariant readCell(QXmlStreamReader &xml, const QString &type, int style)
    {
        QString v;
        bool hasV = false;
        QString inline_;
        bool hasInline = false;
        // Starts at 1 for the open <c>; its end element brings depth to 0 and ends the loop.
        int depth = 1;
        while (depth > 0 && !xml.atEnd()) {
            const auto tok = xml.readNext();
            if (tok == QXmlStreamReader::StartElement) {
                if (xml.name() == QLatin1String("v")) {
                    // readElementText consumes through </v>, so depth is left unchanged.
                    v = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                    hasV = true;
                } else if (xml.name() == QLatin1String("is")) {
                    // readRichText consumes through </is>, likewise.
                    inline_ = readRichText(xml);
                    hasInline = true;
                } else {
                    ++depth;   // <f> and anything else: only cached values count
                }
            } else if (tok == QXmlStreamReader::EndElement) {
                --depth;
            }
        }
        // An inline string takes its text from <is> only, and a <v> is ignored.
        if (type == QLatin1String("inlineStr"))
            return hasInline ? QVariant(inline_) : QVariant();
        if (!hasV)
            return {};
        if (type == QLatin1String("s")) {
            bool ok = false;
            // The value is an index into m_strings, checked against its size.
            const int i = v.trimmed().toInt(&ok);
            if (!ok || i < 0 || i >= m_strings.size())
                throw BookError(m_file, QStringLiteral("文件已损坏（共享字符串%1不存在）").arg(v));
            return m_strings.at(i);
        }
        // A formula's text result or an error such as "#DIV/0!" is kept as written.
        if (type == QLatin1String("str") || type == QLatin1String("e"))
            return v;
        if (type == QLatin1String("b"))
            return QVariant(v.trimmed() == QLatin1String("1") || v.trimmed() == QLatin1String("true"));
        // A style missing from cellXfs, or a workbook without styles, counts as no date format.
        const bool dateStyle = style >= 0 && style < int(m_dateStyle.size()) && m_dateStyle[size_t(style)];
        if (type == QLatin1String("d")) {
            // A date written as such is still shown by the cell's format, as any
            // cell: without a date format a spreadsheet program shows its serial.
            QDateTime dt = QDateTime::fromString(v, Qt::ISODateWithMs);
            if (!dt.isValid())
                dt = QDateTime(QDate::fromString(v, Qt::ISODate), QTime(0, 0));
            if (!dt.isValid())
                return v;
            if (dateStyle)
                return dt.time() == QTime(0, 0) ? QVariant(dt.date()) : QVariant(dt);
            // Example in the 1900 system: 1900-01-01 is 2 days after the base, under 61, so serial
            // 1; 1900-03-01 is 61 days after and stays 61.
            const QDate base = m_date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
            double serial = double(base.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
            if (!m_date1904 && serial < 61)
                serial -= 1;   // before the 1900 system's 29 February that never was
            return numberValue(serial);
        }
        bool ok = false;
        const double d = v.trimmed().toDouble(&ok);
        if (!ok)
            return v;   // not a number after all: keep the text rather than lose it
        // A number in a date format is read as a serial in the workbook's date system.
        if (dateStyle)
            return serialDate(d, m_date1904);
        return numberValue(d);
    }

    // Constructed before the constructor body runs, so the read* calls find the package open.
    Package m_pkg;
    QString m_folder;
    QString m_sharedPart;
    QString m_stylesPart;
    QStringList m_sheetParts;
    QStringList m_strings;
    // Filled by readStyles and indexed by the cell's s attribute.
    std::vector<bool> m_dateStyle;
    bool m_date1904 = false;
    // Parallel to m_names; null until the sheet is first read.
    std::vector<std::unique_ptr<GridSheet>> m_sheets;
};

} // namespace

// Reads the package, sheet list, shared strings and styles now, so a broken workbook throws
// BookError here; sheets are read later through sheet().
std::unique_ptr<Book> openXlsx(const QByteArray &data, const QString &fileName)
{
    return std::make_unique<XlsxBook>(data, fileName);
}

} // namespace pellor::excel
