// Named shared memory and mutex (also across processes), registered messages and
// the small OS helpers. The cross-process cases run this test binary again as the
// other process (see childMain).
#include "platform/os/Messages.h"
#include "platform/os/Os.h"
#include "platform/os/SharedMemory.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>

using namespace pellor::os;

namespace {

// The other process. Modes:
//   write NAME TEXT   opens the block, writes TEXT under the mutex, raises the counter
//   trylock NAME      exit 0 when the mutex could be taken at once, 3 when busy
//   hold NAME TEXT    creates the block with TEXT, locks the mutex, says "ready",
//                     then waits to be killed
int childMain(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    const QString mode = QString::fromUtf8(argv[2]);
    const QString name = QString::fromUtf8(argv[3]);
    SharedMemory memory;
    NamedMutex mutex;
    if (!mutex.createOrOpen(name + QStringLiteral(".Mtx")))
        return 2;
    if (mode == QLatin1String("trylock"))
        return mutex.tryLock() ? 0 : 3;
    if (argc < 5 || !memory.createOrOpen(name, 256))
        return 2;
    const QByteArray text(argv[4]);
    mutex.lock();
    std::memcpy(memory.data(), text.constData(), std::size_t(text.size()) + 1);
    memory.bumpGeneration();
    if (mode == QLatin1String("write")) {
        mutex.unlock();
        return 0;
    }
    std::cout << "ready" << std::endl;
    for (;;)
        ::pause();
}

// A widget that counts the registered messages it receives.
class Receiver : public QWidget {
public:
    QEvent::Type type = QEvent::None;
    QList<qintptr> received;
    bool event(QEvent *e) override
    {
        if (e->type() == type)
            received << static_cast<RegisteredMessageEvent *>(e)->wParam();
        return QWidget::event(e);
    }
};

} // namespace

class tst_Os : public QObject {
    Q_OBJECT
private slots:
    void init() { m_env = std::make_unique<pellor::test::TestEnv>(); }
    void cleanup() { m_env.reset(); }

    void shmNames_data();
    void shmNames();
    void blockLifetime();
    void sessionsDoNotMeet();
    void anotherProcessWrites();
    void mutexAcrossProcesses();
    void deadProcessLeavesNothingBehind();

    void registeredMessages();
    void broadcastIsSynchronousToEveryWindow();
    void postToHost();

    void helpers();
    void shellOpenAndHelp();

private:
    QProcess *startChild(const QStringList &args);
    int runChild(const QStringList &args);
    std::unique_ptr<pellor::test::TestEnv> m_env;
};

QProcess *tst_Os::startChild(const QStringList &args)
{
    auto *p = new QProcess(this);
    p->setProgram(QCoreApplication::applicationFilePath());
    p->setArguments(QStringList{"--os-child"} + args);
    p->start();
    return p;
}

int tst_Os::runChild(const QStringList &args)
{
    QProcess *p = startChild(args);
    if (!p->waitForFinished(30000))
        return -1;
    const int code = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    delete p;
    return code;
}

void tst_Os::shmNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("map") << "Unique & Common name";
    QTest::newRow("slashes") << "a/b\\c";
    QTest::newRow("chinese") << "询价单映射";
    QTest::newRow("long") << QString(245, QChar(0x4E2D));
}

void tst_Os::shmNames()
{
    QFETCH(QString, name);
    const QString n = shmName("m", name);
    QVERIFY(n.startsWith('/'));
    QVERIFY2(!n.mid(1).contains('/'), qPrintable(n));
    QVERIFY(n.size() <= 250);
    QVERIFY(QRegularExpression("^/[A-Za-z0-9._-]+$").match(n).hasMatch());
    QVERIFY(n.contains(shmName("m", "").section('.', 2, 2)));   // carries the session
    QVERIFY(shmName("x", name) != n);
    // Escaping keeps different names apart.
    QVERIFY(shmName("m", name + "_20") != shmName("m", name + " "));
}

