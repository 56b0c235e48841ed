#include "platform/os/SharedMemory.h"
#include "platform/os/Os.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellor::os {

namespace {

// Object names stay well below NAME_MAX (255) so that any session key fits.
constexpr int kMaxReadableName = 200;

QByteArray escapeName(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const unsigned char c : text.toUtf8()) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.'
            || c == '-') {
            out += char(c);
        } else {
            // '_' itself is escaped too, so two different names never meet.
            out += '_';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

QString errnoText(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

int flockRetry(int fd, int op)
{
    int rc;
    do {
        rc = ::flock(fd, op);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

// Opens (creating when missing) the object and takes this process's hold on it.
// fresh: no other process holds it, so its content is to be set up anew (the caller
// does that while still holding the lock exclusively, then calls releaseSetup()).
struct Holder {
    int fd = -1;
    bool fresh = false;
    QString error;
};

Holder acquire(const QByteArray &name)
{
    Holder h;
    for (int attempt = 0; attempt < 5; ++attempt) {
        int fd = ::shm_open(name.constData(), O_RDWR | O_CREAT, 0600);
        if (fd < 0) {
            h.error = errnoText("shm_open");
            return h;
        }
        bool fresh = false;
        if (flockRetry(fd, LOCK_EX | LOCK_NB) == 0) {
            fresh = true;
        } else if (errno == EWOULDBLOCK) {
            // Others hold it (or one of them is still setting it up: the shared
            // lock waits for that to finish).
            if (flockRetry(fd, LOCK_SH) != 0) {
                h.error = errnoText("flock");
                ::close(fd);
                return h;
            }
        } else {
            h.error = errnoText("flock");
            ::close(fd);
            return h;
        }
        // The last holder of an old object may have removed the name between our
        // open and our lock: then we hold a nameless object, and start again.
        struct stat mine {}, named {};
        int check = ::shm_open(name.constData(), O_RDWR, 0600);
        bool same = check >= 0 && ::fstat(fd, &mine) == 0 && ::fstat(check, &named) == 0
                    && mine.st_ino == named.st_ino && mine.st_dev == named.st_dev;
        if (check >= 0)
            ::close(check);
        if (same) {
            h.fd = fd;
            h.fresh = fresh;
            return h;
        }
        ::close(fd);
    }
    h.error = QStringLiteral("the shared object %1 keeps disappearing").arg(QString::fromUtf8(name));
    return h;
}

// Ends the exclusive set-up of a fresh object: from now on this process holds it
// like every other.
void releaseSetup(int fd)
{
    flockRetry(fd, LOCK_SH);
}

// Gives up this process's hold; the last holder removes the name.
void release(const QString &name, int fd)
{
    if (fd < 0)
        return;
    if (flockRetry(fd, LOCK_EX | LOCK_NB) == 0)
        ::shm_unlink(name.toUtf8().constData());
    ::close(fd);
}

// The block's header, kept before the data.
struct BlockHeader {
    std::uint32_t magic;
    std::uint32_t headerSize;
    std::uint64_t dataSize;
    std::uint64_t generation;
    std::int64_t writer;
};
constexpr std::uint32_t kBlockMagic = 0x50534D31; // "PSM1"
constexpr std::size_t kHeaderSize = 64;
static_assert(sizeof(BlockHeader) <= kHeaderSize, "header must fit");

struct MutexBlock {
    std::uint32_t magic;
    pthread_mutex_t mutex;
};
constexpr std::uint32_t kMutexMagic = 0x504D5831; // "PMX1"

} // namespace

QString shmName(const QString &kind, const QString &name)
{
    const QByteArray prefix = "/pellor." + escapeName(kind) + '.';
    const QByteArray session = escapeName(sessionKey());
    const QByteArray readable = prefix + session + '.' + escapeName(name);
    if (readable.size() <= kMaxReadableName)
        return QString::fromLatin1(readable);
    // Too long: the name's hash. Escaped names never hold "__", so the two forms
    // never meet.
    const QByteArray digest =
        QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex();
    if (prefix.size() + session.size() + 3 + digest.size() <= kMaxReadableName)
        return QString::fromLatin1(prefix + session + ".__" + digest);
    const QByteArray all = QCryptographicHash::hash(
        (sessionKey() + QLatin1Char('\n') + name).toUtf8(), QCryptographicHash::Sha256).toHex();
    return QString::fromLatin1(prefix + "__" + all);
}

// ---------------------------------------------------------------- SharedMemory

SharedMemory::~SharedMemory()
{
    close();
}

bool SharedMemory::createOrOpen(const QString &name, std::size_t size)
{
    close();
    m_error.clear();
    if (size == 0) {
        m_error = QStringLiteral("a shared block needs a size");
        return false;
    }
    m_shmName = shmName(QStringLiteral("m"), name);
    const QByteArray objName = m_shmName.toUtf8();
    Holder h = acquire(objName);
    if (h.fd < 0) {
        m_error = h.error;
        return false;
    }
    m_fd = h.fd;
    std::size_t total = 0;
    if (h.fresh) {
        total = kHeaderSize + size;
        // Whatever a dead process left is cleared: a new block starts all zero.
        if (::ftruncate(m_fd, 0) != 0 || ::ftruncate(m_fd, off_t(total)) != 0) {
            m_error = errnoText("ftruncate");
            close();
            return false;
        }
    } else {
        struct stat st {};
        if (::fstat(m_fd, &st) != 0) {
            m_error = errnoText("fstat");
            close();
            return false;
        }
        total = std::size_t(st.st_size);
        if (total <= kHeaderSize) {
            m_error = QStringLiteral("the shared block %1 is not set up").arg(name);
            close();
            return false;
        }
    }
    void *p = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    if (p == MAP_FAILED) {
        m_error = errnoText("mmap");
        close();
        return false;
    }
    m_base = static_cast<char *>(p);
    m_mapped = total;
    auto *header = reinterpret_cast<BlockHeader *>(m_base);
    if (h.fresh) {
        header->headerSize = kHeaderSize;
        header->dataSize = size;
        __atomic_store_n(&header->magic, kBlockMagic, __ATOMIC_RELEASE);
        releaseSetup(m_fd);
    } else if (__atomic_load_n(&header->magic, __ATOMIC_ACQUIRE) != kBlockMagic
               || header->headerSize != kHeaderSize || header->dataSize > total - kHeaderSize) {
        m_error = QStringLiteral("the shared block %1 is not one of ours").arg(name);
        close();
        return false;
    }
    m_data = m_base + kHeaderSize;
    m_size = std::size_t(header->dataSize);
    m_existed = !h.fresh;
    return true;
}

void SharedMemory::close()
{
    if (m_base)
        ::munmap(m_base, m_mapped);
    release(m_shmName, m_fd);
    m_fd = -1;
    m_base = nullptr;
    m_data = nullptr;
    m_size = 0;
    m_mapped = 0;
    m_existed = false;
}

std::uint64_t SharedMemory::generation() const
{
    if (!m_base)
        return 0;
    return __atomic_load_n(&reinterpret_cast<BlockHeader *>(m_base)->generation, __ATOMIC_ACQUIRE);
}

std::int64_t SharedMemory::lastWriter() const
{
    if (!m_base)
        return 0;
    return __atomic_load_n(&reinterpret_cast<BlockHeader *>(m_base)->writer, __ATOMIC_ACQUIRE);
}

std::uint64_t SharedMemory::bumpGeneration()
{
    if (!m_base)
        return 0;
    auto *header = reinterpret_cast<BlockHeader *>(m_base);
    __atomic_store_n(&header->writer, std::int64_t(::getpid()), __ATOMIC_RELEASE);
    return __atomic_add_fetch(&header->generation, 1, __ATOMIC_ACQ_REL);
}

// ---------------------------------------------------------------- NamedMutex

NamedMutex::~NamedMutex()
{
    close();
}

bool NamedMutex::createOrOpen(const QString &name)
{
    close();
    m_error.clear();
    m_shmName = shmName(QStringLiteral("x"), name);
    Holder h = acquire(m_shmName.toUtf8());
    if (h.fd < 0) {
        m_error = h.error;
        return false;
    }
    m_fd = h.fd;
    const std::size_t total = sizeof(MutexBlock);
    if (h.fresh) {
        if (::ftruncate(m_fd, 0) != 0 || ::ftruncate(m_fd, off_t(total)) != 0) {
            m_error = errnoText("ftruncate");
            close();
            return false;
        }
    } else {
        struct stat st {};
        if (::fstat(m_fd, &st) != 0 || std::size_t(st.st_size) < total) {
            m_error = QStringLiteral("the mutex %1 is not set up").arg(name);
            close();
            return false;
        }
    }
    void *p = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    if (p == MAP_FAILED) {
        m_error = errnoText("mmap");
        close();
        return false;
    }
    m_block = p;
    m_mapped = total;
    auto *block = static_cast<MutexBlock *>(m_block);
    if (h.fresh) {
        // Set up once, by the one process that holds the object alone.
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
        pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
        const int rc = pthread_mutex_init(&block->mutex, &attr);
        pthread_mutexattr_destroy(&attr);
        if (rc != 0) {
            errno = rc;
            m_error = errnoText("pthread_mutex_init");
            close();
            return false;
        }
        __atomic_store_n(&block->magic, kMutexMagic, __ATOMIC_RELEASE);
        releaseSetup(m_fd);
    } else if (__atomic_load_n(&block->magic, __ATOMIC_ACQUIRE) != kMutexMagic) {
        m_error = QStringLiteral("the mutex %1 is not one of ours").arg(name);
        close();
        return false;
    }
    return true;
}

void NamedMutex::close()
{
    if (m_block)
        ::munmap(m_block, m_mapped);
    release(m_shmName, m_fd);
    m_fd = -1;
    m_block = nullptr;
    m_mapped = 0;
}

void NamedMutex::lock()
{
    if (!m_block)
        return;
    auto *mutex = &static_cast<MutexBlock *>(m_block)->mutex;
    const int rc = pthread_mutex_lock(mutex);
    if (rc == EOWNERDEAD)
        pthread_mutex_consistent(mutex);   // the holder died; what it guarded is ours now
}

bool NamedMutex::tryLock()
{
    if (!m_block)
        return false;
    auto *mutex = &static_cast<MutexBlock *>(m_block)->mutex;
    const int rc = pthread_mutex_trylock(mutex);
    if (rc == EOWNERDEAD) {
        pthread_mutex_consistent(mutex);
        return true;
    }
    return rc == 0;
}

void NamedMutex::unlock()
{
    if (m_block)
        pthread_mutex_unlock(&static_cast<MutexBlock *>(m_block)->mutex);
}

} // namespace pellor::os
