#pragma once
// TfrPellor_Main: the quotation editor. One window per process shows one inquiry
// sheet: its header on the tab "常规资料", its goods lines on "商品清单" (owned by
// PellorGoodsLines) and its linked files on "相关文档".
//
// Life: EditPellor creates it, then calls SetUser and LoadQuotation (every later
// call reuses it). The header is read-only until actModify; actSave writes the
// header row, the files and the lines in one transaction of the window's own
// connection; actCancel drops every pending change. Closing asks about unsaved
// changes, posts the window-closed message and frees the window.
//
// Saving: the header dataset writes its row when posted; the lines and files keep
// their changes in the client and are written after it, in the same transaction.
// When any write fails the transaction is rolled back at once (a write lock is
// never held while a message box waits) and the window goes back to where it was
// before the save: the header in edit with its changes, every pending line and
// file change still pending, so saving again retries the whole save.
#include "frame/ModuleWindows.h"
#include "frame/TEditForm.h"
#include "platform/db/DbError.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>

class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QToolButton;
class QWidget;

namespace pellor::db {
class Connection;
class DataSet;
class Field;
class StoredProc;
}

namespace pellor::frame {
class TFileMap;
class DbEdit;
class DbButtonEdit;
class DbMemo;
class DbCheckBox;
class DbDateEdit;
class DbComboBox;
class DbGrid;
class DbNavigator;
class DbImage;
class NoticeBar;
class SheetWatch;
struct SheetNotice;
}

namespace pellor {

class PellorGoodsLines;

namespace editor {
class StatusPanel;
}

class TfrPellor_Main : public TEditForm, public frame::EditorWindow {
    Q_OBJECT
public:
    // The designed size of the window (also its minimum size).
    static constexpr int DesignedWidth = 980;
    static constexpr int DesignedHeight = 660;
    // Document type of an inquiry sheet in the shared tables.
    static constexpr int DocumentType = 9;

    // Connects to line 4 of the shared map "Unique & Common name"; a failure to
    // connect is thrown and no window is left behind.
    explicit TfrPellor_Main(QWidget *owner = nullptr);
    ~TfrPellor_Main() override;

    // ---- frame::EditorWindow (what EditPellor calls) ----
    QWidget *widget() override { return this; }
    void setUser(int userId) override { SetUser(userId); }
    void loadQuotation(int pellorId) override { LoadQuotation(pellorId); }

    // ---- window operations ----
    // Stores the user and makes them the process-wide current user.
    void SetUser(int user);
    // Asks about unsaved changes first (and keeps the shown sheet when told to).
    void LoadQuotation(int id);
    // False: the caller stays on the shown sheet.
    bool CheckSave();

    int currentQuotation() const { return m_pellor; }
    int currentUser() const { return m_user; }
    // The header is being edited (the E of the command rules).
    bool isEditing() const;
    // A sheet is shown (the header has its row).
    bool hasSheet() const;

    // The seven rights, read on every load.
    struct Rights {
        bool seeSupplier = false;   // module right 1 on suppliers (103)
        bool create = false;        // module right 2 on sheets (9)
        bool modify = false;        // right 2 on this sheet
        bool remove = false;        // right 14
        bool print = false;         // right 5
        bool lock = false;          // right 15
        bool security = false;      // right 4
    };
    const Rights &rights() const { return m_rights; }
    void ReadRights();

    // ---- commands (also run by their buttons, menu items and panels) ----
    // True when everything was written.
    bool actSaveExecute();
    // True when the changes were thrown away.
    bool actCancelExecute();
    void actModifyExecute();
    void actLockExecute();
    void ActRefreshExecute();
    void actFindExecute();
    // Previous and next sheet in the database's order (editor/TfrPellor_Main_Navigation.cpp).
    void actPriorExecute();
    void actNextExecute();
    // One step with "sp_Select_NextPellor;1": @SearchType 0 previous, 1 next.
    // At either end the procedure's text is shown and the command just used is
    // disabled; the other direction is enabled again in every case.
    void SelectNextPellor(int searchType);
    // The goods intake (editor/TfrPellor_Main_Import.cpp): asks for the source
    // and runs the goods picker or the copy from another document on the lines.
    void actImportExecute();
    // The Excel button: the import window over the goods grid, while editing.
    void actExcelExecute();
    // The factory's workbook (editor/TfrPellor_Main_Factory.cpp): written for a
    // shown sheet; read back, reviewed and applied to the lines while editing.
    // True when a workbook was written / changes were applied.
    bool actFactoryExportExecute();
    bool actFactoryImportExecute();
    QAction *actFactoryExport = nullptr;
    QAction *actFactoryImport = nullptr;
    void actNewExecute();
    void actNewNullExecute();
    void actCopyExecute();
    void actDeleteExecute();
    void actExitExecute();
    void actPrintExecute();
    void actSecureExecute();
    void actSetupExecute();
    void actHelpExecute();
    void actAboutExecute();
    // Samples, calculator, web links, toolbar customising (editor/TfrPellor_Main_Commands.cpp).
    void actSampleExecute();
    void actCalculatorExecute();
    void actSupportExecute();
    void actHomePageExecute();
    void actCustomizeBarExecute();
    void edContacterButtonClick();
    // The toolbar's items by name ("-" a divider), as stored with its layout.
    QStringList toolbarItems() const;
    void setToolbarItems(const QStringList &items);
    static QStringList defaultToolbarItems();
    // Every command the toolbar may show, by name.
    QList<QAction *> toolbarCommands() const;
    void saveToolbarLayout() const;
    void restoreToolbarLayout();
    // The first calculator program found on the path ("" when there is none).
    static QString calculatorProgram();