void tst_Os::blockLifetime()
{
    {
        SharedMemory a;
        QVERIFY2(a.createOrOpen("Unique & Common name", 128), qPrintable(a.errorString()));
        QVERIFY(!a.existed());
        QCOMPARE(a.size(), std::size_t(128));
        QCOMPARE(a.generation(), quint64(0));
        std::strcpy(a.data(), "line0\r\nline1");
        QCOMPARE(a.bumpGeneration(), quint64(1));

        SharedMemory b;
        QVERIFY(b.createOrOpen("Unique & Common name", 4096));
        QVERIFY(b.existed());
        QCOMPARE(b.size(), std::size_t(128));   // the creator's size holds
        QCOMPARE(QByteArray(b.data()), QByteArray("line0\r\nline1"));
        QCOMPARE(b.generation(), quint64(1));
        QCOMPARE(b.lastWriter(), qint64(::getpid()));
        a.close();
        // Still held by b: the block lives on.
        SharedMemory c;
        QVERIFY(c.createOrOpen("Unique & Common name", 128));
        QVERIFY(c.existed());
    }
    // Nobody holds it any more: the name is gone and a new block starts empty.
    SharedMemory d;
    QVERIFY(d.createOrOpen("Unique & Common name", 128));
    QVERIFY(!d.existed());
    QCOMPARE(d.data()[0], '\0');
    QCOMPARE(d.generation(), quint64(0));
}

void tst_Os::sessionsDoNotMeet()
{
    SharedMemory a;
    QVERIFY(a.createOrOpen("Unique & Common name", 64));
    qputenv("PELLOR_SESSION_KEY", m_env->sessionKey().toUtf8() + "-other");
    SharedMemory b;
    QVERIFY(b.createOrOpen("Unique & Common name", 64));
    QVERIFY(!b.existed());
    qputenv("PELLOR_SESSION_KEY", m_env->sessionKey().toUtf8());
}

void tst_Os::anotherProcessWrites()
{
    SharedMemory memory;
    NamedMutex mutex;
    QVERIFY(memory.createOrOpen("Shared", 256));
    QVERIFY(mutex.createOrOpen("Shared.Mtx"));
    QCOMPARE(runChild({"write", "Shared", "from the child"}), 0);
    QCOMPARE(memory.generation(), quint64(1));
    QVERIFY(memory.lastWriter() != qint64(::getpid()));
    mutex.lock();
    QCOMPARE(QByteArray(memory.data()), QByteArray("from the child"));
    mutex.unlock();
}

void tst_Os::mutexAcrossProcesses()
{
    NamedMutex mutex;
    QVERIFY2(mutex.createOrOpen("Shared.Mtx"), qPrintable(mutex.errorString()));
    mutex.lock();
    QCOMPARE(runChild({"trylock", "Shared"}), 3);
    mutex.unlock();
    QCOMPARE(runChild({"trylock", "Shared"}), 0);
}

void tst_Os::deadProcessLeavesNothingBehind()
{
    // A process that dies holding the block and the mutex.
    QProcess *child = startChild({"hold", "Shared", "left by the dead"});
    QVERIFY(child->waitForReadyRead(30000));
    QCOMPARE(child->readAll().trimmed(), QByteArray("ready"));
    {
        // While it lives, its block is there and its mutex busy.
        SharedMemory memory;
        NamedMutex mutex;
        QVERIFY(memory.createOrOpen("Shared", 256));
        QVERIFY(memory.existed());
        QVERIFY(mutex.createOrOpen("Shared.Mtx"));
        QVERIFY(!mutex.tryLock());
    }
    {
        // This process holds the mutex object open while the owner dies: the lock
        // is taken over instead of blocking every writer for good.
        NamedMutex mutex;
        QVERIFY(mutex.createOrOpen("Shared.Mtx"));
        child->kill();
        QVERIFY(child->waitForFinished(30000));
        QVERIFY(mutex.tryLock());
        mutex.unlock();
    }
    // Nobody holds the block now: what the dead left is not taken for a live map.
    SharedMemory memory;
    QVERIFY(memory.createOrOpen("Shared", 256));
    QVERIFY(!memory.existed());
    QCOMPARE(memory.data()[0], '\0');
    delete child;
}

