/*
 * Implements three configuration stores on top of shared helpers that parse ini text line by line.
 * IniFile and the machine store read the whole file into IniText on every call, find the first
 * matching section header and then the first matching key inside that section, and return the
 * value with one pair of quotes removed. IniFile writes edit the line list in place and save it
 * through QSaveFile, so other lines, the line ending and the byte order mark survive. UserStore
 * opens a fresh QSettings per call, turns the section into a group with groupForKey, and reuses
 * the stored spelling of existing groups and value names. No state is kept between calls, so every
 * read sees the file as it is now.
 */
#include "platform/settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStringDecoder>

#include <memory>
#include <limits>
#include <optional>

namespace pellor::settings {

namespace {

// ------------------------------------------------------------------ ini text

// The file as lines, kept as they are so a write changes only its own line.
struct IniText {
    // The lines without their line breaks; writeIni adds eol after every one, the last included,
    // so a rewritten file always ends with a line break.
    QStringList lines;
    // Becomes "\r\n" as soon as one CRLF appears anywhere in the file, so a file that mixes
    // endings is rewritten with CRLF throughout.
    QString eol = QStringLiteral("\n");
    // Set when the file began with the byte order mark; writeIni puts the mark back so a rewrite
    // keeps it.
    bool bom = false;
    bool exists = false;
    bool readable = true;    // false: exists but could not be read
    // Only machineValue looks at this flag; IniFile reads and writes malformed files line by line
    // all the same.
    bool wellFormed = true;  // false: not UTF-8 text, or a line that is neither section, key nor comment
};

struct ParsedLine {
    // Other covers a "[" line with no "]" and a non-comment line with no "=" or with "=" as its
    // first character; any such line clears IniText::wellFormed.
    enum Kind { Blank, Comment, Section, Key, Other } kind = Blank;
    QString name;   // section or key name, trimmed
    QString value;  // the value as written, trimmed
};

// Works on the trimmed line. Text after the first "]" is ignored, so "[A] x" is section A, and the
// key ends at the first "=", so "a=b=c" is key a with value "b=c".
ParsedLine parseLine(const QString &raw)
{
    ParsedLine p;
    const QString t = raw.trimmed();
    if (t.isEmpty())
        return p;
    if (t.startsWith(QLatin1Char(';'))) {
        p.kind = ParsedLine::Comment;
        return p;
    }
    if (t.startsWith(QLatin1Char('['))) {
        const int close = t.indexOf(QLatin1Char(']'));
        // The line starts with "[", so a found "]" is at 1 or later; "[]" gives a section with an
        // empty name.
        if (close > 0) {
            p.kind = ParsedLine::Section;
            p.name = t.mid(1, close - 1).trimmed();
            return p;
        }
        p.kind = ParsedLine::Other;
        return p;
    }
    const int eq = t.indexOf(QLatin1Char('='));
    // A result of -1 means there is no "=", and 0 means an empty key name; either way the line is
    // Other.
    if (eq <= 0) {
        p.kind = ParsedLine::Other;
        return p;
    }
    p.kind = ParsedLine::Key;
    p.name = t.left(eq).trimmed();
    p.value = t.mid(eq + 1).trimmed();
    return p;
}

// A missing file gives exists false and no lines, and an unopenable file gives readable false. NUL
// bytes or bad UTF-8 only clear wellFormed: the text is still decoded and split, so IniFile keeps
// working on it.
IniText readIni(const QString &path)
{
    IniText ini;
    QFile f(path);
    ini.exists = f.exists();
    if (!ini.exists)
        return ini;
    if (!f.open(QIODevice::ReadOnly)) {
        ini.readable = false;
        return ini;
    }
    QByteArray bytes = f.readAll();
    // The mark is removed before decoding; left in place, it would decode into the first line, and
    // "[Section]" at the top would then parse as Other.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        ini.bom = true;
        bytes.remove(0, 3);
    }
    if (bytes.contains('\0'))
        ini.wellFormed = false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        ini.wellFormed = false;
    if (text.contains(QLatin1String("\r\n")))
        ini.eol = QStringLiteral("\r\n");
    QString normalised = text;
    // CRLF is replaced before lone CR, so "a\r\nb" gives two lines and not three.
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    ini.lines = normalised.split(QLatin1Char('\n'));
    // Splitting "a\nb\n" gives "a", "b" and "". Dropping the empty tail keeps two lines, and a
    // rewrite that adds eol after each one gives back the same text. An empty file gives no lines
    // at all.
    if (!ini.lines.isEmpty() && ini.lines.last().isEmpty())
        ini.lines.removeLast();   // the line break that ends the last line
    for (const QString &line : std::as_const(ini.lines)) {
        if (parseLine(line).kind == ParsedLine::Other)
            ini.wellFormed = false;
    }
    return ini;
}

// QSaveFile writes a temporary file, and commit() puts it in place of path. A short write cancels,
// so the old file stays and the call returns false.
bool writeIni(const QString &path, const IniText &ini)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray out;
    if (ini.bom)
        out += "\xEF\xBB\xBF";
    for (const QString &line : ini.lines) {
        out += line.toUtf8();
        out += ini.eol.toLatin1();
    }
    if (f.write(out) != out.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

// Case-insensitive comparison used for section, key and QSettings group names alike.
bool sameName(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// Index of the section's header line, or -1. sectionMatch decides which headers count.
template <typename Match>
int findSection(const QStringList &lines, Match sectionMatch)
{
    // The first matching header wins, so later duplicate sections are never read; eraseSection
    // calls this again until none is left.
    for (int i = 0; i < lines.size(); ++i) {
        const ParsedLine p = parseLine(lines.at(i));
        if (p.kind == ParsedLine::Section && sectionMatch(p.name))
            return i;
    }
    return -1;
}

int findSection(const QStringList &lines, const QString &section)
{
    return findSection(lines, [&](const QString &name) { return sameName(name, section); });
}

// One past the last line of the section whose header is at `header`.
int sectionEnd(const QStringList &lines, int header)
{
    // Only a line that parses as a section ends the section; a malformed "[broken" line counts as
    // part of it.
    for (int i = header + 1; i < lines.size(); ++i) {
        if (parseLine(lines.at(i)).kind == ParsedLine::Section)
            return i;
    }
    return int(lines.size());
}

// Searches only the lines between the header and the next section; the first of duplicate keys
// wins; -1 when the key is absent.
int findKey(const QStringList &lines, int header, const QString &key)
{
    const int end = sectionEnd(lines, header);
    for (int i = header + 1; i < end; ++i) {
        const ParsedLine p = parseLine(lines.at(i));
        if (p.kind == ParsedLine::Key && sameName(p.name, key))
            return i;
    }
    return -1;
}

// Strips a pair only when both ends hold the same quote character: "'x'" gives x, a value quoted
// with two different marks stays as it is, and a lone quote mark (size 1) stays as it is.
QString unquote(const QString &value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

// Takes the -1 from findSection as "no section", so callers can pass its result straight in.
std::optional<QString> lookup(const QStringList &lines, int header, const QString &key)
{
    if (header < 0)
        return std::nullopt;
    const int at = findKey(lines, header, key);
    if (at < 0)
        return std::nullopt;
    return unquote(parseLine(lines.at(at)).value);
}

// The sign is taken off first and applied after. " -0x1F " gives -31 and "$1F" gives 31. "+-3"
// fails because the text left after the sign does not start with a digit. "12abc" fails because
// toLongLong needs the whole text. The most negative 64-bit value fails because its magnitude is
// parsed first and overflows.
std::optional<qint64> parseInteger(const QString &text)
{
    QString t = text.trimmed();
    bool ok = false;
    qint64 v = 0;
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.front() == QLatin1Char('-');
        t.remove(0, 1);
    }
    // Text that starts with none of "$", "0x" or a digit ("abc", ".5", or empty) leaves ok false.
    if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else if (!t.isEmpty() && t.front().isDigit())
        v = t.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return negative ? -v : v;
}

// Rejects the characters readIni would split a line at, plus NUL, so a written value can never add
// a line of its own.
bool lineSafe(const QString &text)
{
    return !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))
           && !text.contains(QChar(0));
}

// ------------------------------------------------------------------ user store

std::unique_ptr<QSettings> userSettings()
{
    // A new QSettings for every operation, destroyed on return, so each call sees the store as it
    // is on disk and any group entered by enter() ends with it.
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Halvern"), QStringLiteral("Corvanta"));
}

// The store's own spelling of a group: registry keys match without regard to
// case, so an existing group spelt differently is the same key.
QString resolveGroup(QSettings &s, const QString &group)
{
    // Descends one part at a time with beginGroup, so that childGroups() lists the level below,
    // and takes the stored spelling of a part that matches case-insensitively. For example, asking
    // for "pellor/listgrid" where "Pellor/ListGrid" is stored gives "Pellor/ListGrid". Parts with
    // no match keep the spelling they were given.
    QStringList resolved;
    const QStringList parts = group.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        QString name = part;
        for (const QString &child : s.childGroups()) {
            if (sameName(child, part)) {
                name = child;
                break;
            }
        }
        resolved << name;
        s.beginGroup(name);
    }
    // Leaves as many groups as were entered, so the caller is back at the level it started from;
    // enter() relies on this before it opens the resolved group itself.
    for (int i = 0; i < parts.size(); ++i)
        s.endGroup();
    return resolved.join(QLatin1Char('/'));
}

