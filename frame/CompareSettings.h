#pragma once
// The two limits of the price comparison on the goods lines, local preferences of
// the workstation (section "Pellor" of the host's ini file): the editor marks a
// line whose price lies more than `risePercent` % above the last purchase price, or
// whose latest price reference is more than `ageDays` days old. The preferences
// window edits them; the editor reads them when it opens.
#include <QString>

namespace pellor::frame {

struct CompareLimits {
    double risePercent = 10.0;
    int ageDays = 365;
};

// Key names in section "Pellor".
inline QString compareRiseKey() { return QStringLiteral("ComparePriceRise"); }
inline QString compareAgeKey() { return QStringLiteral("CompareReferenceAge"); }

// A missing key, or a value that does not parse, gives the default; a negative
// value counts as 0.
CompareLimits readCompareLimits(const QString &iniPath);
void writeCompareLimits(const QString &iniPath, const CompareLimits &limits);

} // namespace pellor::frame