void tst_Os::registeredMessages()
{
    const QEvent::Type a = registerMessage("Pellor_WindowCreated");
    QVERIFY(a >= QEvent::User);
    QCOMPARE(registerMessage("pellor_windowcreated"), a);
    QVERIFY(registerMessage("Pellor_WindowClosed") != a);

    // Another copy of this layer in the process (the host's, when this one is the
    // module's) registered a name first: this copy takes the same type.
    QVariantHash table = qApp->property("pellor.registeredMessages").toHash();
    QCOMPARE(table.value("pellor_windowcreated").toInt(), int(a));
    const int theirs = QEvent::registerEventType();
    table.insert("registered elsewhere", theirs);
    qApp->setProperty("pellor.registeredMessages", table);
    QCOMPARE(int(registerMessage("Registered Elsewhere")), theirs);
}

void tst_Os::broadcastIsSynchronousToEveryWindow()
{
    const QEvent::Type type = registerMessage("Unique & Common nameSynch-Now");
    Receiver w1, w2, parentOfChild;
    Receiver child;
    child.setParent(&parentOfChild);
    for (Receiver *r : {&w1, &w2, &parentOfChild, &child})
        r->type = type;
    broadcast("Unique & Common nameSynch-Now", 77, 0);
    // Delivered before broadcast returned, once to every top-level window, never
    // to a child widget.
    QCOMPARE(w1.received, QList<qintptr>{77});
    QCOMPARE(w2.received, QList<qintptr>{77});
    QCOMPARE(parentOfChild.received, QList<qintptr>{77});
    QVERIFY(child.received.isEmpty());
}

void tst_Os::postToHost()
{
    const QEvent::Type type = registerMessage("Pellor_CaptionChanged");
    Receiver host, other;
    host.type = other.type = type;
    pellor::os::postToHost("Pellor_CaptionChanged", 5, 0);   // no host yet: nothing
    setHostMainWindow(&host);
    pellor::os::postToHost("Pellor_CaptionChanged", 9, 0);
    QVERIFY(host.received.isEmpty());   // posted, not sent
    QTRY_COMPARE(host.received, QList<qintptr>{9});
    QVERIFY(other.received.isEmpty());
    setHostMainWindow(nullptr);
}

void tst_Os::helpers()
{
    QCOMPARE(sessionKey(), m_env->sessionKey());
    const QString guid = newGuid();
    QVERIFY2(QRegularExpression("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$")
                 .match(guid).hasMatch(), qPrintable(guid));
    QVERIFY(newGuid() != guid);

    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    QCOMPARE(computerName(), QString::fromLocal8Bit(host).left(15));
    QVERIFY(!tempFolder().endsWith('/'));

    qunsetenv("PELLOR_SESSION_KEY");
    QVERIFY(sessionKey().startsWith(QStringLiteral("u%1").arg(::getuid())));
}

void tst_Os::shellOpenAndHelp()
{
    QList<QUrl> opened;
    setShellOpenHandler([&](const QUrl &u) { opened << u; return true; });
    const QString file = m_env->root() + "/附件 1.pdf";
    QVERIFY(!shellOpen(file));              // missing: never handed on
    QVERIFY(!showHelp(m_env->root() + "/Help/Tradewell.chm", 10));
    QVERIFY(opened.isEmpty());

    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QVERIFY(shellOpen(file));
    QVERIFY(shellOpen("https://example.invalid/home"));
    QVERIFY(showHelp(file, 1200));
    QCOMPARE(opened.size(), 3);
    QCOMPARE(opened.at(0), QUrl::fromLocalFile(file));
    QCOMPARE(opened.at(1).scheme(), QStringLiteral("https"));
    QCOMPARE(opened.at(2).toLocalFile(), file);
    QCOMPARE(opened.at(2).fragment(), QStringLiteral("1200"));
    setShellOpenHandler({});
}

int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--os-child") == 0)
        return childMain(argc, argv);
    QApplication app(argc, argv);
    tst_Os tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_os.moc"