    // Command states of the current header state; SetEditable follows.
    void UpdateCommandStates();
    // The header boxes, the files list and the goods lines together.
    void SetEditable(bool editable) override;

    // ---- header pickers ----
    void edNfirmButtonClick(int index);     // 0 pick, 1 clear
    void edPortButtonClick();
    void edToPortButtonClick();
    void edTermsButtonClick();
    void edCurrencyButtonClick();
    void edUnitButtonClick(frame::DbButtonEdit *box);
    // The five predefined-text buttons, by column (PayTerms, Delivery, Qualitys,
    // Packings, Remark).
    void TextButtonClick(const QString &column);
    // Unit kind and the text of the picker's record the box takes.
    static int unitKindOf(const QString &column);
    static bool unitTakesText2(const QString &column);

    // ---- view switches and status bar ----
    // The view items' rule: the last visible tab cannot be hidden.
    void ViewItemClick(int tag);
    void setStatusBarShown(bool shown);
    // The status panes' texts (owner, creation date, updater, update date).
    QString statusPaneText(int pane) const;
    // The supplier box as shown (masked without the see-supplier right).
    QString supplierText() const;
    // Image numbers of the lock command and panel, and the security panel.
    int lockImageIndex() const { return m_lockImage; }

    // ---- handlers hung on the datasets (and the checks of a save) ----
    void Query1BeforePost(db::DataSet &ds);
    void Query1AfterOpen(db::DataSet &ds);
    void Query1BeforeClose(db::DataSet &ds);
    void Query1BeforeCancel(db::DataSet &ds);
    void Query3NewRecord(db::DataSet &ds);

    // ---- components (designed names) ----
    frame::TFileMap *FileMap1 = nullptr;
    db::Connection *ADOConnection1 = nullptr;
    db::DataSet *Query1 = nullptr;        // header
    db::DataSet *Query3 = nullptr;        // files of the sheet, batch-optimistic
    db::DataSet *qryUsers = nullptr;      // "select Users, UserName from Users"
    db::DataSet *qryNfirm = nullptr;      // "select Nfirm, Cabb from Nfirm"
    db::DataSet *qryTemp = nullptr;       // rights, user and supplier statements
    db::StoredProc *spNextPellor = nullptr;   // "sp_Select_NextPellor;1", bound once
    PellorGoodsLines *goodsLines = nullptr;   // Query2, dgGoods and the line commands

    QMainWindow *mainArea = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;
    QWidget *TabSheet2 = nullptr;
    QWidget *TabSheet3 = nullptr;

    frame::DbEdit *edQuoteNo = nullptr;
    frame::DbDateEdit *edQuoteDate = nullptr;
    frame::DbComboBox *cbProjector = nullptr;
    frame::DbEdit *edCode = nullptr;
    frame::DbButtonEdit *edNfirm = nullptr;
    frame::DbButtonEdit *edContacter = nullptr;
    frame::DbButtonEdit *edTerms = nullptr;
    frame::DbButtonEdit *edPort = nullptr;
    frame::DbButtonEdit *edToPort = nullptr;
    frame::DbButtonEdit *edCurrency = nullptr;
    frame::DbEdit *edValidity = nullptr;
    frame::DbEdit *edGoodsName = nullptr;
    frame::DbEdit *edSummary = nullptr;
    frame::DbMemo *mmPayTerms = nullptr;
    frame::DbMemo *mmDelivery = nullptr;
    frame::DbMemo *mmQualitys = nullptr;
    frame::DbMemo *mmPackings = nullptr;
    frame::DbMemo *mmRemark = nullptr;
    QPushButton *btnPayTerms = nullptr;
    QPushButton *btnDelivery = nullptr;
    QPushButton *btnQualitys = nullptr;
    QPushButton *btnPackings = nullptr;
    QPushButton *btnRemark = nullptr;
    frame::DbButtonEdit *edWgtUnit = nullptr;
    frame::DbButtonEdit *edPackWgtUnit = nullptr;
    frame::DbButtonEdit *edVolUnit = nullptr;
    frame::DbButtonEdit *edLenUnit = nullptr;
    frame::DbCheckBox *cbReplied = nullptr;

    frame::DbGrid *dxDBGrid1 = nullptr;   // files
    frame::DbNavigator *navFiles = nullptr;
    QLabel *lblFiles = nullptr;

