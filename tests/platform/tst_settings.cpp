// The configuration stores: ini files with the profile semantics the windows
// rely on, the per-user store's groups, and a machine store that cannot hurt.
#include "platform/settings/Settings.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

using pellor::settings::IniFile;
using pellor::settings::MachineStore;
using pellor::settings::UserStore;
using pellor::test::TestEnv;

namespace {

// Returns the file's bytes, or an empty array when it cannot be opened, so a missing file compares
// equal to an empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the file with exactly these bytes, creating it if needed; a failed open is recorded as
// a test failure here.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

// Qt calls init before and cleanup after every test function and every data row, so no row sees
// files left by another.
class tst_Settings : public QObject {
    Q_OBJECT
private slots:
    // A fresh TestEnv per row means each row starts without an ini file and with an empty store.
    void init() { m_env = std::make_unique<TestEnv>(); }
    void cleanup() { m_env.reset(); }

    void iniReadsIntegersAndBooleans_data();
    void iniReadsIntegersAndBooleans();
    void iniReadsStrings();
    void iniWritesBooleansAsDigits();
    void iniWriteKeepsTheRestOfTheFile_data();
    void iniWriteKeepsTheRestOfTheFile();
    void iniRefusesLineBreaks();
    void iniUnreadableFileIsNeverOverwritten();
    void iniEraseSection();

    void groupForKey_data();
    void groupForKey();
    void userStoreGroupsAndCase();
    void userStoreStaysInTheTestHome();

    void machineStore_data();
    void machineStore();

private:
    // Created by init and destroyed by cleanup; every path below (iniPath, root, machineStorePath,
    // machineDir) comes from it.
    std::unique_ptr<TestEnv> m_env;
};

// Each row gives what readInteger returns with default 42 and what readBool returns with default
// true. The bool is the integer's truth value, so a row whose text is not a whole int gives 42 and
// true together.
void tst_Settings::iniReadsIntegersAndBooleans_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("expectInt");    // with default 42
    QTest::addColumn<bool>("expectBool");  // with default true

    QTest::newRow("one") << QByteArray("[Pellor]\nShowTotal=1\n") << 1 << true;
    QTest::newRow("zero") << QByteArray("[Pellor]\nShowTotal=0\n") << 0 << false;
    QTest::newRow("other non-zero is true") << QByteArray("[Pellor]\nShowTotal=-3\n") << -3 << true;
    QTest::newRow("text gives the default") << QByteArray("[Pellor]\nShowTotal=abc\n") << 42 << true;
    // Not a prefix parse: a value with trailing text is rejected outright rather than read as 12.
    QTest::newRow("digits then text") << QByteArray("[Pellor]\nShowTotal=12abc\n") << 42 << true;
    QTest::newRow("empty value") << QByteArray("[Pellor]\nShowTotal=\n") << 42 << true;
    // 99999999999 does not fit in an int, so it falls back to the default instead of wrapping.
    QTest::newRow("too large") << QByteArray("[Pellor]\nShowTotal=99999999999\n") << 42 << true;
    QTest::newRow("missing key") << QByteArray("[Pellor]\nOther=0\n") << 42 << true;
    QTest::newRow("missing section") << QByteArray("[EditFont]\nShowTotal=0\n") << 42 << true;
    // A key belongs only to the section it appears under: the empty [Pellor] here ends where
    // [Next] begins.
    QTest::newRow("key in a later section only") << QByteArray("[Pellor]\n[Next]\nShowTotal=0\n") << 42 << true;
    QTest::newRow("case-insensitive names") << QByteArray("[pellor]\nSHOWTOTAL=0\n") << 0 << false;
    QTest::newRow("spaces around") << QByteArray("  [ Pellor ]  \n ShowTotal = 7 \n") << 7 << true;
    // Hexadecimal is accepted: 0x1F is 1 * 16 + 15 = 31.
    QTest::newRow("hexadecimal") << QByteArray("[Pellor]\nShowTotal=0x1F\n") << 31 << true;
    QTest::newRow("windows line ends") << QByteArray("[Pellor]\r\nShowTotal=0\r\n") << 0 << false;
    // When a key repeats, the first occurrence wins, so 0 (false) is read and not the later 1.
    QTest::newRow("first duplicate counts") << QByteArray("[Pellor]\nShowTotal=0\nShowTotal=1\n") << 0 << false;
    // A null array means "write no file"; the test body checks isNull, not isEmpty, so this row
    // differs from an empty file.
    QTest::newRow("no file") << QByteArray() << 42 << true;
}

