#pragma once
// A throw-away environment for one test: nothing a test does reaches the real
// user's stores, the real machine store, or a real host folder.
//
// For its lifetime:
//  - HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_CACHE_HOME point into a temp folder,
//    QStandardPaths is in test mode and the user store (QSettings) lives there;
//  - PELLOR_MACHINE_CONFIG_DIR points at a temp machine-store folder (empty at
//    first: every machine setting has its default);
//  - PELLOR_HOST_DIR points at a temp "host executable folder", so Corvanta.ini is
//    read and written there;
//  - PELLOR_SESSION_KEY is unique, so shared maps and mutexes of this test never
//    meet those of another test or of a running host. Child processes started by
//    the test inherit it and do meet them.
// Everything is restored and removed on destruction.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

namespace pellor::test {

class TestEnv {
public:
    TestEnv();
    ~TestEnv();
    TestEnv(const TestEnv &) = delete;
    TestEnv &operator=(const TestEnv &) = delete;

    bool isValid() const { return m_root.isValid(); }
    QString root() const { return m_root.path(); }
    QString homeDir() const;
    QString hostDir() const;           // where Corvanta.ini lies
    QString iniPath() const;           // hostDir() + "/Corvanta.ini"
    QString machineDir() const;        // PELLOR_MACHINE_CONFIG_DIR
    QString machineStorePath() const;  // the machine store file (may not exist yet)
    QString sessionKey() const { return m_sessionKey; }

    // Writes one value into the machine store file (creating it), as an
    // administrator would.
    void setMachineSetting(const QString &section, const QString &name, const QString &value);
    // Replaces the machine store file with these bytes (malformed-file cases).
    void writeMachineStore(const QByteArray &bytes);

private:
    void setEnv(const char *name, const QString &value);

    QTemporaryDir m_root;
    QString m_sessionKey;
    QHash<QByteArray, QByteArray> m_saved;   // previous values (null: was unset)
};

} // namespace pellor::test
