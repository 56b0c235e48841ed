/*
 * Opens a workbook and provides the helpers shared by its readers: BookError, column letters and
 * numbers, GridSheet filling, turning numbers and serial dates into values, spotting date formats,
 * and display text. Book::open sniffs the file's first bytes: OLE files go by path to openXls
 * after an encryption check, and anything else is read whole into openData. openData tries zip
 * (openXlsx), then OLE (through a temporary file), then a .csv or .txt name (openCsv), and throws
 * otherwise.
 */
#include "platform/excel/Book.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTime>

#include <cmath>

namespace pellor::excel {

// The same message is built twice: once as the std::string behind what(), and once kept as a
// QString in m_text.
BookError::BookError(const QString &fileName, const QString &reason)
    : std::runtime_error(QStringLiteral("无法读取工作簿“%1”：%2").arg(fileName, reason).toStdString()),
      m_text(QStringLiteral("无法读取工作簿“%1”：%2").arg(fileName, reason)), m_file(fileName), m_reason(reason)
{
}

// Bijective base 26: 28 gives (27 % 26 = 1) 'B', then column becomes 27 / 26 = 1, which gives 'A',
// so the result is "AB". Zero or a negative number gives an empty string.
QString columnName(int column)
{
    QString s;
    while (column > 0) {
        const int d = (column - 1) % 26;
        s.prepend(QChar(u'A' + d));
        column = (column - 1) / 26;
    }
    return s;
}

// Case-insensitive and at most three letters: "ab" gives 1 * 26 + 2 = 28. Any non-letter, or a
// number beyond MaxColumns, gives -1.
int columnNumber(const QString &name)
{
    if (name.isEmpty() || name.size() > 3)
        return -1;
    int n = 0;
    for (QChar ch : name) {
        const char16_t c = ch.toUpper().unicode();
        if (c < u'A' || c > u'Z')
            return -1;
        n = n * 26 + (c - u'A' + 1);
    }
    return n <= MaxColumns ? n : -1;
}

// Cells outside the grid or without a value are dropped. Otherwise the row list and that row grow
// just far enough to reach the cell, and m_columns keeps the widest row seen.
void GridSheet::set(int row, int column, const QVariant &v)
{
    if (row < 1 || row > MaxRows || column < 1 || column > MaxColumns)
        return;
    if (!v.isValid() || v.isNull()) {
        // An empty cell counts for nothing: a formatted but empty cell does not
        // stretch the used range.
        return;
    }
    if (m_rows.size() < row)
        m_rows.resize(row);
    QVector<QVariant> &r = m_rows[row - 1];
    if (r.size() < column)
        r.resize(column);
    r[column - 1] = v;
    if (column > m_columns)
        m_columns = column;
}

void GridSheet::trim()
{
    // Only trailing empty rows go; empty rows between filled ones stay so the row numbers are
    // kept.
    while (!m_rows.isEmpty() && m_rows.constLast().isEmpty())
        m_rows.removeLast();
    m_rows.squeeze();
}

void GridSheet::setRows(QVector<QVector<QVariant>> rows)
{
    if (rows.size() > MaxRows)
        rows.resize(MaxRows);
    // m_columns is counted from the rows after they are cut to MaxColumns, not from their lengths
    // as given.
    m_columns = 0;
    for (QVector<QVariant> &r : rows) {
        if (r.size() > MaxColumns)
            r.resize(MaxColumns);
        m_columns = qMax(m_columns, int(r.size()));
    }
    m_rows = std::move(rows);
    trim();
}

QVariant numberValue(double v)
{
    // Whole numbers below 2^53 in magnitude become qlonglong, so 3.0 is 3 while 3.5 and 1e300 stay
    // double.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9007199254740992.0)
        return QVariant(qlonglong(v));
    return QVariant(v);
}

QVariant serialDate(double serial, bool date1904)
{
    // Serials that are negative, not finite or past the last day are kept as plain numbers.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466.0)   // beyond 9999-12-31
        return numberValue(serial);
    double days = std::floor(serial);
    double frac = serial - days;
    QDate base;
    if (date1904) {
        base = QDate(1904, 1, 1);
    } else {
        // The 1900 system counts a 29 February 1900 that never was: serials from
        // 61 on are one day ahead of the calendar.
        base = serial < 61 ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
        // Serials in [0, 1) are a time alone: 0.5 gives 1899-12-30 12:00, while 1 gives 1899-12-31
        // + 1 = 1900-01-01.
        if (serial < 1 && days == 0)
            base = QDate(1899, 12, 30);
    }
    const QDate date = base.addDays(qint64(days));
    qint64 ms = qint64(std::llround(frac * 86400000.0));
    // A time of day rounded to the millisecond; whole seconds as users type them.
    ms = (ms + 500) / 1000 * 1000;
    // A time that rounds up to 24:00 becomes the next day's date alone, for example 0.999999 gives
    // 1899-12-31.
    if (ms >= 86400000)
        return QDate(date.addDays(1));
    // With no time left after rounding the value is a QDate, not a QDateTime.
    if (ms == 0)
        return date;
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

// Built-in number format ids that count as dates when the workbook gives no code of its own for
// them.
bool isBuiltinDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47)
           || (id >= 50 && id <= 58);
}

