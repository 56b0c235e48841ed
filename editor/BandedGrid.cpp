/*
 * Shows a source model in a table whose header has two rows: the upper row draws named bands that
 * group columns, and the lower row holds the columns themselves. Rows pass from the source model
 * through GridSortProxy, which sorts on several keys, into the view. GridDelegate paints cell
 * buttons and check boxes and reports button clicks through the grid's buttonClicked signal. The
 * grid keeps the layout (bands, hidden columns, widths) as its own state, and applyLayout pushes
 * that state to BandedHeader; the m_applying flag keeps those header changes from being read back
 * as user edits. setSourceModel must come first, because applyLayout does nothing until a model is
 * set and the header has one section per column key.
 */
#include "editor/BandedGrid.h"

#include "platform/settings/Settings.h"

#include <QApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QStyledItemDelegate>

namespace pellor::editor {

namespace {

// Width of an ellipsis or drop-down button at the right of a cell; buttonArea caps it at half the
// cell's width, and widthForContent adds it to the text width.
constexpr int kButtonWidth = 18;
// Prefix of the key paths given to storeLayout and restoreLayout; storeSection strips it without
// regard to case.
const QString kStorePrefix = QStringLiteral("\\Software\\Halvern\\Corvanta\\");

// The user store takes sections below the suite's root key.
QString storeSection(const QString &keyPath)
{
    // A path that starts with the prefix keeps only the rest, so prefix + "Forms\\Grid1" gives
    // "Forms\\Grid1"; any other path is kept whole apart from its leading backslashes.
    QString s = keyPath;
    if (s.startsWith(kStorePrefix, Qt::CaseInsensitive))
        s = s.mid(kStorePrefix.size());
    // Strips every leading backslash, so "\\\\Forms" also gives "Forms".
    while (s.startsWith(QLatin1Char('\\')))
        s = s.mid(1);
    return s;
}

// Bool counts as a number, so true and false compare as 1 and 0 against numeric cells.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Nulls first, numbers as numbers, dates as dates, the rest as text without case.
int compareValues(const QVariant &a, const QVariant &b)
{
    // An invalid QVariant and a null one are both treated as null. Two nulls are equal, and a null
    // sorts before any value in ascending order.
    const bool an = a.isNull() || !a.isValid(), bn = b.isNull() || !b.isValid();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    // Numbers compare by value, so 9 sorts before 10, where as text "10" would come first. A
    // number paired with a string falls through to the text comparison below.
    if (isNumber(a) && isNumber(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // If either side holds a date or date-time, both sides are converted to QDateTime; a QDate
    // becomes midnight of that day.
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime
        || a.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDate) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Text comparison ignores case, so "abc" and "ABC" tie; the tie then goes to the next sort key
    // or to the model order.
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
}

// A string counts as checked when it reads "true" in any case or converts to a nonzero integer:
// "1" and "TRUE" are checked, while "0", "" and "yes" are not. Any other type uses
// QVariant::toBool.
bool checkedValue(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
               || (s.toInt() != 0);
    }
    return v.toBool();
}

} // namespace

// ---------------------------------------------------------------------------
// Sorting in the view: several keys, each with its own direction; ties keep the
// model's order.
class GridSortProxy : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // Each key pairs a source column with its direction. An empty list calls sort(-1), which puts
    // rows back in model order. Otherwise invalidate() makes the proxy read the new keys, and
    // sort(0, Ascending) only switches sorting on: lessThan ignores that column and uses m_keys.
    void setKeys(const QList<QPair<int, Qt::SortOrder>> &keys)
    {
        m_keys = keys;
        if (m_keys.isEmpty()) {
            sort(-1);
        } else {
            invalidate();
            sort(0, Qt::AscendingOrder);
        }
    }

    // The row header is an indicator, not a row number: numbers of the model's rows
    // would read out of order once the view is sorted.
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        // Row headers show empty text; the grid still draws them as selection indicators.
        if (o == Qt::Vertical && role == Qt::DisplayRole)
            return QString();
        return QSortFilterProxyModel::headerData(section, o, role);
    }

protected:
    // The proxy passes source indexes here, so l.row() and r.row() are model rows. Keys are tried
    // in order and the first one that differs decides; descending keys invert the comparison.
    // Example: with keys (2, asc) then (0, desc), rows that tie on column 2 are ordered by column
    // 0 descending.
    bool lessThan(const QModelIndex &l, const QModelIndex &r) const override
    {
        for (const auto &k : m_keys) {
            const QVariant a = sourceModel()->index(l.row(), k.first).data(Qt::EditRole);
            const QVariant b = sourceModel()->index(r.row(), k.first).data(Qt::EditRole);
            const int c = compareValues(a, b);
            if (c != 0)
                return k.second == Qt::AscendingOrder ? c < 0 : c > 0;
        }
        // Rows that tie on every key keep the model's order, which makes the sort stable.
        return l.row() < r.row();
    }

private:
    // Source column index and direction of each sort key, in priority order.
    QList<QPair<int, Qt::SortOrder>> m_keys;
};

// ---------------------------------------------------------------------------
// Paints the editor buttons and check boxes in their cells at all times.
class GridDelegate : public QStyledItemDelegate {
public:
    // The grid is the delegate's QObject parent and owns it.
    explicit GridDelegate(BandedGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // The kind is looked up through the column's key, so it follows the column wherever the column
    // is moved.
    CellButton kindOf(const QModelIndex &index) const
    {
        return m_grid->cellButton(m_grid->keyOfColumn(index.column()));
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Plain cells get the default painting; the branches below handle check box and button
        // cells.
        const CellButton kind = kindOf(index);
        if (kind == CellButton::None) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
        // The cell's text and the model's own check indicator are removed, so the background and
        // selection are drawn without them and the only box is the centred one painted below.
        if (kind == CellButton::CheckBox) {
            opt.text.clear();
            opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
            QStyleOptionButton box;
            const QRect ind = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, opt.widget);
            // The box is centred using the indicator size from the style. Example: a 60×20 cell
            // with a 13×13 indicator puts the box 23 px from the left and 3 px from the top.
            box.rect = QRect(opt.rect.x() + (opt.rect.width() - ind.width()) / 2,
                             opt.rect.y() + (opt.rect.height() - ind.height()) / 2,
                             ind.width(), ind.height());
            box.state = QStyle::State_Enabled
                        | (checkedValue(index.data(Qt::EditRole)) ? QStyle::State_On : QStyle::State_Off);
            // Cells that cannot be edited show a disabled box, and editorEvent also refuses to
            // toggle them.
            if (!(index.flags() & Qt::ItemIsEditable))
                box.state &= ~QStyle::State_Enabled;
            box.palette = opt.palette;
            style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, opt.widget);
            return;
        }
        // The button takes a strip at the cell's right edge, and the text is drawn in what is
        // left.
        const QRect button = buttonArea(option.rect);
        opt.rect = option.rect.adjusted(0, 0, -button.width(), 0);
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

