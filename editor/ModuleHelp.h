#pragma once
// The module's own user guide: a short HTML guide that ships inside the module,
// shown in a help window at the topic of a help context number.
#include <QString>

class QWidget;

namespace pellor::editor {

// The guide's HTML; every topic is an anchor named after its context number.
QString moduleHelpHtml();
// Shows the guide at the topic (an unknown number shows its beginning). The
// window is reused while it is open.
QWidget *showModuleHelp(QWidget *owner, int context);

} // namespace pellor::editor
