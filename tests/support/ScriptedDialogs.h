#pragma once
// A DialogService for tests: answers from a queue and records every box shown.
// A box with no queued answer is a test failure (QFAIL through the reporter),
// answered with Cancel/No so the code under test can unwind.
#include "platform/ui/DialogService.h"

#include <QList>
#include <QQueue>
#include <QVariant>
#include <functional>

namespace pellor::ui {
// (test support: lives in tests/support, linked into every test)

struct ShownDialog {
    QString kind;       // "message", "open", "openMany", "save", "folder", "colour"
    QString text;       // message text or dialog caption
    QString caption;
    int style = 0;
};

class ScriptedDialogs : public DialogService {
public:
    ScriptedDialogs();                 // installs itself
    ~ScriptedDialogs() override;       // restores the previous service

    // Queue the answer to the next dialog: a MsgResult for message boxes, a QString
    // (or QStringList) for file/folder dialogs, a QColor for the colour dialog.
    void answer(const QVariant &a) { m_answers.enqueue(a); }
    const QList<ShownDialog> &shown() const { return m_shown; }
    ShownDialog last() const { return m_shown.isEmpty() ? ShownDialog{} : m_shown.last(); }
    QStringList texts() const;
    void clear() { m_shown.clear(); m_answers.clear(); m_unexpected = 0; }
    int pending() const { return int(m_answers.size()); }
    int unexpected() const { return m_unexpected; }
    // Called on an unexpected box; default reports a test failure.
    std::function<void(const ShownDialog &)> onUnexpected;

    int messageBox(QWidget *, const QString &text, const QString &caption, int style) override;
    QString openFileName(QWidget *, const QString &caption, const QString &, const QString &) override;
    QStringList openFileNames(QWidget *, const QString &caption, const QString &, const QString &) override;
    QString saveFileName(QWidget *, const QString &caption, const QString &, const QString &) override;
    QString folder(QWidget *, const QString &caption, const QString &) override;
    QColor colour(QWidget *, const QColor &) override;

private:
    QVariant take(const ShownDialog &d);
    QQueue<QVariant> m_answers;
    QList<ShownDialog> m_shown;
    int m_unexpected = 0;
    DialogService *m_previous = nullptr;
};

} // namespace pellor::ui
