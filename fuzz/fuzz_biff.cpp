// Fuzz target of our own reading of .xls files (in this process, not in the
// reading process the workbook readers use, so that a sanitizer sees it): the
// bytes as a compound file whose workbook stream is read for its cells, and the
// bytes as a workbook stream themselves.
#include "platform/excel/Biff.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace pellor::excel::biff;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QByteArray stream;
    if (workbookStream(bytes, &stream))
        (void)ownCells(stream);
    (void)ownCells(bytes);
    return 0;
}