        QStyleOptionButton b;
        // The bevel is inset by one pixel at the top, right and bottom so buttons in neighbouring
        // cells do not run together.
        b.rect = button.adjusted(0, 1, -1, -1);
        b.palette = option.palette;
        // buttonEnabled is an optional callback on the column key; when it is not set, every
        // button is drawn enabled.
        const bool enabled = !m_grid->buttonEnabled || m_grid->buttonEnabled(m_grid->keyOfColumn(index.column()));
        b.state = enabled ? QStyle::State_Enabled | QStyle::State_Raised : QStyle::State_Raised;
        // save and restore keep the pen set for the "..." text from leaking into later cells.
        painter->save();
        style->drawControl(QStyle::CE_PushButtonBevel, &b, painter, opt.widget);
        if (kind == CellButton::DropDown) {
            QStyleOption arrow;
            arrow.rect = b.rect.adjusted(4, 4, -4, -4);
            arrow.palette = option.palette;
            arrow.state = b.state;
            style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, opt.widget);
        } else {
            painter->setPen(option.palette.color(enabled ? QPalette::Active : QPalette::Disabled,
                                                 QPalette::ButtonText));
            painter->drawText(b.rect, Qt::AlignCenter, QStringLiteral("..."));
        }
        painter->restore();
    }

    // Example: a cell spanning x 100–199 gives w = 18 and a strip from 182 to 199. A cell 20 px
    // wide gives a strip only 10 px wide.
    static QRect buttonArea(const QRect &cell)
    {
        const int w = qMin(kButtonWidth, cell.width() / 2);
        return QRect(cell.right() - w + 1, cell.top(), w, cell.height());
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        // Check box cells never open an editor; a click toggles them in editorEvent instead.
        if (kindOf(index) == CellButton::CheckBox)
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override
    {
        // The editor is narrowed by the button strip so the button stays visible and can be
        // clicked while the cell is being edited.
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
        const CellButton kind = kindOf(index);
        if (kind == CellButton::Ellipsis || kind == CellButton::DropDown)
            editor->setGeometry(editor->geometry().adjusted(0, 0, -buttonArea(option.rect).width(), 0));
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        const CellButton kind = kindOf(index);
        if (kind == CellButton::None)
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        const auto type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease
            && type != QEvent::MouseButtonDblClick)
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        auto *me = static_cast<QMouseEvent *>(event);
        // Buttons other than the left one are not consumed, so the view still applies its default
        // handling.
        if (me->button() != Qt::LeftButton)
            return false;
        // The value toggles on a release inside an editable cell and is written back as a bool.
        // The press is not consumed, so the view still moves the current cell; the release and
        // double-click are consumed.
        if (kind == CellButton::CheckBox) {
            if (type == QEvent::MouseButtonRelease && option.rect.contains(me->position().toPoint())
                && (index.flags() & Qt::ItemIsEditable)) {
                model->setData(index, !checkedValue(index.data(Qt::EditRole)), Qt::EditRole);
            }
            return type != QEvent::MouseButtonPress ? true : false;
        }
        // A click outside the button strip is handled like any other click, so edit triggers still
        // apply to the text part of the cell.
        if (!buttonArea(option.rect).contains(me->position().toPoint()))
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        // buttonClicked fires only on release; the press and double-click are consumed so they
        // cannot start an edit. The current cell moves first, so a handler that reads the current
        // row sees the clicked row. The row is passed as a source row.
        if (type == QEvent::MouseButtonRelease) {
            const QString key = m_grid->keyOfColumn(index.column());
            if (!m_grid->buttonEnabled || m_grid->buttonEnabled(key)) {
                m_grid->setCurrentIndex(index);
                emit m_grid->buttonClicked(key, m_grid->sourceRow(index.row()));
            }
        }
        return true;
    }

private:
    BandedGrid *m_grid;
};

// ---------------------------------------------------------------------------
BandedHeader::BandedHeader(BandedGrid *grid)
    : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
{
    // The header draws its own sort marks in paintSection, so the style's indicator is switched
    // off. Mouse tracking lets the split cursor appear over band edges while no mouse button is
    // held.
    setSectionsMovable(true);
    setSectionsClickable(true);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setMouseTracking(true);
}

int BandedHeader::bandRowHeight() const
{
    // Height of each of the two header rows: the larger of the base header's height and the font
    // height plus 8.
    return qMax(QHeaderView::sizeHint().height(), fontMetrics().height() + 8);
}

QSize BandedHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    // Twice the row height leaves room for the band row above the column captions.
    s.setHeight(bandRowHeight() * 2);
    return s;
}

// Spans the shown columns of the band, from the leftmost to the rightmost, in viewport
// coordinates. Example: sections at x 0 (width 80) and x 80 (width 50) give a rect 130 wide. The
// result is empty for an index out of range, a hidden band, or a band with no shown column,
// because left stays above right.
QRect BandedHeader::bandRect(int band) const
{
    const auto &bands = m_grid->bands();
    if (band < 0 || band >= bands.size() || !bands[band].visible)
        return {};
    int left = INT_MAX, right = INT_MIN;
    for (const QString &key : bands[band].columns) {
        const int logical = m_grid->columnOfKey(key);
        if (logical < 0 || isSectionHidden(logical))
            continue;
        const int x = sectionViewportPosition(logical);
        left = qMin(left, x);
        right = qMax(right, x + sectionSize(logical));
    }
    if (left > right)
        return {};
    return QRect(left, 0, right - left, bandRowHeight());
}

