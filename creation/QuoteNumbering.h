#pragma once
// Numbers of new inquiry sheets, shared by the wizard, the empty-sheet dialog
// and the copy dialog.
//
// Fetching: the typed text (trimmed, lower-cased) is a prefix; the highest
// existing number that begins with it, compared without regard to case, goes
// to "sp_GetNextSN;1", whose answer is the proposal. An empty box proposes the
// successor of the highest number overall. The prefix is a bound parameter with
// its LIKE wildcards escaped, so a quote, '%' or '_' typed into the box is just
// a character of the number.
//
// A proposal is not reserved: the boxes check the number again when they are
// left, the wizard once more on Next, and the creating procedure has the last
// word.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QLineEdit;
class QWidget;

namespace pellor::db {
class Connection;
}

namespace pellor::creation {

// The highest number beginning with the typed prefix (any letter case); empty
// when there is none.
QString HighestQuoteNo(db::Connection &connection, const QString &typed);

// The number the "..." buttons put into the box: sp_GetNextSN on the highest
// number with the typed prefix, trimmed. Database failures are thrown.
QString FetchQuoteNo(db::Connection &connection, const QString &typed);

// True when a sheet carries this number. Numbers are unique without regard to
// case, so the comparison ignores case too.
bool QuoteNoTaken(db::Connection &connection, const QString &quoteNo);

// The texts of the check made when a number box is left.
inline QString EmptyQuoteNoText() { return QStringLiteral("询价单号不能为空,请重新输入!"); }
inline QString DuplicateQuoteNoText() { return QStringLiteral("询价单号重复,请重新输入!"); }

// What leaving a number box with this text says: EmptyQuoteNoText() for a blank
// text, DuplicateQuoteNoText() for a number in use, empty when the number may be
// used.
QString QuoteNoExitMessage(db::Connection &connection, const QString &text);

// The focus rules of a number box:
//  - entering it selects its whole text;
//  - leaving it for another control of the same window runs the check; a
//    refused number is shown (caption "提示", information icon), the box gets
//    the focus back with its text selected, and the mouse press that tried to
//    move the focus away is dropped (so a button clicked with a duplicate
//    number in the box is not pressed).
// The check is skipped while `active` (when given) answers false, when the focus
// goes to another window, and when it goes to one of the exempt widgets (the
// buttons that abandon the dialog: leaving a dialog is never blocked by the
// number box).
class QuoteNoGuard : public QObject {
    Q_OBJECT
public:
    using Check = std::function<QString(const QString &text)>;
    QuoteNoGuard(QLineEdit *box, Check check, QObject *parent = nullptr);

    void setActive(std::function<bool()> active) { m_active = std::move(active); }
    void addExempt(QWidget *widget);

    // The check as leaving the box runs it (message, focus back, text selected):
    // true when the number may be used.
    bool checkNow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool exempt(const QWidget *focusTarget) const;
    void dropNextPress();

    QPointer<QLineEdit> m_box;
    QPointer<QObject> m_boxObject;   // the same box, for comparing without a cast
    Check m_check;
    std::function<bool()> m_active;
    QList<QPointer<QWidget>> m_exempt;
    bool m_busy = false;
    bool m_dropPress = false;
};

} // namespace pellor::creation
