#include "creation/QuoteNumbering.h"

#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/StoredProc.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTimer>

namespace pellor::creation {

QString HighestQuoteNo(db::Connection &connection, const QString &typed)
{
    const QString prefix = typed.toLower().trimmed();
    // Ordered without regard to case, as the numbers' uniqueness is: "xj-9" and
    // "XJ-10" are one series.
    QString sql = QStringLiteral("SELECT QuoteNo FROM Pellor ");
    QVariantMap params;
    if (!prefix.isEmpty()) {
        sql += QStringLiteral(" WHERE Lower(QuoteNo) LIKE :Prefix || '%' ESCAPE '\\'");
        params.insert(QStringLiteral("Prefix"), db::Dialect::escapeLike(prefix));
    }
    sql += QStringLiteral(" ORDER BY Lower(QuoteNo) DESC LIMIT 1");
    const QVariant v = connection.scalar(sql, params);
    return v.isValid() ? v.toString() : QString();
}

QString FetchQuoteNo(db::Connection &connection, const QString &typed)
{
    const QString current = HighestQuoteNo(connection, typed);
    db::StoredProc proc(&connection);
    proc.setProcName(QStringLiteral("sp_GetNextSN;1"));
    proc.refreshParams();
    proc.setParam(QStringLiteral("@CURRENTSN"), current);
    proc.setDirection(QStringLiteral("@NEXTSN"), db::ParamDirection::Output);
    proc.execProc();
    return proc.paramValue(QStringLiteral("@NEXTSN")).toString().trimmed();
}

bool QuoteNoTaken(db::Connection &connection, const QString &quoteNo)
{
    return connection
        .scalar(QStringLiteral("SELECT Pellor FROM Pellor WHERE UPPER(QuoteNo) = UPPER(:fNo)"),
                {{QStringLiteral("fNo"), quoteNo.trimmed()}})
        .isValid();
}

QString QuoteNoExitMessage(db::Connection &connection, const QString &text)
{
    if (text.trimmed().isEmpty())
        return EmptyQuoteNoText();
    if (QuoteNoTaken(connection, text))
        return DuplicateQuoteNoText();
    return QString();
}

// ---------------------------------------------------------------- QuoteNoGuard

QuoteNoGuard::QuoteNoGuard(QLineEdit *box, Check check, QObject *parent)
    : QObject(parent ? parent : box), m_box(box), m_boxObject(box), m_check(std::move(check))
{
    box->installEventFilter(this);
}

void QuoteNoGuard::addExempt(QWidget *widget)
{
    m_exempt << widget;
}

bool QuoteNoGuard::exempt(const QWidget *focusTarget) const
{
    for (const QPointer<QWidget> &w : m_exempt)
        if (w && w == focusTarget)
            return true;
    return false;
}

bool QuoteNoGuard::checkNow()
{
    if (!m_box || !m_check)
        return true;
    QString refusal;
    try {
        refusal = m_check(m_box->text());
    } catch (const std::exception &e) {
        // The number could not be looked up: say so, and let the creating
        // procedure judge the number later.
        ui::warning(m_box->window(), QString::fromUtf8(e.what()));
        return true;
    }
    if (refusal.isEmpty())
        return true;
    m_busy = true;
    ui::messageBox(m_box->window(), refusal, QStringLiteral("提示"),
                   ui::Style::Ok | ui::Style::IconInformation);
    m_box->setFocus(Qt::OtherFocusReason);
    m_box->selectAll();
    m_busy = false;
    return false;
}

void QuoteNoGuard::dropNextPress()
{
    if (m_dropPress)
        return;
    m_dropPress = true;
    qApp->installEventFilter(this);
    // The press that moved the focus is delivered right after the focus change;
    // anything later is the user's next click and goes through.
    QTimer::singleShot(0, this, [this] {
        m_dropPress = false;
        qApp->removeEventFilter(this);
    });
}

bool QuoteNoGuard::eventFilter(QObject *watched, QEvent *event)
{
    // The box is compared by address only: while it is being destroyed it is no
    // longer a line edit, and the events it still gets are not the user's.
    QObject *const boxObject = m_boxObject;
    QLineEdit *const box = boxObject ? qobject_cast<QLineEdit *>(boxObject) : nullptr;
    if (m_dropPress && watched != boxObject
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        && watched->isWidgetType() && box
        && static_cast<QWidget *>(watched)->window() == box->window()) {
        m_dropPress = false;
        return true;
    }
    if (watched != boxObject || !box)
        return false;

    if (event->type() == QEvent::FocusIn) {
        // After the click that focused the box has placed the cursor.
        QTimer::singleShot(0, box, [guarded = m_box] {
            if (guarded && guarded->hasFocus())
                guarded->selectAll();
        });
        box->selectAll();
    } else if (event->type() == QEvent::FocusOut && !m_busy) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        const bool withinWindow = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                                  || reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason
                                  || reason == Qt::OtherFocusReason;
        // Qt has already made the target the focus widget when the box hears of it.
        QWidget *target = QApplication::focusWidget();
        if (!withinWindow || !target || target == box || target->window() != box->window()
            || exempt(target) || (m_active && !m_active()) || !box->isVisible())
            return false;
        if (checkNow())
            return false;
        if (reason == Qt::MouseFocusReason)
            dropNextPress();
        // The box has the focus again: its own focus-out handling (which drops
        // the selection) must not run.
        return true;
    }
    return false;
}

} // namespace pellor::creation
