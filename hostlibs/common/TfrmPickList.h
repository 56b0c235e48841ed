#pragma once
// The stand-ins' list picker: a search box over a table of rows; typing narrows
// the rows to those containing the text in any column, Enter or a double click
// chooses the current row.
#include <QDialog>
#include <QList>
#include <QStringList>
#include <QVariant>

class QLineEdit;
class QTableView;
class QStandardItemModel;
class QSortFilterProxyModel;
class QPushButton;
class QLabel;

namespace pellor::db { class Connection; }

namespace pellor::hostlib {

class TfrmPickList : public QDialog {
    Q_OBJECT
public:
    // anchor: the caller's control; the window opens below it.
    TfrmPickList(QWidget *anchor, const QString &caption, const QStringList &headers);

    void setRows(const QList<QVariantList> &rows);
    // Fills the rows from a statement (bound parameters); one column per header.
    void loadRows(db::Connection &c, const QString &sql, const QVariantMap &params = {});
    // Columns that are kept but not shown (keys).
    void hideColumn(int column);

    // Narrows the rows (what typing in the search box does).
    void setSearchText(const QString &text);
    int visibleRowCount() const;
    // Makes the first visible row whose column equals value current; false when none.
    bool locate(int column, const QVariant &value);
    void setCurrentVisibleRow(int row);
    // The current row's values (empty when none).
    QVariantList currentRow() const;
    QVariant currentValue(int column) const;

    // Shows the window modally; true with a current row when the user chose one.
    bool choose();

    QLineEdit *edSearch = nullptr;
    QTableView *dgList = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void edSearchChanged(const QString &text);
    void btnOkClick();
    void placeBelow(QWidget *anchor);

    QStandardItemModel *m_model = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;
    QLabel *m_count = nullptr;
};

} // namespace pellor::hostlib