// Enters the section's group and answers the stored spelling of the value name.
QString enter(QSettings &s, const QString &section, const QString &name)
{
    // An empty group, for an empty section or one that names only the root path, leaves the values
    // at the top level of the store.
    const QString group = resolveGroup(s, groupForKey(section));
    if (!group.isEmpty())
        s.beginGroup(group);
    // Returning the stored spelling makes setValue overwrite the existing value rather than add a
    // second one that differs only in case.
    for (const QString &key : s.childKeys()) {
        if (sameName(key, name))
            return key;
    }
    return name;
}

// ------------------------------------------------------------------ machine store

bool sameSection(const QString &a, const QString &b)
{
    // Slash and backslash count as the same separator, so "Configuration/Login" matches the header
    // "[Configuration\Login]".
    QString x = a, y = b;
    x.replace(QLatin1Char('/'), QLatin1Char('\\'));
    y.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return sameName(x, y);
}

// Reads the file again on every call, and warns again each time it is unreadable. A single Other
// line anywhere in the file makes every value fall back to its default.
std::optional<QString> machineValue(const QString &section, const QString &name)
{
    const QString path = MachineStore::filePath();
    const IniText ini = readIni(path);
    if (!ini.exists)
        return std::nullopt;
    if (!ini.readable) {
        qWarning("machine settings %s cannot be read; the defaults are used", qPrintable(path));
        return std::nullopt;
    }
    if (!ini.wellFormed) {
        qWarning("machine settings %s are not a settings file; the defaults are used", qPrintable(path));
        return std::nullopt;
    }
    const int header = findSection(ini.lines, [&](const QString &n) { return sameSection(n, section); });
    return lookup(ini.lines, header, name);
}

} // namespace

