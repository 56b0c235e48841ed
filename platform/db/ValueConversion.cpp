/*
 * Converts between database text and typed field values. parseDateTime and parseNumber read the
 * text forms a database hands back, and dateTimeText and numberText write them. toFieldValue uses
 * all of these to coerce an incoming value to a field's declared type. It returns an invalid value
 * for null or blank input and throws DbError when the value cannot be represented.
 */
#include "platform/db/ValueConversion.h"
#include "platform/db/DbError.h"

#include <cmath>
#include <limits>

namespace pellor::db::detail {

namespace {

inline int digits(QStringView s, int pos, int count, bool *ok)
{
    // A failure only ever clears *ok, so callers chain several reads and test ok once at the end.
    int v = 0;
    for (int k = 0; k < count; ++k) {
        if (pos + k >= s.size()) {
            *ok = false;
            return 0;
        }
        const char16_t c = s.at(pos + k).unicode();
        if (c < u'0' || c > u'9') {
            *ok = false;
            return 0;
        }
        v = v * 10 + (c - u'0');
    }
    return v;
}

// "Z", "+08", "+08:00", "-0530" after a time.
bool isZone(QStringView s)
{
    if (s == u"Z" || s == u"z")
        return true;
    if (s.isEmpty() || (s.at(0) != QLatin1Char('+') && s.at(0) != QLatin1Char('-')))
        return false;
    // Only the shape is checked, not the hour or minute range: "+0530" and "+05:30" pass, "+5"
    // does not.
    bool ok = true;
    if (s.size() == 3) {
        digits(s, 1, 2, &ok);
    } else if (s.size() == 5) {
        digits(s, 1, 4, &ok);
    } else if (s.size() == 6 && s.at(3) == QLatin1Char(':')) {
        digits(s, 1, 2, &ok);
        digits(s, 4, 2, &ok);
    } else {
        return false;
    }
    return ok;
}

} // namespace

QDateTime parseDateTime(QStringView s)
{
    bool ok = true;
    s = s.trimmed();
    if (s.size() < 10)
        return QDateTime();
    // Both separators must be the same character, '-' or '/'; a date with nothing after it yields
    // midnight.
    const QChar sep = s.at(4);
    if ((sep != QLatin1Char('-') && sep != QLatin1Char('/')) || s.at(7) != sep)
        return QDateTime();
    const int y = digits(s, 0, 4, &ok), mo = digits(s, 5, 2, &ok), d = digits(s, 8, 2, &ok);
    if (!ok)
        return QDateTime();
    const QDate date(y, mo, d);
    if (!date.isValid())
        return QDateTime();
    if (s.size() == 10)
        return QDateTime(date, QTime(0, 0));
    // A time needs hh:mm after a space or 'T' at index 10; seconds and a fraction are optional.
    if (s.size() < 16 || (s.at(10) != QLatin1Char(' ') && s.at(10) != QLatin1Char('T')) || s.at(13) != QLatin1Char(':'))
        return QDateTime();
    const int h = digits(s, 11, 2, &ok), mi = digits(s, 14, 2, &ok);
    int sec = 0, ms = 0;
    bool roundUp = false;
    int pos = 16;
    if (pos < s.size() && s.at(pos) == QLatin1Char(':')) {
        sec = digits(s, pos + 1, 2, &ok);
        pos += 3;
        if (pos < s.size() && s.at(pos) == QLatin1Char('.')) {
            ++pos;
            if (pos >= s.size() || !s.at(pos).isDigit())
                return QDateTime();
            // The first three fraction digits give milliseconds, the fourth only decides rounding,
            // and later ones are ignored. ".1235" gives 123 ms, rounded up to 124, and ".9995"
            // carries into the next second through addMSecs.
            int scale = 100;
            while (pos < s.size() && s.at(pos).isDigit()) {
                const int digit = s.at(pos).unicode() - u'0';
                if (scale > 0)
                    ms += digit * scale;
                else if (scale == 0)
                    roundUp = digit >= 5;   // to the nearest millisecond, as SQLite and the server driver do
                scale = scale > 0 ? scale / 10 : -1;
                ++pos;
            }
        }
    }
    if (!ok)
        return QDateTime();
    // A trailing zone is not kept: the suite's times are local. Anything else is no time.
    if (pos < s.size() && !isZone(s.mid(pos)))
        return QDateTime();
    const QTime time(h, mi, sec, ms);
    // Out-of-range parts such as hour 24 or second 60 fail here, not while reading digits.
    if (!time.isValid())
        return QDateTime();
    return roundUp ? QDateTime(date, time).addMSecs(1) : QDateTime(date, time);
}

bool parseNumber(QStringView text, double *out)
{
    text = text.trimmed();
    if (text.isEmpty())
        return false;
    bool ok = false;
    if (!text.contains(QLatin1Char(','))) {
        *out = text.toDouble(&ok);
        return ok;
    }
    // Thousands separators only between digits of the whole part.
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(',')) {
            // A comma must sit between two digits and before any decimal point: "1,234.5" reads as
            // 1234.5, while "1.000,5" and "1,,2" fail.
            if (i == 0 || i + 1 >= text.size() || !text.at(i - 1).isDigit() || !text.at(i + 1).isDigit()
                || plain.contains(QLatin1Char('.')))
                return false;
            continue;
        }
        plain += c;
    }
    *out = plain.toDouble(&ok);
    return ok;
}

