/*
 * Writes a workbook's cells as CSV for the --dump-workbook command line. onlyDumpsWorkbook looks
 * only at the raw argv, and dumpWorkbook reads the file through Book and quotes each cell with
 * csvField.
 */
#include "host/DumpWorkbook.h"

#include "platform/excel/Book.h"

#include <QTextStream>

namespace pellor::host {

bool onlyDumpsWorkbook(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        // Both the bare flag and the --dump-workbook=FILE form count; other arguments are ignored.
        if (arg == "--dump-workbook" || arg.startsWith("--dump-workbook="))
            return true;
    }
    return false;
}

QString csvField(const QString &text)
{
    // Only separators, quotes and line breaks force quoting: a"b becomes "a""b" and 1,5 becomes
    // "1,5".
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString t = text;
    t.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + t + u'"';
}

int dumpWorkbook(const QString &file, int sheet, QTextStream &out, QTextStream &err)
{
    try {
        auto book = excel::Book::open(file);
        // Sheet 0 selects all sheets; a negative or too large number ends with exit 2, and a
        // BookError ends with exit 1.
        if (sheet < 0 || sheet > book->sheetCount()) {
            err << "corvanta: " << QStringLiteral("工作簿“%1”没有第%2个工作表").arg(file).arg(sheet) << Qt::endl;
            return 2;
        }
        // Sheet numbers are 1-based here and 0-based in Book: with three sheets, 0 runs s = 1..3
        // and 2 runs only s = 2.
        const int from = sheet == 0 ? 1 : sheet;
        const int to = sheet == 0 ? book->sheetCount() : sheet;
        for (int s = from; s <= to; ++s) {
            const excel::Sheet &sh = book->sheet(s - 1);
            if (sheet == 0)
                out << "# " << s << ": " << sh.name() << '\n';
            // Every row is written with the sheet's full column count, so all lines of a sheet
            // have the same number of fields.
            const int columns = sh.columnCount();
            for (int r = 1; r <= sh.rowCount(); ++r) {
                for (int c = 1; c <= columns; ++c) {
                    if (c > 1)
                        out << ',';
                    out << csvField(excel::displayText(sh.value(r, c)));
                }
                out << '\n';
            }
            if (sheet == 0)
                out << '\n';
        }
        out.flush();
        return 0;
    } catch (const excel::BookError &e) {
        err << "corvanta: " << e.text() << Qt::endl;
        return 1;
    }
}

} // namespace pellor::host