void tst_Settings::iniReadsIntegersAndBooleans()
{
    QFETCH(QByteArray, content);
    QFETCH(int, expectInt);
    QFETCH(bool, expectBool);
    // Only non-null content is written; the no-file row leaves iniPath absent.
    if (!content.isNull())
        writeAll(m_env->iniPath(), content);
    const IniFile ini(m_env->iniPath());
    QCOMPARE(ini.readInteger("Pellor", "ShowTotal", 42), expectInt);
    QCOMPARE(ini.readBool("Pellor", "ShowTotal", true), expectBool);
}

void tst_Settings::iniReadsStrings()
{
    // The file starts with a UTF-8 byte order mark and a ';' comment line, neither of which may
    // become a key or hide the first section.
    writeAll(m_env->iniPath(), "\xEF\xBB\xBF; 注释\n[EditFont]\nName = 宋体 \nQuoted=\" a b \"\nEmpty=\nSize=10.5\n");
    const IniFile ini(m_env->iniPath());
    // Section and key names match in any case and spaces around the value are trimmed: "宋体 " comes
    // back as "宋体".
    QCOMPARE(ini.readString("editfont", "name", "x"), QStringLiteral("宋体"));
    // The double quotes are stripped, but the spaces inside them are kept.
    QCOMPARE(ini.readString("EditFont", "Quoted"), QStringLiteral(" a b "));
    // An existing empty value is a value: the default is for missing keys.
    QCOMPARE(ini.readString("EditFont", "Empty", "x"), QString());
    QCOMPARE(ini.readString("EditFont", "Missing", "x"), QStringLiteral("x"));
    // readFloat parses the decimal 10.5; for the text "宋体" it gives the default 1.0 instead.
    QCOMPARE(ini.readFloat("EditFont", "Size", 1), 10.5);
    QCOMPARE(ini.readFloat("EditFont", "Name", 1), 1.0);
    // sectionKeys lists the keys in file order and spelled as in the file, whatever case the
    // section is asked in.
    QCOMPARE(ini.sectionKeys("EDITFONT"), QStringList({"Name", "Quoted", "Empty", "Size"}));
    QVERIFY(ini.valueExists("EditFont", "empty"));
    QVERIFY(!ini.sectionExists("Pellor"));
}

void tst_Settings::iniWritesBooleansAsDigits()
{
    // The ini file does not exist yet: the first write creates it with the section header.
    IniFile ini(m_env->iniPath());
    QVERIFY(ini.writeBool("Pellor", "AutoSave", true));
    QVERIFY(ini.writeBool("Pellor", "ShowGrid", false));
    QVERIFY(ini.writeInteger("Pellor", "Count", -5));
    // Keys are added in write order, booleans as 1 and 0, each line ended with '\n'.
    QCOMPARE(readAll(m_env->iniPath()), QByteArray("[Pellor]\nAutoSave=1\nShowGrid=0\nCount=-5\n"));
    QCOMPARE(ini.readBool("Pellor", "AutoSave"), true);
    QCOMPARE(ini.readBool("Pellor", "ShowGrid", true), false);
}

// Each row writes "new" into section/key of the before bytes and compares the whole file
// afterwards, so comments, blank lines and other sections must survive byte for byte.
void tst_Settings::iniWriteKeepsTheRestOfTheFile_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("after");

    const QByteArray file = "; host settings\n[EditFont]\nName=宋体\n\n[Pellor]\nA=1\nB=2\n\n[DBNavigator]\nFlat=1\n";
    QTest::newRow("existing key, other spelling: replaced in place, spelling kept")
        << file << "pellor" << "b"
        << QByteArray("; host settings\n[EditFont]\nName=宋体\n\n[Pellor]\nA=1\nB=new\n\n[DBNavigator]\nFlat=1\n");
    // The new key goes after the section's last key and before the blank line that separates it
    // from [DBNavigator].
    QTest::newRow("new key: at the end of its section")
        << file << "Pellor" << "C"
        << QByteArray("; host settings\n[EditFont]\nName=宋体\n\n[Pellor]\nA=1\nB=2\nC=new\n\n[DBNavigator]\nFlat=1\n");
    // A new section is added at the end of the file after one blank line.
    QTest::newRow("new section: appended")
        << file << "Picture" << "Dir"
        << QByteArray("; host settings\n[EditFont]\nName=宋体\n\n[Pellor]\nA=1\nB=2\n\n[DBNavigator]\nFlat=1\n\n"
                      "[Picture]\nDir=new\n");
    // The rewritten line keeps the "\r\n" ends the file already uses.
    QTest::newRow("windows line ends stay")
        << QByteArray("[Pellor]\r\nA=1\r\n") << "Pellor" << "A" << QByteArray("[Pellor]\r\nA=new\r\n");
}

