#pragma once
// Every message box, file, folder and colour dialog of the module goes through
// one service, so texts read exactly as designed and tests can answer them.
//
// Message boxes keep the Windows style numbers: buttons (low 4 bits)
//   0 OK, 1 OK/Cancel, 2 Abort/Retry/Ignore, 3 Yes/No/Cancel, 4 Yes/No, 5 Retry/Cancel
// icon 16 stop/error, 32 question, 48 exclamation/warning, 64 information;
// default button 0 first, 256 second, 512 third.  305 = 1 + 48 + 256.
// Other bits (modality, topmost) are accepted and have no effect. An unknown
// button number shows OK alone.
//
// File dialog filters may be given in Qt's form ("Excel (*.xls *.xlsx);;所有文件 (*)")
// or in the pair form of the original windows ("Excel文件|*.xls;*.xlsx|所有文件|*.*").
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

namespace pellor::ui {

// Results as Windows returns them.
enum MsgResult { IdOk = 1, IdCancel = 2, IdAbort = 3, IdRetry = 4, IdIgnore = 5, IdYes = 6, IdNo = 7 };

namespace Style {
constexpr int Ok = 0, OkCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5;
constexpr int IconError = 16, IconQuestion = 32, IconWarning = 48, IconInformation = 64;
constexpr int DefButton2 = 256, DefButton3 = 512;
}

class DialogService {
public:
    virtual ~DialogService() = default;
    virtual int messageBox(QWidget *owner, const QString &text, const QString &caption, int style) = 0;
    // Empty result: cancelled.
    virtual QString openFileName(QWidget *owner, const QString &caption, const QString &dir,
                                 const QString &filter) = 0;
    virtual QStringList openFileNames(QWidget *owner, const QString &caption, const QString &dir,
                                      const QString &filter) = 0;
    virtual QString saveFileName(QWidget *owner, const QString &caption, const QString &dir,
                                 const QString &filter) = 0;
    virtual QString folder(QWidget *owner, const QString &caption, const QString &dir) = 0;
    // Invalid colour: cancelled.
    virtual QColor colour(QWidget *owner, const QColor &initial) = 0;
};

// What a style number shows: the buttons in order (as results), the one that is
// the default, the one Esc or the close box answers (0: the box cannot be closed
// that way, as with Yes/No), and the icon (0, 16, 32, 48 or 64).
struct MessageBoxLayout {
    QList<int> buttons;
    int defaultButton = IdOk;
    int escapeButton = IdOk;
    int icon = 0;
};
MessageBoxLayout layoutForStyle(int style);
// The caption of a button as the module's boxes show it ("确定", "取消", "是(&Y)" ...).
QString buttonText(int result);
// A filter in either form turned into Qt's form.
QString toQtFilter(const QString &filter);

// The real service on QMessageBox, QFileDialog and QColorDialog.
class QtDialogService : public DialogService {
public:
    int messageBox(QWidget *owner, const QString &text, const QString &caption, int style) override;
    QString openFileName(QWidget *owner, const QString &caption, const QString &dir,
                         const QString &filter) override;
    QStringList openFileNames(QWidget *owner, const QString &caption, const QString &dir,
                              const QString &filter) override;
    QString saveFileName(QWidget *owner, const QString &caption, const QString &dir,
                         const QString &filter) override;
    QString folder(QWidget *owner, const QString &caption, const QString &dir) override;
    QColor colour(QWidget *owner, const QColor &initial) override;
};

// The process-wide service: the real Qt dialogs unless a test installed another.
DialogService &dialogs();
// Installs a service (the caller keeps ownership); nullptr restores the real one.
void setDialogService(DialogService *service);

// The entry of the filter (counting from 0) that the next open-file dialog shows
// first; used once, then forgotten. Scripted services may ignore it.
void preselectFilter(int index);
int takePreselectedFilter();   // -1 when none was asked for

// Shorthands used by the windows.
int messageBox(QWidget *owner, const QString &text, const QString &caption, int style);
inline void info(QWidget *owner, const QString &text, const QString &caption = QStringLiteral("提示"))
{ messageBox(owner, text, caption, Style::Ok | Style::IconInformation); }
inline void warning(QWidget *owner, const QString &text, const QString &caption = QStringLiteral("错误"))
{ messageBox(owner, text, caption, Style::Ok | Style::IconWarning); }

} // namespace pellor::ui
