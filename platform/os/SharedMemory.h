#pragma once
// A named shared-memory block and a named, process-shared mutex (POSIX shm).
// Names are made local to the login session (see sessionKey()) and may hold any
// characters ("Unique & Common name"): shmName() turns them into a safe object name.
//
// Lifetime follows the named objects of the original platform: a block lives as
// long as some process holds it open. Every holder keeps a shared flock on the
// object; an opener that can take the lock exclusively is alone, so whatever it
// finds is the leftover of a process that died and is started afresh (existed()
// false). The last holder to close removes the name.
#include <QString>
#include <cstddef>
#include <cstdint>

namespace pellor::os {

// The POSIX object name for a block ("m") or mutex ("x") of the given name in
// this session: "/pellor.<kind>.<session>.<name>" with every character outside
// [A-Za-z0-9.-] written as "_XX" (UTF-8 hex), or a hash when that grows too long.
QString shmName(const QString &kind, const QString &name);

class SharedMemory {
public:
    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory(const SharedMemory &) = delete;
    SharedMemory &operator=(const SharedMemory &) = delete;

    // Creates the block or opens an existing one of that name. existed() tells
    // which. A new block's usable size is `size` bytes, all zero; an existing
    // block keeps the size its creator gave it (size() tells). False on failure
    // (errorString() says why).
    bool createOrOpen(const QString &name, std::size_t size);
    void close();
    bool isOpen() const { return m_data != nullptr; }
    bool existed() const { return m_existed; }
    char *data() const { return m_data; }
    std::size_t size() const { return m_size; }
    // A counter kept beside the data, raised by every writer, so another process
    // can tell the content changed; lastWriter() is the process id of the writer
    // that raised it last.
    std::uint64_t generation() const;
    std::int64_t lastWriter() const;
    // Raises the counter, records this process as the writer; returns the new value.
    std::uint64_t bumpGeneration();
    QString errorString() const { return m_error; }

private:
    QString m_shmName;
    int m_fd = -1;
    char *m_base = nullptr;
    char *m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_mapped = 0;
    bool m_existed = false;
    QString m_error;
};

class NamedMutex {
public:
    NamedMutex() = default;
    ~NamedMutex();
    NamedMutex(const NamedMutex &) = delete;
    NamedMutex &operator=(const NamedMutex &) = delete;
    // Creates the mutex (not owned) or opens the existing one of that name.
    bool createOrOpen(const QString &name);
    void close();
    bool isOpen() const { return m_block != nullptr; }
    // Waits without limit. A mutex left locked by a process that died is taken
    // over (it is robust), so a crashed writer never blocks the others for good.
    void lock();
    // False when the mutex is busy.
    bool tryLock();
    void unlock();
    QString errorString() const { return m_error; }

private:
    QString m_shmName;
    int m_fd = -1;
    void *m_block = nullptr;   // mapped pthread_mutex_t
    std::size_t m_mapped = 0;
    QString m_error;
};

} // namespace pellor::os