// Slashes become backslashes, the path is split on them with empty parts dropped, and it is joined
// with "/". The three root parts are stripped only when all three lead, compared
// case-insensitively, so "Pellor\ListGrid" below the root gives "Pellor/ListGrid", a path that is
// just the root gives "", and any other path is kept whole.
QString groupForKey(const QString &keyPath)
{
    QStringList parts = QString(keyPath).replace(QLatin1Char('/'), QLatin1Char('\\'))
                            .split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    static const QStringList root = {QStringLiteral("Software"), QStringLiteral("Halvern"),
                                     QStringLiteral("Corvanta")};
    bool rooted = parts.size() >= root.size();
    for (int i = 0; rooted && i < root.size(); ++i)
        rooted = sameName(parts.at(i), root.at(i));
    if (rooted)
        parts = parts.mid(root.size());
    return parts.join(QLatin1Char('/'));
}

// ------------------------------------------------------------------ UserStore

QString UserStore::readString(const QString &section, const QString &name, const QString &def)
{
    // read() returns an invalid QVariant both when the value is missing and when the store has an
    // error, and either case gives def.
    const QVariant v = read(section, name);
    return v.isValid() ? v.toString() : def;
}

bool UserStore::writeString(const QString &section, const QString &name, const QString &value)
{
    return write(section, name, value);
}

