#pragma once
// The spreadsheet application as the Excel import speaks to it: the names and
// the order of use of the automation it stands for (Workbooks.Open, Visible,
// ActiveSheet, Cells(r, c).Value, Quit), over our own readers (Book.h).
//
// "Visible" shows our own workbook window (WorkbookWindow.h): a read-only grid of
// the workbook with a tab per sheet; the sheet selected there is the active
// sheet. Hiding it keeps the workbooks open, as the application does.
//
// Errors are BookError (the file named in its text), thrown where the
// automation call would fail: by Open, or by Value when a sheet's part is
// damaged and read only then.
#include "platform/excel/Book.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class QWidget;

namespace pellor::excel {

class WorkbookWindow;
class Workbook;

// One cell.
class Range {
public:
    Range(const Sheet *sheet, int row, int column) : m_sheet(sheet), m_row(row), m_column(column) {}
    QVariant Value() const { return m_sheet ? m_sheet->value(m_row, m_column) : QVariant(); }

private:
    const Sheet *m_sheet;
    int m_row;
    int m_column;
};

class Worksheet {
public:
    Worksheet(Workbook *book, int index) : m_book(book), m_index(index) {}
    QString Name() const;
    int Index() const { return m_index + 1; }           // 1-based, as the automation counts
    Range Cells(int row, int column) const { return Range(&sheet(), row, column); }
    // The sheet's cells (read on first use; throws BookError).
    const Sheet &sheet() const;
    Workbook *Parent() const { return m_book; }

private:
    Workbook *m_book;
    int m_index;
    mutable const Sheet *m_sheet = nullptr;
};

class Workbook {
public:
    explicit Workbook(std::unique_ptr<Book> book);
    QString FullName() const { return m_book->fileName(); }
    int sheetCount() const { return m_book->sheetCount(); }
    Worksheet *Worksheets(int index);                   // 1-based; nullptr when none
    Book &book() { return *m_book; }
    int activeIndex() const { return m_active; }        // 0-based
    void setActiveIndex(int index);

private:
    std::unique_ptr<Book> m_book;
    std::vector<std::unique_ptr<Worksheet>> m_sheets;
    int m_active = 0;
};

class Workbooks {
public:
    // Opens a workbook and makes it the active one; throws BookError.
    Workbook *Open(const QString &fileName);
    int Count() const { return int(m_books.size()); }
    Workbook *Item(int index) const;                    // 1-based
    Workbook *active() const { return m_books.empty() ? nullptr : m_books.back().get(); }
    void Close();                                       // all of them

private:
    std::vector<std::unique_ptr<Workbook>> m_books;
};

class Application : public QObject {
    Q_OBJECT
public:
    // windowOwner: the window beside which the workbook window is shown; the
    // workbook window is its child, so a modal owner leaves it usable.
    explicit Application(QWidget *windowOwner = nullptr, QObject *parent = nullptr);
    ~Application() override;

    excel::Workbooks &Workbooks() { return m_books; }
    void setVisible(bool visible);
    bool Visible() const;
    // The active sheet of the active workbook; nullptr when none is open.
    Worksheet *ActiveSheet();
    // Closes the workbooks and the window; the object may be dropped after it.
    void Quit();
    bool hasQuit() const { return m_quit; }

    // The window "Visible" shows (created on first use; nullptr after Quit).
    WorkbookWindow *window();

signals:
    void activeSheetChanged(int index);

private:
    QPointer<QWidget> m_owner;
    excel::Workbooks m_books;
    QPointer<WorkbookWindow> m_window;
    Workbook *m_shown = nullptr;
    bool m_visible = false;
    bool m_quit = false;
};

} // namespace pellor::excel
