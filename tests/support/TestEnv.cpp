/*
 * Builds a private environment for one test: a temp folder tree, environment variables pointed
 * into it and a unique session key. Each variable it sets has its prior value remembered first, so
 * the destructor can put it back. The temp tree itself is deleted afterwards with the
 * QTemporaryDir member. The machine-store helpers write to the path the settings library reports,
 * creating its folder first.
 */
#include "tests/support/TestEnv.h"

#include "platform/settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QUuid>

namespace pellor::test {

// The folder and everything in it are deleted when m_root is destroyed, after the destructor body
// has restored the variables.
TestEnv::TestEnv() : m_root(QDir::tempPath() + QStringLiteral("/pellor-env-XXXXXX"))
{
    // qFatal aborts the whole test process.
    if (!m_root.isValid())
        qFatal("TestEnv: no temp folder: %s", qPrintable(m_root.errorString()));
    const QDir root(m_root.path());
    // Created up front, so every path handed out already exists.
    for (const char *sub : {"home", "home/.config", "home/.local/share", "home/.cache", "machine", "host"})
        root.mkpath(QString::fromLatin1(sub));

    setEnv("HOME", root.filePath(QStringLiteral("home")));
    setEnv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("home/.config")));
    setEnv("XDG_DATA_HOME", root.filePath(QStringLiteral("home/.local/share")));
    setEnv("XDG_CACHE_HOME", root.filePath(QStringLiteral("home/.cache")));
    setEnv("PELLOR_MACHINE_CONFIG_DIR", machineDir());
    setEnv("PELLOR_HOST_DIR", hostDir());
    // Id128 gives 32 hex digits without braces; the first 12 are kept, giving "test-" followed by
    // 12 hex digits.
    m_sessionKey = QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    setEnv("PELLOR_SESSION_KEY", m_sessionKey);

    // Comes after HOME and XDG_CONFIG_HOME are set, so the test-mode locations resolve inside the
    // temp home.
    QStandardPaths::setTestModeEnabled(true);
    // QSettings keeps the user folder it found first for the whole process: point
    // it at this environment explicitly.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

TestEnv::~TestEnv()
{
    for (auto it = m_saved.constBegin(); it != m_saved.constEnd(); ++it) {
        // A null saved value means the variable was unset before.
        if (it.value().isNull())
            qunsetenv(it.key().constData());
        else
            qputenv(it.key().constData(), it.value());
    }
}

void TestEnv::setEnv(const char *name, const QString &value)
{
    // Only the first value is saved, so setting a variable twice still restores the original.
    if (!m_saved.contains(name))
        m_saved.insert(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
    qputenv(name, value.toUtf8());
}

QString TestEnv::homeDir() const
{
    return QDir(m_root.path()).filePath(QStringLiteral("home"));
}

QString TestEnv::hostDir() const
{
    return QDir(m_root.path()).filePath(QStringLiteral("host"));
}

QString TestEnv::iniPath() const
{
    return QDir(hostDir()).filePath(QStringLiteral("Corvanta.ini"));
}

QString TestEnv::machineDir() const
{
    return QDir(m_root.path()).filePath(QStringLiteral("machine"));
}

QString TestEnv::machineStorePath() const
{
    return pellor::settings::MachineStore::filePath();
}

void TestEnv::setMachineSetting(const QString &section, const QString &name, const QString &value)
{
    // The store's folder may not exist yet in the fresh machine folder.
    QDir().mkpath(QFileInfo(machineStorePath()).absolutePath());
    if (!pellor::settings::IniFile(machineStorePath()).writeString(section, name, value))
        qFatal("TestEnv: cannot write the machine store %s", qPrintable(machineStorePath()));
}

void TestEnv::writeMachineStore(const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(machineStorePath()).absolutePath());
    QFile f(machineStorePath());
    // A short write counts as a failure as well.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("TestEnv: cannot write the machine store %s", qPrintable(machineStorePath()));
}

} // namespace pellor::test
