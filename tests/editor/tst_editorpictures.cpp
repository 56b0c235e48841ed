// The editor's pictures and attached files: the picture panel with the master
// fallback, loading the master pictures, exporting every picture to a folder
// (names, unchanged bytes, the status bar put back whatever happens), and opening,
// choosing and keeping file rows. On a temp suite database published in the
// shared map, with scripted dialogs (an unexpected box fails the case).
#include "editor/PellorGoodsLines.h"
#include "editor/TfrPellor_Main.h"
#include "frame/DbImage.h"
#include "frame/ModuleWindows.h"
#include "platform/db/DataSet.h"
#include "platform/os/Os.h"
#include "tests/support/EditorWorld.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QProgressBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

using pellor::TfrPellor_Main;
using pellor::test::SuiteFixture;

namespace {

QByteArray picture(int w, int h, const char *format = "jpeg")
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(w % 256, h % 256, 90));
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    QImageWriter(&b, format).write(img);
    return out;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A sheet of three lines: its own picture, the master's only, none at all.
struct World : pellor::test::EditorWorld {
    explicit World(SuiteFixture &fx) : EditorWorld(fx)
    {
        f.addGoods(QStringLiteral("G-1"), 0, {{QStringLiteral("Picture"), master1}});
        f.addGoods(QStringLiteral("A/B:1"), 0, {{QStringLiteral("Picture"), master2}});
        // A header that saves: supplier and price terms given.
        sheet = ownSheet(QStringLiteral("XJ-1"), 0,
                         {{QStringLiteral("Nfirm"), f.addSupplier(QStringLiteral("宁波厂"))},
                          {QStringLiteral("Terms"), QStringLiteral("FOB")}});
        own = f.addLine(sheet, 1, QStringLiteral("G-1"), {{QStringLiteral("Picture"), ownPicture}});
        fromMaster = f.addLine(sheet, 2, QStringLiteral("A/B:1"));
        none = f.addLine(sheet, 3, QStringLiteral("X-9"));
    }
    QByteArray stored(const QString &key)
    {
        return f.scalar(QStringLiteral("SELECT Picture FROM PellorGoods WHERE PLGoods = :k"),
                        {{QStringLiteral("k"), key}}).toByteArray();
    }
    const QByteArray master1 = picture(30, 20), master2 = picture(32, 24), ownPicture = picture(10, 10, "png");
    int sheet = 0;
    QString own, fromMaster, none;
};

} // namespace

