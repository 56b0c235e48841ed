// .xls (BIFF) through FreeXL. FreeXL parses the whole file when it opens it, so
// the cells are taken over into GridSheets at once and the handle is released.
// FreeXL gives booleans as 1 and 0, error cells as their codes and formulas as
// empty cells: those cells are read from the workbook stream ourselves (Biff.h)
// and given as the .xlsx reader gives them.
//
// FreeXL is C parsing untrusted bytes, and crafted files have been seen to make it
// write out of bounds. It therefore runs in a child process that hands the cells
// back over a pipe: a file that brings FreeXL down is a damaged file, not a crash
// of the program, and one that keeps it busy too long is given up.
#include "platform/excel/Biff.h"
#include "platform/excel/Book.h"

#include <QDataStream>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>

#include <cerrno>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <freexl.h>

namespace pellor::excel {

namespace {

class XlsBook : public Book {
public:
    explicit XlsBook(const QString &fileName) : Book(fileName) {}
    const Sheet &sheet(int index) override
    {
        if (index < 0 || index >= int(m_sheets.size()))
            throw BookError(m_file, QStringLiteral("没有第%1个工作表").arg(index + 1));
        return *m_sheets[size_t(index)];
    }
    std::vector<std::unique_ptr<GridSheet>> m_sheets;
    void addName(const QString &n) { m_names << n; }
};

struct Handle {
    const void *h = nullptr;
    ~Handle()
    {
        if (h)
            freexl_close(h);
    }
};

QVariant textDate(const char *text, int type)
{
    const QString s = QString::fromUtf8(text);
    if (type == FREEXL_CELL_DATE) {
        const QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
        return d.isValid() ? QVariant(d) : QVariant(s);
    }
    if (type == FREEXL_CELL_DATETIME) {
        const QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid())
            return s;
        if (dt.time() == QTime(0, 0))
            return dt.date();
        return dt;
    }
    const QTime t = QTime::fromString(s, QStringLiteral("HH:mm:ss"));
    return t.isValid() ? QVariant(t) : QVariant(s);
}

} // namespace

namespace {

// Our own cells of the sheet FreeXL calls `name`, the `index`-th of
// `count`: by name, or by place when the names were decoded differently.
const QVector<biff::Cell> *ownCellsOf(const QVector<biff::SheetCells> &sheets, const QString &name, int index,
                                      int count)
{
    for (const biff::SheetCells &s : sheets)
        if (s.name == name)
            return &s.cells;
    return sheets.size() == count ? &sheets.at(index).cells : nullptr;
}

std::unique_ptr<XlsBook> readXls(const QString &path, const QString &fileName)
{
    // The workbook stream as we read it ourselves (empty when we cannot).
    QByteArray stream;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || !biff::workbookStream(file.readAll(), &stream))
            stream.clear();
    }
    QTemporaryFile regular;   // outlives the handle
    Handle handle;
    const QByteArray local = QFile::encodeName(path);
    int rc = freexl_open(local.constData(), &handle.h);
    // FreeXL fails on the mini stream some writers keep a small workbook in: it
    // is given the same stream again in regular sectors.
    if ((rc == FREEXL_INVALID_MINI_STREAM || rc == FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY) && !stream.isEmpty()) {
        const QByteArray copy = biff::regularCompoundFile(stream);
        if (!copy.isEmpty() && regular.open() && regular.write(copy) == copy.size() && regular.flush()) {
            if (handle.h)
                freexl_close(handle.h);
            handle.h = nullptr;
            rc = freexl_open(QFile::encodeName(regular.fileName()).constData(), &handle.h);
        }
    }
    if (rc != FREEXL_OK) {
        if (rc == FREEXL_BIFF_WORKBOOK_NOT_FOUND)
            throw BookError(fileName, QStringLiteral("不是Excel工作簿"));
        if (rc == FREEXL_CFBF_EMPTY_FAT_CHAIN || rc == FREEXL_CFBF_ILLEGAL_FAT_ENTRY
            || rc == FREEXL_CFBF_READ_ERROR || rc == FREEXL_CFBF_SEEK_ERROR
            || rc == FREEXL_INVALID_CFBF_HEADER || rc == FREEXL_CFBF_INVALID_SIGNATURE
            || rc == FREEXL_CRAFTED_FILE || rc == FREEXL_INVALID_MINI_STREAM
            || rc == FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY || rc == FREEXL_BIFF_INVALID_BOF || rc == FREEXL_BIFF_INVALID_SST)
            throw BookError(fileName, QStringLiteral("文件已损坏或不完整"));
        if (rc == FREEXL_INSUFFICIENT_MEMORY)
            throw BookError(fileName, QStringLiteral("内存不足"));
        throw BookError(fileName, QStringLiteral("不是可读的.xls工作簿（错误 %1）").arg(rc));
    }
    unsigned int info = 0;
    if (freexl_get_info(handle.h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        throw BookError(fileName, QStringLiteral("工作簿已加密"));
    unsigned int sheets = 0;
    if (freexl_get_info(handle.h, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK)
        throw BookError(fileName, QStringLiteral("文件已损坏"));

    // Our own reading of those cells; a stream we cannot read leaves FreeXL's values.
    const QVector<biff::SheetCells> own = biff::ownCells(stream);

    auto book = std::make_unique<XlsBook>(fileName);
    for (unsigned short i = 0; i < sheets && i < 4096; ++i) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(handle.h, i, &name) != FREEXL_OK)
            throw BookError(fileName, QStringLiteral("文件已损坏"));
        const QString sheetName = name ? QString::fromUtf8(name) : QStringLiteral("Sheet%1").arg(i + 1);
        book->addName(sheetName);
        auto sheet = std::make_unique<GridSheet>(sheetName);
        if (freexl_select_active_worksheet(handle.h, i) != FREEXL_OK)
            throw BookError(fileName, QStringLiteral("文件已损坏"));
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(handle.h, &rows, &cols) != FREEXL_OK)
            throw BookError(fileName, QStringLiteral("文件已损坏"));
        rows = qMin<unsigned int>(rows, MaxRows);
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(handle.h, r, c, &cell) != FREEXL_OK)
                    continue;
                QVariant v;
                switch (cell.type) {
                case FREEXL_CELL_INT:
                    v = qlonglong(cell.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    v = numberValue(cell.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    if (cell.value.text_value)
                        v = QString::fromUtf8(cell.value.text_value);
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    if (cell.value.text_value)
                        v = textDate(cell.value.text_value, cell.type);
                    break;
                default:
                    break;
                }
                sheet->set(int(r) + 1, int(c) + 1, v);
            }
        }
        if (const QVector<biff::Cell> *cells = ownCellsOf(own, sheetName, i, int(sheets)))
            for (const biff::Cell &cell : *cells)
                sheet->set(cell.row, cell.column, cell.value);
        sheet->trim();
        book->m_sheets.push_back(std::move(sheet));
    }
    if (sheets == 0)
        throw BookError(fileName, QStringLiteral("工作簿中没有工作表"));
    return book;
}

