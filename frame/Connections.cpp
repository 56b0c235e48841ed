/*
 * Builds the administrator and window connection strings and holds the host folder and quit
 * handler that several threads may reach under one mutex. The administrator path reads provider,
 * server, bootstrap password and key numbers from the machine store. It refuses to go on when the
 * host's shared map names another database, then opens a bootstrap connection and reads an
 * enciphered password, which the host library decrypts. Every failure on that path requests the
 * application's quit and rethrows with the credentials masked. The window path takes its string
 * from a fixed line of the host's map.
 */
#include "frame/Connections.h"

#include "abi/CipherKeys.h"
#include "frame/HostLibs.h"
#include "frame/TFileMap.h"
#include "platform/db/Connection.h"
#include "platform/os/SharedMemory.h"
#include "platform/settings/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>

#include <cstring>

namespace pellor::frame {

namespace {

const QString kLoginSection = QStringLiteral("Configuration\\Login");
const QString kUserRoot = QStringLiteral("\\Software\\Halvern\\Corvanta\\");

QMutex g_mutex;
std::function<void()> g_quitHandler;
QString g_hostDirOverride;

// Copies the handler under the lock and calls it outside the lock, so a handler that itself calls
// setQuitRequestHandler does not block on the mutex.
void requestQuit()
{
    std::function<void()> handler;
    {
        QMutexLocker lock(&g_mutex);
        handler = g_quitHandler;
    }
    if (handler) {
        handler();
        return;
    }
    // A request, as the application object's terminate was: the loop ends when it
    // next runs, after the caller has seen the error.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

quint32 keyNumber(const QString &name, quint32 def)
{
    // Any value outside 0..2^32-1, negative ones included, falls back to the default with a
    // warning instead of being truncated.
    const qint64 v = settings::MachineStore::readInteger(kLoginSection, name, def);
    if (v < 0 || v > qint64(std::numeric_limits<quint32>::max())) {
        qWarning("machine setting %s is not a 32-bit key number; the default is used", qPrintable(name));
        return def;
    }
    return quint32(v);
}

QString scrub(QString text, const QStringList &secrets)
{
    // Empty entries are skipped; enciphered and password are still empty when the bootstrap fails
    // before they are read.
    for (const QString &s : secrets) {
        if (!s.isEmpty())
            text.replace(s, QStringLiteral("***"));
    }
    return text;
}

// The same error with every secret taken out of its texts.
db::DbError scrubbed(const db::DbError &e, const QStringList &secrets)
{
    // Every text field of every item is masked, not only the message, because driver texts may
    // echo the connection string.
    QList<db::ErrorItem> items = e.errors();
    for (db::ErrorItem &item : items) {
        item.source = scrub(item.source, secrets);
        item.description = scrub(item.description, secrets);
        item.helpFile = scrub(item.helpFile, secrets);
        item.sqlState = scrub(item.sqlState, secrets);
        item.nativeError = scrub(item.nativeError, secrets);
    }
    return db::DbError(scrub(e.message(), secrets), items);
}

// A value as the connection string parser reads it back unchanged.
QString quoted(const QString &value)
{
    // Values without ';', without a leading quote and without surrounding spaces pass as they are.
    // Any other value is wrapped in double quotes, with inner ones doubled: "a;b" becomes
    // "\"a;b\"", and " pw" keeps its space inside quotes.
    if (!value.contains(QLatin1Char(';')) && !value.startsWith(QLatin1Char('"'))
        && !value.startsWith(QLatin1Char('\'')) && value.trimmed() == value)
        return value;
    QString q = value;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Line 4 of the map the host published, read without a window; empty when no host
// has published one (a tool or test that calls the deletion on its own).
QString publishedWindowConnection()
{
    const QString name = QString::fromUtf8(abi::SharedMapName);
    os::SharedMemory memory;
    os::NamedMutex mutex;
    // Requires existed() so that a segment this call created itself, with nothing published in it,
    // counts as no map at all.
    if (!memory.createOrOpen(name, TFileMap::DefaultMaxSize) || !memory.data() || !memory.existed())
        return {};
    if (!mutex.createOrOpen(name + QLatin1String(abi::SharedMapMutexSuffix)))
        return {};
    mutex.lock();
    // The copy is made under the host's mutex, and strnlen keeps the read within the segment even
    // when it holds no terminating zero.
    const QByteArray bytes(memory.data(), int(strnlen(memory.data(), memory.size())));
    mutex.unlock();
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = QString::fromUtf8(bytes).split(lineBreak);
    return lines.size() > WindowConnectionLine ? lines.at(WindowConnectionLine) : QString();
}

QString canonicalFolder(const QString &folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The deletion's administrator connection and the windows' connection must reach
// one database: the machine store names the administrator's, the host's map the
// windows'. When the host published one, a difference is refused (a deletion would
// otherwise go to a database the user does not work on), and the window's database
// prefix is carried over. Returns the prefix (empty when none).
QString checkSameDatabase(const QString &provider, const QString &server)
{
    // With no published connection, or one that does not parse, nothing is compared and no prefix
    // is carried.
    const QString window = publishedWindowConnection();
    if (window.trimmed().isEmpty())
        return {};
    db::ConnectionString w;
    try {
        w = db::ConnectionString::parse(window);
    } catch (const db::DbError &) {
        return {};   // the window reports its own unusable string
    }
    bool same = false;
    // Any provider other than SQLite or PostgreSQL leaves same false and is refused. SQLite
    // compares canonical folders, so two spellings of one folder match, while PostgreSQL compares
    // the trimmed data source texts.
    if (provider.compare(QStringLiteral("SQLite"), Qt::CaseInsensitive) == 0)
        same = w.provider == db::Provider::SQLite && canonicalFolder(w.dataSource) == canonicalFolder(server);
    else if (provider.compare(QStringLiteral("PostgreSQL"), Qt::CaseInsensitive) == 0)
        same = w.provider == db::Provider::PostgreSQL && w.dataSource.trimmed() == server.trimmed();
    if (!same) {
        throw db::DbError(QStringLiteral("管理员连接与窗口连接不是同一个数据库：窗口连接 %1（%2），"
                                         "机器配置 Provider=%3, ServerName=%4。请让机器配置指向窗口所用的数据库。")
                              .arg(w.provider == db::Provider::SQLite ? QStringLiteral("SQLite")
                                                                        : QStringLiteral("PostgreSQL"),
                                   w.dataSource, provider, server));
    }
    return w.extra.value(QStringLiteral("database prefix"));
}

QString withPrefix(const QString &connectionString, const QString &prefix)
{
    // Appends the prefix as one more quoted key, leaving the string untouched when there is no
    // prefix.
    return prefix.isEmpty() ? connectionString
                            : connectionString + QStringLiteral(";Database Prefix=") + quoted(prefix);
}

} // namespace

QString bootstrapConnectionString(const QString &provider, const QString &server, const QString &password)
{
    // Connects as a fixed bootstrap user to the master catalog; each value is quoted so a ';'
    // inside it cannot start a new key.
    return QStringLiteral("Provider=") + quoted(provider)
           + QStringLiteral("; Persist Security Info=True; User ID=corvanta;  Initial Catalog=master;  Data Source=")
           + quoted(server) + QStringLiteral("; ") + QStringLiteral(" Password=") + quoted(password);
}

QString administratorConnectionString(const QString &provider, const QString &server, const QString &password)
{
    // Connects as sa to the trade catalog with the decrypted password, and asks the provider not
    // to keep security info.
    return QStringLiteral("Provider=") + quoted(provider) + QStringLiteral(";Persist Security Info=False")
           + QStringLiteral(";Password=") + quoted(password) + QStringLiteral(";Initial Catalog=trade")
           + QStringLiteral(";User ID=sa") + QStringLiteral(";Data Source=") + quoted(server);
}

QString windowConnectionString(const TFileMap &map)
{
    const QStringList &lines = map.MapStrings();
    // A map with too few lines is reported as an error instead of yielding an empty string.
    if (lines.size() <= WindowConnectionLine)
        throw db::DbError(QStringLiteral("共享映射中没有连接字符串：列表索引越界 (%1)").arg(WindowConnectionLine));
    // A later line that also looks like a connection string means the lines have shifted, so the
    // line at the index could be the wrong one, and the connection is refused.
    for (int i = WindowConnectionLine + 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (abi::looksLikeConnectionString(reinterpret_cast<const char16_t *>(line.utf16()), int(line.size())))
            throw db::DbError(QStringLiteral("共享映射的第 %1 行也是连接字符串：映射的行已错位，窗口不连接数据库")
                                  .arg(i));
    }
    return lines.at(WindowConnectionLine);
}

int LockTimeoutSetting()
{
    const qint64 seconds = settings::MachineStore::readInteger(kLoginSection, QStringLiteral("LockTimeout"), 5);
    // Seconds from the machine store, 5 by default, clamped to 1..600 and returned in
    // milliseconds: 0 gives 1000 and 900 gives 600000.
    return int(qBound(qint64(1), seconds, qint64(600))) * 1000;
}

void openWindowConnection(db::Connection &connection, const TFileMap &map)
{
    // Closes first so that the new string and lock timeout take effect on the next open.
    connection.close();
    connection.setConnectionString(windowConnectionString(map));
    connection.setLockTimeout(LockTimeoutSetting());
    connection.open();
}

QString ReadServerName()
{
    return settings::MachineStore::readString(kLoginSection, QStringLiteral("ServerName"));
}

QString AdministratorConnectionString()
{
    const QString server = ReadServerName();
    const QString provider =
        settings::MachineStore::readString(kLoginSection, QStringLiteral("Provider"), QStringLiteral("SQLite"));
    const QString bootstrapPassword = settings::MachineStore::readString(
        kLoginSection, QStringLiteral("BootstrapPassword"), QStringLiteral("tkw&lumbrade"));
    const quint32 keyA = keyNumber(QStringLiteral("CipherKey1"), cifrex::kDefaultModulus);
    const quint32 keyB = keyNumber(QStringLiteral("CipherKey2"), cifrex::kDefaultPrivateExponent);
    // The database check comes before any credential is read, so a mismatch stops the run before
    // the bootstrap connection is opened.
    const QString prefix = checkSameDatabase(provider, server);

    QString enciphered;
    QString password;
    try {
        db::Connection bootstrap;   // released on every path with this scope
        bootstrap.setConnectionString(withPrefix(bootstrapConnectionString(provider, server, bootstrapPassword), prefix));
        bootstrap.open();
        // Only the first row is read; no row gives an invalid value, which is turned into an
        // error.
        const QVariant value = bootstrap.scalar(QStringLiteral("SELECT SAPASSWORD FROM SYSKEYROOM LIMIT 1"));
        if (!value.isValid())
            throw db::DbError(QStringLiteral("SYSKEYROOM 中没有管理员密码"));
        enciphered = value.toString();
        if (!hostLibs().DecryptRSA(password, keyA, keyB, enciphered))
            throw db::DbError(QStringLiteral("管理员密码无法解密"));
    } catch (const db::DbError &e) {
        requestQuit();
        // Quoted forms are masked too, because the connection strings carry the quoted text when a
        // value needed quoting.
        throw scrubbed(e, {bootstrapPassword, quoted(bootstrapPassword), enciphered, password, quoted(password)});
    } catch (...) {
        // Errors of other types also request the quit, and are rethrown unchanged.
        requestQuit();
        throw;
    }
    return withPrefix(administratorConnectionString(provider, server, password), prefix);
}

void setQuitRequestHandler(std::function<void()> handler)
{
    QMutexLocker lock(&g_mutex);
    g_quitHandler = std::move(handler);
}

QString IniFilePath()
{
    // The folder comes from the override first, then from PELLOR_HOST_DIR, then from the
    // application's folder, or from the executable's link target when no application object exists
    // yet.
    QString dir;
    {
        QMutexLocker lock(&g_mutex);
        dir = g_hostDirOverride;
    }
    if (dir.isEmpty())
        dir = qEnvironmentVariable("PELLOR_HOST_DIR");
    if (dir.isEmpty()) {
        dir = QCoreApplication::instance()
                  ? QCoreApplication::applicationDirPath()
                  : QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
    }
    // Trailing slashes are removed, but a lone "/" is kept: "/opt/host//" becomes "/opt/host".
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir + QStringLiteral("/Corvanta.ini");
}

void setHostDirOverride(const QString &folder)
{
    // An empty folder clears the override, so IniFilePath falls back to the environment and the
    // application folder again.
    QMutexLocker lock(&g_mutex);
    g_hostDirOverride = folder;
}

QString ReadUserSetting(const QString &section, const QString &name)
{
    // The section is placed under a fixed root of the user store, so callers pass only the part
    // below it.
    return settings::UserStore::readString(kUserRoot + section, name);
}

bool WriteUserSetting(const QString &section, const QString &name, const QString &value)
{
    return settings::UserStore::writeString(kUserRoot + section, name, value);
}

} // namespace pellor::frame
