#pragma once
// TFileMap: the block of shared memory through which the host hands the module
// its settings (line 4 is the window connection string).
//
// The map is a named shared-memory block holding the lines as one zero-terminated
// UTF-8 text, lines joined by "\r\n", at offset 0. Writers are serialised by the
// named mutex MapName + ".Mtx". After a write the component sends the
// synchronisation message (SynchName) synchronously to every top-level window of
// the process with the owner as first parameter; each hooked owner (an event
// filter stands in for subclassing) loads the map, except the writer's own owner.
// Another process cannot receive that message, so every connected component also
// polls the generation counter kept beside the text (every PollIntervalMs) and
// loads when another process wrote: the same effect as the broadcast, a moment
// later.
//
// Publisher and subscriber: the component that created the block writes its
// strings to the map on every change; a component that found the block existing,
// or that received another window's broadcast, is a subscriber from then on: it
// only loads, and a change of its strings raises OnChange (and changed()).
//
// The map opens while the component is created, so MapName and MaxSize set later
// do not take effect (the setters refuse to change an open map). A component made
// with openAtOnce = false stays closed until open() is called, so the host can
// choose a name and size first.
//
// Failures throw EFileMapError with the texts the windows show:
// "组件的所有者应该是TForm", "创建文件映射对象失败!",
// "映射文件的视图到进程的地址空间失败", "注册消息失败", "创建互斥对象失败",
// "写字符串失败，字符串太大！", "写入值太大".
#include "abi/SharedMap.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

class QTimer;

namespace pellor::os {
class SharedMemory;
class NamedMutex;
}

namespace pellor::frame {

class EFileMapError : public std::runtime_error {
public:
    explicit EFileMapError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

class TFileMap : public QObject {
    Q_OBJECT
public:
    static constexpr quint32 DefaultMaxSize = 4096;
    static constexpr quint32 SmallestMaxSize = 32;
    static constexpr int MaxMapNameLength = 245;   // names of 246 or more are refused
    static constexpr int PollIntervalMs = 200;
    static QString defaultMapName() { return QString::fromUtf8(abi::SharedMapName); }

    // owner must be a window (a top-level QWidget); it also owns the component
    // (QObject parent), so the map closes with the window.
    explicit TFileMap(QObject *owner, bool openAtOnce = true);
    ~TFileMap() override;

    // --- the published properties ---
    quint32 MaxSize() const { return m_maxSize; }
    void setMaxSize(quint32 value);
    bool AutoSynchronize() const { return m_autoSynchronize; }
    void setAutoSynchronize(bool value);
    QString MapName() const { return m_mapName; }
    void setMapName(const QString &value);
    QString SynchName() const { return m_synchName; }

    const QStringList &MapStrings() const { return m_strings; }
    // Assigning a whole list: "写入值太大" when its text is longer than MaxSize.
    void setMapStrings(const QStringList &lines);
    // Changes of the list in place (Add, Strings[i] := ..., Clear): each is one
    // change of the list, written to the map by a connected publisher.
    void appendLine(const QString &line);
    void setLine(int index, const QString &line);   // index must exist
    void clearLines();
    // The list as one text: lines joined by "\r\n".
    QString text() const;
    // Raised after the strings changed while the component is a subscriber.
    std::function<void(TFileMap *sender)> OnChange;

    // --- state ---
    bool connected() const { return m_connected; }
    bool existed() const { return m_existed; }
    bool subscriber() const { return m_subscriber; }
    bool lockHeld() const { return m_lockHeld; }
    QWidget *ownerWindow() const { return m_owner; }
    QEvent::Type synchMessage() const { return m_message; }

    // Opens the map (nothing when already open); a new map receives the strings,
    // an existing one is loaded.
    void open();
    // Closes the mutex and the map; the component stays usable as a closed one.
    void close();
    // Replaces the strings by the map's text; the component becomes a subscriber.
    void load();
    // Writes the strings to the map under the mutex and broadcasts the change.
    void write();
    // What the poll timer runs: loads when another process wrote since the
    // component last read or wrote (tests call it instead of waiting).
    void pollForeignWrite();

signals:
    // Emitted together with OnChange.
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void stringsChanged();
    void replaceStrings(const QStringList &lines);
    qintptr ownerHandle() const;
    std::size_t usableSize() const;

    quint32 m_maxSize = DefaultMaxSize;
    bool m_autoSynchronize = true;
    QString m_mapName;
    QString m_synchName;
    QStringList m_strings;

    std::unique_ptr<os::SharedMemory> m_memory;
    std::unique_ptr<os::NamedMutex> m_mutex;
    QEvent::Type m_message = QEvent::None;
    QPointer<QWidget> m_owner;
    QTimer *m_poll = nullptr;
    std::uint64_t m_seenGeneration = 0;
    bool m_lockHeld = false;
    bool m_connected = false;
    bool m_existed = false;
    bool m_subscriber = false;
};

} // namespace pellor::frame
