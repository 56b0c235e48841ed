#pragma once
// A named shared-memory block and a named, process-shared mutex (POSIX shm).
// Names are made local to the login session (see sessionKey()).
#include <QString>
#include <cstddef>
#include <cstdint>

namespace pellor::os {

class SharedMemory {
public:
    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory(const SharedMemory &) = delete;
    SharedMemory &operator=(const SharedMemory &) = delete;

    // Creates the block or opens an existing one of that name. existed() tells
    // which. The block's usable size is `size` bytes; false on failure
    // (errorString() says why).
    bool createOrOpen(const QString &name, std::size_t size);
    void close();
    bool isOpen() const { return m_data != nullptr; }
    bool existed() const { return m_existed; }
    char *data() const { return m_data; }
    std::size_t size() const { return m_size; }
    // A counter kept beside the data, raised by every writer, so another process
    // can tell the content changed.
    std::uint64_t generation() const;
    void bumpGeneration();
    QString errorString() const { return m_error; }

private:
    QString m_shmName;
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
    bool createOrOpen(const QString &name);
    void close();
    bool isOpen() const;
    void lock();         // waits without limit
    void unlock();
    QString errorString() const { return m_error; }

private:
    void *m_block = nullptr;   // mapped pthread_mutex_t
    std::size_t m_mapped = 0;
    QString m_error;
};

} // namespace pellor::os