// How long the child may take over one file.
constexpr int XlsTimeoutMs = 120000;

bool writeAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

std::unique_ptr<Book> openXls(const QString &path, const QString &fileName)
{
    int fds[2];
    if (::pipe(fds) != 0)
        throw BookError(fileName, QStringLiteral("无法启动读取进程"));
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw BookError(fileName, QStringLiteral("无法启动读取进程"));
    }
    if (pid == 0) {
        // The child: read, write the result, and leave without running the
        // parent's exit handlers.
        ::close(fds[0]);
        QByteArray out;
        {
            QDataStream ds(&out, QIODevice::WriteOnly);
            try {
                auto book = readXls(path, fileName);
                ds << qint32(0) << book->sheetNames();
                for (const auto &sheet : book->m_sheets)
                    ds << sheet->rows();
            } catch (const BookError &e) {
                ds << qint32(1) << e.reason();
            } catch (...) {
                ds << qint32(1) << QStringLiteral("文件已损坏");
            }
        }
        _exit(writeAll(fds[1], out) ? 0 : 1);
    }
    ::close(fds[1]);
    QByteArray in;
    QElapsedTimer timer;
    timer.start();
    bool timedOut = false;
    for (;;) {
        const qint64 left = XlsTimeoutMs - timer.elapsed();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int r = ::poll(&p, 1, int(left));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            timedOut = r == 0;
            break;
        }
        char buf[65536];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        in.append(buf, qsizetype(n));
    }
    ::close(fds[0]);
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut)
        throw BookError(fileName, QStringLiteral("读取超时，文件可能已损坏"));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw BookError(fileName, QStringLiteral("文件已损坏"));

    QDataStream ds(in);
    qint32 code = -1;
    ds >> code;
    if (code == 1) {
        QString reason;
        ds >> reason;
        throw BookError(fileName, reason);
    }
    QStringList names;
    ds >> names;
    if (code != 0 || ds.status() != QDataStream::Ok)
        throw BookError(fileName, QStringLiteral("文件已损坏"));
    auto book = std::make_unique<XlsBook>(fileName);
    for (const QString &name : names) {
        QVector<QVector<QVariant>> rows;
        ds >> rows;
        if (ds.status() != QDataStream::Ok)
            throw BookError(fileName, QStringLiteral("文件已损坏"));
        auto sheet = std::make_unique<GridSheet>(name);
        sheet->setRows(std::move(rows));
        book->addName(name);
        book->m_sheets.push_back(std::move(sheet));
    }
    return book;
}

} // namespace pellor::excel
