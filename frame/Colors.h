#pragma once
// Colours in the host's text notation, as the ini files and the host library
// write them:
//   a colour name       "clBlack", "clRed", "clNavy", ...
//   "$" + 8 hex digits  "$00BBGGRR" (blue in the high byte): "$008793D8" is
//                       red D8, green 93, blue 87
//   a decimal number    "8388608" (the same 0x00BBGGRR value, here navy)
// Names are matched without regard to case; colorToString gives the name when
// the colour has one and the "$" form otherwise.
#include <QColor>
#include <QString>

namespace pellor::frame {

// The colour a text names, or def when the text is not a colour.
QColor colorFromString(const QString &text, const QColor &def = QColor());
// Like colorFromString, telling whether the text was a colour.
bool tryColorFromString(const QString &text, QColor &out);
QString colorToString(const QColor &color);

// The host's numeric form 0x00BBGGRR.
QColor colorFromValue(quint32 bgr);
quint32 colorToValue(const QColor &color);

// Navy, the colour of texts that can never be typed into (8388608).
inline QColor navyTextColor() { return colorFromValue(8388608u); }

} // namespace pellor::frame
