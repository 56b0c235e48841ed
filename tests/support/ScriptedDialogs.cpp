/*
 * Answers every dialog from a queue: each call builds a ShownDialog, take() records it and pops
 * the next queued answer, and the typed wrappers check that the answer fits the dialog. An empty
 * queue or an unfitting answer counts as unexpected and goes to onUnexpected if set, else fails
 * the current test, while the call still returns a harmless value so the code under test can
 * unwind.
 */
#include "tests/support/ScriptedDialogs.h"

#include <QTest>

namespace pellor::ui {

namespace {

QString describe(const ShownDialog &d)
{
    return QStringLiteral("%1 \"%2\" (caption \"%3\", style %4)").arg(d.kind, d.text, d.caption).arg(d.style);
}

void failTest(const ShownDialog &d, const QString &why)
{
    const QByteArray message = (why + QStringLiteral(": ") + describe(d)).toUtf8();
    qWarning("%s", message.constData());
    // QTest::qFail records the failure without leaving the dialog call, so execution carries on to
    // the caller's fallback return.
    QTest::qFail(message.constData(), __FILE__, __LINE__);
}

} // namespace

ScriptedDialogs::ScriptedDialogs() : m_previous(&dialogs())
{
    setDialogService(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    // The real service is installed as "none"; anything else was a test's own.
    setDialogService(dynamic_cast<QtDialogService *>(m_previous) ? nullptr : m_previous);
}

QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    for (const ShownDialog &d : m_shown)
        out << d.text;
    return out;
}

QVariant ScriptedDialogs::take(const ShownDialog &d)
{
    // Every dialog is recorded before the queue is checked, so unexpected ones also appear in
    // shown() and texts().
    m_shown.append(d);
    if (m_answers.isEmpty()) {
        ++m_unexpected;
        if (onUnexpected)
            onUnexpected(d);
        else
            failTest(d, QStringLiteral("unexpected dialog"));
        return {};
    }
    return m_answers.dequeue();
}

int ScriptedDialogs::messageBox(QWidget *, const QString &text, const QString &caption, int style)
{
    const ShownDialog d{QStringLiteral("message"), text, caption, style};
    // The layout's buttons decide both the fallback and which queued answers are accepted; e.g.
    // for a box with Yes and No the fallback is IdNo, and with neither Cancel nor No it is the
    // last button.
    const MessageBoxLayout layout = layoutForStyle(style);
    // The answer the code under test sees when the box was not expected: the one
    // that backs out (Cancel, else No, else the box's only button).
    const int fallback = layout.buttons.contains(IdCancel) ? IdCancel
                         : layout.buttons.contains(IdNo)   ? IdNo
                                                           : layout.buttons.last();
    const QVariant a = take(d);
    if (!a.isValid())
        return fallback;
    bool ok = false;
    const int answer = a.toInt(&ok);
    // An answer that is not an int, or an int the box has no button for, is counted as unexpected
    // even though it was already dequeued.
    if (!ok || !layout.buttons.contains(answer)) {
        // A queued answer the box cannot give means the box has the wrong buttons
        // (or the queue is out of step with the code).
        ++m_unexpected;
        if (onUnexpected)
            onUnexpected(d);
        else
            failTest(d, QStringLiteral("queued answer %1 is not a button of this box").arg(a.toString()));
        return fallback;
    }
    return answer;
}

namespace {
template <typename T>
T takeAs(ScriptedDialogs &self, const QVariant &a, const ShownDialog &d, int &unexpected)
{
    // An invalid value means take() found no answer and has already counted and reported it, so it
    // is not counted twice.
    if (!a.isValid())
        return T{};
    if (!a.canConvert<T>()) {
        ++unexpected;
        if (self.onUnexpected)
            self.onUnexpected(d);
        else
            failTest(d, QStringLiteral("queued answer has the wrong kind"));
        return T{};
    }
    return a.value<T>();
}
} // namespace

QString ScriptedDialogs::openFileName(QWidget *, const QString &caption, const QString &, const QString &)
{
    // File and folder dialogs use the caption as their text, so texts() lists captions for them.
    const ShownDialog d{QStringLiteral("open"), caption, caption, 0};
    return takeAs<QString>(*this, take(d), d, m_unexpected);
}

QStringList ScriptedDialogs::openFileNames(QWidget *, const QString &caption, const QString &, const QString &)
{
    const ShownDialog d{QStringLiteral("openMany"), caption, caption, 0};
    return takeAs<QStringList>(*this, take(d), d, m_unexpected);
}

QString ScriptedDialogs::saveFileName(QWidget *, const QString &caption, const QString &, const QString &)
{
    const ShownDialog d{QStringLiteral("save"), caption, caption, 0};
    return takeAs<QString>(*this, take(d), d, m_unexpected);
}

QString ScriptedDialogs::folder(QWidget *, const QString &caption, const QString &)
{
    const ShownDialog d{QStringLiteral("folder"), caption, caption, 0};
    return takeAs<QString>(*this, take(d), d, m_unexpected);
}

QColor ScriptedDialogs::colour(QWidget *, const QColor &)
{
    const ShownDialog d{QStringLiteral("colour"), QString(), QString(), 0};
    const QVariant a = take(d);
    if (!a.isValid())
        return QColor();
    return takeAs<QColor>(*this, a, d, m_unexpected);
}

} // namespace pellor::ui
