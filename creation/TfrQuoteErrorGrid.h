#pragma once
// TfrQuoteErrorGrid: the goods of an export quotation that have no supplier,
// shown by the new-quotation wizard when it cannot generate inquiry sheets from
// that quotation. A read-only list and one button that closes it.
#include "platform/db/StoredProc.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace pellor {

class TfrQuoteErrorGrid : public QDialog {
    Q_OBJECT
public:
    explicit TfrQuoteErrorGrid(QWidget *owner = nullptr);

    // The rows of the by-quotation procedure (columns INDEXNO, GOODSNO,
    // FGOODSNO, GOODSENAME, found by name without regard to case).
    void setRows(const db::ProcResultSet &rows);
    int rowCount() const;
    // The shown text of a cell (grid column order: 序号, 货号, 客号, 品名).
    QString cellText(int row, int column) const;

    // The grid's columns: field of the procedure's rows and header text.
    static QStringList fieldNames();
    static QStringList columnLabels();

    QLabel *Label1 = nullptr;
    QTableView *dxDBGrid1 = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QStandardItemModel *m_model = nullptr;
};

} // namespace pellor
