/*
 * Turns the filter structs into SQL condition text. Each helper returns an empty string for empty
 * input, and joinConditions drops the empty parts and wraps the rest in parentheses before joining
 * them with and, so any set of filled fields yields one condition.
 */
#include "hostlibs/kartoteq/WhereBuilder.h"

#include "platform/db/Dialect.h"

namespace pellor::kartoteq {

QString sqlLiteral(const QString &text)
{
    // O'Neil becomes 'O''Neil'.
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

namespace {
QString likeCondition(const QString &column, const QString &text, bool anywhere)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QString();
    // The trimmed text goes through the dialect's LIKE escaping and then sqlLiteral; ab gives the
    // pattern %ab% when anywhere is set and ab% when it is not.
    const QString pattern = (anywhere ? QStringLiteral("%") : QString()) + db::Dialect::escapeLike(t)
                            + QStringLiteral("%");
    // UPPER on both sides: PostgreSQL's LIKE is case-sensitive, SQLite's is not.
    return QStringLiteral("UPPER(%1) LIKE UPPER(%2) ESCAPE '\\'").arg(column, sqlLiteral(pattern));
}
} // namespace

QString containsCondition(const QString &column, const QString &text)
{
    return likeCondition(column, text, true);
}

QString startsWithCondition(const QString &column, const QString &text)
{
    return likeCondition(column, text, false);
}

QString equalsCondition(const QString &column, const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QString() : QStringLiteral("%1 = %2").arg(column, sqlLiteral(t));
}

QString dateRangeCondition(const QString &column, const QDate &from, const QDate &to)
{
    QStringList parts;
    if (from.isValid())
        parts << QStringLiteral("%1 >= '%2'").arg(column, from.toString(Qt::ISODate));
    if (to.isValid())
        parts << QStringLiteral("%1 < '%2'").arg(column, to.addDays(1).toString(Qt::ISODate));
    return parts.join(QStringLiteral(" and "));
}

QString joinConditions(const QStringList &conditions)
{
    QStringList parts;
    for (const QString &c : conditions)
        if (!c.trimmed().isEmpty())
            parts << QLatin1Char('(') + c + QLatin1Char(')');
    return parts.join(QStringLiteral(" and "));
}

namespace {
QString supplierCondition(const QString &column, const QString &text)
{
    // A supplier matches by short name or by code in the Nfirm table; both tests come from the
    // same text, so the name test being empty stands for both.
    const QString byName = containsCondition(QStringLiteral("Cabb"), text);
    if (byName.isEmpty())
        return QString();
    return QStringLiteral("%1 in (select Nfirm from Nfirm where %2 or %3)")
        .arg(column, byName, containsCondition(QStringLiteral("Code"), text));
}
} // namespace

QString pellorWhere(const PellorFilter &f)
{
    QStringList c;
    c << containsCondition(QStringLiteral("QuoteNo"), f.quoteNo)
      << supplierCondition(QStringLiteral("Nfirm"), f.supplier)
      << equalsCondition(QStringLiteral("Projector"), f.projector)
      << dateRangeCondition(QStringLiteral("QuoteDate"), f.from, f.to);
    // Any other replied value, -1 included, adds no condition.
    if (f.replied == 0)
        c << QStringLiteral("Replied = 0");
    else if (f.replied == 1)
        c << QStringLiteral("Replied = 1");
    return joinConditions(c);
}

QString equoteWhere(const EquoteFilter &f)
{
    QStringList c;
    c << containsCondition(QStringLiteral("QuoteNo"), f.quoteNo);
    const QString customer = containsCondition(QStringLiteral("Abbr"), f.customer);
    if (!customer.isEmpty())
        c << QStringLiteral("FFirm in (select FFirm from FFirm where %1)").arg(customer);
    c << equalsCondition(QStringLiteral("Projector"), f.projector)
      << dateRangeCondition(QStringLiteral("QuoteDate"), f.from, f.to);
    return joinConditions(c);
}

QString goodsWhere(const GoodsFilter &f)
{
    QStringList c;
    c << startsWithCondition(QStringLiteral("GoodsNo"), f.goodsNo);
    const QString cn = containsCondition(QStringLiteral("GoodsCName"), f.name);
    // The Chinese and English name tests form one part, kept together by the parentheses
    // joinConditions adds.
    if (!cn.isEmpty())
        c << cn + QStringLiteral(" or ") + containsCondition(QStringLiteral("GoodsEName"), f.name);
    c << containsCondition(QStringLiteral("FGoodsNo"), f.customerNo)
      << supplierCondition(QStringLiteral("Nfirm"), f.supplier);
    return joinConditions(c);
}

} // namespace pellor::kartoteq