class tst_editorpictures : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { m_env = std::make_unique<pellor::test::TestEnv>(); }
    void cleanup()
    {
        pellor::os::setShellOpenHandler({});
        pellor::frame::ModuleWindows::clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_env.reset();
    }

    // The panel shows the line's own picture, else the master's of its goods
    // number, else "(没有图片)"; it goes with the command.
    void panelFollowsLineWithMasterFallback()
    {
        SuiteFixture f;
        World w(f);
        TfrPellor_Main &e = w.open(w.sheet);
        QVERIFY(e.actGoodsImage->isEnabled());
        QVERIFY(e.pnlPicture->isHidden());
        e.actGoodsImage->trigger();
        QVERIFY(!e.pnlPicture->isHidden());
        pellor::db::DataSet &lines = *e.goodsLines->Query2;
        lines.setRecNo(0);
        QCOMPARE(e.edPhoto->pictureBytes(), w.ownPicture);
        lines.setRecNo(1);
        QCOMPARE(e.edPhoto->pictureBytes(), w.master2);
        lines.setRecNo(2);
        QVERIFY(!e.edPhoto->hasPicture());
        QCOMPARE(e.edPhoto->emptyCaption(), QStringLiteral("(没有图片)"));
        e.actGoodsImage->trigger();
        QVERIFY(e.pnlPicture->isHidden());
        QVERIFY(!e.qPicture->isActive());
    }

    // Loading the master pictures asks first (which question depends on whether
    // any line has a picture), then overwrites the matching lines only.
    void loadMasterPictures_data() { SuiteFixture::addBackendColumn(); }
    void loadMasterPictures()
    {
        PELLOR_SUITE_FIXTURE(f);
        World w(f);
        TfrPellor_Main &e = w.open(w.sheet);
        QVERIFY(e.actLoadGoodsPictures->isEnabled());
        w.dialogs.answer(pellor::ui::IdNo);
        w.run(e.actLoadGoodsPictures);
        QCOMPARE(w.dialogs.last().text,
                 QStringLiteral("产品的图片资料已经调入。如果重新调入的话会将现有的图片资料冲掉，继续吗？"));
        QCOMPARE(w.dialogs.last().caption, QStringLiteral("Halvern7.0"));
        QCOMPARE(w.dialogs.last().style, pellor::ui::Style::YesNo | pellor::ui::Style::IconQuestion
                                             | pellor::ui::Style::DefButton2);
        QCOMPARE(w.stored(w.own), w.ownPicture);

        w.dialogs.answer(pellor::ui::IdYes);
        w.dialogs.answer(pellor::ui::IdOk);
        w.run(e.actLoadGoodsPictures);
        QCOMPARE(w.dialogs.last().text, QStringLiteral("询价单产品的图片已经载入完毕！"));
        QCOMPARE(w.stored(w.own), w.master1);
        QCOMPARE(w.stored(w.fromMaster), w.master2);
        QVERIFY(w.stored(w.none).isEmpty());

        f.execute(QStringLiteral("UPDATE PellorGoods SET Picture = NULL"));
        w.dialogs.answer(pellor::ui::IdNo);
        w.run(e.actLoadGoodsPictures);
        QCOMPARE(w.dialogs.last().text, QStringLiteral("您是否需要调入产品的图片资料？"));
    }

    void safeFileName_data()
    {
        QTest::addColumn<QString>("goodsNo");
        QTest::addColumn<QString>("file");
        QTest::newRow("separators") << QStringLiteral("A/B:1") << QStringLiteral("A_B_1");
        QTest::newRow("all eight") << QStringLiteral("\\/:*?<>|") << QStringLiteral("________");
        QTest::newRow("blanks stay") << QStringLiteral(" 货 号 ") << QStringLiteral(" 货 号 ");
    }
    void safeFileName()
    {
        QFETCH(QString, goodsNo);
        QFETCH(QString, file);
        QCOMPARE(TfrPellor_Main::SafeFileName(goodsNo), file);
    }

    // Every line with a picture (its own or the master's) is written under its
    // goods number, bytes unchanged; the status bar is the same afterwards.
    void exportPictures()
    {
        SuiteFixture f;
        World w(f);
        TfrPellor_Main &e = w.open(w.sheet);
        QTemporaryDir dir;
        w.dialogs.answer(pellor::ui::IdYes);
        w.dialogs.answer(dir.path());
        w.dialogs.answer(pellor::ui::IdOk);
        w.run(e.actSavePictures);
        QCOMPARE(w.dialogs.shown().at(0).text, QStringLiteral("您准备将产品图片保存到某个文件夹去吗？"));
        QCOMPARE(w.dialogs.shown().at(1).text, QStringLiteral("指定保存产品图片的文件夹"));
        QCOMPARE(w.dialogs.last().text, QStringLiteral("图片已经保存到指定的文件夹中去了！"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
                 QStringList({QStringLiteral("A_B_1.jpg"), QStringLiteral("G-1.jpg")}));
        QCOMPARE(fileBytes(dir.filePath(QStringLiteral("G-1.jpg"))), w.ownPicture);   // a PNG, unchanged
        QCOMPARE(fileBytes(dir.filePath(QStringLiteral("A_B_1.jpg"))), w.master2);
        QVERIFY(!e.pnlReady->isHidden());
        QVERIFY(e.StatusBar1->findChildren<QProgressBar *>().isEmpty());
    }

    // A folder that cannot take files: the error is shown and the status bar is
    // put back all the same.
    void exportFailureRestoresStatusBar()
    {
        SuiteFixture f;
        World w(f);
        TfrPellor_Main &e = w.open(w.sheet);
        QTemporaryDir dir;
        const QString notAFolder = dir.filePath(QStringLiteral("plain-file"));
        QFile plain(notAFolder);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        w.dialogs.answer(pellor::ui::IdYes);
        w.dialogs.answer(notAFolder);
        w.dialogs.answer(pellor::ui::IdOk);
        w.run(e.actSavePictures);
        QCOMPARE(w.dialogs.last().caption, QStringLiteral("错误"));
        QVERIFY(!e.pnlReady->isHidden() && !e.pnlOwner->isHidden());
        QVERIFY(e.StatusBar1->findChildren<QProgressBar *>().isEmpty());
        QVERIFY(e.pbSavePictures == nullptr);
    }

    // Double-click: a blank name does nothing, a missing file is said and its row
    // stays, a file that is there is handed to the desktop.
    void openAttachedFile()
    {
        SuiteFixture f;
        World w(f);
        QTemporaryDir dir;
        const QString there = dir.filePath(QStringLiteral("报价说明.pdf"));
        QFile pdf(there);
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        pdf.write("%PDF-1.4\n%%EOF\n");
        pdf.close();
        f.addFile(9, w.sheet, QStringLiteral("   "));
        f.addFile(9, w.sheet, dir.filePath(QStringLiteral("gone.doc")));
        f.addFile(9, w.sheet, there);
        QList<QUrl> opened;
        pellor::os::setShellOpenHandler([&opened](const QUrl &u) { opened << u; return true; });
        TfrPellor_Main &e = w.open(w.sheet);
        QCOMPARE(e.Query3->recordCount(), 3);

        e.Query3->setRecNo(0);
        e.OpenAttachedFile();
        QVERIFY(w.dialogs.shown().isEmpty());
        e.Query3->setRecNo(1);
        w.dialogs.answer(pellor::ui::IdOk);
        e.OpenAttachedFile();
        QCOMPARE(w.dialogs.last().text, QStringLiteral("对不起，该文件找不到！"));
        QCOMPARE(w.dialogs.last().caption, QStringLiteral("提示"));
        QCOMPARE(e.Query3->recordCount(), 3);
        QVERIFY(opened.isEmpty());
        e.Query3->setRecNo(2);
        e.OpenAttachedFile();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().toLocalFile(), there);
    }

    // A new row takes the chosen file, document 9 and the sheet, and is written
    // with the header; cancel drops it.
    void chooseAttachedFile()
    {
        SuiteFixture f;
        World w(f);
        TfrPellor_Main &e = w.open(w.sheet);
        QVERIFY(!e.ChooseAttachedFile());   // only while the header is edited
        e.actModify->trigger();
        e.Query3->append();
        w.dialogs.answer(QStringLiteral("/srv/文档/说明.pdf"));
        QVERIFY(e.ChooseAttachedFile());
        QCOMPARE(w.dialogs.last().kind, QStringLiteral("open"));
        QCOMPARE(e.Query3->value(QStringLiteral("Document")).toInt(), 9);
        QCOMPARE(e.Query3->value(QStringLiteral("Rec_id")).toInt(), w.sheet);
        QVERIFY(e.actSaveExecute());
        QCOMPARE(f.count(QStringLiteral("FILELIST"), QStringLiteral("Rec_id = :r AND FileName = :n"),
                         {{QStringLiteral("r"), w.sheet}, {QStringLiteral("n"), QStringLiteral("/srv/文档/说明.pdf")}}),
                 1);
    }

    // The picture commands: edit and load as the modify command, export while
    // the header is not being edited, the panel always.
    void commandStates()
    {
        SuiteFixture f;
        World w(f);
        TfrPellor_Main &e = w.open(w.sheet);
        for (QAction *a : {e.actEditPicture, e.actLoadGoodsPictures, e.actSavePictures, e.actGoodsImage})
            QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
        e.actModify->trigger();
        for (QAction *a : {e.actEditPicture, e.actLoadGoodsPictures, e.actSavePictures})
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
        QVERIFY(e.actGoodsImage->isEnabled());
        QCOMPARE(e.actGoodsImage->shortcut(), QKeySequence(Qt::Key_F11));
    }

private:
    std::unique_ptr<pellor::test::TestEnv> m_env;
};

QTEST_MAIN(tst_editorpictures)
#include "tst_editorpictures.moc"
