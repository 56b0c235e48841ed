#pragma once
// Registered window messages: a name maps to one event type per process.
#include <QEvent>
#include <QString>

class QObject;
class QWidget;

namespace pellor::os {

// The event type registered for a name (same name, same type, within the process).
QEvent::Type registerMessage(const QString &name);

// The event carrying a registered message with its two parameters.
class RegisteredMessageEvent : public QEvent {
public:
    RegisteredMessageEvent(QEvent::Type t, const QString &name, qintptr wParam, qintptr lParam)
        : QEvent(t), m_name(name), m_wParam(wParam), m_lParam(lParam) {}
    QString name() const { return m_name; }
    qintptr wParam() const { return m_wParam; }
    qintptr lParam() const { return m_lParam; }
private:
    QString m_name;
    qintptr m_wParam, m_lParam;
};

// The host designates its main window; registered messages are posted there.
void setHostMainWindow(QObject *window);
QObject *hostMainWindow();
// Posts a registered message to the host's main window (nothing when none is set).
void postToHost(const QString &name, qintptr wParam = 0, qintptr lParam = 0);
// Sends a registered message synchronously to every top-level widget of the process.
void broadcast(const QString &name, qintptr wParam = 0, qintptr lParam = 0);

} // namespace pellor::os
