/*
 * Turns Windows-style message box numbers into Qt dialogs and routes every dialog through one
 * replaceable service. layoutForStyle decodes the number into buttons, default, escape button and
 * icon; QtDialogService::messageBox builds a QMessageBox from that layout and maps the clicked
 * widget back to its result number. File dialogs convert pair-form filters with toQtFilter.
 * dialogs() returns an installed service or a function-local QtDialogService. A one-shot filter
 * index kept in a file-level variable is consumed by the next openFileName.
 */
#include "platform/ui/DialogService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QHash>
#include <QMessageBox>
#include <QPushButton>

namespace pellor::ui {

namespace {

// Not owned; set by setDialogService, and null means dialogs() falls back to the real service.
DialogService *g_service = nullptr;

// Retry and Ignore fall to ActionRole. The role only places the button; the result comes from the
// hash in messageBox.
QMessageBox::ButtonRole roleFor(int result)
{
    switch (result) {
    case IdOk:
    case IdYes:
        return QMessageBox::AcceptRole;
    case IdNo:
        return QMessageBox::NoRole;
    case IdCancel:
    case IdAbort:
        return QMessageBox::RejectRole;
    default:
        return QMessageBox::ActionRole;
    }
}

// layoutForStyle has already reduced unknown icon bits to 0, which maps to NoIcon.
QMessageBox::Icon qtIcon(int icon)
{
    switch (icon) {
    case Style::IconError:
        return QMessageBox::Critical;
    case Style::IconQuestion:
        return QMessageBox::Question;
    case Style::IconWarning:
        return QMessageBox::Warning;
    case Style::IconInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// Without an owner the active window is used; when that is null too, the dialog has no parent.
QWidget *parentFor(QWidget *owner)
{
    return owner ? owner : QApplication::activeWindow();
}

} // namespace

MessageBoxLayout layoutForStyle(int style)
{
    MessageBoxLayout l;
    // Only the low four bits choose the buttons; 6 to 15 fall to OK alone.
    switch (style & 0x0F) {
    case Style::OkCancel:
        l.buttons = {IdOk, IdCancel};
        break;
    case Style::AbortRetryIgnore:
        l.buttons = {IdAbort, IdRetry, IdIgnore};
        break;
    case Style::YesNoCancel:
        l.buttons = {IdYes, IdNo, IdCancel};
        break;
    case Style::YesNo:
        l.buttons = {IdYes, IdNo};
        break;
    case Style::RetryCancel:
        l.buttons = {IdRetry, IdCancel};
        break;
    default:
        l.buttons = {IdOk};
        break;
    }
    // A default beyond the last button falls back to the first, as on Windows.
    const int index = (style & 0xF00) >> 8;
    // Example 305: the low bits are 1 (OK/Cancel), (305 & 0xF00) >> 8 is 1 so Cancel is the
    // default, and the icon bits are 48, a warning.
    l.defaultButton = index < l.buttons.size() ? l.buttons.at(index) : l.buttons.first();
    // Yes/No and Abort/Retry/Ignore get 0, meaning Esc picks no button.
    if (l.buttons.contains(IdCancel))
        l.escapeButton = IdCancel;
    else if (l.buttons == QList<int>{IdOk})
        l.escapeButton = IdOk;
    else
        l.escapeButton = 0;
    // Only the four known icon values pass; for example, 80 (64 + 16) shows no icon.
    const int icon = style & 0xF0;
    l.icon = (icon == Style::IconError || icon == Style::IconQuestion || icon == Style::IconWarning
              || icon == Style::IconInformation) ? icon : 0;
    return l;
}

QString buttonText(int result)
{
    switch (result) {
    case IdOk:
        return QStringLiteral("确定");
    case IdCancel:
        return QStringLiteral("取消");
    case IdAbort:
        return QStringLiteral("中止(&A)");
    case IdRetry:
        return QStringLiteral("重试(&R)");
    case IdIgnore:
        return QStringLiteral("忽略(&I)");
    case IdYes:
        return QStringLiteral("是(&Y)");
    case IdNo:
        return QStringLiteral("否(&N)");
    default:
        return {};
    }
}

// Text without "|" is taken to be in Qt form already and returned unchanged. Otherwise parts are
// read in pairs of description and patterns, and an unpaired last part is dropped:
// "Text|*.txt;*.log|All|*.*" gives "Text (*.txt *.log);;All (*)".
QString toQtFilter(const QString &filter)
{
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &p : patterns) {
            p = p.trimmed();
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");
        }
        // Qt reads the patterns from the last parentheses, so a description that
        // already shows them keeps them.
        out << parts.at(i).trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' '))
                   + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

int QtDialogService::messageBox(QWidget *owner, const QString &text, const QString &caption, int style)
{
    const MessageBoxLayout l = layoutForStyle(style);
    QMessageBox box(parentFor(owner));
    box.setWindowTitle(caption);
    box.setTextFormat(Qt::PlainText);   // texts show as written, "<" included
    box.setText(text);
    box.setIcon(qtIcon(l.icon));
    QHash<QAbstractButton *, int> results;
    for (int id : l.buttons) {
        // Each button's result is kept against its widget, so mapping the click back depends on
        // neither the order nor the role of the buttons.
        QPushButton *b = box.addButton(buttonText(id), roleFor(id));
        results.insert(b, id);
        if (id == l.defaultButton)
            box.setDefaultButton(b);
        if (id == l.escapeButton)
            box.setEscapeButton(b);
    }
    box.exec();
    // A null or unknown clicked button gives 0.
    const int chosen = results.value(box.clickedButton(), 0);
    if (chosen)
        return chosen;
    // Closed without a button: the answer Esc would give, else the last button.
    return l.escapeButton ? l.escapeButton : l.buttons.last();
}

namespace {
// -1 means no filter has been asked for.
int s_preselectedFilter = -1;
}

void preselectFilter(int index)
{
    s_preselectedFilter = index;
}

int takePreselectedFilter()
{
    // Reading clears the index, so only one dialog uses it.
    const int i = s_preselectedFilter;
    s_preselectedFilter = -1;
    return i;
}

QString QtDialogService::openFileName(QWidget *owner, const QString &caption, const QString &dir,
                                      const QString &filter)
{
    const QString qtFilter = toQtFilter(filter);
    // Only openFileName takes the index, so one set before openFileNames or saveFileName waits for
    // the next openFileName. An index past the last entry gives an empty string, and the dialog
    // then opens with no preselection.
    const int preselected = takePreselectedFilter();
    QString selected;
    if (preselected >= 0)
        selected = qtFilter.split(QStringLiteral(";;")).value(preselected);
    return QFileDialog::getOpenFileName(parentFor(owner), caption, dir, qtFilter,
                                        selected.isEmpty() ? nullptr : &selected);
}

QStringList QtDialogService::openFileNames(QWidget *owner, const QString &caption, const QString &dir,
                                           const QString &filter)
{
    return QFileDialog::getOpenFileNames(parentFor(owner), caption, dir, toQtFilter(filter));
}

QString QtDialogService::saveFileName(QWidget *owner, const QString &caption, const QString &dir,
                                      const QString &filter)
{
    return QFileDialog::getSaveFileName(parentFor(owner), caption, dir, toQtFilter(filter));
}

QString QtDialogService::folder(QWidget *owner, const QString &caption, const QString &dir)
{
    return QFileDialog::getExistingDirectory(parentFor(owner), caption, dir);
}

QColor QtDialogService::colour(QWidget *owner, const QColor &initial)
{
    return QColorDialog::getColor(initial, parentFor(owner));
}

DialogService &dialogs()
{
    // Created on first use and kept until the program ends; an installed service takes precedence
    // over it without replacing it.
    static QtDialogService real;
    return g_service ? *g_service : real;
}

void setDialogService(DialogService *service)
{
    g_service = service;
}

int messageBox(QWidget *owner, const QString &text, const QString &caption, int style)
{
    return dialogs().messageBox(owner, text, caption, style);
}

} // namespace pellor::ui