    QToolBar *tbCommon = nullptr;         // "常用"
    QToolBar *tbEdit = nullptr;           // "编辑", empty and hidden
    QToolButton *btnNewDrop = nullptr;    // "新建(&N)"
    QStatusBar *StatusBar1 = nullptr;
    editor::StatusPanel *pnlLock = nullptr;
    editor::StatusPanel *pnlSecurity = nullptr;
    editor::StatusPanel *pnlEditState = nullptr;
    editor::StatusPanel *pnlApproval = nullptr;
    QLabel *pnlOwner = nullptr;
    QLabel *pnlCreated = nullptr;
    QLabel *pnlUpdater = nullptr;
    QLabel *pnlUpdated = nullptr;
    QLabel *pnlReady = nullptr;

    QAction *actNewNull = nullptr, *actCopy = nullptr, *actNew = nullptr, *actFind = nullptr,
            *actDelete = nullptr, *actModify = nullptr, *actSave = nullptr, *actCancel = nullptr,
            *actPrior = nullptr, *actNext = nullptr, *actPrint = nullptr, *actExit = nullptr,
            *actSample = nullptr, *actEditPicture = nullptr, *actSavePictures = nullptr,
            *actLoadGoodsPictures = nullptr, *actGoodsImage = nullptr, *actSecure = nullptr,
            *actLock = nullptr, *ActRefresh = nullptr, *actSetup = nullptr,
            *actCalculator = nullptr, *actHelp = nullptr, *actCustomizeBar = nullptr,
            *actSupport = nullptr, *actHomePage = nullptr, *actAbout = nullptr,
            *actStatusBar = nullptr;
    // The view items of the three tabs (tags 0, 1, 2).
    QAction *actViewTab[3] = {nullptr, nullptr, nullptr};
    QMenu *mnuFile = nullptr, *mnuAction = nullptr, *mnuTools = nullptr, *mnuView = nullptr,
          *mnuHelp = nullptr;

    // ---- pictures and attached files (editor/TfrPellor_Main_Pictures.cpp) ----
    void actGoodsImageExecute(bool checked);
    void actEditPictureExecute();
    void actLoadGoodsPicturesExecute();
    void actSavePicturesExecute();
    // A goods number as a file name: \ / : * ? < > | become "_".
    static QString SafeFileName(const QString &name);
    // Double-click on the files grid; the file-name button and the navigator's insert.
    void OpenAttachedFile();
    bool ChooseAttachedFile();
    // The picture panel follows the current line.
    void refreshPicture();
    db::DataSet *qPicture = nullptr;      // the current line's picture, or the master's
    QWidget *pnlPicture = nullptr;
    frame::DbImage *edPhoto = nullptr;
    QToolButton *btnFileName = nullptr;
    QProgressBar *pbSavePictures = nullptr;   // only while pictures are exported

    // ---- live notice of other workstations' saves (editor/TfrPellor_Main_Live.cpp) ----
    // Another workstation saved or deleted the shown sheet: the bar says who and
    // when; the user goes on with what he was doing.
    void SheetChanged(const frame::SheetNotice &notice);
    // The bar's "刷新": reads the sheet again. Unsaved changes are given up only
    // when the user says so; false when he keeps them (the bar stays).
    bool NoticeRefreshClick();
    frame::SheetWatch *sheetWatch = nullptr;   // running while the window is open
    frame::NoticeBar *noticeBar = nullptr;

    // Commands whose behaviour another part of the module supplies: present and
    // disabled until it is wired (setCommandWired).
    void setCommandWired(QAction *action, bool wired);
    bool isCommandWired(QAction *action) const { return !m_unwired.contains(action); }

    // The menu item standing for a command where the menu shows its own caption.
    QAction *menuItemFor(QAction *command) const { return m_menuItems.value(command); }

protected:
    bool FormCloseQuery() override;
    void closeEvent(QCloseEvent *event) override;
    void done(int r) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildActions();
    void buildMenus();
    void buildToolBars();
    void buildStatusBar();
    void buildGeneralPage();
    void buildFilesPage();
    void buildPages();
    void wireDataSets();
    void wireNavigation();
    void wireImport();
    void wirePictures();
    void wireCommands();
    void wireExcel();
    void wireFactory();
    void readTabSwitches();
    void writeTabSwitches();
    // Caption and lock look; announce: tell the host a sheet was loaded.
    void applyCaptionAndLock(bool announce = true);
    void fillStatusPanes();
    void showSupplier();
    void reloadLookups();
    // The notice bar and the watch of other workstations' saves.
    void wireLive();
    // Runs a write of the shown sheet outside a save (the lock) in a transaction of
    // its own, together with its notice to other workstations.
    void writeAnnounced(const std::function<void()> &write);
    void editHeader();
    void setCommandEnabled(QAction *a, bool on);
    QAction *addMenuItem(QMenu *menu, QAction *command, const QString &caption = QString(),
                         const QString &hint = QString());
    // Runs a command, showing what it throws (a silent abort shows nothing).
    void runCommand(const std::function<void()> &fn);

    int m_user = 0;
    int m_pellor = 0;
    Rights m_rights;
    int m_lockImage = 30;
    bool m_closing = false;
    QHash<int, QString> m_userNames;
    QHash<int, QString> m_supplierNames;
    QSet<QAction *> m_unwired;
    QHash<QAction *, QAction *> m_menuItems;
};

} // namespace pellor