QVariant UserStore::read(const QString &section, const QString &name, const QVariant &def)
{
    auto s = userSettings();
    // A store in an error state returns def without looking for the value.
    if (s->status() != QSettings::NoError)
        return def;
    const QString key = enter(*s, section, name);
    return s->value(key, def);
}

// An empty name is refused. Otherwise, a store that is in an error state or cannot be written
// returns false before anything changes. sync() pushes the value to disk so that status() reports
// whether it really got there.
bool UserStore::write(const QString &section, const QString &name, const QVariant &value)
{
    if (name.isEmpty())
        return false;
    auto s = userSettings();
    if (s->status() != QSettings::NoError || !s->isWritable())
        return false;
    const QString key = enter(*s, section, name);
    s->setValue(key, value);
    s->sync();
    return s->status() == QSettings::NoError;
}

bool UserStore::contains(const QString &section, const QString &name)
{
    auto s = userSettings();
    const QString key = enter(*s, section, name);
    return s->contains(key);
}

void UserStore::removeSection(const QString &section)
{
    auto s = userSettings();
    // The resolved spelling makes remove() hit the existing group whatever case the caller used.
    const QString group = resolveGroup(*s, groupForKey(section));
    if (group.isEmpty())
        return;   // never the whole store
    s->remove(group);
    s->sync();
}

QString UserStore::filePath()
{
    return userSettings()->fileName();
}

// ------------------------------------------------------------------ MachineStore

QString MachineStore::readString(const QString &section, const QString &name, const QString &def)
{
    const std::optional<QString> v = machineValue(section, name);
    return v ? *v : def;
}

qint64 MachineStore::readInteger(const QString &section, const QString &name, qint64 def)
{
    const std::optional<QString> v = machineValue(section, name);
    if (!v)
        return def;
    // A value that is present but does not parse ("abc", "1.5") gives def, as a missing one does.
    const std::optional<qint64> n = parseInteger(*v);
    return n ? *n : def;
}

QString MachineStore::filePath()
{
    // The environment variable wins. Otherwise the first non-empty entry of XDG_CONFIG_DIRS is
    // used, or "/etc/xdg" when there is none.
    QString dir = qEnvironmentVariable("PELLOR_MACHINE_CONFIG_DIR");
    if (dir.isEmpty()) {
        const QStringList dirs = qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
        dir = dirs.isEmpty() ? QStringLiteral("/etc/xdg") : dirs.first();
    }
    return QDir(dir).filePath(QStringLiteral("Halvern/Corvanta.conf"));
}

// ------------------------------------------------------------------ IniFile

IniFile::IniFile(const QString &path) : m_path(path) {}

