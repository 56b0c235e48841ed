#pragma once
// What the .xls reader takes from the file itself beside FreeXL: a stream of the
// OLE2 compound file, and the cells of the BIFF workbook stream that FreeXL does
// not hand over as they are: booleans (it gives 1 and 0), errors (their codes)
// and formulas (it gives nothing for them, not even the cached result).
//
// Both parse untrusted bytes: every offset, length, sector index and chain is
// checked against the data, and every loop is bounded by the data's size. Bad
// input gives an empty answer, never a read outside the buffer.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace pellor::excel::biff {

// The bytes of the stream named one of `names` (compared without regard to case)
// among the root storage's children of the compound file `file`. False when the
// file is no compound file, is damaged, or holds no such stream.
bool compoundStream(const QByteArray &file, const QStringList &names, QByteArray *out);

// The workbook stream of an .xls file ("Workbook", or "Book" in the older format).
bool workbookStream(const QByteArray &file, QByteArray *out);

// A compound file holding only `workbook` as its "Workbook" stream, in regular
// sectors and padded to the 4096 bytes from which a stream is kept there. For
// FreeXL, which does not read a workbook stream from the mini stream where a
// small workbook saved by some programs lies. Empty for a stream of 4096 bytes
// or more (those are in regular sectors already).
QByteArray regularCompoundFile(const QByteArray &workbook);

struct Cell {
    int row = 0;      // 1-based
    int column = 0;   // 1-based
    QVariant value;   // as Book.h describes; an error as its text ("#DIV/0!")
};

struct SheetCells {
    QString name;
    QVector<Cell> cells;
};

// The boolean and error cells and the formulas' cached results (a number, a date
// by the cell's number format, a text, a boolean or an error) of every sheet, one
// entry per sheet of the workbook's sheet list in its order. Empty when the
// stream is not a readable BIFF5/BIFF8 workbook or is encrypted.
QVector<SheetCells> ownCells(const QByteArray &workbook);

// The text of a BIFF error code (0x07 -> "#DIV/0!"); empty for an unknown code.
QString errorText(int code);

} // namespace pellor::excel::biff
