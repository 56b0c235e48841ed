/*
 * Converts a field's current value to text, integers, floats, booleans and date-times, and turns
 * any value of the field into display text. Numbers go through a mask of up to three ';' sections
 * (positive, negative, zero). Each section is parsed into a literal prefix, digit placeholders, a
 * grouping flag and a suffix, and the value is then rounded and laid out. Dates go through a
 * format of letter runs in which 'm' right after an hour run means minutes. displayTextFor picks
 * the number, date or boolean path from the field's declared type or the value's own type, and
 * applies the field's display format to each.
 */
#include "platform/db/Field.h"
#include "platform/db/SqlText.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace pellor::db {

Field::Field(DataSet *owner, int index, const QString &name, QMetaType type)
    : m_owner(owner), m_index(index), m_name(name), m_type(type)
{
}

// Judged by the declared type only; displayTextFor also looks at the value's own type.
bool Field::isNumeric() const
{
    switch (m_type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool Field::isDateTime() const
{
    const int t = m_type.id();
    return t == QMetaType::QDateTime || t == QMetaType::QDate || t == QMetaType::QTime;
}

// Both an invalid variant and a typed null count as null.
bool Field::isNull() const
{
    const QVariant v = value();
    return !v.isValid() || v.isNull();
}

QString Field::asString() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return QString();
    return v.toString();
}

// Doubles are rounded half away from zero (2.5 gives 3, -2.5 gives -3) rather than truncated.
// Other values are tried as an integer, then as a double ("2.5" gives 3), and give 0 when neither
// parses.
qint64 Field::asInt() const
{
    const QVariant v = value();
    bool ok = false;
    if (v.typeId() == QMetaType::Double)
        return qint64(std::llround(v.toDouble()));
    const qint64 n = v.toLongLong(&ok);
    if (ok)
        return n;
    const double d = v.toDouble(&ok);
    return ok ? qint64(std::llround(d)) : 0;
}

// Anything not convertible to a double, null included, gives 0.0.
double Field::asFloat() const
{
    bool ok = false;
    const double d = value().toDouble(&ok);
    return ok ? d : 0.0;
}

// Text is tried as a number first ("0.0" false, " 2 " true). Failing that, only "true" in any
// letter case is true, so "yes" is false. Other types use their numeric value when they have one,
// else QVariant's own bool conversion.
bool Field::asBool() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (ok)
            return d != 0;
        return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d != 0 : v.toBool();
}

// A date alone becomes midnight of that day. Text is parsed by detail::parseDateTime. Any other
// type, an untyped null included, gives an invalid QDateTime.
QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QString:
        return detail::parseDateTime(v.toString());
    default:
        return QDateTime();
    }
}

QString Field::displayText() const
{
    return displayTextFor(value());
}

