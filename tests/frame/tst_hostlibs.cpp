// The module's side of the host libraries without any library: which
// implementation answers, where the libraries are looked for, and the scripted
// fake that the window tests rely on.
#include "frame/HostLibs.h"
#include "tests/support/FakeHostLibs.h"

#include <QtTest>

using namespace pellor::frame;

class tst_hostlibs : public QObject {
    Q_OBJECT
private slots:
    void fakesNestAndRestore();
    void fakeAnswersInOrderAndRecords();
    void fakeMissingLibrary();
    void searchPath();
};

void tst_hostlibs::fakesNestAndRestore()
{
    QCOMPARE(&hostLibs(), &realHostLibs());
    {
        FakeHostLibs outer;
        QCOMPARE(&hostLibs(), static_cast<HostLibraries *>(&outer));
        {
            FakeHostLibs inner;
            QCOMPARE(&hostLibs(), static_cast<HostLibraries *>(&inner));
        }
        // The inner fake hands back to the outer one, not to the real binding.
        QCOMPARE(&hostLibs(), static_cast<HostLibraries *>(&outer));
    }
    QCOMPARE(&hostLibs(), &realHostLibs());
}

void tst_hostlibs::fakeAnswersInOrderAndRecords()
{
    FakeHostLibs libs;
    libs.answer(QStringLiteral("PickTerms"), true, {QStringLiteral("FOB")});
    libs.answer(QStringLiteral("PickTerms"), false, {QStringLiteral("ignored")});
    libs.answer(QStringLiteral("PickUnit"), true, {QStringLiteral("公斤"), QStringLiteral("千克")});
    QString terms = QStringLiteral("EXW");
    QVERIFY(hostLibs().PickTerms(3, nullptr, terms));
    QCOMPARE(terms, QStringLiteral("FOB"));
    QVERIFY(!hostLibs().PickTerms(3, nullptr, terms));
    QCOMPARE(terms, QStringLiteral("FOB")); // a cancel changes nothing
    QVERIFY(!hostLibs().PickTerms(3, nullptr, terms)); // nothing queued
    QCOMPARE(libs.unanswered(), 1);

    UnitInfo unit(PELLOR_UNIT_WEIGHT, QStringLiteral("克"));
    QVERIFY(hostLibs().PickUnit(3, nullptr, unit.record()));
    QCOMPARE(unit.text1(), QStringLiteral("公斤"));
    QCOMPARE(unit.text2(), QStringLiteral("千克"));

    const QList<HostCall> calls = libs.calls(QStringLiteral("PickTerms"));
    QCOMPARE(calls.size(), 3);
    QCOMPARE(calls.first().args, (QVariantList{3, QStringLiteral("EXW")}));
    QCOMPARE(libs.lastCall().args, (QVariantList{3, 1, QStringLiteral("克")}));
    QCOMPARE(libs.pending(), 0);
}

void tst_hostlibs::fakeMissingLibrary()
{
    FakeHostLibs libs;
    libs.missingLibrary(QStringLiteral("Tiskar"));
    libs.missingFunction(QStringLiteral("PickColor"));
    QVERIFY_THROWS_EXCEPTION(EDLLLoadError, hostLibs().PrintPellor(1, 2));
    try {
        hostLibs().PrintPellor(1, 2);
    } catch (const EDLLLoadError &e) {
        QCOMPARE(e.message(), QStringLiteral("Unable to Load DLL"));
    }
    QString key, name;
    try {
        hostLibs().PickColor(1, nullptr, key, name);
        QFAIL("no EDLLLoadError");
    } catch (const EDLLLoadError &e) {
        QCOMPARE(e.function(), QStringLiteral("PickColor"));
    }
}

void tst_hostlibs::searchPath()
{
    const QByteArray saved = qgetenv("PELLOR_HOSTLIB_DIR");
    qputenv("PELLOR_HOSTLIB_DIR", "/opt/corvanta/lib");
    // The override is the only place: a test pointing at an empty folder must
    // not find the copies beside the executable.
    QCOMPARE(hostLibrarySearchPath(), QStringList{QStringLiteral("/opt/corvanta/lib")});
    qunsetenv("PELLOR_HOSTLIB_DIR");
    QCOMPARE(hostLibrarySearchPath(), (QStringList{QCoreApplication::applicationDirPath(), QString()}));
    if (!saved.isNull())
        qputenv("PELLOR_HOSTLIB_DIR", saved);
}

QTEST_MAIN(tst_hostlibs)
#include "tst_hostlibs.moc"
