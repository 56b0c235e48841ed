/*
 * A dialog that lists the rows of a stored-procedure result under fixed columns named by
 * fieldNames and headed by columnLabels. setRows finds each fixed column in the result by
 * case-insensitive name and refills the model, and rowCount and cellText read it back. The dialog
 * centres itself on its screen each time it is shown.
 */
#include "creation/TfrQuoteErrorGrid.h"

#include "frame/TfrmParent.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace pellor {

TfrQuoteErrorGrid::TfrQuoteErrorGrid(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frQuoteErrorGrid"));
    setWindowTitle(QStringLiteral("错误列表"));
    setFont(TfrmParent::defaultFont());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Label1 = new QLabel(QStringLiteral("以下的产品没有指定供应商："), this);
    Label1->setObjectName(QStringLiteral("Label1"));

    // The column count comes from fieldNames and the headers from columnLabels, so the two lists
    // must keep the same length and order.
    m_model = new QStandardItemModel(0, fieldNames().size(), this);
    m_model->setHorizontalHeaderLabels(columnLabels());
    dxDBGrid1 = new QTableView(this);
    dxDBGrid1->setObjectName(QStringLiteral("dxDBGrid1"));
    dxDBGrid1->setModel(m_model);
    dxDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dxDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    dxDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    dxDBGrid1->verticalHeader()->setVisible(false);
    dxDBGrid1->verticalHeader()->setDefaultSectionSize(20);
    dxDBGrid1->setWordWrap(false);
    // The first three columns get fixed widths; the last one stretches to fill the view.
    dxDBGrid1->setColumnWidth(0, 48);
    dxDBGrid1->setColumnWidth(1, 110);
    dxDBGrid1->setColumnWidth(2, 110);
    dxDBGrid1->horizontalHeader()->setStretchLastSection(true);

    btnClose = new QPushButton(QStringLiteral("返回(&X)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Both the default and the cancel button: Enter and Escape close the list.
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto *v = new QVBoxLayout(this);
    v->addWidget(Label1);
    v->addWidget(dxDBGrid1, 1);
    v->addLayout(buttons);
    resize(480, 300);
}

QStringList TfrQuoteErrorGrid::fieldNames()
{
    return {QStringLiteral("INDEXNO"), QStringLiteral("GOODSNO"), QStringLiteral("FGOODSNO"),
            QStringLiteral("GOODSENAME")};
}

QStringList TfrQuoteErrorGrid::columnLabels()
{
    return {QStringLiteral("序号"), QStringLiteral("货号"), QStringLiteral("客号"), QStringLiteral("品名")};
}

void TfrQuoteErrorGrid::setRows(const db::ProcResultSet &rows)
{
    const QStringList fields = fieldNames();
    // source[c] is the result column that feeds fixed column c, or -1 when absent, and if a name
    // occurs twice the later column wins. For example, result columns GoodsNo, IndexNo give 1, 0,
    // -1, -1.
    QVector<int> source(fields.size(), -1);
    for (int c = 0; c < fields.size(); ++c)
        for (int i = 0; i < rows.columns.size(); ++i)
            if (rows.columns.at(i).compare(fields.at(c), Qt::CaseInsensitive) == 0)
                source[c] = i;

    // Earlier rows are removed first, so each call replaces the list. A missing column or a short
    // row yields an empty cell.
    m_model->removeRows(0, m_model->rowCount());
    for (const QVariantList &row : rows.rows) {
        QList<QStandardItem *> items;
        for (int c = 0; c < fields.size(); ++c) {
            const int i = source.at(c);
            auto *item = new QStandardItem(i >= 0 && i < row.size() ? row.at(i).toString() : QString());
            if (c == 0)
                item->setTextAlignment(Qt::AlignCenter);
            items << item;
        }
        m_model->appendRow(items);
    }
    // The first row becomes current when there is one.
    if (m_model->rowCount() > 0)
        dxDBGrid1->setCurrentIndex(m_model->index(0, 0));
}

int TfrQuoteErrorGrid::rowCount() const
{
    return m_model->rowCount();
}

QString TfrQuoteErrorGrid::cellText(int row, int column) const
{
    // An out-of-range row or column gives an invalid index, whose data converts to an empty
    // string.
    return m_model->index(row, column).data().toString();
}

void TfrQuoteErrorGrid::showEvent(QShowEvent *event)
{
    // Centred on the screen, not on whatever window is below it.
    if (QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
    QDialog::showEvent(event);
}

} // namespace pellor