namespace {

// Splits a mask into its ';' sections, quoted runs left whole.
QStringList maskSections(const QString &mask)
{
    // Quote characters stay in the section text for formatSection to read. For example,
    // 0.00;"(;)"0 splits into 0.00 and "(;)"0. An empty mask gives one empty section.
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : mask) {
        if (!quote.isNull()) {
            cur += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            quote = c;
        if (c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

// Reads the section once into prefix and suffix text, the count of required integer digits ('0'
// before the point), and the maximum and required decimals. It then rounds the absolute value to
// decMax places and lays out the digits. A section with neither a placeholder nor a point returns
// its literal text alone. withSign says whether a '-' may be added.
QString formatSection(double value, const QString &section, bool withSign)
{
    QString prefix, suffix;
    int intRequired = 0, decRequired = 0, decMax = 0;
    bool grouping = false, seenPlaceholder = false, afterPoint = false;
    QChar quote;
    for (QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (seenPlaceholder ? suffix : prefix) += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (!suffix.isEmpty()) {   // a placeholder after literal text: keep the text in place
                prefix += suffix;
                suffix.clear();
            }
            seenPlaceholder = true;
            // Required decimals reach up to the last '0' after the point, so "0.0#" requires one
            // decimal and allows two.
            if (afterPoint) {
                ++decMax;
                if (c == QLatin1Char('0'))
                    decRequired = decMax;
            } else if (c == QLatin1Char('0')) {
                ++intRequired;
            }
            continue;
        }
        if (c == QLatin1Char(',')) {
            grouping = true;
            continue;
        }
        // Only the first '.' is the decimal point; any later one is literal text.
        if (c == QLatin1Char('.') && !afterPoint) {
            afterPoint = true;
            seenPlaceholder = true;
            continue;
        }
        (seenPlaceholder ? suffix : prefix) += c;
    }
    if (!seenPlaceholder)
        return prefix;

    const double a = std::fabs(value);
    // Example: 1.005 under "0.00" gives scale 100. A product such as 100.49999999999999 plus 0.5
    // plus a nudge of about 1e-13 floors to 101, so the text is 1.01.
    const double scale = std::pow(10.0, decMax);
    double scaled = a * scale;
    // Values such as 1.005 are a hair below their decimal text in binary: round them
    // as they are written. The nudge stays below half a unit, so a whole number is
    // never pushed up; from 2^52 on a double holds no fraction to round.
    if (scaled < 4503599627370496.0)
        scaled = std::floor(scaled + 0.5 + std::min(scaled * 1e-15, 0.25));
    // Example: 1234.5 with two places is scaled 123450, which splits into integer part 1234 and
    // fraction 50.
    const double intValue = std::floor(scaled / scale);
    double fracScaled = scaled - intValue * scale;
    if (fracScaled < 0)
        fracScaled = 0;

    // A zero integer part yields no digits unless '0' placeholders require them. So "#.00" shows
    // 0.5 as ".50", while "0.00" shows "0.50".
    QString intDigits = intValue == 0 ? QString() : QString::number(intValue, 'f', 0);
    while (intDigits.size() < intRequired)
        intDigits.prepend(QLatin1Char('0'));
    QString frac;
    if (decMax > 0) {
        // The fraction is padded to decMax digits, then trailing zeros are stripped down to
        // decRequired. For 0.05 under "0.0##" the scaled fraction 50 becomes "050", then "05",
        // giving 0.05.
        frac = QString::number(fracScaled, 'f', 0);
        while (frac.size() < decMax)
            frac.prepend(QLatin1Char('0'));
        while (frac.size() > decRequired && frac.endsWith(QLatin1Char('0')))
            frac.chop(1);
    }
    // A comma goes before each digit whose remaining count is a multiple of three, so 1234567
    // becomes 1,234,567.
    if (grouping && intDigits.size() > 3) {
        QString g;
        const int n = intDigits.size();
        for (int i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % 3 == 0)
                g += QLatin1Char(',');
            g += intDigits.at(i);
        }
        intDigits = g;
    }
    QString out = intDigits;
    if (!frac.isEmpty())
        out += QLatin1Char('.') + frac;
    // The sign is dropped when the value rounds to zero, so -0.001 under "0.00" shows "0.00". When
    // present, the sign goes before the prefix.
    const bool negative = withSign && value < 0 && scaled != 0;
    return (negative ? QStringLiteral("-") : QString()) + prefix + out + suffix;
}

} // namespace

// The sections are positive;negative;zero, and the zero test comes first. The negative and zero
// sections print no sign of their own, so "0.00;(0.00)" shows -5 as (5.00). An empty or absent
// section falls back to the first one, which adds '-' itself.
QString Field::formatNumber(double value, const QString &mask)
{
    if (mask.isEmpty())
        return detail::numberText(value);
    const QStringList sections = maskSections(mask);
    if (sections.size() >= 3 && value == 0 && !sections.at(2).isEmpty())
        return formatSection(value, sections.at(2), false);
    if (sections.size() >= 2 && value < 0 && !sections.at(1).isEmpty())
        return formatSection(value, sections.at(1), false);
    return formatSection(value, sections.at(0), true);
}

// An empty format shows the date alone at exact midnight, else the date and the time. Otherwise
// each run of one letter, in either case, is one token. y gives a two-digit year for runs of up to
// 2 and four digits otherwise. m, d, h, n (minutes) and s pad to two digits for runs of 2 or more;
// z pads to three for 3 or more. Quoted text is copied without its quotes.
QString Field::formatDate(const QDateTime &value, const QString &format)
{
    if (!value.isValid())
        return QString();
    if (format.isEmpty()) {
        const QTime t = value.time();
        return t == QTime(0, 0) ? value.toString(QStringLiteral("yyyy-MM-dd"))
                                : value.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    bool lastWasHour = false;
    const int n = format.size();
    // Length of the run of the same letter starting at i, ignoring case, so "yyyy" is one token of
    // length 4.
    auto run = [&](int i) {
        int j = i;
        while (j < n && format.at(j).toLower() == format.at(i).toLower())
            ++j;
        return j - i;
    };
    auto num = [](int v, int width) { return QString::number(v).rightJustified(width, QLatin1Char('0')); };
    for (int i = 0; i < n;) {
        const QChar c = format.at(i);
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // An unclosed quote copies the rest of the format.
            const int end = format.indexOf(c, i + 1);
            out += format.mid(i + 1, (end < 0 ? n : end) - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        const int len = run(i);
        if (lc == QLatin1Char('y')) {
            out += len <= 2 ? num(d.year() % 100, 2) : num(d.year(), 4);
            lastWasHour = false;
        } else if (lc == QLatin1Char('m')) {
            // Other characters between tokens leave the hour flag set, so in "hh:mm" the mm gives
            // minutes, while "yyyy-mm" gives the month.
            if (lastWasHour)
                out += len >= 2 ? num(t.minute(), 2) : QString::number(t.minute());
            else
                out += len >= 2 ? num(d.month(), 2) : QString::number(d.month());
            lastWasHour = false;
        } else if (lc == QLatin1Char('d')) {
            out += len >= 2 ? num(d.day(), 2) : QString::number(d.day());
            lastWasHour = false;
        } else if (lc == QLatin1Char('h')) {
            out += len >= 2 ? num(t.hour(), 2) : QString::number(t.hour());
            lastWasHour = true;
        } else if (lc == QLatin1Char('n')) {
            out += len >= 2 ? num(t.minute(), 2) : QString::number(t.minute());
            lastWasHour = false;
        } else if (lc == QLatin1Char('s')) {
            out += len >= 2 ? num(t.second(), 2) : QString::number(t.second());
            lastWasHour = false;
        } else if (lc == QLatin1Char('z')) {
            out += len >= 3 ? num(t.msec(), 3) : QString::number(t.msec());
            lastWasHour = false;
        } else {
            // Any other character run, such as separators, is copied as it stands.
            out += format.mid(i, len);
            i += len;
            continue;
        }
        i += len;
    }
    return out;
}

// Integer values with no display format keep their plain text; every other number goes through
// formatNumber. Dates, and text that parses as a date, take formatDate; unparsable text falls back
// to the raw text. A Bool with a two-part format such as "Yes;No" picks a part, else True or
// False.
QString Field::displayTextFor(const QVariant &v) const
{
    if (!v.isValid() || v.isNull())
        return QString();
    const int t = v.typeId();
    // The value's own type counts too, so a Double held in a text-declared field is still
    // formatted as a number.
    if (isNumeric() || t == QMetaType::Double || t == QMetaType::LongLong || t == QMetaType::Int) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (ok) {
            if (m_displayFormat.isEmpty() && (t == QMetaType::LongLong || t == QMetaType::Int))
                return v.toString();
            return formatNumber(d, m_displayFormat);
        }
        // A value in a numeric field that does not convert to a number is shown as its raw text.
        return v.toString();
    }
    if (isDateTime() || t == QMetaType::QDateTime || t == QMetaType::QDate) {
        QDateTime dt;
        if (t == QMetaType::QDateTime)
            dt = v.toDateTime();
        else if (t == QMetaType::QDate)
            dt = QDateTime(v.toDate(), QTime(0, 0));
        else if (t == QMetaType::QString)
            dt = detail::parseDateTime(v.toString());
        if (dt.isValid())
            return formatDate(dt, m_displayFormat);
        return v.toString();
    }
    if (t == QMetaType::Bool) {
        const QStringList yesNo = m_displayFormat.split(QLatin1Char(';'));
        if (yesNo.size() == 2)
            return v.toBool() ? yesNo.at(0) : yesNo.at(1);
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    }
    return v.toString();
}

} // namespace pellor::db