bool IniFile::exists() const
{
    // isFile() is false for a directory of that name as well as for a missing path.
    return QFileInfo(m_path).isFile();
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    // Unreadable and malformed flags are not checked here: an unreadable or missing file has no
    // lines, so every read gives def.
    const IniText ini = readIni(m_path);
    const std::optional<QString> v = lookup(ini.lines, findSection(ini.lines, section), key);
    return v ? *v : def;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const IniText ini = readIni(m_path);
    const std::optional<QString> v = lookup(ini.lines, findSection(ini.lines, section), key);
    if (!v)
        return def;
    const std::optional<qint64> n = parseInteger(*v);
    // "3000000000" parses as qint64, but it is out of int range, so def is returned rather than a
    // wrapped number.
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        return def;
    return int(*n);
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    // Goes through readInteger, so "2" and "-1" are true, "0" is false, and words such as "true"
    // do not parse and give def.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::readFloat(const QString &section, const QString &key, double def) const
{
    const IniText ini = readIni(m_path);
    const std::optional<QString> v = lookup(ini.lines, findSection(ini.lines, section), key);
    if (!v)
        return def;
    bool ok = false;
    const double d = v->toDouble(&ok);
    return ok ? d : def;
}

bool IniFile::sectionExists(const QString &section) const
{
    return findSection(readIni(m_path).lines, section) >= 0;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    const IniText ini = readIni(m_path);
    return lookup(ini.lines, findSection(ini.lines, section), key).has_value();
}

// Names come back as spelt in the file, in file order, duplicates included; a missing section
// gives an empty list.
QStringList IniFile::sectionKeys(const QString &section) const
{
    const IniText ini = readIni(m_path);
    QStringList keys;
    const int header = findSection(ini.lines, section);
    if (header < 0)
        return keys;
    const int end = sectionEnd(ini.lines, header);
    for (int i = header + 1; i < end; ++i) {
        const ParsedLine p = parseLine(ini.lines.at(i));
        if (p.kind == ParsedLine::Key)
            keys << p.name;
    }
    return keys;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // A "]" in the section would end the header early, and an "=" in the key would make parseLine
    // split there: key "a=b" would read back as key "a". A value may hold "=", because the key
    // ends at the first one.
    if (section.trimmed().isEmpty() || key.trimmed().isEmpty() || !lineSafe(section) || !lineSafe(key)
        || !lineSafe(value) || section.contains(QLatin1Char(']')) || key.contains(QLatin1Char('=')))
        return false;
    IniText ini = readIni(m_path);
    // A missing file has readable true, so it is created. Only a file that exists but could not be
    // opened is refused.
    if (!ini.readable)
        return false;   // rewriting it would lose what we could not read
    const QString sectionName = section.trimmed();
    const QString keyName = key.trimmed();
    const int header = findSection(ini.lines, sectionName);
    // A new section goes at the end of the file, after one blank line unless the file is empty or
    // already ends with a blank line.
    if (header < 0) {
        if (!ini.lines.isEmpty() && !ini.lines.last().trimmed().isEmpty())
            ini.lines << QString();
        ini.lines << QLatin1Char('[') + sectionName + QLatin1Char(']');
        ini.lines << keyName + QLatin1Char('=') + value;
    } else {
        const int at = findKey(ini.lines, header, keyName);
        // The whole line is rebuilt, so its indentation, the spaces around "=" and any quotes are
        // replaced by the plain "key=value" form.
        if (at >= 0) {
            // The key keeps the spelling it has in the file.
            ini.lines[at] = parseLine(ini.lines.at(at)).name + QLatin1Char('=') + value;
        } else {
            // Backs up over trailing blank lines so the new key follows the section's last line.
            // With "[A]", "a=1", "", "[B]", it lands at index 2, before the blank line that
            // separates A from B.
            int insertAt = sectionEnd(ini.lines, header);
            while (insertAt > header + 1 && ini.lines.at(insertAt - 1).trimmed().isEmpty())
                --insertAt;
            ini.lines.insert(insertAt, keyName + QLatin1Char('=') + value);
        }
    }
    return writeIni(m_path, ini);
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::writeFloat(const QString &section, const QString &key, double value)
{
    // Fifteen significant digits in 'g' form: 0.1 is written "0.1" and 1e20 is written "1e+20",
    // and readFloat parses both.
    return writeString(section, key, QString::number(value, 'g', 15));
}

bool IniFile::eraseSection(const QString &section)
{
    IniText ini = readIni(m_path);
    if (!ini.readable)
        return false;
    bool changed = false;
    // findSection runs again after each erase, so every duplicate section of that name goes, each
    // from its header up to the next header.
    for (int header = findSection(ini.lines, section); header >= 0; header = findSection(ini.lines, section)) {
        ini.lines.erase(ini.lines.begin() + header, ini.lines.begin() + sectionEnd(ini.lines, header));
        changed = true;
    }
    // The file is rewritten only when something was erased; a missing section returns true, and a
    // missing file is not created.
    return !changed || writeIni(m_path, ini);
}

} // namespace pellor::settings
