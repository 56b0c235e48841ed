// The shared map through which the host hands the windows their settings:
// publisher and subscriber, the synchronous broadcast, sizes and names, and a
// publisher in another process (this binary run again, see childMain).
#include "frame/TFileMap.h"
#include "platform/os/SharedMemory.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <cstring>
#include <iostream>
#include <string>

using pellor::frame::EFileMapError;
using pellor::frame::TFileMap;

namespace {

// Expected when the text's bytes exactly fill the map and the terminating zero no longer fits.
const QString kWrite = QStringLiteral("写字符串失败，字符串太大！");
// Expected when the text's bytes exceed the map's size.
const QString kTooLarge = QStringLiteral("写入值太大");

// The other process: publishes the lines of argv[2] ('|' between lines), says
// "ready", publishes those of argv[3] when told to on stdin, says "done", and ends
// when its stdin closes.
int childMain(int argc, char **argv)
{
    // Without both line lists the child exits with 2.
    if (argc < 4)
        return 2;
    // The offscreen platform lets the child create widgets without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QWidget host;
    try {
        // The child must create the map, so finding an existing one ends it with 3.
        TFileMap map(&host);
        if (map.existed())
            return 3;   // it is to be the publisher
        map.setMapStrings(QString::fromUtf8(argv[2]).split('|'));
        // std::endl flushes, so the parent's waitForReadyRead sees "ready".
        std::cout << "ready" << std::endl;
        std::string line;
        // Blocks until the parent writes a line. End of input instead gives exit code 4.
        if (!std::getline(std::cin, line))
            return 4;
        map.setMapStrings(QString::fromUtf8(argv[3]).split('|'));
        std::cout << "done" << std::endl;
        // Keeps the map open until the parent closes stdin, so the parent can read it and poll it
        // meanwhile.
        while (std::getline(std::cin, line)) {
        }
    } catch (const EFileMapError &e) {
        std::cerr << e.what() << std::endl;
        // Any map error is printed and gives exit code 5.
        return 5;
    }
    return 0;
}

// Returns the message of an EFileMapError thrown by f, or an empty string when nothing is thrown.
// Other exceptions pass through.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EFileMapError &e) {
        return e.message();
    }
    return {};
}

// A closed component with the given size, then opened: the publisher of a new map.
std::unique_ptr<TFileMap> publisherOfSize(QWidget *owner, quint32 size)
{
    // Built closed, so setMaxSize still applies. open() then creates the map with that size.
    auto map = std::make_unique<TFileMap>(owner, false);
    map->setMaxSize(size);
    map->open();
    return map;
}

} // namespace

class tst_FileMap : public QObject {
    Q_OBJECT
private slots:
    // Each test gets a fresh environment, which cleanup drops before the next test.
    void init() { m_env = std::make_unique<pellor::test::TestEnv>(); }
    void cleanup() { m_env.reset(); }

    void creation();
    void ownerMustBeAWindow_data();
    void ownerMustBeAWindow();
    void subscriberFollowsThePublisher();
    void aWindowIgnoresItsOwnBroadcast();
    void subscriberChangesStayLocal();
    void mapNameOnlyBeforeOpening();
    void maxSize_data();
    void maxSize();
    void writeLimits_data();
    void writeLimits();
    void autoSynchronize();
    void loadsWhatOthersWrote();
    void publisherInAnotherProcess();
    void mapEndsWithItsLastHolder();

private:
    std::unique_ptr<pellor::test::TestEnv> m_env;
};

void tst_FileMap::creation()
{
    QWidget host;
    auto *map = new TFileMap(&host);
    QCOMPARE(map->MaxSize(), quint32(4096));
    QVERIFY(map->AutoSynchronize());
    QCOMPARE(map->MapName(), QStringLiteral("Unique & Common name"));
    QCOMPARE(map->SynchName(), QStringLiteral("Unique & Common nameSynch-Now"));
    QVERIFY(map->connected());
    // As the first holder of the default map, it becomes the publisher and not a subscriber.
    QVERIFY(!map->existed());
    QVERIFY(!map->subscriber());
    QVERIFY(map->MapStrings().isEmpty());
    // The component is a child of its window and is freed with it.
    QCOMPARE(map->parent(), &host);   // it goes with its window
}

void tst_FileMap::ownerMustBeAWindow_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("none") << "none" << false;
    QTest::newRow("not a widget") << "object" << false;
    QTest::newRow("a control inside a window") << "child" << false;
    QTest::newRow("a window") << "window" << true;
    QTest::newRow("a dialog with a parent window") << "dialog" << true;
}

