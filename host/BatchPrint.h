#pragma once
// Printing without a window (corvanta --print ID --pdf FILE) and the start-up
// trigger of an editor command (corvanta --open ID --trigger actName).
#include <QString>

class QWidget;

namespace pellor::host {

// Loads the print library from libDir and writes sheet `pellor` as `pdfFile`
// for `user`; the message goes to stdout (0) or stderr. The exit status:
// 0 written, else non-zero.
int batchPrint(const QString &libDir, int pellor, int user, const QString &pdfFile);

// Triggers the command (a QAction named `name`) of the first open module window
// that has it; false when none has it or it is disabled.
bool triggerModuleCommand(const QWidget *host, const QString &name);

} // namespace pellor::host
