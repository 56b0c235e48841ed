#include "frame/TfrmParent.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

namespace pellor {

TfrmParent::TfrmParent(QWidget *owner) : QDialog(owner)
{
    setFont(defaultFont());
    // A window of the module is a window of its own (minimise, maximise), not a
    // sheet glued to its owner.
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Key preview: the window sees key presses before the focused control does.
    qApp->installEventFilter(this);
}

TfrmParent::~TfrmParent()
{
    qApp->removeEventFilter(this);
}

QFont TfrmParent::defaultFont()
{
    QFont f;
    // "宋体" where it exists; the system's CJK fonts stand in for it elsewhere.
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"),
                   QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                   QStringLiteral("Noto Sans SC")});
    f.setPointSize(9);
    return f;
}

void TfrmParent::setMinTrackWidth(int w)
{
    m_minTrackWidth = w;
    applyMinTrack();
}

void TfrmParent::setMinTrackHeight(int h)
{
    m_minTrackHeight = h;
    applyMinTrack();
}

void TfrmParent::setMinTrack(int w, int h)
{
    m_minTrackWidth = w;
    m_minTrackHeight = h;
    applyMinTrack();
}

void TfrmParent::applyMinTrack()
{
    if (m_minTrackWidth >= 1 && m_minTrackHeight >= 1)
        setMinimumSize(m_minTrackWidth, m_minTrackHeight);
    else
        setMinimumSize(0, 0);
}

bool TfrmParent::enterMovesFocus(const QWidget *focused)
{
    if (!focused)
        return false;
    for (const QWidget *w = focused; w; w = w->parentWidget()) {
        if (w->property("keepsEnter").toBool())
            return false;
        // A cell editor lives inside the grid's viewport: Enter ends the cell edit.
        if (qobject_cast<const QAbstractItemView *>(w))
            return false;
        if (w->isWindow())
            break;
    }
    if (qobject_cast<const QPlainTextEdit *>(focused) || qobject_cast<const QTextEdit *>(focused))
        return false;
    if (qobject_cast<const QPushButton *>(focused))
        return false;
    return true;
}

bool TfrmParent::FormKeyPress(QWidget *focused, QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (!enter || mods != Qt::NoModifier || !enterMovesFocus(focused))
        return false;
    focusNextChild();
    return true;
}

bool TfrmParent::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        // Only the first delivery (to the focused control) of a key inside this window.
        if (w == QApplication::focusWidget() && w->window() == this) {
            if (FormKeyPress(w, static_cast<QKeyEvent *>(event)))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmParent::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        if (m_cancelButton && m_cancelButton->isEnabled() && m_cancelButton->isVisible())
            m_cancelButton->click();
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // No default button: Enter belongs to the controls (see FormKeyPress).
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TfrmParent::done(int r)
{
    setResult(r);
    if (!FormCloseQuery()) {
        setResult(mrNone);
        return;
    }
    QDialog::done(r);
}

void TfrmParent::reject()
{
    done(mrCancel);
}

void TfrmParent::showEvent(QShowEvent *event)
{
    if (!m_centred && isWindow()) {
        m_centred = true;
        QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
        if (s) {
            QRect r = frameGeometry();
            r.moveCenter(s->availableGeometry().center());
            move(r.topLeft());
        }
    }
    QDialog::showEvent(event);
}

} // namespace pellor