void tst_FileMap::ownerMustBeAWindow()
{
    QFETCH(QString, owner);
    QFETCH(bool, accepted);
    QObject plain;
    QWidget window;
    auto *child = new QWidget(&window);
    auto *dialog = new QDialog(&window);
    // Maps the row's name to an owner; "none" falls through to nullptr.
    QObject *o = owner == "object" ? &plain : owner == "child" ? child : owner == "window" ? &window
               : owner == "dialog" ? static_cast<QObject *>(dialog) : nullptr;
    // An accepted component is a child of its window, so the window frees it.
    const QString error = errorOf([&] { new TFileMap(o); });
    QCOMPARE(error, accepted ? QString() : QStringLiteral("组件的所有者应该是TForm"));
    if (!accepted) {
        // Nothing was left behind: the map was never opened.
        pellor::os::SharedMemory probe;
        // The probe finds no map under the default name, so the refused constructor created
        // nothing.
        QVERIFY(probe.createOrOpen(TFileMap::defaultMapName(), 64));
        QVERIFY(!probe.existed());
    }
}

void tst_FileMap::subscriberFollowsThePublisher()
{
    QWidget host, module;
    TFileMap published(&host);
    const QStringList lines{"0", "1", "2", "3", "Provider=SQLite;Data Source=/d;Initial Catalog=trade"};
    published.setMapStrings(lines);

    // A component on another window finds the map and becomes its subscriber, reading its lines
    // when it opens.
    TFileMap window(&module);
    QVERIFY(window.existed());
    QVERIFY(window.subscriber());
    QCOMPARE(window.MapStrings(), lines);
    int changes = 0;
    // OnChange receives the component itself.
    window.OnChange = [&](TFileMap *sender) {
        QCOMPARE(sender, &window);
        ++changes;
    };
    QSignalSpy spy(&window, &TFileMap::changed);

    // Delivered inside the publisher's change: no event loop needed.
    published.appendLine("5");
    QCOMPARE(window.MapStrings(), lines + QStringList{"5"});
    QCOMPARE(changes, 1);
    QCOMPARE(spy.count(), 1);

    // setLine changes one line in place and is broadcast like a whole assignment.
    published.setLine(4, "Provider=SQLite;Data Source=/e;Initial Catalog=trade");
    QCOMPARE(window.MapStrings().at(4), QStringLiteral("Provider=SQLite;Data Source=/e;Initial Catalog=trade"));
    QCOMPARE(changes, 2);
    QVERIFY(!published.subscriber());
}

void tst_FileMap::aWindowIgnoresItsOwnBroadcast()
{
    QWidget host;
    TFileMap published(&host);
    published.setMapStrings({"a"});
    // A second component on the same window: the broadcast carries that window,
    // so it does not load.
    TFileMap sameWindow(&host);
    // The second component reads the map when it opens; only later broadcasts are ignored.
    QCOMPARE(sameWindow.MapStrings(), QStringList{"a"});
    published.setMapStrings({"b"});
    QCOMPARE(sameWindow.MapStrings(), QStringList{"a"});
    // The publisher never took its own broadcast for news (it would have become a
    // subscriber and stopped publishing), not even when the poll runs.
    published.pollForeignWrite();
    sameWindow.pollForeignWrite();
    QVERIFY(!published.subscriber());
    QCOMPARE(sameWindow.MapStrings(), QStringList{"a"});
    QWidget module;
    // A component on a different window does receive the publisher's broadcasts.
    TFileMap reader(&module);
    published.setMapStrings({"c"});
    QCOMPARE(reader.MapStrings(), QStringList{"c"});
}

void tst_FileMap::subscriberChangesStayLocal()
{
    QWidget host, module, other;
    TFileMap published(&host);
    published.setMapStrings({"a", "b"});
    TFileMap window(&module);
    int changes = 0;
    window.OnChange = [&](TFileMap *) { ++changes; };
    // A subscriber's write changes its own strings and fires OnChange, but the publisher and a
    // later third component still see a and b.
    window.setMapStrings({"mine"});
    QCOMPARE(changes, 1);
    QCOMPARE(published.MapStrings(), QStringList({"a", "b"}));
    TFileMap third(&other);
    QCOMPARE(third.MapStrings(), QStringList({"a", "b"}));
}