void tst_Settings::iniWriteKeepsTheRestOfTheFile()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QByteArray, after);
    writeAll(m_env->iniPath(), before);
    // A temporary IniFile is enough: writeString has written the file by the time it returns true.
    QVERIFY(IniFile(m_env->iniPath()).writeString(section, key, "new"));
    QCOMPARE(readAll(m_env->iniPath()), after);
}

void tst_Settings::iniRefusesLineBreaks()
{
    // A value with a line break would plant a key (or a section) of its own.
    writeAll(m_env->iniPath(), "[Pellor]\nA=1\n");
    IniFile ini(m_env->iniPath());
    // The three calls try a line break in the value, a line break in the key and a ']' in the
    // section name; each must return false.
    QVERIFY(!ini.writeString("Pellor", "A", "x\n[Pellor]\nAdmin=1"));
    QVERIFY(!ini.writeString("Pellor", "B\r\nAdmin", "1"));
    QVERIFY(!ini.writeString("Pel]lor", "A", "1"));
    // All three refusals leave the file as it was, byte for byte.
    QCOMPARE(readAll(m_env->iniPath()), QByteArray("[Pellor]\nA=1\n"));
}

void tst_Settings::iniUnreadableFileIsNeverOverwritten()
{
    // A path that exists but cannot be read as a file (the tests may run as root,
    // where permissions do not stop a read).
    QVERIFY(QDir().mkpath(m_env->iniPath()));
    // A directory now stands at the ini path, so opening it as a file fails for reading and for
    // replacing.
    IniFile ini(m_env->iniPath());
    // An unreadable file reads as if empty: the default 9 comes back.
    QCOMPARE(ini.readInteger("Pellor", "A", 9), 9);
    // The write refuses rather than replacing the directory, as the isDir check after it shows.
    QVERIFY(!ini.writeString("Pellor", "A", "1"));
    // After this, a path inside a folder that does not exist also fails: writeBool creates no
    // folders on the way to the file.
    QVERIFY(QFileInfo(m_env->iniPath()).isDir());

    // A file in a folder that does not exist cannot be written either.
    QVERIFY(!IniFile(m_env->root() + "/no/such/folder/Corvanta.ini").writeBool("Pellor", "A", true));
}

void tst_Settings::iniEraseSection()
{
    writeAll(m_env->iniPath(), "[A]\nx=1\n[Pellor]\ny=2\n[B]\nz=3\n");
    IniFile ini(m_env->iniPath());
    // The name matches in any case; the header and all its keys up to the next header go, and the
    // neighbouring sections keep their exact bytes.
    QVERIFY(ini.eraseSection("PELLOR"));
    QCOMPARE(readAll(m_env->iniPath()), QByteArray("[A]\nx=1\n[B]\nz=3\n"));
    // Erasing a section that is not there still reports success.
    QVERIFY(ini.eraseSection("Missing"));
}

// groupForKey turns a registry-style key into a settings group: the three-level prefix of the
// first row is dropped in any case and with or without a leading backslash, a trailing backslash
// is ignored, and the remaining backslashes become '/'.
void tst_Settings::groupForKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("group");
    QTest::newRow("full path") << "\\Software\\Halvern\\Corvanta\\Pellor\\ListGrid" << "Pellor/ListGrid";
    QTest::newRow("other case, no leading backslash") << "software\\HALVERN\\corvanta\\SelectGoods" << "SelectGoods";
    QTest::newRow("section") << "Pellor\\ListGrid\\" << "Pellor/ListGrid";
    // The prefix alone maps to the empty group, the store's top level.
    QTest::newRow("root only") << "\\Software\\Halvern\\Corvanta\\" << "";
    // A key under another prefix is kept whole, only with '/' in place of '\'.
    QTest::newRow("another product stays whole") << "\\Software\\Halvern\\Other\\X" << "Software/Halvern/Other/X";
}

void tst_Settings::groupForKey()
{
    QFETCH(QString, key);
    QFETCH(QString, group);
    QCOMPARE(pellor::settings::groupForKey(key), group);
}