bool isDateFormat(const QString &code)
{
    // Quoted text, escaped characters and bracketed parts ([Red], [$-804]) say
    // nothing about dates; elapsed-time brackets ([h], [mm], [ss]) do.
    bool inQuote = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (inQuote) {
            if (c == u'"')
                inQuote = false;
            continue;
        }
        // Quoted text is skipped, and a backslash, '_' or '*' makes the next character be passed
        // over.
        if (c == u'"') {
            inQuote = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const int end = code.indexOf(u']', i);
            if (end < 0)
                return false;
            const QString inner = code.mid(i + 1, end - i - 1).toLower();
            // Only brackets made of one repeated letter h, m or s count, so "[h]:mm" is a date
            // format but "[Red]0" is not.
            if (!inner.isEmpty() && (inner.at(0) == u'h' || inner.at(0) == u'm' || inner.at(0) == u's')
                && inner.count(inner.at(0)) == inner.size())
                return true;
            i = end;
        } else if (c == u';') {
            break;   // the first section decides
        } else {
            const QChar l = c.toLower();
            // "yyyy-mm-dd" is a date format at its 'y', while "0.00" or "General" never reaches
            // this test with a matching letter.
            if (l == u'd' || l == u'm' || l == u'y' || l == u'h' || l == u's')
                return true;
        }
    }
    return false;
}

QString displayText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Double:
        // Doubles show up to 15 significant digits; whole numbers arrive as qlonglong through
        // numberValue and fall to toString.
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

namespace {

bool isOle(const QByteArray &head)
{
    return head.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1"));
}

bool isZip(const QByteArray &head)
{
    return head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06");
}

bool isTextName(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return suffix == QLatin1String("csv") || suffix == QLatin1String("txt");
}

// An encrypted .xlsx is an OLE container holding the encrypted package.
bool holdsEncryptedPackage(const QByteArray &data)
{
    // The stream name "EncryptedPackage" in UTF-16LE, as it is stored in a compound file's
    // directory.
    static const QByteArray name = QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
    // The name is looked for anywhere in the bytes, not only in the directory.
    return data.contains(name);
}

} // namespace

std::unique_ptr<Book> Book::open(const QString &fileName)
{
    QFile f(fileName);
    if (!QFileInfo(fileName).isFile() || !f.open(QIODevice::ReadOnly))
        throw BookError(fileName, QStringLiteral("文件不存在或无法读取"));
    const QByteArray head = f.peek(8);
    if (isOle(head)) {
        // FreeXL reads the file itself; an encrypted .xlsx is an OLE file too.
        const QByteArray all = f.readAll();
        if (holdsEncryptedPackage(all))
            throw BookError(fileName, QStringLiteral("工作簿已加密"));
        // The handle is closed before openXls because FreeXL opens the path itself.
        f.close();
        return openXls(fileName, fileName);
    }
    return openData(f.readAll(), fileName);
}

std::unique_ptr<Book> Book::openData(const QByteArray &data, const QString &fileName)
{
    if (data.isEmpty())
        throw BookError(fileName, QStringLiteral("文件是空的"));
    if (isZip(data))
        return openXlsx(data, fileName);
    if (isOle(data)) {
        if (holdsEncryptedPackage(data))
            throw BookError(fileName, QStringLiteral("工作簿已加密"));
        // FreeXL reads from a path only.
        QTemporaryFile tmp;
        if (!tmp.open() || tmp.write(data) != data.size() || !tmp.flush())
            throw BookError(fileName, QStringLiteral("无法写入临时文件"));
        // tmp is removed when it goes out of scope after openXls returns, so openXls must read
        // everything from the path before that.
        return openXls(tmp.fileName(), fileName);
    }
    // Text files are recognized by their suffix only, since nothing in their bytes marks them.
    if (isTextName(fileName))
        return openCsv(data, fileName);
    throw BookError(fileName, QStringLiteral("不是Excel工作簿（.xls、.xlsx）或CSV文件"));
}

} // namespace pellor::excel
