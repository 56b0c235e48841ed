/*
 * Shares a list of text lines between processes through a named shared-memory block, guarded by a
 * named mutex. The lines are stored as UTF-8 text joined with CRLF and ended by a zero byte. Local
 * edits go through stringsChanged. Until the object has loaded once, with auto-synchronize on,
 * each edit writes the block; after any load it only raises OnChange and changed(). Other
 * processes' writes are noticed by the registered broadcast message in eventFilter or by the poll
 * timer comparing generations. open must succeed before anything is read or written; close
 * releases the lock and the block.
 */
#include "frame/TFileMap.h"

#include "platform/os/Messages.h"
#include "platform/os/SharedMemory.h"

#include <QRegularExpression>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace pellor::frame {

namespace {

// Accepts CRLF, CR or LF. "\r\n" comes first in the pattern so a CRLF is not split twice. Example:
// "a\r\nb\r\n" gives ["a","b"], and empty text gives no lines.
QStringList splitText(const QString &text)
{
    if (text.isEmpty())
        return {};
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    if (lines.last().isEmpty())
        lines.removeLast();   // a final line break ends the last line, it opens none
    return lines;
}

// No trailing break is added; splitText drops one when it is there.
QString joinLines(const QStringList &lines)
{
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

EFileMapError::EFileMapError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

TFileMap::TFileMap(QObject *owner, bool openAtOnce)
    : QObject(owner), m_mapName(defaultMapName()), m_synchName(defaultMapName() + QStringLiteral("Synch-Now"))
{
    // The owner must be a top-level window. Otherwise the constructor throws before it installs
    // the filter or creates the timer.
    auto *window = qobject_cast<QWidget *>(owner);
    if (!window || !window->isWindow())
        throw EFileMapError(QStringLiteral("组件的所有者应该是TForm"));
    m_owner = window;
    // The filter sees every event of the owner, as the hooked window procedure did.
    window->installEventFilter(this);
    m_poll = new QTimer(this);
    m_poll->setInterval(PollIntervalMs);
    connect(m_poll, &QTimer::timeout, this, &TFileMap::pollForeignWrite);
    if (openAtOnce)
        open();   // a failure throws out of the constructor: the owner's creation fails
}

TFileMap::~TFileMap()
{
    close();
    if (m_owner)
        m_owner->removeEventFilter(this);
}

// The owner's address is used as the sender tag of broadcasts, so eventFilter can recognise this
// object's own writes.
qintptr TFileMap::ownerHandle() const
{
    return reinterpret_cast<qintptr>(m_owner.data());
}

std::size_t TFileMap::usableSize() const
{
    // A block made by another process keeps its own size: never write past it.
    return m_memory ? std::min<std::size_t>(m_maxSize, m_memory->size()) : 0;
}

void TFileMap::open()
{
    // Calling open again while already open does nothing.
    if (m_memory)
        return;
    m_existed = false;
    auto memory = std::make_unique<os::SharedMemory>();
    if (!memory->createOrOpen(m_mapName, m_maxSize)) {
        qWarning("shared map \"%s\": %s", qPrintable(m_mapName), qPrintable(memory->errorString()));
        throw EFileMapError(QStringLiteral("创建文件映射对象失败!"));
    }
    m_existed = memory->existed();
    // Every failure throws before any member is set, so the object stays closed and open may be
    // tried again; the local unique_ptrs free whatever was made.
    if (!memory->data())
        throw EFileMapError(QStringLiteral("映射文件的视图到进程的地址空间失败"));
    const QEvent::Type message = os::registerMessage(m_synchName);
    if (message == QEvent::None)
        throw EFileMapError(QStringLiteral("注册消息失败"));
    auto mutex = std::make_unique<os::NamedMutex>();
    if (!mutex->createOrOpen(m_mapName + QLatin1String(abi::SharedMapMutexSuffix))) {
        qWarning("shared map \"%s\": %s", qPrintable(m_mapName), qPrintable(mutex->errorString()));
        throw EFileMapError(QStringLiteral("创建互斥对象失败"));
    }
    m_memory = std::move(memory);
    m_mutex = std::move(mutex);
    m_message = message;
    // The current generation is recorded before load or write, so the poll does not take the
    // existing contents for a foreign write.
    m_seenGeneration = m_memory->generation();
    m_connected = true;
    m_poll->start();
    // Joining an existing block takes its lines and makes this object a subscriber. Creating the
    // block publishes the current lines.
    if (m_existed)
        load();
    else
        write();
}

void TFileMap::close()
{
    m_poll->stop();
    if (m_lockHeld && m_mutex)
        m_mutex->unlock();
    m_lockHeld = false;
    m_mutex.reset();
    m_memory.reset();
    m_connected = false;
}

void TFileMap::load()
{
    // Set even when no block is open.
    m_subscriber = true;
    if (!m_memory)
        return;
    QByteArray bytes;
    {
        // Read under the writers' mutex, so a write in progress in another process
        // is never seen half done.
        const bool take = !m_lockHeld;
        // The mutex is taken only when this object does not already hold it, so it is never locked
        // twice.
        if (take)
            m_mutex->lock();
        const std::size_t size = m_memory->size();
        const char *data = m_memory->data();
        // The text ends at its zero, or at the end of the block when a writer
        // left none: never read past the block.
        bytes = QByteArray(data, int(strnlen(data, size)));
        m_seenGeneration = m_memory->generation();
        if (take)
            m_mutex->unlock();
    }
    // Goes through stringsChanged, which in subscriber mode only notifies and never writes back.
    replaceStrings(splitText(QString::fromUtf8(bytes)));
}

void TFileMap::write()
{
    if (!m_memory)
        return;
    const QByteArray bytes = text().toUtf8();
    const bool take = !m_lockHeld;
    if (take) {
        m_mutex->lock();
        m_lockHeld = true;
    }
    // The terminating zero needs one more byte. Example: with a usable size of 100, text of up to
    // 99 bytes fits. The lock is released before the throw, so a failed write leaves it free.
    if (std::size_t(bytes.size()) + 1 > usableSize()) {
        if (take) {
            m_lockHeld = false;
            m_mutex->unlock();
        }
        throw EFileMapError(QStringLiteral("写字符串失败，字符串太大！"));
    }
    // The copy includes the zero that QByteArray keeps after its data.
    std::memcpy(m_memory->data(), bytes.constData(), std::size_t(bytes.size()) + 1);
    // The new generation is kept, so this process's poll skips its own write.
    m_seenGeneration = m_memory->bumpGeneration();
    if (take) {
        m_lockHeld = false;
        m_mutex->unlock();
    }
    // Sent after the unlock, tagged with the owner's handle so this object's own filter ignores
    // it.
    os::broadcast(m_synchName, ownerHandle(), 0);
}

QString TFileMap::text() const
{
    return joinLines(m_strings);
}

void TFileMap::stringsChanged()
{
    if (m_subscriber) {
        if (OnChange)
            OnChange(this);
        emit changed();
        return;
    }
    // Changes are published only while open and auto-synchronize is on.
    if (m_connected && m_autoSynchronize)
        write();
}

void TFileMap::replaceStrings(const QStringList &lines)
{
    m_strings = lines;
    stringsChanged();
}

void TFileMap::setMapStrings(const QStringList &lines)
{
    const QString newText = joinLines(lines);
    if (newText == text())
        return;
    // The UTF-8 byte length is checked against m_maxSize before the lines change, so a refused
    // value leaves them as they were.
    if (quint64(newText.toUtf8().size()) > m_maxSize)
        throw EFileMapError(QStringLiteral("写入值太大"));
    replaceStrings(lines);
}

void TFileMap::appendLine(const QString &line)
{
    m_strings.append(line);
    stringsChanged();
}

void TFileMap::setLine(int index, const QString &line)
{
    if (index < 0 || index >= m_strings.size())
        throw EFileMapError(QStringLiteral("列表索引越界 (%1)").arg(index));
    m_strings[index] = line;
    stringsChanged();
}

void TFileMap::clearLines()
{
    // Clearing an empty list raises no notice.
    if (m_strings.isEmpty())
        return;
    m_strings.clear();
    stringsChanged();
}

void TFileMap::setMaxSize(quint32 value)
{
    // The size cannot change while the block is open.
    if (value == m_maxSize || m_memory)
        return;
    // The size is never below the current text plus its zero, nor below SmallestMaxSize, and is
    // capped at the quint32 range. Example: a value of 10 with 40 bytes of text gives 41, then the
    // larger of 41 and SmallestMaxSize.
    const quint64 needed = quint64(text().toUtf8().size()) + 1;
    quint64 size = std::max<quint64>(value, needed);
    size = std::max<quint64>(size, SmallestMaxSize);
    m_maxSize = quint32(std::min<quint64>(size, std::numeric_limits<quint32>::max()));
}

void TFileMap::setAutoSynchronize(bool value)
{
    // Writes only when the flag turns from off to on while connected.
    const bool turnedOn = value && !m_autoSynchronize;
    m_autoSynchronize = value;
    if (turnedOn && m_connected)
        write();
}

void TFileMap::setMapName(const QString &value)
{
    // Ignored while open, when unchanged, or when longer than MaxMapNameLength. The message name
    // changes along with the map name.
    if (value == m_mapName || m_memory || value.size() > MaxMapNameLength)
        return;
    m_mapName = value;
    m_synchName = value + QStringLiteral("Synch-Now");
}

bool TFileMap::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_owner && m_connected && event->type() == m_message) {
        auto *message = static_cast<os::RegisteredMessageEvent *>(event);
        // A message carrying this object's own handle comes from its own write and is not
        // reloaded.
        if (message->wParam() != ownerHandle())
            load();
    }
    return QObject::eventFilter(watched, event);   // the owner still sees the message
}

void TFileMap::pollForeignWrite()
{
    if (!m_connected || !m_memory)
        return;
    const std::uint64_t generation = m_memory->generation();
    if (generation == m_seenGeneration)
        return;
    // Writers of this process broadcast; a write by another process is only seen here.
    if (m_memory->lastWriter() == std::int64_t(::getpid())) {
        // This process's own write is recorded without a reload; its objects learn of it from the
        // broadcast.
        m_seenGeneration = generation;
        return;
    }
    load();
}

} // namespace pellor::frame
