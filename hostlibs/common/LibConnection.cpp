#include "hostlibs/common/LibConnection.h"

#include "abi/SharedMap.h"
#include "platform/db/DbError.h"
#include "platform/os/SharedMemory.h"

#include <QRegularExpression>
#include <QStringList>

#include <cstring>

namespace pellor::hostlib {

namespace {

// The size a map is made with when the host has not published one yet (it is
// then empty, and the connection line is missing).
constexpr std::size_t kNewMapSize = 4096;

QStringList readMapLines()
{
    const QString name = QString::fromUtf8(abi::SharedMapName);
    os::SharedMemory memory;
    os::NamedMutex mutex;
    if (!memory.createOrOpen(name, kNewMapSize) || !memory.data())
        throw db::DbError(QStringLiteral("共享映射无法打开：") + memory.errorString());
    if (!mutex.createOrOpen(name + QLatin1String(abi::SharedMapMutexSuffix)))
        throw db::DbError(QStringLiteral("共享映射无法打开：") + mutex.errorString());
    QByteArray bytes;
    {
        // Under the writers' mutex, so a write in progress is never seen half done;
        // the text ends at its zero or at the end of the block.
        mutex.lock();
        bytes = QByteArray(memory.data(), int(strnlen(memory.data(), memory.size())));
        mutex.unlock();
    }
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    return QString::fromUtf8(bytes).split(lineBreak);
}

} // namespace

QString windowConnectionString()
{
    const QStringList lines = readMapLines();
    const int index = abi::WindowConnectionLine;
    // A final line break ends the last line, it opens none: only a line with a
    // break after it or text in it counts.
    if (lines.size() <= index || (lines.size() == index + 1 && lines.at(index).isEmpty()))
        throw db::DbError(QStringLiteral("共享映射中没有连接字符串：列表索引越界 (%1)").arg(index));
    for (int i = index + 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (abi::looksLikeConnectionString(reinterpret_cast<const char16_t *>(line.utf16()), int(line.size())))
            throw db::DbError(QStringLiteral("共享映射的第 %1 行也是连接字符串：映射的行已错位，不连接数据库").arg(i));
    }
    return lines.at(index);
}

void openFromMap(db::Connection &connection)
{
    connection.close();
    connection.setConnectionString(windowConnectionString());
    connection.open();
}

std::unique_ptr<db::Connection> connectFromMap()
{
    auto c = std::make_unique<db::Connection>();
    openFromMap(*c);
    return c;
}

} // namespace pellor::hostlib
