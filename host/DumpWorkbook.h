#pragma once
// corvanta --dump-workbook FILE [--sheet N]: a workbook's cells as CSV, read
// through the same layer as the Excel import (for support and scripts).
#include <QString>

class QTextStream;

namespace pellor::host {

// True when the command line asks for a dump (it then needs no display).
bool onlyDumpsWorkbook(int argc, char *argv[]);

// Writes the sheets (sheet: 1-based, 0 for all of them) to `out`; a file that
// cannot be read is told on `err`. Returns the exit status (0 when written).
// All sheets: each is preceded by a line "# N: name" and followed by an empty line.
int dumpWorkbook(const QString &file, int sheet, QTextStream &out, QTextStream &err);

// One CSV field: quoted when it holds a separator, quote or line break.
QString csvField(const QString &text);

} // namespace pellor::host
