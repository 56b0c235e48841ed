/*
 * Shows rows in a modal pick list that the user can narrow and choose from. The rows live in a
 * QStandardItemModel whose columns are fixed by the headers. A QSortFilterProxyModel over it
 * filters on the search text across all columns and sorts on a header click, and the table shows
 * the proxy. Callers fill the list with setRows or loadRows, may locate a row, then call choose
 * and read currentRow or currentValue, which map the current proxy row back to the source model.
 * The dialog is parented to the anchor's window and opened just below the anchor when it is
 * visible.
 */
#include "hostlibs/common/TfrmPickList.h"

#include "platform/db/DataSet.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace pellor::hostlib {

TfrmPickList::TfrmPickList(QWidget *anchor, const QString &caption, const QStringList &headers)
    : QDialog(anchor ? anchor->window() : nullptr)
{
    setWindowTitle(caption);
    m_model = new QStandardItemModel(0, int(headers.size()), this);
    m_model->setHorizontalHeaderLabels(headers);
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    // Column -1 makes the filter match a row when any of its columns contains the text.
    m_proxy->setFilterKeyColumn(-1);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);

    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("查找："), this));
    edSearch = new QLineEdit(this);
    edSearch->setPlaceholderText(QStringLiteral("输入任意部分以筛选"));
    edSearch->setClearButtonEnabled(true);
    search->addWidget(edSearch, 1);
    m_count = new QLabel(this);
    search->addWidget(m_count);

    dgList = new QTableView(this);
    dgList->setModel(m_proxy);
    dgList->setSelectionBehavior(QAbstractItemView::SelectRows);
    dgList->setSelectionMode(QAbstractItemView::SingleSelection);
    dgList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows come in the statement's order; a header click sorts.
    dgList->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    dgList->setSortingEnabled(true);
    dgList->verticalHeader()->hide();
    dgList->horizontalHeader()->setStretchLastSection(true);

    auto *buttons = new QDialogButtonBox(this);
    btnOk = buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
    btnCancel = buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    btnOk->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(dgList, 1);
    layout->addWidget(buttons);
    resize(480, 360);

    connect(edSearch, &QLineEdit::textChanged, this, &TfrmPickList::edSearchChanged);
    connect(btnOk, &QPushButton::clicked, this, &TfrmPickList::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(dgList, &QTableView::doubleClicked, this, &TfrmPickList::btnOkClick);
    // Placed last, after resize, so the dialog's final width and height are used.
    placeBelow(anchor);
}

void TfrmPickList::setRows(const QList<QVariantList> &rows)
{
    m_model->removeRows(0, m_model->rowCount());
    for (const QVariantList &values : rows) {
        QList<QStandardItem *> items;
        for (int c = 0; c < m_model->columnCount(); ++c) {
            auto *item = new QStandardItem;
            // Values past the header count are dropped, and missing ones are shown empty.
            item->setData(c < values.size() ? values.at(c) : QVariant(), Qt::DisplayRole);
            items << item;
        }
        m_model->appendRow(items);
    }
    // Refreshes the count label and selects the first visible row when none is current.
    edSearchChanged(edSearch->text());
}

void TfrmPickList::loadRows(db::Connection &c, const QString &sql, const QVariantMap &params)
{
    db::DataSet q(&c);
    q.setSql(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.setParam(it.key(), it.value());
    q.open();
    QList<QVariantList> rows;
    for (int r = 0; r < q.recordCount(); ++r) {
        QVariantList values;
        for (int f = 0; f < q.fieldCount(); ++f) {
            QVariant v = q.valueAt(r, f);
            if (v.typeId() == QMetaType::QString) // fixed-width columns come padded
                v = v.toString().trimmed();
            values << v;
        }
        rows << values;
    }
    setRows(rows);
}

void TfrmPickList::hideColumn(int column)
{
    dgList->setColumnHidden(column, true);
}

void TfrmPickList::setSearchText(const QString &text)
{
    edSearch->setText(text); // textChanged narrows the rows
}

void TfrmPickList::edSearchChanged(const QString &text)
{
    m_proxy->setFilterFixedString(text.trimmed());
    m_count->setText(QStringLiteral("%1 项").arg(m_proxy->rowCount()));
    if (m_proxy->rowCount() > 0 && !dgList->currentIndex().isValid())
        setCurrentVisibleRow(0);
}

int TfrmPickList::visibleRowCount() const
{
    return m_proxy->rowCount();
}

bool TfrmPickList::locate(int column, const QVariant &value)
{
    for (int r = 0; r < m_proxy->rowCount(); ++r) {
        // Compares as trimmed text and only among visible rows, so a row hidden by the search is
        // not found.
        if (m_proxy->index(r, column).data().toString().trimmed() == value.toString().trimmed()) {
            setCurrentVisibleRow(r);
            return true;
        }
    }
    return false;
}

void TfrmPickList::setCurrentVisibleRow(int row)
{
    const QModelIndex index = m_proxy->index(row, 0);
    dgList->setCurrentIndex(index);
    dgList->selectRow(row);
}

QVariantList TfrmPickList::currentRow() const
{
    const QModelIndex index = dgList->currentIndex();
    if (!index.isValid())
        return {};
    // The current index is a proxy index; mapping it back reads the row as loaded, whatever the
    // sorting or filter.
    const int sourceRow = m_proxy->mapToSource(index).row();
    QVariantList values;
    for (int c = 0; c < m_model->columnCount(); ++c)
        values << m_model->index(sourceRow, c).data();
    return values;
}

QVariant TfrmPickList::currentValue(int column) const
{
    const QVariantList row = currentRow();
    return column < row.size() ? row.at(column) : QVariant();
}

void TfrmPickList::btnOkClick()
{
    // With no current row, OK leaves the dialog open.
    if (dgList->currentIndex().isValid())
        accept();
}

bool TfrmPickList::choose()
{
    edSearch->setFocus();
    // Returns false on cancel or when no row is current.
    return exec() == QDialog::Accepted && !currentRow().isEmpty();
}

void TfrmPickList::placeBelow(QWidget *anchor)
{
    if (!anchor || !anchor->isVisible())
        return;
    QPoint p = anchor->mapToGlobal(QPoint(0, anchor->height()));
    if (QScreen *screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // Example: the anchor bottom is at y 900, the dialog is 360 high and the area ends at
        // 1079, so 1260 is too low and the dialog goes above, at the anchor top minus 360.
        if (p.y() + height() > area.bottom())
            p.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - height());
        // qMax keeps the upper bound no lower than the lower one when the dialog is wider than the
        // area, so the dialog then starts at the left edge.
        p.setX(qBound(area.left(), p.x(), qMax(area.left(), area.right() - width())));
    }
    move(p);
}

} // namespace pellor::hostlib
