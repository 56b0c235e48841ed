#pragma once
// TfrmParent: the base of the module's data windows.
//
// It is a QDialog, so a window can be shown modally (exec(), the modal result
// is what the export reads) or modelessly (show(), the editor). A window that
// needs a menu bar, tool bars and a status bar embeds a QMainWindow as a
// plain child (TEditForm::embedMainWindow() makes one that fills the window);
// everything inside it is still owned by the window, so SetEditable and the
// look of the controls reach it.
//
// Behaviour:
//  - Enter (Return or keypad Enter, no modifier) moves the focus to the next
//    control in tab order, the way a form with key preview does. It is left to
//    the control when the focused control is a multi-line box (QPlainTextEdit,
//    QTextEdit, DbMemo: Enter adds a line), a push button (Enter presses it),
//    a grid or a cell editor inside a grid (Enter ends the cell edit), or any
//    widget carrying the dynamic property "keepsEnter" = true.
//  - Escape closes the window only when a cancel button was set (it is then
//    clicked); otherwise it does nothing.
//  - MinTrackWidth/MinTrackHeight: when both are at least 1 the window cannot
//    be made smaller than that.
//  - Default font "宋体" 9 pt (the system's CJK font stands in when it is
//    missing), placed at the centre of the screen when first shown.
//  - Modal results keep the module's numbers: mrOk 1, mrCancel 2. The
//    title-bar close and reject() end with mrCancel. Every way of closing
//    (done(), accept(), reject(), close()) asks FormCloseQuery() first; when
//    it answers false the window stays open and the modal result is reset to 0.
#include <QAbstractButton>
#include <QDialog>
#include <QPointer>

namespace pellor {

enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                   mrYes = 6, mrNo = 7 };

class TfrmParent : public QDialog {
    Q_OBJECT
public:
    explicit TfrmParent(QWidget *owner = nullptr);
    ~TfrmParent() override;

    int MinTrackWidth() const { return m_minTrackWidth; }
    int MinTrackHeight() const { return m_minTrackHeight; }
    void setMinTrackWidth(int w);
    void setMinTrackHeight(int h);
    void setMinTrack(int w, int h);

    // Escape clicks this button (the button's Cancel property). nullptr: Escape does nothing.
    void setCancelButton(QAbstractButton *button) { m_cancelButton = button; }
    QAbstractButton *cancelButton() const { return m_cancelButton; }

    // The designed default font of the module's windows.
    static QFont defaultFont();

    // The key handling as a plain rule (tests and descendants): true when Enter
    // on this widget moves the focus on instead of reaching the widget.
    static bool enterMovesFocus(const QWidget *focused);

    void done(int r) override;
    void reject() override;

protected:
    // Asked before the window closes by any way; false keeps it open.
    virtual bool FormCloseQuery() { return true; }
    // The window's key handling with key preview: called for every key press
    // inside the window before the focused control sees it. Returning true
    // consumes the key. The default implements the Enter rule above.
    virtual bool FormKeyPress(QWidget *focused, QKeyEvent *event);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyMinTrack();
    int m_minTrackWidth = 0;
    int m_minTrackHeight = 0;
    bool m_centred = false;
    QPointer<QAbstractButton> m_cancelButton;
};

} // namespace pellor
