#pragma once
// corvanta --answer-file FILE: while the host runs, a file dialog that comes up
// is answered with FILE and a message box is printed on the terminal and
// answered with its default button, so that a script can drive a command that
// asks for a file (exporting a workbook, importing one) together with
// --trigger. Other windows are left to the user (or to --screenshot).
#include <QString>

namespace pellor::host {

void answerFileDialogs(const QString &file);

} // namespace pellor::host
