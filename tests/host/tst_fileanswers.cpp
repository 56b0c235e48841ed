// --answer-file: the real file dialogs are answered with the file and message
// boxes with their default button, so a scripted run of the host never waits
// for someone to press a key.
#include "host/FileAnswers.h"
#include "platform/ui/DialogService.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace ui = pellor::ui;

class tst_fileanswers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        // A relative name is answered as the full path the program was started from.
        QDir::setCurrent(m_dir.path());
        pellor::host::answerFileDialogs(QStringLiteral("back.xlsx"));
    }

    void fileDialogsAnswered_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("save") << true;
        QTest::newRow("open") << false;
    }
    void fileDialogsAnswered()
    {
        QFETCH(bool, save);
        ui::QtDialogService real;
        const QString expected = QDir(m_dir.path()).filePath(QStringLiteral("back.xlsx"));
        if (!save) {
            QFile f(expected);
            QVERIFY(f.open(QIODevice::WriteOnly));   // an open dialog takes only a file that is there
        }
        const QString got = save ? real.saveFileName(nullptr, QStringLiteral("导出"), m_dir.path(),
                                                     QStringLiteral("Excel 工作簿 (*.xlsx)"))
                                 : real.openFileName(nullptr, QStringLiteral("导入"), m_dir.path(),
                                                     QStringLiteral("Excel 工作簿 (*.xlsx)"));
        QCOMPARE(got, expected);
    }

    void messageBoxTakesItsDefault()
    {
        ui::QtDialogService real;
        QCOMPARE(real.messageBox(nullptr, QStringLiteral("已导出"), QStringLiteral("提示"),
                                 ui::Style::Ok | ui::Style::IconInformation),
                 int(ui::IdOk));
        QCOMPARE(real.messageBox(nullptr, QStringLiteral("继续吗？"), QStringLiteral("询问"),
                                 ui::Style::YesNo | ui::Style::IconQuestion | ui::Style::DefButton2),
                 int(ui::IdNo));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(tst_fileanswers)
#include "tst_fileanswers.moc"
