// .csv as a one-sheet workbook. The text is UTF-8 when it decodes as UTF-8
// (with or without its mark), otherwise GB18030, which is what spreadsheet
// programs on Chinese systems write. The separator is a comma or, when the first
// line holds more of them outside quotes, a semicolon.
#include "platform/excel/Book.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace pellor::excel {

namespace {

// The one-sheet workbook: only index 0 exists and any other index throws BookError.
class CsvBook : public Book {
public:
    CsvBook(const QString &fileName, std::unique_ptr<GridSheet> sheet) : Book(fileName), m_sheet(std::move(sheet))
    {
        m_names << m_sheet->name();
    }
    const Sheet &sheet(int index) override
    {
        if (index != 0)
            throw BookError(m_file, QStringLiteral("没有第%1个工作表").arg(index + 1));
        return *m_sheet;
    }

private:
    std::unique_ptr<GridSheet> m_sheet;
};

// UTF-8 is tried first over the whole buffer, and any invalid sequence sets hasError; the
// byte-order mark is dropped only on this path. Without UTF-8, GB18030 is used when this Qt build
// provides it, and otherwise Latin-1, which maps every byte and so cannot fail.
QString decode(const QByteArray &data)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    if (!utf8.hasError()) {
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    QStringDecoder gb("GB18030");
    if (gb.isValid())
        return gb.decode(data);
    return QString::fromLatin1(data);
}

// Only the first line, outside quotes, is counted; a doubled quote toggles twice and leaves the
// state unchanged. A tie between commas and semicolons keeps the comma, and a tab wins only with
// strictly more than both. Example: a;b;"c,d" counts two semicolons and no commas, so ';' is
// chosen.
QChar detectSeparator(const QString &text)
{
    int commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u'\n')
            break;
        else if (c == u',')
            ++commas;
        else if (c == u';')
            ++semicolons;
        else if (c == u'\t')
            ++tabs;
    }
    if (semicolons > commas && semicolons >= tabs)
        return u';';
    if (tabs > commas && tabs > semicolons)
        return u'\t';
    return u',';
}

} // namespace

// The value of an unquoted field as a spreadsheet program would take it; a
// quoted field stays text.
static QVariant typedField(const QString &s)
{
    if (s.isEmpty())
        return {};
    // At most 15 digits, so the value fits a qlonglong and stays exact as a double; a leading zero
    // fails, so "007" stays text, while "0" and "-0" match.
    static const QRegularExpression whole(QStringLiteral("^-?(0|[1-9][0-9]{0,14})$"));
    // Needs digits on both sides of the point and no exponent, so ".5" and "1e5" stay text.
    static const QRegularExpression decimal(QStringLiteral("^-?(0|[1-9][0-9]*)\\.[0-9]+$"));
    static const QRegularExpression date(QStringLiteral("^[0-9]{4}[-/][0-9]{1,2}[-/][0-9]{1,2}$"));
    static const QRegularExpression dateTime(
        QStringLiteral("^[0-9]{4}[-/][0-9]{1,2}[-/][0-9]{1,2}[ T][0-9]{1,2}:[0-9]{2}(:[0-9]{2})?$"));
    if (whole.match(s).hasMatch())
        return qlonglong(s.toLongLong());
    if (decimal.match(s).hasMatch())
        return s.toDouble();
    // A date that does not exist, such as 2023-02-30, fails here and also misses the other
    // patterns, so it comes back as text.
    if (date.match(s).hasMatch()) {
        QString t = s;
        t.replace(u'/', u'-');
        const QDate d = QDate::fromString(t, QStringLiteral("yyyy-M-d"));
        if (d.isValid())
            return d;
    }
    if (dateTime.match(s).hasMatch()) {
        QString t = s;
        t.replace(u'/', u'-').replace(u'T', u' ');
        // Seconds are optional in the pattern, so the format with seconds is tried first and the
        // one without it second.
        QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-M-d H:mm:ss"));
        if (!dt.isValid())
            dt = QDateTime::fromString(t, QStringLiteral("yyyy-M-d H:mm"));
        if (dt.isValid())
            return dt;
    }
    if (s.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
        return true;
    if (s.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
        return false;
    return s;
}

std::unique_ptr<Book> openCsv(const QByteArray &data, const QString &fileName)
{
    // A NUL byte marks binary content, which is refused instead of being decoded as text.
    if (data.contains('\0'))
        throw BookError(fileName, QStringLiteral("不是文本文件"));
    const QString text = decode(data);
    const QChar sep = detectSeparator(text);
    // The sheet takes the file name up to its last suffix: "a.b.csv" gives the sheet "a.b".
    auto sheet = std::make_unique<GridSheet>(QFileInfo(fileName).completeBaseName());

    int row = 1, column = 1;
    QString field;
    bool quoted = false;      // inside quotes now
    bool wasQuoted = false;   // the field began with a quote
    auto endField = [&] {
        // Cells beyond the sheet limits are dropped, but the column still advances. A quoted field
        // stays text ("12" stays a string), and an empty quoted field becomes an empty cell.
        if (row <= MaxRows && column <= MaxColumns)
            sheet->set(row, column, wasQuoted ? (field.isEmpty() ? QVariant() : QVariant(field)) : typedField(field));
        field.clear();
        wasQuoted = false;
        ++column;
    };
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"' && field.isEmpty() && !wasQuoted) {
            quoted = true;
            wasQuoted = true;
        } else if (c == sep) {
            endField();
        } else if (c == u'\r' || c == u'\n') {
            // CRLF counts as one line break, and a lone CR is also a break; inside quotes both are
            // kept as part of the field.
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            endField();
            ++row;
            column = 1;
            if (row > MaxRows)
                break;
        } else {
            field += c;
        }
    }
    // Flushes a last line with no newline after it; column > 1 keeps a trailing empty field, so
    // "a," gives two cells, while text ending in a newline adds no further row.
    if (!field.isEmpty() || wasQuoted || column > 1)
        endField();
    // Blank lines at the end left cells written as empty; trim removes those rows.
    sheet->trim();
    return std::make_unique<CsvBook>(fileName, std::move(sheet));
}

} // namespace pellor::excel