// Both edges count as inside. Returns -1 for x in a gap or past the last band.
int BandedHeader::bandAt(int x) const
{
    for (int i = 0; i < m_grid->bands().size(); ++i) {
        const QRect r = bandRect(i);
        if (!r.isEmpty() && x >= r.left() && x <= r.right())
            return i;
    }
    return -1;
}

// Matches x within 3 px of a band's right edge: for an edge at 130, x from 127 to 133 matches.
// Bands are checked in list order.
int BandedHeader::bandEdgeAt(int x) const
{
    for (int i = 0; i < m_grid->bands().size(); ++i) {
        const QRect r = bandRect(i);
        if (!r.isEmpty() && qAbs(x - (r.right() + 1)) <= 3)
            return i;
    }
    return -1;
}

void BandedHeader::paintEvent(QPaintEvent *e)
{
    // The base class draws the sections, whose lower halves come from paintSection; the bands are
    // then drawn over the upper row.
    QHeaderView::paintEvent(e);
    QPainter p(viewport());
    const int h = bandRowHeight();
    for (int i = 0; i < m_grid->bands().size(); ++i) {
        const QRect r = bandRect(i);
        if (r.isEmpty())
            continue;
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = r;
        opt.section = i;
        opt.text = m_grid->bands()[i].caption;
        opt.textAlignment = Qt::AlignCenter;
        opt.position = QStyleOptionHeader::Middle;
        opt.state |= QStyle::State_Raised;
        // The band being dragged is drawn sunken.
        if (m_dragging && i == m_dragBand)
            opt.state |= QStyle::State_Sunken;
        style()->drawControl(QStyle::CE_Header, &opt, &p, this);
    }
    // While a band is dragged, a vertical line in the highlight colour marks the cursor position
    // in the band row.
    if (m_dragging && m_dragBand >= 0) {
        const QPoint pos = mapFromGlobal(QCursor::pos());
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        p.drawLine(pos.x(), 0, pos.x(), h);
    }
}

void BandedHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The upper row belongs to the bands; the column's own header is the lower one.
    const QRect lower = rect.adjusted(0, bandRowHeight(), 0, 0);
    const QString key = m_grid->keyOfColumn(logicalIndex);
    const auto &keys = m_grid->sortKeys();
    // The column's rank among the sort keys. The key comparison here is case-sensitive, while
    // columnOfKey ignores case.
    int sortAt = -1;
    for (int i = 0; i < keys.size(); ++i)
        if (keys[i].column == key)
            sortAt = i;

    painter->save();
    // The clip keeps the style from painting the section into the band row.
    painter->setClipRect(lower);
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    initStyleOptionForIndex(&opt, logicalIndex);
    opt.rect = lower;
    // The style's own sort indicator is turned off; the arrow and rank are drawn below instead.
    opt.sortIndicator = QStyleOptionHeader::None;
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    // A sorted column keeps room at its right for the direction and, with several
    // keys, the key's rank.
    const int s = qMax(6, qMin(9, lower.height() - 8));
    // Room kept for the sort mark: the arrow size plus 6, plus the width of one digit plus 2 when
    // there is more than one key. Example: a 20 px lower row gives s = 9, so mark = 15 with one
    // key; with two keys and a digit 7 px wide, mark = 24.
    const int mark = sortAt < 0 ? 0 : s + 6 + (keys.size() > 1 ? fontMetrics().horizontalAdvance(QLatin1Char('9')) + 2 : 0);
    QStyleOptionHeader label = opt;
    label.rect = lower.adjusted(2, 0, -mark, 0);
    style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
    if (sortAt >= 0) {
        QStyleOption arrow;
        arrow.initFrom(this);
        // The arrow sits 3 px in from the right edge and is centred vertically.
        arrow.rect = QRect(lower.right() - s - 3, lower.top() + (lower.height() - s) / 2, s, s);
        style()->drawPrimitive(keys[sortAt].order == Qt::AscendingOrder ? QStyle::PE_IndicatorArrowUp
                                                                        : QStyle::PE_IndicatorArrowDown,
                               &arrow, painter, this);
        // The 1-based rank is drawn just left of the arrow in a box one digit wide.
        if (keys.size() > 1) {
            painter->setPen(palette().color(QPalette::ButtonText));
            const int w = fontMetrics().horizontalAdvance(QLatin1Char('9')) + 2;
            painter->drawText(QRect(arrow.rect.left() - w - 1, lower.top(), w, lower.height()), Qt::AlignCenter,
                              QString::number(sortAt + 1));
        }
    }
    painter->restore();
}

void BandedHeader::mousePressEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    // Only a left press in the band row is handled here; any other press goes to the base header,
    // which clicks, moves or resizes columns.
    if (pos.y() >= bandRowHeight() || e->button() != Qt::LeftButton) {
        QHeaderView::mousePressEvent(e);
        return;
    }
    m_pressX = pos.x();
    // A press on a band edge starts a resize, which takes priority over a drag. A drag is only
    // armed here and does not start until the mouse passes the drag distance.
    m_resizeBand = bandEdgeAt(pos.x());
    if (m_resizeBand >= 0) {
        m_resizeStartWidth = bandRect(m_resizeBand).width();
    } else {
        m_dragBand = bandAt(pos.x());
        m_dragging = false;
    }
    e->accept();
}

void BandedHeader::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    if (m_resizeBand >= 0) {
        // The band's last shown column takes the change.
        const auto &band = m_grid->bands()[m_resizeBand];
        // Picks the band's shown column with the greatest visual index.
        QString last;
        for (const QString &key : band.columns)
            if (m_grid->isColumnShown(key)
                && (last.isEmpty()
                    || visualIndex(m_grid->columnOfKey(key)) > visualIndex(m_grid->columnOfKey(last))))
                last = key;
        if (!last.isEmpty()) {
            // The change goes to the last column, measured against the band's current width, so
            // repeated move events do not add up. Example: start width 130 and cursor +20 give
            // 150; the last column at 50 becomes 70. At +25 the band is already 150, so the column
            // becomes 75. No column goes below 16 px.
            const int wanted = m_resizeStartWidth + (pos.x() - m_pressX);
            const int now = bandRect(m_resizeBand).width();
            const int w = qMax(16, m_grid->columnWidthOf(last) + wanted - now);
            m_grid->setColumnWidth(last, w);
        }
        return;
    }
    if (m_dragBand >= 0) {
        // Movement shorter than the platform drag distance is still treated as a click.
        if (!m_dragging && qAbs(pos.x() - m_pressX) >= QApplication::startDragDistance())
            m_dragging = true;
        viewport()->update();
        return;
    }
    // Hovering in the band row sets the split cursor over band edges and stops there, so the base
    // header's own hover handling runs only for the lower row.
    if (e->buttons() == Qt::NoButton && pos.y() < bandRowHeight()) {
        if (bandEdgeAt(pos.x()) >= 0)
            setCursor(Qt::SplitHCursor);
        else
            unsetCursor();
        return;
    }
    QHeaderView::mouseMoveEvent(e);
}

