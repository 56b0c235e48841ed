/*
 * Scans SQL text for the data layer and prepares values for binding. A shared skipper steps over
 * quoted texts, quoted identifiers and comments. With it, toPositional rewrites ":name" markers
 * only outside those runs, and tablesOf reads only the top-level FROM and JOIN words. bindable
 * turns date and time values into text before they reach a query.
 */
#include "platform/db/SqlText.h"

#include <QDateTime>
#include <QRegularExpression>

namespace pellor::db::detail {

namespace {

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}
bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Skips a quoted run starting at i (the opening quote); returns the index after it.
int skipQuoted(const QString &s, int i)
{
    // A doubled quote inside the run is an escaped quote, so 'it''s' ends after its last quote; an
    // unterminated run ends at the end of the text.
    const QChar q = s.at(i);
    ++i;
    while (i < s.size()) {
        if (s.at(i) == q) {
            if (i + 1 < s.size() && s.at(i + 1) == q) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

// Skips comments and quoted runs; returns the next index to look at, or -1 when the
// character at i is ordinary text.
int skipNonCode(const QString &s, int i)
{
    const QChar c = s.at(i);
    if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`'))
        return skipQuoted(s, i);
    // A bracketed identifier ends at the first ']' with no escape, a line comment includes its
    // newline, and an unclosed bracket or block comment takes the rest of the text.
    if (c == QLatin1Char('[')) {
        const int end = s.indexOf(QLatin1Char(']'), i);
        return end < 0 ? s.size() : end + 1;
    }
    if (c == QLatin1Char('-') && i + 1 < s.size() && s.at(i + 1) == QLatin1Char('-')) {
        const int end = s.indexOf(QLatin1Char('\n'), i);
        return end < 0 ? s.size() : end + 1;
    }
    if (c == QLatin1Char('/') && i + 1 < s.size() && s.at(i + 1) == QLatin1Char('*')) {
        const int end = s.indexOf(QLatin1String("*/"), i + 2);
        return end < 0 ? s.size() : end + 2;
    }
    return -1;
}

} // namespace

PositionalSql toPositional(const QString &sql)
{
    PositionalSql out;
    out.sql.reserve(sql.size());
    int i = 0;
    const int n = sql.size();
    while (i < n) {
        const int skip = skipNonCode(sql, i);
        if (skip >= 0) {
            out.sql += QStringView(sql).mid(i, skip - i);
            i = skip;
            continue;
        }
        const QChar c = sql.at(i);
        if (c == QLatin1Char(':')) {
            if (i + 1 < n && sql.at(i + 1) == QLatin1Char(':')) {   // PostgreSQL cast
                out.sql += QLatin1String("::");
                i += 2;
                continue;
            }
            // Only a colon followed by a letter or '_' starts a name, and any other lone colon is
            // copied as is. Example: "a = :Id OR b = :ID" becomes "a = ? OR b = ?" with names id,
            // id.
            if (i + 1 < n && isIdentStart(sql.at(i + 1))) {
                int j = i + 1;
                while (j < n && isIdentChar(sql.at(j)))
                    ++j;
                out.names << sql.mid(i + 1, j - i - 1).toLower();
                out.sql += QLatin1Char('?');
                i = j;
                continue;
            }
        }
        out.sql += c;
        ++i;
    }
    return out;
}

QStringList tablesOf(const QString &sql)
{
    // Tokenise the top level (depth 0) and take the identifier after FROM / JOIN,
    // and after each comma of a FROM list.
    QStringList tables;
    int depth = 0;
    int i = 0;
    const int n = sql.size();
    enum { None, AfterFrom, InFromList } mode = None;
    bool expectTable = false;
    while (i < n) {
        const int skip = skipNonCode(sql, i);
        if (skip >= 0) {
            // Only a double-quoted or bracketed name in table position is taken, without its two
            // delimiters: [Order Lines] gives Order Lines.
            if (expectTable && depth == 0 && (sql.at(i) == QLatin1Char('"') || sql.at(i) == QLatin1Char('['))) {
                tables << sql.mid(i + 1, skip - i - 2);
                expectTable = false;
            }
            i = skip;
            continue;
        }
        const QChar c = sql.at(i);
        // An opening parenthesis cancels a pending table, so "FROM (SELECT ...)" adds no name, and
        // words inside parentheses are never read.
        if (c == QLatin1Char('(')) {
            ++depth;
            expectTable = false;
            ++i;
            continue;
        }
        if (c == QLatin1Char(')')) {
            --depth;
            ++i;
            continue;
        }
        // Commas count only inside a top-level FROM list: "SELECT a, b FROM T1 t, T2" yields T1
        // and T2, and the alias t is an ordinary word that is passed over.
        if (c == QLatin1Char(',') && depth == 0 && mode == InFromList) {
            expectTable = true;
            ++i;
            continue;
        }
        if (isIdentStart(c)) {
            int j = i;
            while (j < n && (isIdentChar(sql.at(j)) || sql.at(j) == QLatin1Char('.')))
                ++j;
            const QString word = sql.mid(i, j - i);
            i = j;
            if (depth != 0)
                continue;
            const QString lower = word.toLower();
            if (expectTable) {
                // A table after JOIN also switches to list mode, so a comma after it expects
                // another table.
                QString name = word;
                const int dot = name.lastIndexOf(QLatin1Char('.'));   // dbo.Table
                if (dot >= 0)
                    name = name.mid(dot + 1);
                tables << name;
                expectTable = false;
                mode = InFromList;
                continue;
            }
            if (lower == QLatin1String("from")) {
                expectTable = true;
                mode = InFromList;
            } else if (lower == QLatin1String("join")) {
                expectTable = true;
                mode = AfterFrom;
            } else if (lower == QLatin1String("where") || lower == QLatin1String("group")
                       || lower == QLatin1String("order") || lower == QLatin1String("having")
                       || lower == QLatin1String("limit") || lower == QLatin1String("union")
                       || lower == QLatin1String("on")) {
                // These words close the FROM list, so later commas, as in ORDER BY a, b, are not
                // read as tables.
                mode = None;
            }
            continue;
        }
        ++i;
    }
    return tables;
}

QVariant bindable(const QVariant &v)
{
    // Null dates and times become an invalid value. A date binds as yyyy-MM-dd and a time as
    // hh:mm:ss without milliseconds, and other types pass unchanged.
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        if (v.isNull())
            return QVariant();
        return dateTimeText(v.toDateTime());
    }
    case QMetaType::QDate:
        return v.isNull() ? QVariant() : QVariant(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    case QMetaType::QTime:
        return v.isNull() ? QVariant() : QVariant(v.toTime().toString(QStringLiteral("hh:mm:ss")));
    default:
        return v;
    }
}

bool isPlainIdentifier(const QString &name)
{
    // Compiled once on first call; only ASCII letters count, so a name with accented letters is
    // not plain.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

} // namespace pellor::db::detail
