// libpellor.so as a host loads it: the entry points are there by name with C
// linkage, and a failure inside comes back as the recorded error, never as an
// exception crossing into the host.
#include "module/PellorModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QStandardPaths>
#include <QTest>

class TstModule : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void entryPointsResolve_data();
    void entryPointsResolve();
    void failureIsRecordedNotThrown();

private:
    QLibrary m_lib;
};

void TstModule::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    m_lib.setFileName(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libpellor.so")));
    QVERIFY2(m_lib.load(), qPrintable(m_lib.errorString()));
}

void TstModule::entryPointsResolve_data()
{
    QTest::addColumn<QString>("name");
    for (const char *n : {"ListPellor", "EditPellor", "NewPellor", "CopyPellor", "CreateNullPellor",
                          "DeletePellor", "SetupPellor", "PellorLastError", "PellorLastErrorClass"})
        QTest::newRow(n) << QString::fromLatin1(n);
}

void TstModule::entryPointsResolve()
{
    QFETCH(QString, name);
    QVERIFY(m_lib.resolve(name.toLatin1().constData()));
}

void TstModule::failureIsRecordedNotThrown()
{
    auto edit = reinterpret_cast<EditPellorFn>(m_lib.resolve("EditPellor"));
    auto del = reinterpret_cast<DeletePellorFn>(m_lib.resolve("DeletePellor"));
    auto lastError = reinterpret_cast<PellorLastErrorFn>(m_lib.resolve("PellorLastError"));
    auto lastClass = reinterpret_cast<PellorLastErrorClassFn>(m_lib.resolve("PellorLastErrorClass"));
    QVERIFY(edit && del && lastError && lastClass);

    edit(5, 0);
    QCOMPARE(QString::fromUtf8(lastError()), QStringLiteral("参数传递有误，请联系程序员!"));
    QCOMPARE(QString::fromUtf8(lastClass()), QStringLiteral("EParamError"));

    // The next call starts clean: a zero key is nothing to delete, and true.
    QCOMPARE(del(1, 0), -1);
    QCOMPARE(QString::fromUtf8(lastError()), QString());
    QCOMPARE(QString::fromUtf8(lastClass()), QString());
}

QTEST_MAIN(TstModule)
#include "tst_module.moc"
