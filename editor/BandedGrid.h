#pragma once
// BandedGrid: a table view whose columns sit in bands, captioned in a row above
// the column headers.
//
//  - Columns are known by keys (the field names of the model's columns, in
//    model order). The designed layout lists the bands in order with their
//    columns; a column in no band is not shown until the user places it.
//  - The user sorts by clicking column headers (Shift adds a key, Ctrl removes
//    one), moves and sizes columns and bands by dragging, hides and shows them
//    through the header's context menu. The layout is stored in and restored
//    from the user store.
//  - Sorting is the view's own (a proxy over the model): the model's rows keep
//    their order, so "displayed order" and "model order" can differ.
//  - Editor buttons ("..." or a drop-down arrow) and check boxes are painted in
//    their cells at all times; a click on a button emits buttonClicked().
//  - Enter and Tab move to the next cell; moving past the last cell of the last
//    row asks appendRow() for a new row. Insert asks insertRow(), Ctrl+Delete
//    asks deleteRow().
#include <QHash>
#include <QHeaderView>
#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QTableView>
#include <functional>

class QMenu;
class QSortFilterProxyModel;

namespace pellor::editor {

struct GridBand {
    QString caption;
    QStringList columns;        // column keys, in order
    bool visible = true;
};

struct GridSortKey {
    QString column;
    Qt::SortOrder order = Qt::AscendingOrder;
    bool operator==(const GridSortKey &o) const { return column == o.column && order == o.order; }
};

enum class CellButton { None, Ellipsis, DropDown, CheckBox };

class BandedGrid;
class GridSortProxy;

// The two-row header: bands above, columns below.
class BandedHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit BandedHeader(BandedGrid *grid);
    int bandRowHeight() const;
    // Band (index into BandedGrid::bands()) under a header position; -1 when none.
    int bandAt(int x) const;
    QRect bandRect(int band) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *e) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    int bandEdgeAt(int x) const;    // band whose right edge is under x; -1 when none
    BandedGrid *m_grid;
    int m_dragBand = -1;
    int m_resizeBand = -1;
    int m_pressX = 0;
    int m_resizeStartWidth = 0;
    bool m_dragging = false;
};

class BandedGrid : public QTableView {
    Q_OBJECT
public:
    explicit BandedGrid(QWidget *parent = nullptr);
    ~BandedGrid() override;

    // The model whose columns the grid shows (wrapped in the sorting proxy).
    void setSourceModel(QAbstractItemModel *model, const QStringList &columnKeys);
    QAbstractItemModel *sourceModel() const { return m_source; }
    QStringList columnKeys() const { return m_keys; }
    int columnOfKey(const QString &key) const;          // model column, -1 when unknown
    QString keyOfColumn(int column) const;

    // Rows: view (displayed) <-> model.
    int sourceRow(int viewRow) const;
    int viewRow(int sourceRow) const;
    // Model rows in displayed order.
    QList<int> displayedRows() const;
    // The current cell as a model row (-1 when none).
    int currentSourceRow() const;
    void setCurrentSourceRow(int row);

    // ---- bands and columns ----
    // The designed layout; also the layout in effect until restoreLayout().
    void setDesignedLayout(const QList<GridBand> &bands, const QSet<QString> &hiddenColumns,
                           const QHash<QString, int> &widths = {});
    const QList<GridBand> &bands() const { return m_bands; }
    int bandOfColumn(const QString &key) const;          // -1: in no band
    bool isColumnHiddenByUser(const QString &key) const { return m_hidden.contains(key); }
    // Shown: in a visible band and not hidden.
    bool isColumnShown(const QString &key) const;
    QStringList shownColumns() const;                    // in displayed order

    void setColumnVisible(const QString &key, bool visible);
    void setBandVisible(int band, bool visible);
    // Moves a band to position `to` among the bands.
    void moveBand(int from, int to);
    // Puts a column into a band at a position (removing it from where it was).
    void placeColumn(const QString &key, int band, int position);
    void setColumnWidth(const QString &key, int width);
    int columnWidthOf(const QString &key) const;
    // The width a column needs to show `sample` whole in its cells (beside its cell
    // button) and its caption whole in the header, at the grid's present fonts.
    int widthForContent(const QString &key, const QString &sample) const;

    // ---- cells ----
    void setCellButton(const QString &key, CellButton kind);
    CellButton cellButton(const QString &key) const { return m_buttons.value(key, CellButton::None); }
    // Whether a column's button can be pressed now (default: always).
    std::function<bool(const QString &key)> buttonEnabled;
    // Area of the button in a cell (view index); empty when the column has none.
    QRect buttonRect(const QModelIndex &viewIndex) const;

    // ---- sorting ----
    const QList<GridSortKey> &sortKeys() const { return m_sort; }
    void setSortKeys(const QList<GridSortKey> &keys);
    // A click on a column header: plain replaces the sort, Shift adds or
    // reverses a key, Ctrl removes the column's key. headerClick may take the
    // click instead (returns true).
    void columnHeaderClicked(const QString &key, Qt::KeyboardModifiers modifiers);
    std::function<bool(const QString &key)> headerClick;

    // ---- header menu ----
    // The context menu of a column header (hide/show columns and bands, and
    // whatever extendHeaderMenu adds). The caller owns the menu.
    QMenu *createHeaderMenu(const QString &key, QWidget *parent = nullptr);
    std::function<void(QMenu *menu, const QString &key)> extendHeaderMenu;

    // ---- keyboard and rows ----
    std::function<int()> appendRow;       // past the last cell: the model row added, -1 for none
    std::function<void()> insertRow;      // the Insert key
    std::function<void()> deleteRow;      // Ctrl+Delete (the handler asks)
    // Moves to the next cell as Enter and Tab do (appending past the end).
    QModelIndex nextCell(const QModelIndex &from);
    // A cell editor still open (the user typed and went straight to a command):
    // its text goes into the model and the editor closes. A value the model
    // refuses is reported by the model as any refused cell is.
    void commitEdit();
    // The open cell editor closes and its text is dropped.
    void discardEdit();

    // ---- layout store ----
    void storeLayout(const QString &keyPath) const;
    // False (layout unchanged) when the store holds no layout there.
    bool restoreLayout(const QString &keyPath);
    void resetLayout();                   // the designed layout

    // Applies bands, hidden columns and order to the header.
    void applyLayout();

    // Runs first thing in the destructor, while the grid is still whole (the owner
    // stores the layout there).
    std::function<void()> aboutToBeDestroyed;

signals:
    void buttonClicked(const QString &key, int sourceRow);
    void userLayoutChanged();
    void sortChanged();

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent *e) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class BandedHeader;
    void headerSectionMoved(int logical, int oldVisual, int newVisual);
    void headerSectionResized(int logical, int oldSize, int newSize);
    void showHeaderMenu(const QPoint &pos);
    QModelIndex firstCellOfRow(int viewRow) const;

    QAbstractItemModel *m_source = nullptr;
    GridSortProxy *m_proxy = nullptr;
    BandedHeader *m_header = nullptr;
    QStringList m_keys;
    QList<GridBand> m_bands;
    QSet<QString> m_hidden;
    QHash<QString, int> m_widths;
    QList<GridBand> m_designBands;
    QSet<QString> m_designHidden;
    QHash<QString, int> m_designWidths;
    QHash<QString, CellButton> m_buttons;
    QList<GridSortKey> m_sort;
    bool m_applying = false;
    bool m_resetting = false;
};

} // namespace pellor::editor