void tst_Settings::userStoreGroupsAndCase()
{
    // The full registry path and the short form both end up as groups below the prefix, as the raw
    // reads below show.
    QVERIFY(UserStore::writeString("\\Software\\Halvern\\Corvanta\\Pellor\\ListGrid", "Width", "120"));
    QVERIFY(UserStore::writeString("SelectGoods", "LastKind", "五金"));

    // The file carries the groups the windows name.
    QSettings raw(UserStore::filePath(), QSettings::IniFormat);
    // A plain QSettings on the same file checks the on-disk layout apart from UserStore's own
    // lookups.
    QCOMPARE(raw.value("Pellor/ListGrid/Width").toString(), QStringLiteral("120"));
    QCOMPARE(raw.value("SelectGoods/LastKind").toString(), QStringLiteral("五金"));

    // Registry keys and value names match without regard to case.
    QCOMPARE(UserStore::readString("pellor\\listgrid", "WIDTH"), QStringLiteral("120"));
    // Writing with another case updates the existing key instead of adding a second one.
    QVERIFY(UserStore::writeString("PELLOR\\LISTGRID", "width", "80"));
    QCOMPARE(UserStore::readString("Pellor\\ListGrid", "Width"), QStringLiteral("80"));
    // raw was opened before the last write, so it rereads the file; exactly one key then contains
    // "width" in any case.
    raw.sync();
    QCOMPARE(raw.allKeys().filter("width", Qt::CaseInsensitive).size(), 1);

    QCOMPARE(UserStore::readString("SelectGoods", "Missing", "d"), QStringLiteral("d"));
    // Removing one group leaves the other groups' keys in place.
    UserStore::removeSection("Pellor\\ListGrid");
    QVERIFY(!UserStore::contains("Pellor\\ListGrid", "Width"));
    QVERIFY(UserStore::contains("SelectGoods", "LastKind"));
}

void tst_Settings::userStoreStaysInTheTestHome()
{
    // The per-user store lies under the TestEnv root, so the tests never touch the real user's
    // settings.
    QVERIFY2(UserStore::filePath().startsWith(m_env->root()), qPrintable(UserStore::filePath()));
    QVERIFY(UserStore::filePath().endsWith("Halvern/Corvanta.conf"));
    // A store that cannot be written says so.
    QVERIFY(QDir().mkpath(UserStore::filePath()));
    // The mkpath above turned the store's file path into a directory, so the write cannot happen
    // and writeString reports it by returning false.
    QVERIFY(!UserStore::writeString("SelectGoods", "A", "1"));
}

void tst_Settings::machineStore_data()
{
    QTest::addColumn<QByteArray>("content");  // null: no file; "<dir>": a folder in its place
    QTest::addColumn<QString>("expected");    // ServerName with default "dflt"
    QTest::addColumn<bool>("warns");

    // Without a store every read gives the default, and no warning is expected.
    QTest::newRow("no store") << QByteArray() << "dflt" << false;
    QTest::newRow("value") << QByteArray("[Configuration\\Login]\nServerName=/srv/data\n") << "/srv/data" << false;
    // The section may be written with '/' instead of '\' and in any case; the key name is matched
    // in any case too.
    QTest::newRow("slash form, other case") << QByteArray("[configuration/login]\nservername=db1\n") << "db1" << false;
    QTest::newRow("missing value") << QByteArray("[Configuration\\Login]\nProvider=SQLite\n") << "dflt" << false;
    QTest::newRow("unreadable") << QByteArray("<dir>") << "dflt" << true;
    QTest::newRow("not text") << QByteArray("\x00\x01\x02\xff\xfe", 5) << "dflt" << true;
    // One line that is neither a section nor a key=value pair makes the whole store rejected, so
    // even the ServerName before it is not used.
    QTest::newRow("not an ini file") << QByteArray("[Configuration\\Login]\nServerName=x\n<xml/>\n") << "dflt" << true;
}

void tst_Settings::machineStore()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QFETCH(bool, warns);
    // The store must lie inside the TestEnv's machine folder before anything is written there.
    QVERIFY(m_env->machineStorePath().startsWith(m_env->machineDir()));
    // "<dir>" puts a directory where the store file would be, making it unreadable.
    if (content == "<dir>")
        QVERIFY(QDir().mkpath(m_env->machineStorePath()));
    else if (!content.isNull())
        m_env->writeMachineStore(content);
    // The expected warning names the store's file; ignoreMessage has to come before the read that
    // emits it, and Qt fails the test when an expected message never arrives.
    if (warns)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("machine settings .*Corvanta.conf"));
    QCOMPARE(MachineStore::readString("Configuration\\Login", "ServerName", "dflt"), expected);
}

QTEST_GUILESS_MAIN(tst_Settings)
#include "tst_settings.moc"
