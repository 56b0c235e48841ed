#pragma once
// The goods lines of the quotation editor: the lines dataset Query2, the banded
// grid dgGoods with its column pickers, the line navigator and the line commands.
//
// The editor (TfrPellor_Main) owns one PellorGoodsLines, places widget() in its
// "商品清单" tab and the QAction members in its menu and toolbar. Lines are kept in
// the client: the editor's save calls postPending() before its header post and
// applyUpdates() inside its transaction; cancel, No in the unsaved-changes question
// and closing call cancelUpdates(). reopen() follows every load of a header, close()
// every close of it.
#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QPair>
#include <functional>

class QAction;
class QLabel;
class QSplitter;
class QToolBar;
class QToolButton;
class QWidget;

namespace pellor::db {
class Connection;
class DataSet;
class DataSetModel;
class Field;
}

namespace pellor::editor {
class BandedGrid;
}

namespace pellor {

class PriceComparison;

// RoundTo(x, n): a positive x, taken as the decimal the user sees (15 significant
// digits), written with n decimals and read back (halves away from zero, so
// 0.0125 gives 0.013 although its double lies just below); zero, negative values
// and NaN come back unchanged.
double RoundTo(double x, int digits);

// The goods lookup's statement: the key of the goods whose number is :GoodsNo in
// any letter case ("jt10443" finds "JT10443").
QString goodsKeyStatement();

// Numbers IndexNo 1, 2, 3 ... in dataset order, posting each, and returns to the
// line that was current. Runs with the views' notifications suspended, so a sheet
// of thousands of lines is renumbered without a storm of repaints. Intake windows
// that append lines in bulk may call it once at their end.
void renumberLines(db::DataSet &lines);

// The display preferences of the editor that concern the lines (section "Pellor" of
// the local preferences file); the defaults are those the editor uses when a key is
// absent.
struct GoodsLinePreferences {
    bool highLightTempGoods = true;
    QColor highLightTempGoodsColor = QColor(0xD8, 0x93, 0x87);   // "$008793D8"
    bool displayByFormat = true;
    QString goodsLenFormat = QStringLiteral(",##0");
    QString goodsWgtFormat = QStringLiteral(",##0.0");
    QString packWgtFormat = QStringLiteral(",##0.0");
    QString packLenFormat = QStringLiteral(",##0.0");
    QString packVolFormat = QStringLiteral(",##0.000");
    QString amountFormat = QStringLiteral(",##0.00");
    QString qtyFormat = QStringLiteral(",##0");
};

class PellorGoodsLines : public QObject {
    Q_OBJECT
public:
    // The user store section of the grid layout.
    static QString layoutKey() { return QStringLiteral("\\Software\\Halvern\\Corvanta\\Pellor\\QuantityGrid_Gift"); }

    // connection: the editor's connection (the lines are written in its transaction).
    // parentWidget: parent of widget(); the object itself is a child of parentWidget
    // too unless parent is given.
    PellorGoodsLines(db::Connection *connection, QWidget *parentWidget, QObject *parent = nullptr);
    ~PellorGoodsLines() override;

    // The panel of the lines tab: label, add-goods/Excel/command buttons, navigator,
    // the grid and (hidden at start) the side panel to its right.
    QWidget *widget() const { return m_panel; }
    // Puts the picture panel to the right of the grid, in a splitter; hidden at start.
    void setSidePanel(QWidget *panel);
    // Adds a command button to the row above the grid (e.g. actGoodsImage).
    void addCommand(QAction *action);

    // ---- lifecycle, called by the editor ----
    void setUser(int user) { m_user = user; }
    int user() const { return m_user; }
    int pellorId() const { return m_pellor; }
    void reopen(int pellorId);      // lines of the quotation; pending changes are dropped
    void close();                   // the header closed: lines dropped
    void postPending();             // posts the current line into the batch when edited
    void applyUpdates();            // writes the batch (updateBatch); throws DbError
    void cancelUpdates();           // drops every pending line change (cancelBatch)
    bool hasPending() const;
    // The grid, the navigator and the line commands follow the header's edit state.
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }
    void applyPreferences(const GoodsLinePreferences &prefs);
    const GoodsLinePreferences &preferences() const { return m_prefs; }
    // Reads the lines' preferences from the local preferences file (section "Pellor").
    static GoodsLinePreferences readPreferences(const QString &iniPath);

    // ---- flags around bulk operations ----
    bool bulkFill() const { return m_bulkFill; }
    void setBulkFill(bool on) { m_bulkFill = on; }
    bool goodsLookup() const { return m_goodsLookup; }
    void setGoodsLookup(bool on) { m_goodsLookup = on; }

    // ---- fill-all switch of the columns that offer it ----
    static const QStringList &fillAllColumns();
    bool fillAll(const QString &field) const;
    void setFillAll(const QString &field, bool on);

