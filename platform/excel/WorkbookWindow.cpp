/*
 * Shows a Book read-only: WorkbookWindow keeps one tab per sheet, each an empty page at first, and
 * ensureSheet fills a page the first time it is shown. A filled page holds a QTableView over a
 * SheetModel or, when the sheet cannot be read, a label with the BookError text, so one damaged
 * sheet leaves the others viewable. SheetModel maps the view's 0-based indices to the sheet's
 * 1-based cells and pads the grid to at least 100 rows and 26 columns. A tab chosen by the user is
 * filled and then reported by currentSheetChanged; setBook blocks that signal while it rebuilds
 * the tabs.
 */
#include "platform/excel/WorkbookWindow.h"

#include "platform/excel/Book.h"

#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace pellor::excel {

// A few empty rows and columns around the used range, as a spreadsheet shows them.
constexpr int MinRows = 100;
constexpr int MinColumns = 26;

// The size is fixed when the model is built: a sheet of 3 rows and 40 columns gives 100 × 40.
SheetModel::SheetModel(const Sheet *sheet, QObject *parent)
    : QAbstractTableModel(parent), m_sheet(sheet),
      m_rows(qMax(sheet ? sheet->rowCount() : 0, MinRows)),
      m_columns(qMax(sheet ? sheet->columnCount() : 0, MinColumns))
{
}

int SheetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int SheetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant SheetModel::data(const QModelIndex &index, int role) const
{
    if (!m_sheet || !index.isValid())
        return {};
    // View row 0 is sheet row 1; the tooltip repeats the full text, so a cut-off cell can still be
    // read.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return displayText(m_sheet->value(index.row() + 1, index.column() + 1));
    if (role == Qt::TextAlignmentRole) {
        const QVariant v = m_sheet->value(index.row() + 1, index.column() + 1);
        const int t = v.typeId();
        // Numbers and dates align right, booleans centre, and text and error text align left.
        const bool right = t == QMetaType::LongLong || t == QMetaType::Double || t == QMetaType::QDate
                           || t == QMetaType::QDateTime || t == QMetaType::QTime;
        const bool centre = t == QMetaType::Bool;
        return int((right ? Qt::AlignRight : centre ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    return {};
}

QVariant SheetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role == Qt::DisplayRole)
        return o == Qt::Horizontal ? QVariant(columnName(section + 1)) : QVariant(section + 1);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

// The Qt::Window flag makes it a top-level window while it stays a child of the owner.
WorkbookWindow::WorkbookWindow(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("WorkbookWindow"));
    // Closing only hides the window, so Application's pointer stays valid and showing it again
    // reuses it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(720, 520);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabSheets"));
    m_tabs->setTabPosition(QTabWidget::South);
    m_tabs->setDocumentMode(true);
    layout->addWidget(m_tabs);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (!m_book || index < 0)
            return;
        ensureSheet(index);
        emit currentSheetChanged(index);
    });
}

void WorkbookWindow::setBook(Book *book, int active)
{
    // The blocker keeps tab removal and insertion from emitting currentChanged and pushing stray
    // indices into a workbook.
    const QSignalBlocker block(m_tabs);
    while (m_tabs->count() > 0) {
        QWidget *w = m_tabs->widget(0);
        m_tabs->removeTab(0);
        // removeTab does not delete the page, so it is deleted here together with its view and
        // model.
        delete w;
    }
    m_book = book;
    if (!book)
        return;
    for (const QString &name : book->sheetNames()) {
        // A placeholder until the tab is first shown.
        auto *page = new QWidget;
        auto *l = new QVBoxLayout(page);
        l->setContentsMargins(0, 0, 0, 0);
        m_tabs->addTab(page, name);
    }
    setCurrentSheet(active);
    // The signal is blocked, so the current page is filled here; an out-of-range active index
    // leaves the first tab.
    ensureSheet(currentSheet());
}

int WorkbookWindow::currentSheet() const
{
    // currentIndex is −1 when there are no tabs; 0 is returned then.
    return qMax(0, m_tabs->currentIndex());
}

void WorkbookWindow::setCurrentSheet(int index)
{
    if (index >= 0 && index < m_tabs->count())
        m_tabs->setCurrentIndex(index);
}

void WorkbookWindow::ensureSheet(int index)
{
    QWidget *page = m_tabs->widget(index);
    if (!page || page->property("filled").toBool() || !m_book)
        return;
    // The page is marked before the read, so a sheet that fails is not tried again and keeps its
    // error label.
    page->setProperty("filled", true);
    QWidget *content = nullptr;
    try {
        const Sheet &sheet = m_book->sheet(index);
        auto *view = new QTableView(page);
        view->setObjectName(QStringLiteral("gridSheet"));
        // The model is parented to the view and deleted with it; setBook deletes the pages before
        // it changes m_book.
        view->setModel(new SheetModel(&sheet, view));
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setSelectionMode(QAbstractItemView::ContiguousSelection);
        view->setAlternatingRowColors(false);
        // The row height is the font height plus 6 pixels, and the rows cannot be resized.
        view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->horizontalHeader()->setDefaultSectionSize(90);
        content = view;
    } catch (const BookError &e) {
        auto *label = new QLabel(e.text(), page);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        content = label;
    }
    page->layout()->addWidget(content);
}

} // namespace pellor::excel
