// Fuzz target of the workbook readers: the bytes as a file of the kind the
// build names (FUZZ_SUFFIX "xlsx", "csv" or "xls"), every sheet and every cell
// of the used range read. Nothing may crash, hang or trip a sanitizer; a
// BookError is the expected answer to garbage.
#include "platform/excel/Book.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

#ifndef FUZZ_SUFFIX
#define FUZZ_SUFFIX "xlsx"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        auto book = pellor::excel::Book::openData(bytes, QStringLiteral("fuzz." FUZZ_SUFFIX));
        for (int s = 0; s < book->sheetCount(); ++s) {
            const pellor::excel::Sheet &sheet = book->sheet(s);
            // The whole used range, bounded so that a sparse far cell is not a hang.
            const qint64 rows = sheet.rowCount(), cols = sheet.columnCount();
            if (rows * cols > 4000000)
                continue;
            for (int r = 1; r <= rows; ++r)
                for (int c = 1; c <= cols; ++c)
                    (void)pellor::excel::displayText(sheet.value(r, c));
        }
    } catch (const pellor::excel::BookError &) {
    }
    return 0;
}