void BandedHeader::mouseReleaseEvent(QMouseEvent *e)
{
    // A band resize ends here, and userLayoutChanged is emitted once for the whole gesture.
    if (m_resizeBand >= 0) {
        m_resizeBand = -1;
        emit m_grid->userLayoutChanged();
        return;
    }
    if (m_dragBand >= 0) {
        const int from = m_dragBand;
        const bool dragged = m_dragging;
        m_dragBand = -1;
        m_dragging = false;
        viewport()->update();
        // A press and release without enough movement changes nothing.
        if (!dragged)
            return;
        const int x = e->position().toPoint().x();
        int target = bandAt(x);
        const int count = int(m_grid->bands().size());
        int to = from;
        // QList::move puts the band at index `to`, so dropping past the centre of the target lands
        // after it. Example: with bands A B C D, dropping A on the right half of C gives B C A; on
        // the left half it gives B A C. Dropping D on the left half of B gives A D B C.
        if (target >= 0 && target != from) {
            const QRect r = bandRect(target);
            const bool after = x > r.center().x();
            if (from < target)
                to = after ? target : target - 1;
            else
                to = after ? target + 1 : target;
        } else if (target < 0) {
            // Beyond the last band: to the end; before the first: to the start.
            int rightmost = -1, leftmost = INT_MAX;
            // Only bands with a non-empty rect count. If none is shown, rightmost stays -1 and the
            // drop goes to the end.
            for (int i = 0; i < count; ++i) {
                const QRect r = bandRect(i);
                if (r.isEmpty())
                    continue;
                rightmost = qMax(rightmost, r.right());
                leftmost = qMin(leftmost, r.left());
            }
            if (x > rightmost)
                to = count - 1;
            else if (x < leftmost)
                to = 0;
        }
        // The clamp keeps target + 1 inside the list when the drop lands after the last band.
        to = qBound(0, to, count - 1);
        if (to != from) {
            m_grid->moveBand(from, to);
            emit m_grid->userLayoutChanged();
        }
        return;
    }
    QHeaderView::mouseReleaseEvent(e);
}

void BandedHeader::mouseDoubleClickEvent(QMouseEvent *e)
{
    // A double-click in the band row is ignored so it does not reach the base section handling.
    if (e->position().toPoint().y() < bandRowHeight())
        return;
    QHeaderView::mouseDoubleClickEvent(e);
}

