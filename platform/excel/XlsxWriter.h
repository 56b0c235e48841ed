#pragma once
// A small .xlsx writer: the sheets of values that the demo price lists, the
// tests and the benchmark need (texts as shared or inline strings, numbers,
// booleans, dates with a date format, formulas with their cached value).
#include <QString>
#include <QVariant>

#include <map>
#include <vector>

namespace pellor::excel {

class XlsxWriter {
public:
    // Starts a new sheet; the cells set next go into it.
    void addSheet(const QString &name);
    // Null leaves the cell out; QDate and QDateTime get a date format.
    void setCell(int row, int column, const QVariant &value);
    void setFormula(int row, int column, const QString &formula, const QVariant &cached);
    // Texts as inline strings (<is>) instead of the shared-string table.
    void setInlineStrings(bool on) { m_inline = on; }
    // The sheet the file opens on (0-based).
    void setActiveSheet(int index) { m_active = index; }
    // Writes the package; false with a reason when it cannot.
    bool save(const QString &path, QString *error = nullptr) const;

private:
    struct Cell {
        QVariant value;
        QString formula;
    };
    struct SheetData {
        QString name;
        std::map<int, std::map<int, Cell>> rows;
    };
    std::vector<SheetData> m_sheets;
    bool m_inline = false;
    int m_active = 0;
};

} // namespace pellor::excel
