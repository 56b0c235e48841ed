#pragma once
// The read-only view of an open workbook: a tab per sheet (along the bottom, as
// spreadsheet programs have them), row numbers and column letters in the headers.
// A sheet is read when its tab is first shown, and the grid asks the sheet for
// the cells it paints only, so a sheet of a million cells costs no widgets.
#include <QAbstractTableModel>
#include <QWidget>

class QTabWidget;
class QLabel;

namespace pellor::excel {

class Book;
class Sheet;

class SheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SheetModel(const Sheet *sheet, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    const Sheet *m_sheet;
    int m_rows;
    int m_columns;
};

class WorkbookWindow : public QWidget {
    Q_OBJECT
public:
    explicit WorkbookWindow(QWidget *owner = nullptr);
    // Shows the sheets of a workbook (nullptr: none); `active` is 0-based.
    void setBook(Book *book, int active);
    int currentSheet() const;
    void setCurrentSheet(int index);
    QTabWidget *tabs() const { return m_tabs; }

signals:
    void currentSheetChanged(int index);

private:
    void ensureSheet(int index);

    Book *m_book = nullptr;
    QTabWidget *m_tabs = nullptr;
};

} // namespace pellor::excel