void tst_FileMap::mapNameOnlyBeforeOpening()
{
    QWidget host;
    TFileMap open(&host);
    // An open map ignores a new name.
    open.setMapName("Other name");
    QCOMPARE(open.MapName(), QStringLiteral("Unique & Common name"));
    QCOMPARE(open.SynchName(), QStringLiteral("Unique & Common nameSynch-Now"));

    QWidget host2;
    TFileMap closed(&host2, false);
    // A name of 246 characters is refused without an error, while 245 is accepted, and the synch
    // name is the map name plus "Synch-Now".
    closed.setMapName(QString(246, 'n'));
    QCOMPARE(closed.MapName(), QStringLiteral("Unique & Common name"));
    closed.setMapName(QString(245, 'n'));
    QCOMPARE(closed.MapName(), QString(245, 'n'));
    QCOMPARE(closed.SynchName(), QString(245, 'n') + "Synch-Now");
    closed.open();
    QVERIFY(!closed.existed());   // its own map, not the default one
    // Opening under the other name left the default map's strings untouched.
    QCOMPARE(open.MapStrings(), QStringList());
}

void tst_FileMap::maxSize_data()
{
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("value");
    QTest::addColumn<quint32>("expected");
    // On a closed map the size is raised to at least 32 and to at least the UTF-8 length of the
    // text plus one. For example, 20 characters of three bytes each give 60 + 1 = 61, and 40 ASCII
    // characters give 41.
    QTest::newRow("10 on a closed empty map") << false << "" << 10u << 32u;
    QTest::newRow("below the text") << false << QString(40, 'x') << 10u << 41u;
    QTest::newRow("below the text, multi-byte") << false << QString(20, QChar(0x4E2D)) << 10u << 61u;
    QTest::newRow("above both") << false << "abc" << 100u << 100u;
    // A map built open keeps 4096 whatever value is set.
    QTest::newRow("an open map keeps its size") << true << "" << 100u << 4096u;
}

void tst_FileMap::maxSize()
{
    QFETCH(bool, opened);
    QFETCH(QString, text);
    QFETCH(quint32, value);
    QFETCH(quint32, expected);
    QWidget host;
    TFileMap map(&host, opened);
    // Even a closed map holds the strings locally, so they count toward the size.
    if (!text.isEmpty())
        map.setMapStrings({text});
    map.setMaxSize(value);
    QCOMPARE(map.MaxSize(), expected);
}

void tst_FileMap::writeLimits_data()
{
    // The publisher's map is 32 bytes: 31 bytes of text and the terminating zero.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("error");
    // Each line break counts two bytes: 14 + 2 + 14 = 30 fits, while 15 + 2 + 15 = 32 leaves no
    // room for the zero.
    QTest::newRow("31 bytes") << QStringList{QString(31, 'a')} << QString();
    QTest::newRow("two lines, 30 bytes with the line break") << QStringList{QString(14, 'a'), QString(14, 'b')}
                                                             << QString();
    QTest::newRow("exactly 32: the zero does not fit") << QStringList{QString(32, 'a')} << kWrite;
    QTest::newRow("32 with the line break") << QStringList{QString(15, 'a'), QString(15, 'b')} << kWrite;
    QTest::newRow("33 bytes") << QStringList{QString(33, 'a')} << kTooLarge;
    // Each of these characters takes three bytes in UTF-8, so eleven of them take 33.
    QTest::newRow("11 Chinese characters are 33 bytes") << QStringList{QString(11, QChar(0x4E2D))} << kTooLarge;
}

void tst_FileMap::writeLimits()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, error);
    QWidget host, module;
    auto published = publisherOfSize(&host, 32);
    // The reader on another window first receives "old".
    published->setMapStrings({"old"});
    TFileMap reader(&module);

    QCOMPARE(errorOf([&] { published->setMapStrings(lines); }), error);
    // The reader sees the new lines only on success; either error leaves it with "old".
    QCOMPARE(reader.MapStrings(), error.isEmpty() ? lines : QStringList{"old"});
    // Only the kTooLarge case checks the publisher's own strings.
    if (error == kTooLarge)
        QCOMPARE(published->MapStrings(), QStringList{"old"});   // the assignment was refused
    // The mutex was given back on every path.
    QVERIFY(!published->lockHeld());
    pellor::os::NamedMutex mutex;
    // The shared mutex, named after the map plus ".Mtx", can be taken, so no path left it locked.
    QVERIFY(mutex.createOrOpen(TFileMap::defaultMapName() + ".Mtx"));
    QVERIFY(mutex.tryLock());
    mutex.unlock();
    // A text that grows to the limit in place fails the same way.
    published->setMapStrings({QString(30, 'c')});
    QCOMPARE(errorOf([&] { published->setLine(0, QString(32, 'c')); }), kWrite);
    QCOMPARE(reader.MapStrings(), QStringList{QString(30, 'c')});
}