// ---------------------------------------------------------------------------
BandedGrid::BandedGrid(QWidget *parent) : QTableView(parent)
{
    // The header is installed before any model is set. A single proxy is created here and reused
    // for every model.
    m_header = new BandedHeader(this);
    setHorizontalHeader(m_header);
    m_proxy = new GridSortProxy(this);
    // Dynamic sorting keeps rows in key order as cell data changes.
    m_proxy->setDynamicSortFilter(true);
    setItemDelegate(new GridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setTabKeyNavigation(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumWidth(14);
    verticalHeader()->setHighlightSections(true);

    // Keyboard modifiers are read when the click arrives; they choose how the sort keys change.
    connect(m_header, &QHeaderView::sectionClicked, this, [this](int logical) {
        columnHeaderClicked(keyOfColumn(logical), QGuiApplication::keyboardModifiers());
    });
    connect(m_header, &QHeaderView::sectionMoved, this, &BandedGrid::headerSectionMoved);
    connect(m_header, &QHeaderView::sectionResized, this, &BandedGrid::headerSectionResized);
    connect(m_header, &QWidget::customContextMenuRequested, this, &BandedGrid::showHeaderMenu);
    // While the proxy resets, m_resetting stops headerSectionResized from recording the default
    // sizes the header applies. The stored layout is applied again once the reset ends.
    connect(m_proxy, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_resetting = true; });
    connect(m_proxy, &QAbstractItemModel::modelReset, this, [this] {
        m_resetting = false;
        applyLayout();
    });
}

BandedGrid::~BandedGrid()
{
    // The callback is moved out and cleared before it is called, so it runs once even if it
    // touches the grid.
    if (aboutToBeDestroyed) {
        auto fn = std::move(aboutToBeDestroyed);
        aboutToBeDestroyed = nullptr;
        fn();
    }
}

// columnKeys names the source columns in order; applyLayout needs one key per header section. The
// view only ever gets the proxy. Sort keys are set again because keys set while no model existed
// were kept unresolved.
void BandedGrid::setSourceModel(QAbstractItemModel *model, const QStringList &columnKeys)
{
    m_source = model;
    m_keys = columnKeys;
    m_proxy->setSourceModel(model);
    QTableView::setModel(m_proxy);
    setSortKeys(m_sort);
    applyLayout();
}

int BandedGrid::columnOfKey(const QString &key) const
{
    // Matches without regard to case and returns the first match.
    for (int i = 0; i < m_keys.size(); ++i)
        if (m_keys[i].compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString BandedGrid::keyOfColumn(int column) const
{
    return column >= 0 && column < m_keys.size() ? m_keys[column] : QString();
}

int BandedGrid::sourceRow(int viewRow) const
{
    // Returns -1 for a view row out of range.
    if (viewRow < 0 || viewRow >= m_proxy->rowCount())
        return -1;
    return m_proxy->mapToSource(m_proxy->index(viewRow, 0)).row();
}

int BandedGrid::viewRow(int sourceRow) const
{
    // Returns -1 when there is no model or the source row is out of range.
    if (!m_source || sourceRow < 0 || sourceRow >= m_source->rowCount())
        return -1;
    return m_proxy->mapFromSource(m_source->index(sourceRow, 0)).row();
}

// Source rows in the order they are shown, for code that must walk the rows in sorted order.
QList<int> BandedGrid::displayedRows() const
{
    QList<int> rows;
    const int n = m_proxy->rowCount();
    rows.reserve(n);
    for (int r = 0; r < n; ++r)
        rows.append(sourceRow(r));
    return rows;
}

int BandedGrid::currentSourceRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? sourceRow(i.row()) : -1;
}

void BandedGrid::setCurrentSourceRow(int row)
{
    // Keeps the current column if it is shown, else uses the first shown column; nothing happens
    // when that cell is already current.
    const int v = viewRow(row);
    if (v < 0)
        return;
    QModelIndex cur = currentIndex();
    int col = cur.isValid() && !m_header->isSectionHidden(cur.column()) ? cur.column() : -1;
    if (col < 0) {
        const QModelIndex first = firstCellOfRow(v);
        col = first.isValid() ? first.column() : 0;
    }
    if (cur.isValid() && cur.row() == v && cur.column() == col)
        return;
    setCurrentIndex(m_proxy->index(v, col));
}

// ---- bands and columns ----------------------------------------------------

void BandedGrid::setDesignedLayout(const QList<GridBand> &bands, const QSet<QString> &hiddenColumns,
                                   const QHash<QString, int> &widths)
{
    // The design copies are what resetLayout goes back to and what restoreLayout merges stored
    // layouts against.
    m_designBands = bands;
    m_designHidden = hiddenColumns;
    m_designWidths = widths;
    resetLayout();
}

void BandedGrid::resetLayout()
{
    m_bands = m_designBands;
    m_hidden = m_designHidden;
    m_widths = m_designWidths;
    applyLayout();
}

// Returns the first band that lists the key, compared without regard to case, or -1.
int BandedGrid::bandOfColumn(const QString &key) const
{
    for (int i = 0; i < m_bands.size(); ++i)
        for (const QString &c : m_bands[i].columns)
            if (c.compare(key, Qt::CaseInsensitive) == 0)
                return i;
    return -1;
}

bool BandedGrid::isColumnShown(const QString &key) const
{
    // A column must belong to a visible band to be shown, so a column in no band is never shown.
    // The m_hidden lookup is case-sensitive.
    const int band = bandOfColumn(key);
    return band >= 0 && m_bands[band].visible && !m_hidden.contains(key);
}

QStringList BandedGrid::shownColumns() const
{
    QStringList out;
    // Keys in visual order, skipping hidden sections.
    for (int v = 0; v < m_header->count(); ++v) {
        const int logical = m_header->logicalIndex(v);
        if (!m_header->isSectionHidden(logical))
            out.append(keyOfColumn(logical));
    }
    return out;
}

void BandedGrid::setColumnVisible(const QString &key, bool visible)
{
    if (visible)
        m_hidden.remove(key);
    else
        m_hidden.insert(key);
    applyLayout();
}

void BandedGrid::setBandVisible(int band, bool visible)
{
    if (band < 0 || band >= m_bands.size())
        return;
    m_bands[band].visible = visible;
    applyLayout();
}

void BandedGrid::moveBand(int from, int to)
{
    // Indexes out of range or equal to each other are ignored.
    if (from < 0 || from >= m_bands.size() || to < 0 || to >= m_bands.size() || from == to)
        return;
    m_bands.move(from, to);
    applyLayout();
}

void BandedGrid::placeColumn(const QString &key, int band, int position)
{
    // The column is first removed from every band so it belongs to at most one. The position is
    // clamped, so 99 in a band of three columns appends at index 3.
    if (columnOfKey(key) < 0 || band < 0 || band >= m_bands.size())
        return;
    for (GridBand &b : m_bands)
        b.columns.removeAll(key);
    QStringList &cols = m_bands[band].columns;
    cols.insert(qBound(0, position, int(cols.size())), key);
    applyLayout();
}

void BandedGrid::setColumnWidth(const QString &key, int width)
{
    // The width is stored even for an unknown key. m_applying stops headerSectionResized from
    // recording the same width a second time.
    m_widths.insert(key, width);
    const int logical = columnOfKey(key);
    if (logical >= 0) {
        m_applying = true;
        m_header->resizeSection(logical, width);
        m_applying = false;
    }
}

int BandedGrid::widthForContent(const QString &key, const QString &sample) const
{
    const QStyle *s = style();
    // The delegate keeps a focus-frame margin and a pixel on each side of the
    // text; the grid line takes one more.
    const int textMargins = (s->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) * 2 + 1;
    int button = 0;
    switch (cellButton(key)) {
    case CellButton::Ellipsis:
    case CellButton::DropDown:
        button = kButtonWidth;
        break;
    case CellButton::CheckBox:
        button = s->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
        break;
    default:
        break;
    }
    // The result is the larger of this cell width and the caption width.
    const int cell = fontMetrics().horizontalAdvance(sample) + textMargins + button;

    const int logical = columnOfKey(key);
    const QString caption =
        logical >= 0 && m_source ? m_source->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
    // Room for the sort arrow too: a sorted column must not cut its caption.
    const int head = m_header->fontMetrics().horizontalAdvance(caption)
                     + s->pixelMetric(QStyle::PM_HeaderMargin, nullptr, m_header) * 2
                     + s->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, m_header) + 1;
    return qMax(cell, head);
}

int BandedGrid::columnWidthOf(const QString &key) const
{
    // A shown column reports its live width; a hidden one reports its stored width or the header's
    // default.
    const int logical = columnOfKey(key);
    if (logical >= 0 && !m_header->isSectionHidden(logical))
        return m_header->sectionSize(logical);
    return m_widths.value(key, m_header->defaultSectionSize());
}

void BandedGrid::applyLayout()
{
    // Does nothing before a model is set, or when the key list and the header's section count
    // differ.
    if (!m_source || m_header->count() != m_keys.size())
        return;
    m_applying = true;
    QStringList order;
    // The target order lists band columns in band order, dropping unknown keys and duplicates,
    // then appends every key that is in no band; those keys end up hidden.
    for (const GridBand &b : m_bands)
        for (const QString &c : b.columns)
            if (columnOfKey(c) >= 0 && !order.contains(c))
                order.append(c);
    for (const QString &k : m_keys)
        if (!order.contains(k))
            order.append(k);
    // Each step moves the key for position i into visual slot i. Earlier slots are already final,
    // so when the loop ends the visual order matches `order`.
    for (int i = 0; i < order.size(); ++i) {
        const int logical = columnOfKey(order[i]);
        const int visual = m_header->visualIndex(logical);
        if (visual != i)
            m_header->moveSection(visual, i);
    }
    for (const QString &k : m_keys) {
        const int logical = columnOfKey(k);
        m_header->setSectionHidden(logical, !isColumnShown(k));
        // Widths of zero or less are not applied.
        if (m_widths.contains(k) && m_widths.value(k) > 0)
            m_header->resizeSection(logical, m_widths.value(k));
    }
    m_applying = false;
    // The band row is repainted because bandRect depends on the section positions.
    m_header->viewport()->update();
}

void BandedGrid::headerSectionMoved(int logical, int, int newVisual)
{
    // Ignores the moves that applyLayout itself makes.
    if (m_applying)
        return;
    const QString key = keyOfColumn(logical);
    // The moved column joins the band of the column it was dropped beside.
    QString neighbour;
    bool after = true;
    // Looks first for the nearest shown column to the left and inserts after it. With none on the
    // left, the nearest shown column to the right is used and the column goes before it.
    for (int v = newVisual - 1; v >= 0 && neighbour.isEmpty(); --v) {
        const int l = m_header->logicalIndex(v);
        if (!m_header->isSectionHidden(l))
            neighbour = keyOfColumn(l);
    }
    if (neighbour.isEmpty()) {
        after = false;
        for (int v = newVisual + 1; v < m_header->count() && neighbour.isEmpty(); ++v) {
            const int l = m_header->logicalIndex(v);
            if (!m_header->isSectionHidden(l))
                neighbour = keyOfColumn(l);
        }
    }
    const int band = bandOfColumn(neighbour);
    // When the neighbour belongs to no band, reapplying the layout undoes the move.
    if (band < 0) {
        applyLayout();
        return;
    }
    for (GridBand &b : m_bands)
        b.columns.removeAll(key);
    QStringList &cols = m_bands[band].columns;
    const int at = int(cols.indexOf(neighbour));
    cols.insert(after ? at + 1 : at, key);
    // applyLayout then regroups the sections by band. Example: dropping X just right of B in band
    // 1 places X after B within band 1.
    applyLayout();
    emit userLayoutChanged();
}

void BandedGrid::headerSectionResized(int logical, int, int newSize)
{
    // Records only widths the user sets. Changes made while a layout is being applied, during a
    // model reset, to hidden sections, or to zero are ignored.
    if (m_applying || m_resetting || newSize <= 0 || m_header->isSectionHidden(logical))
        return;
    m_widths.insert(keyOfColumn(logical), newSize);
}

// ---- cells ------------------------------------------------------------------

void BandedGrid::setCellButton(const QString &key, CellButton kind)
{
    // The repaint shows the new button kind straight away.
    m_buttons.insert(key, kind);
    viewport()->update();
}

QRect BandedGrid::buttonRect(const QModelIndex &viewIndex) const
{
    // The button strip in view coordinates, or an empty rect for cells without an ellipsis or
    // drop-down button.
    const CellButton kind = cellButton(keyOfColumn(viewIndex.column()));
    if (kind != CellButton::Ellipsis && kind != CellButton::DropDown)
        return {};
    return GridDelegate::buttonArea(visualRect(viewIndex));
}

// ---- sorting ----------------------------------------------------------------

void BandedGrid::setSortKeys(const QList<GridSortKey> &keys)
{
    // Keys that name no column are dropped only once a model exists; before that they are all kept
    // for setSourceModel to resolve. sortChanged is emitted on every call.
    QList<GridSortKey> clean;
    QList<QPair<int, Qt::SortOrder>> columns;
    for (const GridSortKey &k : keys) {
        const int c = columnOfKey(k.column);
        if (c < 0 && m_source)
            continue;
        clean.append(k);
        if (c >= 0)
            columns.append({c, k.order});
    }
    m_sort = clean;
    if (m_source)
        m_proxy->setKeys(columns);
    m_header->viewport()->update();
    emit sortChanged();
}

void BandedGrid::columnHeaderClicked(const QString &key, Qt::KeyboardModifiers modifiers)
{
    if (key.isEmpty())
        return;
    // The optional headerClick callback takes the click over by returning true.
    if (headerClick && headerClick(key))
        return;
    // Ctrl removes the key, Shift adds it ascending or flips it, and a plain click leaves it as
    // the only key, flipped if it was ascending. Example: with [A asc, B asc], Shift-clicking C
    // gives [A asc, B asc, C asc], Ctrl-clicking A gives [B asc], and a plain click on B gives [B
    // desc].
    QList<GridSortKey> keys = m_sort;
    int at = -1;
    for (int i = 0; i < keys.size(); ++i)
        if (keys[i].column == key)
            at = i;
    if (modifiers & Qt::ControlModifier) {
        if (at >= 0)
            keys.removeAt(at);
    } else if (modifiers & Qt::ShiftModifier) {
        if (at >= 0)
            keys[at].order = keys[at].order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        else
            keys.append({key, Qt::AscendingOrder});
    } else {
        const Qt::SortOrder order = at >= 0 && keys[at].order == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                   : Qt::AscendingOrder;
        keys = {{key, order}};
    }
    setSortKeys(keys);
}

// ---- header menu ------------------------------------------------------------

QMenu *BandedGrid::createHeaderMenu(const QString &key, QWidget *parent)
{
    // The menu belongs to parent, or to the grid if there is none. Its actions capture band
    // indexes as they are when the menu is built.
    auto *menu = new QMenu(parent ? parent : this);
    // Menu text uses the model's header caption and falls back to the key.
    auto label = [this](const QString &k) {
        const int c = columnOfKey(k);
        return m_source && c >= 0 ? m_source->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() : k;
    };
    const int band = bandOfColumn(key);
    if (!key.isEmpty() && isColumnShown(key)) {
        QAction *a = menu->addAction(QStringLiteral("隐藏列“%1”").arg(label(key)));
        connect(a, &QAction::triggered, this, [this, key] {
            setColumnVisible(key, false);
            emit userLayoutChanged();
        });
    }
    if (band >= 0 && m_bands[band].visible) {
        QAction *a = menu->addAction(QStringLiteral("隐藏区“%1”").arg(m_bands[band].caption));
        connect(a, &QAction::triggered, this, [this, band] {
            setBandVisible(band, false);
            emit userLayoutChanged();
        });
    }
    QMenu *showCols = menu->addMenu(QStringLiteral("显示列"));
    for (const QString &k : m_keys) {
        if (isColumnShown(k))
            continue;
        // kb is the band the column belongs to, or -1 if it belongs to none.
        const int kb = bandOfColumn(k);
        // A column hidden only because its band is hidden is shown with the band.
        if (kb >= 0 && !m_bands[kb].visible && !m_hidden.contains(k))
            continue;
        QAction *a = showCols->addAction(label(k));
        connect(a, &QAction::triggered, this, [this, k, key, kb] {
            if (kb < 0) {
                // A column of no band is placed beside the column the menu belongs to.
                int target = bandOfColumn(key);
                // The column goes just after the menu's column. If the menu's column has no band
                // either, the first visible band is used, or band 0, and the column is appended.
                int pos = target >= 0 ? int(m_bands[target].columns.indexOf(key)) + 1 : 0;
                if (target < 0) {
                    for (int i = 0; i < m_bands.size() && target < 0; ++i)
                        if (m_bands[i].visible)
                            target = i;
                    if (target < 0)
                        target = 0;
                    pos = int(m_bands[target].columns.size());
                }
                for (GridBand &b : m_bands)
                    b.columns.removeAll(k);
                m_bands[target].columns.insert(pos, k);
                // The target band is made visible so the added column actually appears.
                m_bands[target].visible = true;
            } else {
                // A column that already has a band only needs its band shown; m_hidden is cleared
                // below.
                m_bands[kb].visible = true;
            }
            m_hidden.remove(k);
            applyLayout();
            emit userLayoutChanged();
        });
    }
    showCols->setEnabled(!showCols->isEmpty());
    QMenu *showBands = menu->addMenu(QStringLiteral("显示区"));
    for (int i = 0; i < m_bands.size(); ++i) {
        if (m_bands[i].visible)
            continue;
        QAction *a = showBands->addAction(m_bands[i].caption);
        connect(a, &QAction::triggered, this, [this, i] {
            setBandVisible(i, true);
            emit userLayoutChanged();
        });
    }
    showBands->setEnabled(!showBands->isEmpty());
    menu->addSeparator();
    QAction *reset = menu->addAction(QStringLiteral("恢复默认布局"));
    connect(reset, &QAction::triggered, this, [this] {
        resetLayout();
        emit userLayoutChanged();
    });
    // The optional extendHeaderMenu hook can add entries for the clicked column.
    if (extendHeaderMenu)
        extendHeaderMenu(menu, key);
    return menu;
}

void BandedGrid::showHeaderMenu(const QPoint &pos)
{
    QString key;
    // In the band row, the menu takes the band's first shown column, so the column actions refer
    // to that column.
    if (pos.y() < m_header->bandRowHeight()) {
        const int band = m_header->bandAt(pos.x());
        if (band >= 0)
            for (const QString &c : m_bands[band].columns)
                if (isColumnShown(c)) {
                    key = c;
                    break;
                }
    } else {
        key = keyOfColumn(m_header->logicalIndexAt(pos));
    }
    QMenu *menu = createHeaderMenu(key, this);
    menu->exec(m_header->mapToGlobal(pos));
    // The menu is deleted later, after exec has returned.
    menu->deleteLater();
}

// ---- keyboard and rows --------------------------------------------------------

QModelIndex BandedGrid::firstCellOfRow(int viewRow) const
{
    // The leftmost shown cell of the row, or an invalid index when every column is hidden.
    for (int v = 0; v < m_header->count(); ++v) {
        const int logical = m_header->logicalIndex(v);
        if (!m_header->isSectionHidden(logical))
            return m_proxy->index(viewRow, logical);
    }
    return {};
}

QModelIndex BandedGrid::nextCell(const QModelIndex &from)
{
    // Order of steps: the next shown cell to the right, then the first cell of the next row, then
    // a row added by appendRow (which returns a source row, or a negative value for none), and
    // otherwise `from` itself. An invalid `from` gives the first cell of row 0.
    const int rows = m_proxy->rowCount();
    if (!from.isValid())
        return rows > 0 ? firstCellOfRow(0) : QModelIndex();
    for (int v = m_header->visualIndex(from.column()) + 1; v < m_header->count(); ++v) {
        const int logical = m_header->logicalIndex(v);
        if (!m_header->isSectionHidden(logical))
            return m_proxy->index(from.row(), logical);
    }
    if (from.row() + 1 < rows)
        return firstCellOfRow(from.row() + 1);
    if (appendRow) {
        const int added = appendRow();
        if (added >= 0) {
            const int v = viewRow(added);
            if (v >= 0)
                return firstCellOfRow(v);
        }
    }
    return from;
}

QModelIndex BandedGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Tab (MoveNext) uses nextCell, so it wraps to the next row and can append one; every other
    // move keeps the default behaviour.
    if (cursorAction == MoveNext)
        return nextCell(currentIndex());
    return QTableView::moveCursor(cursorAction, modifiers);
}

