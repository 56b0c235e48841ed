#pragma once
// A scripted walk through the picture windows of the open editor, for looking at
// them on the demo data: every step leaves a picture <folder>/<n>-<step>.png.
#include <QString>

class QWidget;

namespace pellor::host {

// Starts the walk on the editor window that is open (the module's windows are
// found by their object names); quits the application when done.
void startPictureTour(const QString &folder);

} // namespace pellor::host
