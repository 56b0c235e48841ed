// Creating sheets through libpellor.so as a host loads it: the module keeps its
// own copy of the database layer, so the numbering and creating procedures
// must be there for its dialogs, and the created sheet opens in its editor.
// The dialogs are driven by their object names, as a user would click them.
#include "module/PellorModule.h"
#include "tests/support/SuiteFixture.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WhenModal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>

using pellor::test::SuiteFixture;

namespace {

// Returns the first visible top-level widget whose meta-object class name equals className
// exactly, namespace included, or nullptr when none is shown. The library call hands the host no
// window, so this is how the test finds the editor it opened.
QWidget *topLevel(const char *className)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && QByteArray(w->metaObject()->className()) == className)
            return w;
    return nullptr;
}

} // namespace

// Each data row runs one creating entry point against one database backend, while the library
// stays loaded once for all rows.
class TstModuleCreation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void createdSheetOpensInEditor_data();
    void createdSheetOpensInEditor();

private:
    QLibrary m_lib;
};

// Test mode keeps QStandardPaths out of the user's real folders. The library is loaded from beside
// the test executable, and a failed load stops the whole case with the loader's own message.
void TstModuleCreation::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    m_lib.setFileName(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libpellor.so")));
    QVERIFY2(m_lib.load(), qPrintable(m_lib.errorString()));
}

// Two backends times two entry points give four rows. The dialog column is the class name of the
// modal that entry point opens, and the test picks CopyPellor or CreateNullPellor by whether that
// name ends in "Copy".
void TstModuleCreation::createdSheetOpensInEditor_data()
{
    QTest::addColumn<pellor::test::Backend>("backend");
    QTest::addColumn<QByteArray>("dialog");
    for (const auto &[name, b] : {std::pair{"sqlite", pellor::test::Backend::SQLite},
                                  std::pair{"postgresql", pellor::test::Backend::PostgreSQL}}) {
        QTest::newRow(qPrintable(QStringLiteral("%1: CreateNullPellor").arg(QLatin1String(name))))
            << b << QByteArray("pellor::TfrNewPellor");
        QTest::newRow(qPrintable(QStringLiteral("%1: CopyPellor").arg(QLatin1String(name))))
            << b << QByteArray("pellor::TfrPellor_Copy");
    }
}

void TstModuleCreation::createdSheetOpensInEditor()
{
    QFETCH(pellor::test::Backend, backend);
    QFETCH(QByteArray, dialog);
    pellor::test::TestEnv env;
    SuiteFixture f(backend);
    // A backend whose server cannot be reached skips the row instead of failing it.
    if (!f.isAvailable())
        QSKIP(qPrintable(f.skipReason()));
    f.publish();
    const int user = f.addUser(QStringLiteral("李四"));
    // The new number must follow the highest existing one, so source XJ2020-0041 leads to a
    // proposed XJ2020-0042.
    const int source = f.addSheet(QStringLiteral("XJ2020-0041"), user, 2);

    QString proposed;
    // The handler is armed before the call because the modal dialog blocks inside the library. It
    // reads the number the dialog proposes and then clicks OK.
    pellor::test::whenModal(dialog, [&](QWidget *m) {
        proposed = m->findChild<QLineEdit *>(QStringLiteral("edQuoteNo"))->text();
        m->findChild<QAbstractButton *>(QStringLiteral("btnOk"))->click();
    });

    if (dialog.endsWith("Copy")) {
        auto copy = reinterpret_cast<CopyPellorFn>(m_lib.resolve("CopyPellor"));
        QVERIFY(copy);
        copy(user, source);
    } else {
        auto create = reinterpret_cast<CreateNullPellorFn>(m_lib.resolve("CreateNullPellor"));
        QVERIFY(create);
        create(user);
    }
    auto lastError = reinterpret_cast<PellorLastErrorFn>(m_lib.resolve("PellorLastError"));
    // An empty last error means the call recorded no failure.
    QCOMPARE(QString::fromUtf8(lastError()), QString());

    QCOMPARE(proposed, QStringLiteral("XJ2020-0042"));
    // Exactly one Pellor row must carry the proposed number.
    QCOMPARE(f.count(QStringLiteral("Pellor"), QStringLiteral("QuoteNo = :n"), {{QStringLiteral("n"), proposed}}), 1);
    QWidget *editor = topLevel("pellor::TfrPellor_Main");
    QVERIFY(editor);
    QVERIFY2(editor->windowTitle().contains(proposed), qPrintable(editor->windowTitle()));
    editor->close();
    // Flushes pending deferred deletions, so widgets scheduled for deletion are destroyed before
    // the next row looks for top-level windows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTEST_MAIN(TstModuleCreation)
#include "tst_modulecreation.moc"
