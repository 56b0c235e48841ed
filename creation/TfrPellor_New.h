#pragma once
// TfrPellor_New: the new-quotation wizard behind NewPellor (the editor's
// "新增精灵(&W)..."). It creates inquiry sheets in one of three ways:
//   Empty        one empty sheet under a number the user confirms;
//   Copy         one sheet copied from a sheet picked in a list, under a new number;
//   ByQuotation  one sheet per supplier of the goods of an export quotation picked
//                in a list (the procedure numbers them itself).
// The rows are written by the suite's procedures; the wizard collects their
// inputs, checks the number and shows what was created. The key of the sheet to
// open afterwards is resultKey(): set by each creation and by the current row of
// the results list, never cleared, so a sheet created on the way is opened
// however the wizard is closed. Created sheets stay whatever the user does later.
//
// Pages in order: pgWelcome, pgMethod, pgQuoteNo, pgPellorList, pgQuoteList,
// pgResults, pgOver. The wizard is a plain dialog (not one of the module's
// window bases): a page stack with the frame's buttons below it.
#include "frame/ModuleWindows.h"

#include <QDialog>
#include <QString>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;

namespace pellor::db {
class Connection;
class DataSet;
}

namespace pellor::frame {
class DbGrid;
class TFileMap;
}

namespace pellor::creation {
class QuoteNoGuard;
}

namespace pellor {

class TfrPellor_New : public QDialog, public frame::CreationDialog {
    Q_OBJECT
public:
    enum Method { Empty, Copy, ByQuotation };

    static constexpr int HelpContext = 2059;
    static constexpr int PellorDocument = 9;   // rights document type of inquiry sheets
    static constexpr int EquoteDocument = 2;   // ... of export quotations

    // Opens the window's connection from line 4 of the shared map and proposes a
    // first number. A failure to connect is thrown; no window is left behind.
    explicit TfrPellor_New(QWidget *owner = nullptr);
    ~TfrPellor_New() override;

    // ---- what NewPellor calls ----
    // Stores the user and fills the salesperson list, his own name selected.
    void startUp(int userId) override;
    int showModal() override { return exec(); }
    int resultKey() const override { return m_result; }

    int userId() const { return m_userId; }
    Method method() const;
    void setMethod(Method m);
    QWidget *currentPage() const;

    // ---- handlers (the rules; callable without showing the wizard) ----
    // The frame's buttons. Next runs the rule of the current page and moves on
    // only when it allows; Back goes to the page before (the method page from
    // the lists and the results).
    void btnNextClick();
    void btnBackClick();
    void btnFinishClick();
    // Asks "您确定要退出本向导吗?"; Yes closes the wizard with modal result 2.
    void btnCancelClick();
    // "...": the number box gets the successor of the highest number that
    // begins with what it holds.
    void spbFetchNoClick();
    // The check made when the number box is left; true when the number may be used.
    bool edNewQuoteNoExit();
    // "检索(&S)" of the two lists: the host's filter, the deletion mark and the
    // user's rights, ordered by number. False when the host's filter dialog was
    // cancelled or the search failed (the error was shown).
    bool btnClearClick();
    bool SpeedButton2Click();
    // The quick filters of the two lists (fetched rows only, no new query).
    void edPellorNoChange();
    void edQuoteNoChange();
    // F1 and "帮助(&H)".
    void actHelpExecute();

    // ---- statements and texts ----
    static QString pellorStatement();
    static QString equoteStatement();
    static QString resultsStatement() { return pellorStatement(); }
    // The statement a search of a list runs for the host's condition (blank: none).
    QString PellorSearchStatement(const QString &hostCondition);
    QString EquoteSearchStatement(const QString &hostCondition);
    // The client filter of a typed quick-filter text ("" for a blank text). A
    // quote typed is doubled, so it is a character of the number and never
    // breaks the filter.
    static QString quickFilterText(const QString &typed);
    // The keys of the procedure's list "(12,13,14)"; empty when the text is
    // not a parenthesised list of whole numbers.
    static QList<int> parseKeySet(const QString &set);
    // "..\Help\Tradewell.chm" from the host's folder.
    static QString helpFile();

    // ---- components (designed names) ----
    frame::TFileMap *FileMap1 = nullptr;
    db::Connection *ADOConnection1 = nullptr;
    db::DataSet *qryPellor = nullptr;
    db::DataSet *qryEquote = nullptr;
    db::DataSet *qryResults = nullptr;
    db::DataSet *qryTemp = nullptr;

    QStackedWidget *PageControl = nullptr;
    QWidget *pnlHeader = nullptr;
    QLabel *lblHeaderTitle = nullptr;
    QLabel *lblHeaderSubtitle = nullptr;
    QWidget *pgWelcome = nullptr;
    QWidget *pgMethod = nullptr;
    QWidget *pgQuoteNo = nullptr;
    QWidget *pgPellorList = nullptr;
    QWidget *pgQuoteList = nullptr;
    QWidget *pgResults = nullptr;
    QWidget *pgOver = nullptr;

    // the frame's buttons
    QPushButton *btnFirst = nullptr;
    QPushButton *btnLast = nullptr;
    QPushButton *btnBack = nullptr;
    QPushButton *btnNext = nullptr;
    QPushButton *btnFinish = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;
    QAction *actHelp = nullptr;

    // pgMethod
    QRadioButton *rbEmpty = nullptr;
    QRadioButton *rbCopy = nullptr;
    QRadioButton *rbByQuotation = nullptr;
    QComboBox *ComboBox1 = nullptr;
    // pgQuoteNo
    QLineEdit *edNewQuoteNo = nullptr;
    QToolButton *spbFetchNo = nullptr;
    // pgPellorList
    QLineEdit *edPellorNo = nullptr;
    QPushButton *btnClear = nullptr;
    frame::DbGrid *dgQuote = nullptr;
    // pgQuoteList
    QLineEdit *edQuoteNo = nullptr;
    QPushButton *SpeedButton2 = nullptr;
    frame::DbGrid *dxDBGrid1 = nullptr;
    // pgResults
    frame::DbGrid *dxDBGrid2 = nullptr;
    // pgOver
    QLabel *lblNewQuoteNo = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildControls();
    QWidget *buildWelcomePage();
    QWidget *buildMethodPage();
    QWidget *buildQuoteNoPage();
    QWidget *buildPellorListPage();
    QWidget *buildQuoteListPage();
    QWidget *buildResultsPage();
    QWidget *buildOverPage();
    void setUpGrid(frame::DbGrid *grid, db::DataSet *ds, const QStringList &fields, const QStringList &labels);

    void goToPage(QWidget *page);
    void updateButtons();
    bool nextOnMethod();
    bool nextOnQuoteNo();
    bool nextOnPellorList();
    bool nextOnQuoteList();
    // Empty: "sp_Insert_Pellor_ByNull;1"; Copy: "sp_Insert_Pellor_ByCopy;1" from
    // the current inquiry row. True when a sheet was created (its key is then
    // the result).
    bool createOneSheet(Method how);
    void openResults(const QList<int> &keys);
    void qryResultsAfterScroll();
    bool search(db::DataSet *list, const QString &statement);
    int currentKey(db::DataSet *ds, const QString &keyField) const;

    QFrame *m_headerLine = nullptr;
    creation::QuoteNoGuard *m_guard = nullptr;
    int m_userId = 0;
    int m_result = 0;
    QString m_basePellor;
    QString m_baseEquote;
    QString m_baseResults;
};

} // namespace pellor
