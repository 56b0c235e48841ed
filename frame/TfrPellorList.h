#pragma once
// TfrPellorList: the modal list of inquiry sheets behind ListPellor. The user
// sets search conditions through the host's filter dialog (btnFind), narrows
// the loaded rows by typing the beginning of a sheet number (Edit1), and picks
// one sheet; ListPellor reads its key (column Pellor) after a modal result of 1.
//
// The window owns its connection (line 4 of the shared map) and opens nothing
// at creation: the grid stays empty until the first search. A search lists the
// sheets that are not deleted, match the host's condition and, for a user who
// is not a super user, carry his right 1 (AppendRightsFilter), ordered by
// number. The quick filter works on the loaded rows only; it never queries.
//
// The grid's column layout (order, widths, hidden columns) is kept in the user
// store under "\Software\Halvern\Corvanta\Pellor\ListGrid": restored at
// creation, saved when the window goes. Its header's popup menu shows and hides
// columns.
#include "frame/ModuleWindows.h"
#include "frame/TEditForm.h"

#include "platform/db/ConnectionString.h"

#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace pellor::db {
class Connection;
class DataSet;
}

namespace pellor::frame {
class DbGrid;
class NoticeBar;
class SheetWatch;
class TFileMap;
struct SheetNotice;
}

namespace pellor {

class TfrPellorList : public TEditForm, public frame::ListWindow {
    Q_OBJECT
public:
    // Client size of the designed dialog.
    static constexpr int DesignedWidth = 536;
    static constexpr int DesignedHeight = 336;
    // Document type of an inquiry sheet in the rights tables.
    static constexpr int DocumentType = 9;

    // Connects to line 4 of the shared map "Unique & Common name"; a failure is
    // thrown and no window is left behind.
    explicit TfrPellorList(QWidget *owner = nullptr);
    ~TfrPellorList() override;

    // ---- frame::ListWindow (what ListPellor calls) ----
    void setUser(int userId) override { m_user = userId; }
    int showModal() override { return exec(); }
    // Key of the current row; 0 when nothing is listed.
    int currentPellor() const override;

    int user() const { return m_user; }
    // The designed statement in the given backend's spelling (without where and
    // order clause); the search appends to it.
    static QString designedStatement(db::Provider provider);
    QString baseStatement() const { return m_baseStatement; }

    // ---- handlers ----
    // Asks the host's filter dialog for a condition and searches with it. False
    // when the dialog was cancelled (the grid keeps what it shows) or the search
    // failed (the error was shown; the dialog stays open).
    bool btnFindClick();
    // The search itself with the host's condition (blank: none). Database
    // errors are thrown.
    void Search(const QString &hostCondition);
    // The statement a search runs for the host's condition (reads the user's
    // super-user mark through qryTemp).
    QString SearchStatement(const QString &hostCondition);
    // Quick filter on the loaded rows, from the search box's text.
    void Edit1Change();
    // OK and double click: closes with modal result 1 only on a listed sheet.
    void btnOkClick();

    // The client filter for a typed search text: "QuoteNo Like '<TEXT>%'" with
    // the text upper-cased and trimmed, empty for a blank text. A quote typed
    // into the box is doubled, so it matches a quote in the number literally and
    // never makes the filter malformed; '%', '*', '_' and '?' keep their
    // wildcard meaning.
    static QString quickFilterText(const QString &typed);

    // ---- columns ----
    // The grid's columns by field name, in designed order (hidden ones included).
    static QStringList gridColumns();
    static QString gridLayoutKey() { return QStringLiteral("\\Software\\Halvern\\Corvanta\\Pellor\\ListGrid"); }
    bool isColumnShown(const QString &field) const;
    // The popup's rule: the last shown column cannot be hidden.
    void setColumnShown(const QString &field, bool shown);
    // The header's popup menu, one checkable item per column, rebuilt to the
    // current state on each call.
    QMenu *columnPopup();

    // The grid is a browser: it never accepts edits, whatever the window's state.
    void SetEditable(bool editable) override;

protected:
    // Enter on the grid chooses the current row, as the default button OK
    // does; elsewhere the base's rule (Enter moves to the next control).
    bool FormKeyPress(QWidget *focused, QKeyEvent *event) override;

public:
    // ---- live notice of other workstations' saves (frame/TfrPellorList_Live.cpp) ----
    // A listed sheet was saved or deleted elsewhere: the bar says which, by whom and when.
    void SheetChanged(const frame::SheetNotice &notice);
    // The bar's "刷新": runs the last search again and stays on the current sheet
    // (the first row when it is no longer listed).
    void NoticeRefreshClick();
    frame::SheetWatch *sheetWatch = nullptr;   // running once rows are listed
    frame::NoticeBar *noticeBar = nullptr;

    // ---- components (designed names) ----
    frame::TFileMap *FileMap1 = nullptr;
    db::Connection *ADOConnection1 = nullptr;
    db::DataSet *qryDBGrid = nullptr;
    db::DataSet *qryTemp = nullptr;       // the rights filter's look-ups
    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    frame::DbGrid *dxDBGrid1 = nullptr;
    QPushButton *btnFind = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    QMenu *pmColumns = nullptr;

private:
    void buildControls();
    void setUpGrid();
    void qryDBGridAfterOpen();
    void wireLive();

    int m_user = 0;
    QString m_baseStatement;
};

} // namespace pellor