void BandedGrid::keyPressEvent(QKeyEvent *e)
{
    // The keypad modifier is allowed so keypad Enter behaves like Return.
    const bool noMods = !(e->modifiers() & ~Qt::KeypadModifier);
    // Outside an edit, Enter moves on like Tab; inside an edit, the editor closes through
    // closeEditor.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && noMods && state() != EditingState) {
        const QModelIndex next = nextCell(currentIndex());
        if (next.isValid())
            setCurrentIndex(next);
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Insert && noMods && insertRow) {
        insertRow();
        e->accept();
        return;
    }
    // Ctrl+Delete calls deleteRow even when other modifiers are also held.
    if (e->key() == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier) && deleteRow) {
        deleteRow();
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

void BandedGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Enter in a cell editor ends the edit and goes on to the next cell, as Tab does.
    if (hint == QAbstractItemDelegate::SubmitModelCache) {
        // The editor is closed with NoHint so the base class does not move the cursor itself
        // before nextCell does.
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        const QModelIndex next = nextCell(currentIndex());
        if (next.isValid())
            setCurrentIndex(next);
        return;
    }
    QTableView::closeEditor(editor, hint);
}

// Lets callers save while a cell editor is still open: the editor's data is committed first, then
// the editor is closed.
void BandedGrid::commitEdit()
{
    if (state() != EditingState)
        return;
    if (QWidget *editor = indexWidget(currentIndex())) {
        commitData(editor);
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void BandedGrid::discardEdit()
{
    if (state() != EditingState)
        return;
    // RevertModelCache closes the editor without writing its value back.
    if (QWidget *editor = indexWidget(currentIndex()))
        QTableView::closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

// ---- layout store -------------------------------------------------------------

void BandedGrid::storeLayout(const QString &keyPath) const
{
    using pellor::settings::UserStore;
    const QString section = storeSection(keyPath);
    // The section is cleared first so keys left over from an earlier layout with more bands do not
    // remain.
    UserStore::removeSection(section);
    UserStore::writeString(section, QStringLiteral("Version"), QStringLiteral("1"));
    UserStore::writeString(section, QStringLiteral("BandCount"), QString::number(m_bands.size()));
    for (int i = 0; i < m_bands.size(); ++i) {
        const GridBand &b = m_bands[i];
        QStringList cols;
        for (const QString &c : b.columns) {
            const int logical = columnOfKey(c);
            // A shown column stores its live width; a hidden one stores its remembered width, or
            // 0.
            int w = m_widths.value(c, 0);
            if (logical >= 0 && !m_header->isSectionHidden(logical))
                w = m_header->sectionSize(logical);
            // Each entry has the form key:width:flag, for example "Code:80:1;Name:0:0". The flag
            // is 0 only for columns in m_hidden, so a column hidden only by its band is stored as
            // 1.
            cols.append(QStringLiteral("%1:%2:%3").arg(c).arg(w).arg(m_hidden.contains(c) ? 0 : 1));
        }
        const QString n = QString::number(i);
        UserStore::writeString(section, QStringLiteral("Band%1").arg(n), b.caption);
        UserStore::writeString(section, QStringLiteral("Band%1Visible").arg(n), b.visible ? QStringLiteral("1") : QStringLiteral("0"));
        UserStore::writeString(section, QStringLiteral("Band%1Columns").arg(n), cols.join(QLatin1Char(';')));
    }
    QStringList sort;
    for (const GridSortKey &k : m_sort)
        sort.append(k.column + (k.order == Qt::AscendingOrder ? QStringLiteral(":a") : QStringLiteral(":d")));
    UserStore::writeString(section, QStringLiteral("Sort"), sort.join(QLatin1Char(';')));
}

bool BandedGrid::restoreLayout(const QString &keyPath)
{
    using pellor::settings::UserStore;
    const QString section = storeSection(keyPath);
    // A missing section or a different Version returns false and leaves the layout unchanged.
    if (UserStore::readString(section, QStringLiteral("Version")) != QLatin1String("1"))
        return false;
    const int count = UserStore::readString(section, QStringLiteral("BandCount")).toInt();
    QList<GridBand> bands;
    QSet<QString> hidden;
    QHash<QString, int> widths = m_designWidths;
    QSet<QString> placed;
    QSet<QString> seenBands;
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        const QString caption = UserStore::readString(section, QStringLiteral("Band%1").arg(n));
        // Only the bands of the design are known; a stored band of another design is dropped.
        auto design = std::find_if(m_designBands.cbegin(), m_designBands.cend(),
                                   [&](const GridBand &b) { return b.caption == caption; });
        // Bands are matched to the design by caption; when a caption appears twice, the first one
        // stored wins.
        if (design == m_designBands.cend() || seenBands.contains(caption))
            continue;
        seenBands.insert(caption);
        GridBand b;
        b.caption = caption;
        // Anything other than "0", including a missing value, reads as visible.
        b.visible = UserStore::readString(section, QStringLiteral("Band%1Visible").arg(n)) != QLatin1String("0");
        const QStringList cols = UserStore::readString(section, QStringLiteral("Band%1Columns").arg(n))
                                     .split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString &entry : cols) {
            const QStringList parts = entry.split(QLatin1Char(':'));
            const int c = columnOfKey(parts.value(0));
            // Keys are matched without regard to case and stored in the model's spelling. A column
            // listed in two bands stays in the first.
            if (c < 0 || placed.contains(m_keys[c]))
                continue;
            const QString key = m_keys[c];
            placed.insert(key);
            b.columns.append(key);
            // A width of zero or one that does not parse keeps the design width.
            const int w = parts.value(1).toInt();
            if (w > 0)
                widths.insert(key, w);
            if (parts.value(2) == QLatin1String("0"))
                hidden.insert(key);
        }
        bands.append(b);
    }
    // Bands and columns of the design the stored layout does not know keep their designed place.
    for (const GridBand &d : m_designBands) {
        // A design band missing from the stored layout is added at the end with its design caption
        // and visibility. Design columns not yet placed are then appended to their band's entry,
        // together with their design hidden state.
        auto it = std::find_if(bands.begin(), bands.end(), [&](const GridBand &b) { return b.caption == d.caption; });
        if (it == bands.end()) {
            GridBand b = d;
            b.columns.clear();
            bands.append(b);
            it = bands.end() - 1;
        }
        for (const QString &c : d.columns)
            if (!placed.contains(c) && columnOfKey(c) >= 0) {
                placed.insert(c);
                it->columns.append(c);
                if (m_designHidden.contains(c))
                    hidden.insert(c);
            }
    }
    // Bands, hidden columns and widths are replaced together, then applied in one pass.
    m_bands = bands;
    m_hidden = hidden;
    m_widths = widths;
    applyLayout();

    QList<GridSortKey> sort;
    // Sort entries naming unknown columns are dropped; any direction other than "d" reads as
    // ascending.
    for (const QString &entry : UserStore::readString(section, QStringLiteral("Sort")).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(QLatin1Char(':'));
        const int c = columnOfKey(parts.value(0));
        if (c >= 0)
            sort.append({m_keys[c], parts.value(1) == QLatin1String("d") ? Qt::DescendingOrder : Qt::AscendingOrder});
    }
    setSortKeys(sort);
    return true;
}

} // namespace pellor::editor
