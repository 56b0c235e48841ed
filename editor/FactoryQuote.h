#pragma once
// The factory's own copy of an inquiry sheet: a workbook the factory fills in
// (prices, minimum order quantities, carton data) and sends back, and the
// reading of that workbook into a review of what the factory changed.
//
// The workbook: a header block (our company, sheet number, date, supplier), one
// row per line with what we know of the goods and a cell for each value the
// factory is asked for (unlocked, yellow; the rest of the sheet is protected).
// Column A is hidden: its first cells tell which sheet the workbook belongs to
// (a marker, the sheet's key, its number; the defined name "PellorSheet" points
// at the key), and below the headings it holds each row's line key, so that a
// row is matched to its line however the factory sorts the rows.
//
// Reading back never writes: it yields a FactoryReview that the review window
// shows and the user ticks; applyFactoryReview then puts the ticked lines'
// changes into the lines dataset, where the lines' own rules run on them and
// they stay pending until the header is saved.
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <stdexcept>

namespace pellor::db {
class Connection;
class DataSet;
}
namespace pellor::excel {
class Sheet;
}

namespace pellor::editor {

struct FactoryColumn {
    enum Role {
        Key,        // the hidden line key
        Describe,   // what we know of the goods, protected
        Picture,
        Fill,       // asked of the factory, unlocked
    };
    enum Value { Text, Number, Whole };
    QString field;     // the line's field ("" for the picture)
    QString caption;   // the heading on the sheet (also how a column is found again)
    Role role;
    Value value;
    double width;      // in characters
};
// The columns in sheet order, from column A.
const QVector<FactoryColumn> &factoryColumns();

// Where things are on the sheet (1-based).
namespace FactoryLayout {
constexpr int MarkerRow = 1, KeyRow = 2, NumberRow = 3;   // in the hidden column A
constexpr int HeadingRow = 8;
constexpr int FirstLineRow = 9;
constexpr int SpareRows = 10;       // empty rows below the lines for goods the factory adds
constexpr int PictureBox = 76;      // pixels, square
constexpr double LineHeight = 60;   // points: the picture box and a little margin
}
// The text of the marker cell.
QString factoryMarker();

struct FactorySheet {
    int pellor = 0;
    QString quoteNo;
    QDate quoteDate;
    QString supplier;
    QString company;
};

// The lines' pictures: a line's own, else the goods master's of its goods number
// (one statement for the stored lines; a pending line whose goods number no
// stored line has is looked up on its own).
class FactoryPictures {
public:
    FactoryPictures(db::Connection *connection, int pellor);
    QByteArray forRow(db::DataSet &lines, int row);

private:
    db::Connection *m_connection;
    QHash<QString, QByteArray> m_master;   // upper-cased goods number -> picture
    QHash<QString, bool> m_looked;
    int m_pictureField = -1;
    int m_goodsNoField = -1;
};

// Writes the workbook for the lines in their shown order; false with a reason
// when the file cannot be written. picture: bytes of a row's picture (may be
// empty).
bool writeFactoryWorkbook(const QString &path, const FactorySheet &sheet, db::DataSet &lines,
                          const std::function<QByteArray(int row)> &picture, QString *error = nullptr);

// ---- reading back ----

struct FactoryCell {
    QString field;
    QString caption;
    QVariant before;     // the line's value (null: empty; for a new line always null)
    QVariant after;      // the value to store (null: empty), invalid when in error
    QString shown;       // the cell as the factory left it
    QString error;       // why the cell cannot be taken ("不是数字"); empty when fine
};

struct FactoryLine {
    enum Kind { Changed, Added, Removed, Invalid };
    Kind kind = Changed;
    QString key;         // the line key (empty for an added row)
    QString goodsNo;
    int indexNo = 0;     // the line's number (0 for an added row)
    int sheetRow = 0;    // the workbook row (0 for a removed line)
    QVector<FactoryCell> cells;
    QString note;        // what is wrong with the row as a whole
    bool ticked = true;
    bool hasError() const;
    bool canApply() const { return kind != Invalid; }
};

struct FactoryReview {
    QString fileName;
    QVector<FactoryLine> lines;
    int count(FactoryLine::Kind kind) const;
    int errorCount() const;
};

// A workbook that is not this sheet's: the text says why.
class FactoryRefusal : public std::runtime_error {
public:
    explicit FactoryRefusal(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// Compares the workbook with the lines. Throws FactoryRefusal when the workbook
// is not one written for this sheet (key and number).
FactoryReview readFactoryReview(const excel::Sheet &sheet, int pellor, const QString &quoteNo,
                                db::DataSet &lines);

// Puts the ticked lines' changes into the lines (cells in error are left out);
// returns the number of lines changed, added or removed. A value the line
// refuses (a text too long for its field) is left out and told in `refused`.
int applyFactoryReview(const FactoryReview &review, db::DataSet &lines, QStringList *refused = nullptr);

// A number from a cell: the cell's number, or a text that reads as one ("1,200.5").
// Null for an empty cell; invalid when it is no number.
QVariant factoryNumber(const QVariant &cell);

} // namespace pellor::editor
