/*
 * Reads and writes the two price-comparison limits in the ini file's "Pellor" section, keeping the
 * struct's defaults for any value that is missing or unreadable.
 */
#include "frame/CompareSettings.h"

#include "platform/settings/Settings.h"

#include <QtGlobal>

namespace pellor::frame {

namespace {
const QString kSection = QStringLiteral("Pellor");
}

CompareLimits readCompareLimits(const QString &iniPath)
{
    const settings::IniFile ini(iniPath);
    CompareLimits l;
    // Read as text: a float reader would give 0 for a word, not the default.
    bool ok = false;
    // A text such as "abc" keeps the default of 10.0, and "-5" is stored as 0.
    const double rise = ini.readString(kSection, compareRiseKey()).toDouble(&ok);
    if (ok && qIsFinite(rise))
        l.risePercent = qMax(0.0, rise);
    l.ageDays = qMax(0, ini.readInteger(kSection, compareAgeKey(), l.ageDays));
    return l;
}

void writeCompareLimits(const QString &iniPath, const CompareLimits &limits)
{
    settings::IniFile ini(iniPath);
    // Fifteen significant digits, so that reading the value back gives the number that was
    // written.
    ini.writeString(kSection, compareRiseKey(), QString::number(limits.risePercent, 'g', 15));
    ini.writeInteger(kSection, compareAgeKey(), limits.ageDays);
}

} // namespace pellor::frame
