// corvanta --dump-workbook: a workbook's cells as CSV, and a clear error with a
// non-zero status for a file it cannot read.
#include "host/DumpWorkbook.h"
#include "platform/excel/XlsxWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

using namespace pellor;

class TstDumpWorkbook : public QObject {
    Q_OBJECT
private slots:
    void sheetsAsCsv();
    void unreadableFile_data();
    void unreadableFile();
};

void TstDumpWorkbook::sheetsAsCsv()
{
    QTemporaryDir tmp;
    excel::XlsxWriter w;
    w.addSheet(QStringLiteral("报价"));
    w.setCell(1, 1, QStringLiteral("a,b"));
    w.setCell(1, 3, QStringLiteral("say \"x\""));
    w.setCell(2, 2, QDate(2026, 3, 15));
    w.setCell(2, 3, 7);
    w.addSheet(QStringLiteral("二"));
    w.setCell(1, 1, QStringLiteral("0042"));
    const QString file = tmp.filePath(QStringLiteral("d.xlsx"));
    QVERIFY(w.save(file));

    QString out, err;
    QTextStream o(&out), e(&err);
    QCOMPARE(host::dumpWorkbook(file, 0, o, e), 0);
    QCOMPARE(out, QStringLiteral("# 1: 报价\n\"a,b\",,\"say \"\"x\"\"\"\n,2026-03-15,7\n\n# 2: 二\n0042\n\n"));
    out.clear();
    QCOMPARE(host::dumpWorkbook(file, 2, o, e), 0);
    QCOMPARE(out, QStringLiteral("0042\n"));
    QCOMPARE(host::dumpWorkbook(file, 3, o, e), 2);
    QVERIFY(err.contains(file));
}

void TstDumpWorkbook::unreadableFile_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("name");
    QTest::newRow("text named .xlsx") << QByteArray("hello\n") << "t.xlsx";
    QTest::newRow("truncated zip") << QByteArray("PK\x03\x04\x14\x00\x00\x00", 8) << "z.xlsx";
    QTest::newRow("missing") << QByteArray() << "missing.xls";
}

// Run as a user runs it: the status says it failed and the message names the file.
void TstDumpWorkbook::unreadableFile()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, name);
    QTemporaryDir tmp;
    const QString file = tmp.filePath(name);
    if (!data.isEmpty()) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    QProcess p;
    p.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("corvanta")),
            {QStringLiteral("--dump-workbook"), file});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(file));
    QVERIFY(p.readAllStandardOutput().isEmpty());
}

QTEST_MAIN(TstDumpWorkbook)
#include "tst_dumpworkbook.moc"
