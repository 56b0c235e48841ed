#pragma once
// The workbook readers behind the Excel facade (ExcelApplication.h).
//
// A Book is a workbook opened from a file: .xlsx (our reader over libzip and
// QXmlStreamReader), .xls (FreeXL) or .csv (one sheet). The kind is told by the
// file's first bytes, not by its name, so a text file renamed .xlsx is refused
// instead of misread.
//
// Cell values come out as a user of a spreadsheet program expects them:
//   empty cell          -> null QVariant
//   whole number        -> qlonglong (|v| < 2^53)
//   other number        -> double
//   text                -> QString (leading zeros kept: "007" stays text)
//   date by its format  -> QDate, or QDateTime when it has a time of day
//   boolean             -> bool
//   error (#N/A ...)    -> its text
// Rows and columns are 1-based as on the sheet.
//
// Every failure to read (not a workbook, damaged, encrypted, truncated) is a
// BookError whose text names the file; the readers never trust sizes stated in
// the file beyond what they can check.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>
#include <stdexcept>

namespace pellor::excel {

class BookError : public std::runtime_error {
public:
    BookError(const QString &fileName, const QString &reason);
    QString text() const { return m_text; }
    QString fileName() const { return m_file; }
    QString reason() const { return m_reason; }

private:
    QString m_text;
    QString m_file;
    QString m_reason;
};

// The sheet size limits of the file formats; anything beyond is a damaged file.
inline constexpr int MaxRows = 1048576;
inline constexpr int MaxColumns = 16384;

// "A" for 1, "Z" for 26, "AA" for 27 ... ; empty for anything below 1.
QString columnName(int column);
// The 1-based column of a name in any letter case; -1 when it is none ("1", "", "A1").
int columnNumber(const QString &name);

// One sheet's cells.
class Sheet {
public:
    virtual ~Sheet() = default;
    QString name() const { return m_name; }
    // The used range as read from the cells themselves (the dimension the file
    // states is not trusted): the last row and column holding a cell.
    virtual int rowCount() const = 0;
    virtual int columnCount() const = 0;
    // Null outside the used range.
    virtual QVariant value(int row, int column) const = 0;

protected:
    explicit Sheet(QString name) : m_name(std::move(name)) {}

private:
    QString m_name;
};

// A sheet held in memory row by row; each row only as long as its last cell.
class GridSheet : public Sheet {
public:
    explicit GridSheet(QString name) : Sheet(std::move(name)) {}
    int rowCount() const override { return int(m_rows.size()); }
    int columnCount() const override { return m_columns; }
    QVariant value(int row, int column) const override
    {
        if (row < 1 || row > m_rows.size() || column < 1)
            return {};
        const QVector<QVariant> &r = m_rows.at(row - 1);
        return column <= r.size() ? r.at(column - 1) : QVariant();
    }
    // Readers fill the sheet through this; row and column must be within the limits.
    void set(int row, int column, const QVariant &v);
    void trim();   // drops empty trailing rows (cells written as empty)
    // All rows at once (as another process read them).
    void setRows(QVector<QVector<QVariant>> rows);
    const QVector<QVector<QVariant>> &rows() const { return m_rows; }

private:
    QVector<QVector<QVariant>> m_rows;
    int m_columns = 0;
};

class Book {
public:
    virtual ~Book() = default;
    QString fileName() const { return m_file; }
    int sheetCount() const { return m_names.size(); }
    QStringList sheetNames() const { return m_names; }
    // The sheet that was active when the workbook was saved (0-based).
    int activeSheetIndex() const { return m_active; }
    // The sheet, read on first use; throws BookError when its part is damaged.
    virtual const Sheet &sheet(int index) = 0;

    // Opens a workbook by its content (xlsx, xls or, for a text file named .csv or
    // .txt, csv). Throws BookError.
    static std::unique_ptr<Book> open(const QString &fileName);
    // The same from bytes in memory (fuzzing, tests); `fileName` names it in errors
    // and its suffix tells a text file's kind.
    static std::unique_ptr<Book> openData(const QByteArray &data, const QString &fileName);

protected:
    explicit Book(QString fileName) : m_file(std::move(fileName)) {}
    QString m_file;
    QStringList m_names;
    int m_active = 0;
};

// The readers (Book::open chooses among them).
std::unique_ptr<Book> openXlsx(const QByteArray &data, const QString &fileName);
std::unique_ptr<Book> openXls(const QString &path, const QString &fileName);
std::unique_ptr<Book> openCsv(const QByteArray &data, const QString &fileName);

// Helpers shared by the readers and their tests.
// A number as the cell type a user expects (whole numbers as qlonglong).
QVariant numberValue(double v);
// An Excel serial date (1900 or 1904 system) as QDate or QDateTime.
QVariant serialDate(double serial, bool date1904);
// Whether a number format code shows a date or time ("yyyy-mm-dd", "h:mm", not "0.00").
bool isDateFormat(const QString &code);
bool isBuiltinDateFormat(int numFmtId);
// Text of a cell value as the dump and the workbook window show it.
QString displayText(const QVariant &v);

} // namespace pellor::excel
