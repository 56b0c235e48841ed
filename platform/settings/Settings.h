#pragma once
// The configuration stores:
//  - the per-user store (the registry's place): ~/.config/Halvern/Corvanta.conf,
//    groups named after the key path below "\Software\Halvern\Corvanta\"
//    ("Pellor/ListGrid", "SelectGoods");
//  - the machine store, read only: Halvern/Corvanta.conf in the system's
//    configuration folder (the first of XDG_CONFIG_DIRS, else /etc/xdg; the
//    folder can be moved with PELLOR_MACHINE_CONFIG_DIR for tests). It is an ini
//    file written by the administrator, one section per key path:
//        [Configuration\Login]
//        ServerName=/srv/corvanta/data
//    ("Configuration/Login" is accepted as the same section). A file that cannot
//    be read or is not an ini file gives the defaults and a warning, never a failure;
//  - ini files with profile semantics ("Corvanta.ini" beside the host executable).
#include <QString>
#include <QStringList>
#include <QVariant>

namespace pellor::settings {

// Key path as the windows write it, "\Software\Halvern\Corvanta\Pellor\ListGrid"
// or a section below it ("Pellor\ListGrid"), turned into the store's group.
QString groupForKey(const QString &keyPath);

class UserStore {
public:
    // section: below "\Software\Halvern\Corvanta\" (e.g. "SelectGoods", "Pellor\ListGrid")
    static QString readString(const QString &section, const QString &name, const QString &def = {});
    static bool writeString(const QString &section, const QString &name, const QString &value);
    static QVariant read(const QString &section, const QString &name, const QVariant &def = {});
    static bool write(const QString &section, const QString &name, const QVariant &value);
    static bool contains(const QString &section, const QString &name);
    static void removeSection(const QString &section);
    static QString filePath();
};

class MachineStore {
public:
    // section: e.g. "Configuration\Login"; a missing value or store gives def,
    // so does an unreadable or malformed store (with a warning naming the file).
    static QString readString(const QString &section, const QString &name, const QString &def = {});
    // The integer value; def when missing or when it does not parse.
    static qint64 readInteger(const QString &section, const QString &name, qint64 def = 0);
    static QString filePath();
};

// An ini file with the profile semantics the windows rely on: booleans written
// "1"/"0" and read as integers (non-zero true); a missing key or an integer that
// does not parse gives the default ("12", " -3 ", "0x1F" and "$1F" parse). Values
// are read trimmed, without one pair of surrounding quotes. Keys and sections keep
// their case in the file and match without regard to case; the first of duplicate
// sections or keys counts. The file is UTF-8. Writes go to disk at once and
// atomically (a crash leaves the old file or the new one), keep every other line
// (comments included) where it was, and fail (false) when the file exists but
// cannot be read, or when a name or value holds a line break (it would split the
// line and plant a key of its own).
class IniFile {
public:
    explicit IniFile(const QString &path);
    QString path() const { return m_path; }
    bool exists() const;

    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    int readInteger(const QString &section, const QString &key, int def = 0) const;
    bool readBool(const QString &section, const QString &key, bool def = false) const;
    double readFloat(const QString &section, const QString &key, double def = 0) const;
    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList sectionKeys(const QString &section) const;

    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value);
    bool writeFloat(const QString &section, const QString &key, double value);
    bool eraseSection(const QString &section);

private:
    QString m_path;
};

} // namespace pellor::settings
