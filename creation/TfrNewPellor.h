#pragma once
// TfrNewPellor: creates one empty inquiry sheet (CreateNullPellor, the editor's
// "新增(&N)..."). The user confirms a proposed number and a salesperson; OK runs
// "sp_Insert_Pellor_ByNull;1" and closes with the new sheet's key as the
// result, which the export then opens in the editor. A refusal of the procedure
// is shown and keeps the dialog open with what was entered.
//
// The copy dialog (TfrPellor_Copy) is this window with another caption and
// another procedure.
#include "frame/ModuleWindows.h"
#include "frame/TEditForm.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace pellor::db {
class Connection;
}

namespace pellor::frame {
class TFileMap;
}

namespace pellor::creation {
class QuoteNoGuard;
}

namespace pellor {

class TfrNewPellor : public TEditForm, public frame::CreationDialog {
    Q_OBJECT
public:
    // Opens the window's connection from line 4 of the shared map and proposes a
    // number. A failure to connect is thrown; no window is left behind.
    explicit TfrNewPellor(QWidget *owner = nullptr);
    ~TfrNewPellor() override;

    // ---- what CreateNullPellor calls ----
    // Stores the user, shows his name as the maker, fills the salesperson list
    // with every user name and selects his.
    void startUp(int userId) override;
    int showModal() override { return exec(); }
    // Key of the created sheet; 0 while none was created.
    int resultKey() const override { return m_result; }

    int userId() const { return m_userId; }

    // ---- handlers (callable without showing the window) ----
    // "...": replaces the number by the successor of the highest number that
    // begins with what the box holds.
    void SpeedButton1Click();
    // OK is enabled exactly while number, salesperson and maker are all non-empty.
    void updateOkEnabled();
    // The check made when the number box is left; true when the number may be used.
    bool edQuoteNoExit();
    // OK: creates the sheet; closes with modal result 1 on success, stays open
    // (result 0) after a refusal, which was shown.
    void btnOkClick();
    void cxButton2Click();

    // ---- components (designed names) ----
    frame::TFileMap *FileMap1 = nullptr;
    db::Connection *ADOConnection1 = nullptr;
    QLineEdit *edQuoteNo = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QComboBox *edProjector = nullptr;
    QLineEdit *edUserName = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *cxButton2 = nullptr;

protected:
    // What OK runs: the procedure with the dialog's values. Returns the new key
    // (below 1: none) and sets refusal to the procedure's trimmed error text.
    virtual int CreateSheet(QString &refusal);

private:
    void buildControls();
    void fillUsers();

    creation::QuoteNoGuard *m_guard = nullptr;
    int m_userId = 0;
    int m_result = 0;
};

} // namespace pellor
