#pragma once
// Internal: the one table of conversions between texts, numbers, dates and times
// and the values fields hold. setValue, the client filter, the row writer, the
// reading of SQLite's texts and the display formats all go through it, so that a
// text one of them takes is one every other takes too.
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariant>

namespace pellor::db::detail {

// Dates and times as text: "yyyy-mm-dd" or "yyyy/mm/dd", alone or followed (after a
// space or 'T') by "hh:mm", "hh:mm:ss" or "hh:mm:ss.fff"; finer fractions round to the
// nearest millisecond, and a trailing zone ("Z", "+08:00") is allowed but not kept (the
// suite's times are local). Nothing else is a date ("2024.03.01", "01/03/2024"):
// invalid then.
QDateTime parseDateTime(QStringView text);

// Numbers as text: an optional sign, digits (',' between them groups thousands),
// a '.' decimal point, an exponent. Surrounding blanks are ignored.
bool parseNumber(QStringView text, double *out);

// A time as text, "yyyy-MM-dd hh:mm:ss" with ".zzz" when it has milliseconds (the
// form SQLite's date functions use and the server reads as local time); with
// dateAloneAtMidnight a time at midnight is the date alone.
QString dateTimeText(const QDateTime &value, bool dateAloneAtMidnight = false);

// A number as text without a mask: whole numbers whole however large, else up to 15
// significant digits, never "-0".
QString numberText(double value);

// The value converted to a field's type: texts by the rules above (an empty text is
// null for every type but text), numbers refused when the type cannot hold them
// (never wrapped round). Throws DbError naming the field when it cannot be converted.
QVariant toFieldValue(const QVariant &value, QMetaType type, const QString &fieldName);

} // namespace pellor::db::detail