    // ---- rules (handlers) ----
    void Query2NewRecord(db::DataSet &ds);
    void Query2AfterInsert();                      // posts the new line and renumbers
    void renumberHeldLines();                      // the numbering put off while views were held
    void Query2FieldChange(db::Field &field);
    // Fills the current line from the goods master for a goods number; false when
    // the number is not in the master (the line keeps what was typed).
    bool lookupGoods(const QString &goodsNo);
    void recomputePackVolume(db::Field &changed);

    // ---- column buttons ----
    // The button of a grid column on the current line (Unit, Material, GoodsMat,
    // InnerMat, MiddleMat, OutterMat, Color, GoodsEName, GoodsCName, Package,
    // Measure, Remark, UnitCost (the price picker); GoodsNo is present but disabled for now).
    void dgGoodsButtonClick(const QString &field);
    bool isColumnButtonEnabled(const QString &field) const;
    // Stores a picked name into the column: every line with the column's fill-all
    // switch on, else the current line only.
    void storePickedName(const QString &field, const QString &name);
    // The memo dialog; tests replace it. Returns true when the text was confirmed.
    std::function<bool(QWidget *anchor, const QString &caption, QString &text)> memoDialog;
    static QString memoCaption(const QString &field);

    // ---- line commands ----
    void toggleSampled();                          // the Sampled column's header click
    void actResortExecute();
    void actCopyRecordExecute();
    void actLookGoodsExecute();
    // Asks before deleting the current line from the grid; true when deleted.
    bool deleteCurrentLine();

    // Whether a visible row shows a temporary goods (the highlighting rule).
    bool isTempGoodsRow(int row) const;
    // Marks that another rule of the editor puts on cells (a colour, a tooltip):
    // asked before the temporary-goods highlighting, an invalid answer for none.
    // The marks stop with their owner.
    void addCellMarks(QObject *owner, std::function<QVariant(int row, int column, int role)> marks);
    // The text colour of a highlighted line: text exclusive-or highlight, unless
    // that cannot be read on the highlight.
    static QColor highlightTextColor(const QColor &text, const QColor &highlight);

    // The price comparison of the lines (the band "比价" and the marks on the price).
    PriceComparison *comparison() const { return m_compare; }

    // ---- layout ----
    void saveLayout() const;
    void restoreLayout();

    // ---- components ----
    db::DataSet *Query2 = nullptr;        // the lines, batch-optimistic
    db::DataSet *qProduct = nullptr;      // one goods row with keys turned into names
    db::DataSetModel *model = nullptr;
    editor::BandedGrid *dgGoods = nullptr;
    QAction *actResort = nullptr;
    QAction *actCopyRecord = nullptr;
    QAction *actLookGoods = nullptr;
    QAction *actImport = nullptr;         // intake: enabled while the header is being edited
    QAction *actAddGoods = nullptr;       // the add-goods button above the grid
    QAction *actExcel = nullptr;          // the Excel button above the grid
    QAction *navInsert = nullptr;         // the line navigator
    QAction *navDelete = nullptr;
    QAction *navPost = nullptr;
    QAction *navCancel = nullptr;

signals:
    // The user asked for the lines tab (intake shows it before adding lines).
    void showLinesRequested();
    // The GoodsNo column's button: the editor runs its goods intake.
    void importRequested();

private:
    void buildWidgets(QWidget *parentWidget);
    // Runs what a click or key of the grid asks for; what it throws is shown to
    // the user instead of unwinding through the event loop (a silent abort shows nothing).
    void runGuarded(const std::function<void()> &fn);
    void gridDestroyed();
    void updateActions();
    void applyFormats();
    void syncGridToLine();
    QWidget *anchorForCurrentCell();
    QVariant decorate(int row, int column, int role) const;

    db::Connection *m_connection = nullptr;
    QPointer<QWidget> m_panel;
    QSplitter *m_splitter = nullptr;
    QToolBar *m_commandBar = nullptr;
    QLabel *m_caption = nullptr;
    QWidget *m_cellAnchor = nullptr;       // placed over the current cell for pickers
    GoodsLinePreferences m_prefs;
    QList<QPair<QPointer<QObject>, std::function<QVariant(int, int, int)>>> m_cellMarks;
    QHash<QString, bool> m_fillAll;        // lower-case field name -> on
    QVector<QPair<int, int>> m_productMap; // goods row column -> line field, PackVolume last
    int m_productMapColumns = -1;          // columns of the goods row the map was made for
    int m_user = 0;
    int m_pellor = 0;
    bool m_editable = false;
    bool m_bulkFill = false;
    bool m_goodsLookup = true;
    bool m_inLookup = false;
    bool m_inserting = false;
    bool m_renumberPending = false;   // lines appended while the views were held
    db::Field *m_packFields[4] = {};   // PackL, PackW, PackH, PackVolume of Query2
    bool m_syncing = false;
    int m_refusedEdits = 0;                // cell values the lines refused so far
    PriceComparison *m_compare = nullptr;
};

} // namespace pellor
