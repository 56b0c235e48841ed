/*
 * Converts colours between QColor and the host's text and 0x00BBGGRR numeric forms. Parsing first
 * checks the fixed name table, ignoring case, and then tries a number. Writing looks for a name
 * with exactly the same value before falling back to the "$" hex form, so a named value is written
 * back as its name.
 */
#include "frame/Colors.h"

#include <array>

namespace pellor::frame {

namespace {

struct NamedColor {
    const char *name;
    quint32 bgr;
};

// The standard colour names of the host notation, values as 0x00BBGGRR. When
// two names share a value the first one is written.
constexpr std::array<NamedColor, 22> kNamedColors{{
    {"clBlack", 0x000000},      {"clMaroon", 0x000080},     {"clGreen", 0x008000},
    {"clOlive", 0x008080},      {"clNavy", 0x800000},       {"clPurple", 0x800080},
    {"clTeal", 0x808000},       {"clGray", 0x808080},       {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},        {"clLime", 0x00FF00},       {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},       {"clFuchsia", 0xFF00FF},    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},      {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},      {"clMedGray", 0xA4A0A0},    {"clLtGray", 0xC0C0C0},
    {"clDkGray", 0x808080},
}};

// Reads "$" or "0x" hex and otherwise decimal, and accepts only values from 0 to 0xFFFFFF. "$FF"
// and "255" both give 255, while "$80000005" and "-1" are refused.
bool parseNumber(const QString &text, quint32 &value)
{
    bool ok = false;
    qint64 v = 0;
    if (text.startsWith(QLatin1Char('$')))
        v = text.mid(1).toLongLong(&ok, 16);
    else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = text.mid(2).toLongLong(&ok, 16);
    else
        v = text.toLongLong(&ok, 10);
    // Only plain RGB values are colours here; the host's system-colour numbers
    // (high byte set) and negative numbers have no fixed value of their own.
    if (!ok || v < 0 || v > 0xFFFFFF)
        return false;
    value = quint32(v);
    return true;
}

} // namespace

QColor colorFromValue(quint32 bgr)
{
    // Red sits in the low byte and blue in the third byte, so 0x0000FF gives pure red, the value
    // of clRed.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

quint32 colorToValue(const QColor &color)
{
    // Calls toRgb first so that a colour held in another spec still gives RGB components; alpha is
    // dropped.
    const QColor c = color.toRgb();
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

bool tryColorFromString(const QString &text, QColor &out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    for (const NamedColor &n : kNamedColors) {
        if (t.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
            out = colorFromValue(n.bgr);
            return true;
        }
    }
    quint32 v = 0;
    if (!parseNumber(t, v))
        return false;
    out = colorFromValue(v);
    return true;
}

QColor colorFromString(const QString &text, const QColor &def)
{
    QColor c;
    return tryColorFromString(text, c) ? c : def;
}

QString colorToString(const QColor &color)
{
    const quint32 v = colorToValue(color);
    for (const NamedColor &n : kNamedColors) {
        if (n.bgr == v)
            return QLatin1String(n.name);
    }
    // Writes eight upper-case hex digits after "$", so the unnamed value 0x123456 becomes
    // "$00123456".
    return QLatin1Char('$') + QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace pellor::frame
