#pragma once
// A one-sheet .xlsx that someone else fills in and sends back (libxlsxwriter):
// cells are written with one of a few looks, the cells meant to be filled stay
// unlocked and everything else is locked once the sheet is protected; pictures
// are placed in a cell and scaled to fit a box; columns may be hidden (a key the
// reader of the file should not see but the one who reads it back needs).
//
// Rows and columns are 1-based as on the sheet, like the reader (Book.h).
#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>

namespace pellor::excel {

class FillInWorkbook {
public:
    enum class Look {
        Title,      // large and bold
        Label,      // bold, locked
        Value,      // plain, locked
        Heading,    // bold on grey, bordered, wrapped, locked
        Locked,     // bordered, locked
        FillIn,     // bordered on light yellow, unlocked
        Hidden,     // locked, no border (the cells of a hidden column)
    };

    // Starts a workbook at `path` with one sheet named `sheetName`; the file is
    // written by save(). A path that cannot be created is told by save().
    FillInWorkbook(const QString &path, const QString &sheetName);
    ~FillInWorkbook();
    FillInWorkbook(const FillInWorkbook &) = delete;
    FillInWorkbook &operator=(const FillInWorkbook &) = delete;

    // Null writes an empty cell with the look (a cell still to be filled);
    // numbers (int, double ...) as numbers, anything else as its text.
    void write(int row, int column, const QVariant &value, Look look);
    // width: in characters as spreadsheet programs count them.
    void setColumn(int column, double width, bool hidden = false);
    void setRowHeight(int row, double points);
    // Places a picture at the cell, scaled to fit boxWidth × boxHeight pixels
    // (never enlarged). PNG, JPEG, GIF and BMP go in unchanged unless they are
    // much larger than the box (then a smaller copy goes in); other formats are
    // turned into PNG. False when the bytes are no picture.
    bool insertPicture(int row, int column, const QByteArray &bytes, int boxWidth, int boxHeight);
    // A workbook-wide name for a cell of the sheet ("PellorSheet" -> $A$2).
    void defineName(const QString &name, int row, int column);
    void freezeRows(int rows);
    // Printed across: landscape, one page wide, the rows up to `headingRow`
    // repeated on every page.
    void printAcross(int headingRow);
    // Locks the sheet: only FillIn cells can be changed; rows may still be
    // inserted and deleted, columns sized. No password.
    void protect();
    // Writes the file; false with a reason when it cannot be written.
    bool save(QString *error = nullptr);

    // The scale that fits w × h into the box, never above 1.
    static double fitScale(int w, int h, int boxWidth, int boxHeight);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace pellor::excel