void tst_FileMap::autoSynchronize()
{
    QWidget host, module;
    TFileMap published(&host);
    TFileMap reader(&module);
    // With synchronizing off, assignments are not published; turning it back on publishes the held
    // text.
    published.setAutoSynchronize(false);
    published.setMapStrings({"held back"});
    QCOMPARE(reader.MapStrings(), QStringList());
    published.setAutoSynchronize(true);
    QCOMPARE(reader.MapStrings(), QStringList{"held back"});
}

void tst_FileMap::loadsWhatOthersWrote()
{
    // Another publisher's text: bare line feeds and a final line break, then a
    // block left without a terminating zero.
    pellor::os::SharedMemory raw;
    // The 16-byte block is created first under the default name, so the component below opens it
    // as a subscriber.
    QVERIFY(raw.createOrOpen(TFileMap::defaultMapName(), 16));
    std::strcpy(raw.data(), "a\nb\r\nc\r\n");
    QWidget module;
    TFileMap reader(&module);
    // Both bare and CR-LF line breaks split lines, and the final break adds no empty line.
    QCOMPARE(reader.MapStrings(), QStringList({"a", "b", "c"}));
    // Filling all 16 bytes removes the zero, and load then reads exactly the block's size.
    std::memset(raw.data(), 'z', raw.size());
    reader.load();
    QCOMPARE(reader.MapStrings(), QStringList{QString(16, 'z')});
}

void tst_FileMap::publisherInAnotherProcess()
{
    QProcess child;
    // Runs this same binary with --filemap-child, so main hands control to childMain.
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({"--filemap-child", "l0|l1|l2|l3|Provider=SQLite;Data Source=/a;Initial Catalog=trade",
                        "l0|l1|l2|l3|Provider=SQLite;Data Source=/b;Initial Catalog=trade"});
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
    // Waits up to 30 seconds for the child to publish the first lines.
    QVERIFY(child.waitForReadyRead(30000));
    QCOMPARE(child.readLine().trimmed(), QByteArray("ready"));

    QWidget module;
    TFileMap window(&module);
    QVERIFY(window.existed());
    QCOMPARE(window.MapStrings().value(4), QStringLiteral("Provider=SQLite;Data Source=/a;Initial Catalog=trade"));
    int changes = 0;
    window.OnChange = [&](TFileMap *) { ++changes; };

    // One line releases the child's getline, and the child publishes the second lines.
    child.write("go\n");
    QVERIFY(child.waitForReadyRead(30000));
    QCOMPARE(child.readLine().trimmed(), QByteArray("done"));
    // The other process's broadcast cannot reach this one: the change arrives
    // with the next poll.
    QCOMPARE(window.MapStrings().value(4), QStringLiteral("Provider=SQLite;Data Source=/a;Initial Catalog=trade"));
    // The poll reads the other process's write and fires OnChange once.
    window.pollForeignWrite();
    QCOMPARE(window.MapStrings().value(4), QStringLiteral("Provider=SQLite;Data Source=/b;Initial Catalog=trade"));
    QCOMPARE(changes, 1);
    // Closing stdin ends the child's reading loop, and it exits with 0.
    child.closeWriteChannel();
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
}

void tst_FileMap::mapEndsWithItsLastHolder()
{
    {
        // Both holders are destroyed at the end of this block.
        QWidget host, module;
        TFileMap published(&host);
        published.setMapStrings({"a"});
        TFileMap reader(&module);
        QVERIFY(reader.existed());
    }
    QWidget host;
    TFileMap fresh(&host);
    // A new component finds no map, so the map ended with its last holder.
    QVERIFY(!fresh.existed());
    QCOMPARE(fresh.MapStrings(), QStringList());
}

int main(int argc, char **argv)
{
    // The child check comes before the test's QApplication is made, so childMain builds its own.
    if (argc >= 2 && std::strcmp(argv[1], "--filemap-child") == 0)
        return childMain(argc, argv);
    // The tests create widgets, so a QApplication is needed.
    QApplication app(argc, argv);
    tst_FileMap tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_filemap.moc"
