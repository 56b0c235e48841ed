#pragma once
// The list filters' conditions. A condition is SQL text that the module appends
// after " and " (or " where ") of its own statement, so everything the user typed
// goes in as a quoted literal: quotes doubled, LIKE wildcards escaped, numbers
// and dates re-formatted from parsed values. The same text works on SQLite and
// PostgreSQL.
#include <QDate>
#include <QString>
#include <QStringList>

namespace pellor::kartoteq {

// 'text' with every ' doubled.
QString sqlLiteral(const QString &text);
// Case-insensitive "contains" match of a text column; empty text gives "".
QString containsCondition(const QString &column, const QString &text);
// Case-insensitive "begins with" match; empty text gives "".
QString startsWithCondition(const QString &column, const QString &text);
// column = 'text' (trimmed; empty gives "").
QString equalsCondition(const QString &column, const QString &text);
// from <= column < to + 1 day, either end open when invalid; both invalid gives "".
QString dateRangeCondition(const QString &column, const QDate &from, const QDate &to);
// The non-empty conditions joined by " and ", each in parentheses.
QString joinConditions(const QStringList &conditions);

// Inquiry sheets (columns of Pellor).
struct PellorFilter {
    QString quoteNo;    // contains
    QString supplier;   // supplier short name or code contains
    QString projector;  // salesperson, exact
    QDate from, to;     // inquiry date
    int replied = -1;   // -1 any, 0 not answered, 1 answered
};
QString pellorWhere(const PellorFilter &f);

// Export quotations (columns of EQuote).
struct EquoteFilter {
    QString quoteNo;    // contains
    QString customer;   // customer short name contains
    QString projector;  // exact
    QDate from, to;     // quotation date
};
QString equoteWhere(const EquoteFilter &f);

// Goods master (columns of Goods).
struct GoodsFilter {
    QString goodsNo;    // begins with
    QString name;       // Chinese or English name contains
    QString customerNo; // customer's article number contains
    QString supplier;   // supplier short name or code contains
};
QString goodsWhere(const GoodsFilter &f);

} // namespace pellor::kartoteq