QString dateTimeText(const QDateTime &value, bool dateAloneAtMidnight)
{
    // An invalid value gives an empty string. With dateAloneAtMidnight, a time of exactly
    // 00:00:00.000 prints the date alone, and milliseconds print only when non-zero.
    if (!value.isValid())
        return QString();
    const QTime t = value.time();
    if (dateAloneAtMidnight && t == QTime(0, 0))
        return value.toString(QStringLiteral("yyyy-MM-dd"));
    return t.msec() ? value.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))
                    : value.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString numberText(double v)
{
    // Whole numbers below 1e15 in size print with no decimal point, so 3.0 gives "3" and -0.0
    // gives "0".
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    QString s = QString::number(v, 'g', 15);
    // When the 15-digit form uses an exponent, the value is rewritten in fixed form with ten
    // decimals and trimmed. So 1e-7 gives "0.0000001", 1e20 gives "100000000000000000000", and
    // values too small for ten decimals print as "0".
    if (s.contains(QLatin1Char('e'))) {
        s = QString::number(v, 'f', 10);
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
        if (s == QLatin1String("-0"))   // a tiny negative rest of arithmetic
            s = QStringLiteral("0");
    }
    return s;
}

QVariant toFieldValue(const QVariant &v, QMetaType type, const QString &fieldName)
{
    // A value already of the target type, or an unknown target, passes unchanged; blank text
    // becomes null for every non-text target.
    if (!v.isValid() || v.isNull())
        return QVariant();
    const int target = type.id();
    const int t = v.typeId();
    if (t == target || target == QMetaType::UnknownType || !type.isValid())
        return v;
    auto bad = [&]() -> DbError {
        return DbError(QStringLiteral("\"%1\" is not a valid value for field \"%2\"").arg(v.toString(), fieldName));
    };
    const bool textIn = t == QMetaType::QString;
    const QString text = textIn ? v.toString().trimmed() : QString();
    if (textIn && text.isEmpty() && target != QMetaType::QString)
        return QVariant();
    // A number typed as text or handed over as any numeric value.
    auto readNumber = [&](double *d) {
        bool ok = false;
        if (textIn)
            ok = parseNumber(text, d);
        else
            *d = v.toDouble(&ok);
        return ok;
    };
    switch (target) {
    case QMetaType::Double:
    case QMetaType::Float: {
        double d = 0;
        if (!readNumber(&d))
            throw bad();
        return QVariant(d);
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        double d = 0;
        if (!readNumber(&d) || !std::isfinite(d))
            throw bad();
        // A number the column cannot hold is refused, never wrapped round.
        const double lo = target == QMetaType::Int ? double(std::numeric_limits<int>::min()) : -9.2233720368547748e18;
        const double hi = target == QMetaType::Int ? double(std::numeric_limits<int>::max()) : 9.2233720368547748e18;
        d = std::round(d);   // halves away from zero
        // After rounding, 2147483647.4 fits an Int, while 2147483647.5 becomes 2147483648 and is
        // refused.
        if (d < lo || d >= hi + (target == QMetaType::Int ? 1.0 : 0.0))
            throw bad();
        // Every integer target but Int, including Short and the unsigned ones, comes back as a
        // qint64 value.
        const qint64 n = qint64(d);
        return target == QMetaType::Int ? QVariant(int(n)) : QVariant(n);
    }
    case QMetaType::Bool: {
        // Text is matched case-insensitively against true/1/yes and false/0/no, and anything else
        // throws. A numeric value is true when non-zero, and other types fall back to
        // QVariant::toBool.
        if (textIn) {
            const QString l = text.toLower();
            if (l == QLatin1String("true") || l == QLatin1String("1") || l == QLatin1String("yes"))
                return QVariant(true);
            if (l == QLatin1String("false") || l == QLatin1String("0") || l == QLatin1String("no"))
                return QVariant(false);
            throw bad();
        }
        bool ok = false;
        const double d = v.toDouble(&ok);
        return QVariant(ok ? d != 0 : v.toBool());
    }
    case QMetaType::QDateTime: {
        // A date becomes midnight of that day; text must pass parseDateTime, which drops any zone
        // suffix.
        if (t == QMetaType::QDate)
            return QVariant(QDateTime(v.toDate(), QTime(0, 0)));
        if (textIn) {
            const QDateTime dt = parseDateTime(text);
            if (!dt.isValid())
                throw bad();
            return QVariant(dt);
        }
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            throw bad();
        return QVariant(dt);
    }
    case QMetaType::QDate: {
        if (t == QMetaType::QDateTime)
            return QVariant(v.toDateTime().date());
        // Text keeps only the date part of a parsed date-time, and other types go through
        // QVariant::toDate.
        if (textIn) {
            const QDateTime dt = parseDateTime(text);
            if (!dt.isValid())
                throw bad();
            return QVariant(dt.date());
        }
        return QVariant(v.toDate());
    }
    case QMetaType::QString:
        // Doubles and date-times take this file's text forms rather than QVariant's own, so 3.0
        // becomes "3".
        if (t == QMetaType::Double)
            return QVariant(numberText(v.toDouble()));
        if (t == QMetaType::QDateTime)
            return QVariant(dateTimeText(v.toDateTime()));
        return QVariant(v.toString());
    case QMetaType::QByteArray:
        return QVariant(v.toByteArray());
    default: {
        // Other targets try QVariant::convert and keep the original value when it fails, so no
        // error is raised here.
        QVariant c = v;
        if (c.convert(type))
            return c;
        return v;
    }
    }
}

} // namespace pellor::db::detail
