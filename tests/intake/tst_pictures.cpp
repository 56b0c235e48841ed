// The picture windows: the image viewer's fit, zoom, drag, keys and status bar;
// the picture editor's fitting, recompression, clearing and refusals; the goods
// picture window's two update statements (on both backends) and its gallery.
#include "frame/DbImage.h"
#include "frame/ModuleWindows.h"
#include "intake/TPictureEditor.h"
#include "intake/TfrPellor_GoodsPicture.h"
#include "intake/TfrViewer.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "tests/support/Workstation.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLineEdit>
#include <QPushButton>
#include <QDir>
#include <QCheckBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using pellor::TfrViewer;
using pellor::TPictureEditor;
using pellor::test::SuiteFixture;

namespace {

QByteArray encoded(int w, int h, const char *format = "jpeg", int quality = -1)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(40, 120, 200));
    // Some detail, so that the JPEG quality shows in the size.
    for (int y = 0; y < h; y += 3)
        for (int x = (y / 3) % 2; x < w; x += 2)
            img.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x * y) % 256));
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    QImageWriter wr(&b, format);
    wr.setQuality(quality);
    wr.write(img);
    return out;
}

QSize sizeOf(const QByteArray &bytes)
{
    QImage img;
    img.loadFromData(bytes);
    return img.size();
}

// A viewer holding a w x h picture in a preview area of the given size.
struct Viewer {
    Viewer(int w, int h, QSize area)
    {
        v.setPicture(encoded(w, h));
        v.pnlPreview->resize(area);
    }
    TfrViewer v;
};

// Rows of PellorGoods for the picture editor to write into.
struct LineSet {
    explicit LineSet(SuiteFixture &f, const QByteArray &picture = QByteArray())
        : ds(&f.connection())
    {
        const int owner = f.addUser(QStringLiteral("张三"));
        const int p = f.addSheet(QStringLiteral("XJ-1"), owner);
        key = f.addLine(p, 1, QStringLiteral("G-1"),
                        picture.isEmpty() ? QVariantMap() : QVariantMap{{QStringLiteral("Picture"), picture}});
        ds.setSql(QStringLiteral("SELECT PLGoods, Picture FROM PellorGoods WHERE PLGoods = :k"));
        ds.setParam(QStringLiteral("k"), key);
        ds.open();
    }
    pellor::db::DataSet ds;
    QString key;
};

} // namespace

class tst_pictures : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { m_env = std::make_unique<pellor::test::TestEnv>(); }
    void cleanup()
    {
        pellor::frame::ModuleWindows::clear();
        m_env.reset();
    }

    // ---- the image viewer ----

    // 1000 x 500 in 500 x 300: the width decides, 495 x 248 at top 26.
    void viewerBestFit()
    {
        QCOMPARE(TfrViewer::fitRect(TfrViewer::Fit::Best, QSize(1000, 500), QSize(500, 300)),
                 QRect(2, 26, 495, 248));
        Viewer w(1000, 500, QSize(500, 300));
        w.v.actAutoFit->trigger();
        QCOMPARE(w.v.shownRect(), QRect(2, 26, 495, 248));
        QVERIFY(w.v.actAutoFit->isChecked());
        QVERIFY(!w.v.actFitWidth->isChecked() && !w.v.actFitHeight->isChecked());
        QCOMPARE(w.v.panelText(0), QStringLiteral("当前比例: 50 %"));
        QCOMPARE(w.v.cbxZoomTo->currentText(), QStringLiteral("50"));
        // A tall picture lets the height decide.
        w.v.actFitHeight->trigger();
        QCOMPARE(w.v.shownRect().height(), 295);
        QVERIFY(w.v.actFitHeight->isChecked() && !w.v.actAutoFit->isChecked());
    }

    // Shrink then enlarge a 300-pixel-high picture: 200 (67 %) and back to 300.
    void viewerZoomStepsReturn()
    {
        Viewer w(450, 300, QSize(600, 400));
        w.v.cbxZoomTo->setEditText(QStringLiteral("100"));
        w.v.actZoomTo->trigger();
        QCOMPARE(w.v.shownRect().size(), QSize(450, 300));
        w.v.actZoomIn->trigger();
        QCOMPARE(w.v.shownRect().size(), QSize(300, 200));
        QCOMPARE(w.v.zoomPercent(), 67);
        QCOMPARE(w.v.panelText(0), QStringLiteral("当前比例: 67 %"));
        QCOMPARE(w.v.cbxZoomTo->currentText(), QStringLiteral("67"));
        w.v.actZoomOut->trigger();
        QCOMPARE(w.v.shownRect().size(), QSize(450, 300));
        QCOMPARE(w.v.zoomPercent(), 100);
    }

    // "200" doubles the pixel size, centred with negative offsets; a drag moves
    // the picture only until its edges reach the area's.
    void viewerZoomToCentresAndDrags()
    {
        Viewer w(400, 300, QSize(500, 400));
        const int item = w.v.cbxZoomTo->findText(QStringLiteral("200"));
        QVERIFY(item >= 0);
        w.v.cbxZoomTo->setCurrentIndex(item);
        w.v.actZoomTo->trigger();
        QCOMPARE(w.v.shownRect(), QRect(-150, -100, 800, 600));
        QVERIFY(w.v.overlayShown());

        w.v.beginDrag(QPoint(200, 200));
        w.v.dragTo(QPoint(2000, 2000));
        QCOMPARE(w.v.shownRect().topLeft(), QPoint(0, 0));
        w.v.dragTo(QPoint(-2000, -2000));
        QCOMPARE(w.v.shownRect().topLeft(), QPoint(-300, -200));
        w.v.endDrag();
        QVERIFY(!w.v.dragging());
        // A text that is no number does nothing.
        w.v.cbxZoomTo->setEditText(QStringLiteral("abc"));
        w.v.actZoomTo->trigger();
        QCOMPARE(w.v.shownRect().size(), QSize(800, 600));
    }

    // Both "+" keys shrink, both "-" keys enlarge; Enter zooms to a new number;
    // the list takes digits and "." only.
    void viewerKeys()
    {
        Viewer w(450, 300, QSize(600, 400));
        w.v.cbxZoomTo->setEditText(QStringLiteral("100"));
        w.v.actZoomTo->trigger();
        QTest::keyClick(&w.v, Qt::Key_Plus, Qt::KeypadModifier);
        QCOMPARE(w.v.shownRect().height(), 200);
        QTest::keyClick(&w.v, Qt::Key_Minus);
        QCOMPARE(w.v.shownRect().height(), 300);
        QTest::keyClick(&w.v, Qt::Key_Equal);
        QCOMPARE(w.v.shownRect().height(), 200);
        QTest::keyClick(&w.v, Qt::Key_Minus, Qt::KeypadModifier);
        QCOMPARE(w.v.shownRect().height(), 300);

        QLineEdit *typed = w.v.cbxZoomTo->lineEdit();
        typed->clear();
        QTest::keyClicks(typed, QStringLiteral("1a5x0"));
        QCOMPARE(typed->text(), QStringLiteral("150"));
        QTest::keyClick(typed, Qt::Key_Return);
        QCOMPARE(w.v.shownRect().height(), 450);
    }

    // Panel 3 shows the size of the bitmap form of a JPEG, not of the JPEG.
    void viewerStatusOfJpeg()
    {
        TfrViewer v;
        const QByteArray jpeg = encoded(100, 80);
        v.setPicture(jpeg);
        QCOMPARE(v.panelText(1), QStringLiteral("图像尺寸: 100 x 80"));
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        QImageWriter(&b, "bmp").write(QImage(100, 80, QImage::Format_RGB32));
        QVERIFY(b.size() > jpeg.size());
        QCOMPARE(v.panelText(2), QStringLiteral("大小:%1 KB").arg(b.size() / 1024.0, 0, 'f', 2));
        // And nothing was put into the shared temporary folder to get there.
        QVERIFY(QDir::temp().entryList({QStringLiteral("0292840481XX_UURQZMLSW88918213*")}).isEmpty());
    }

    // Without a picture nothing can be done and the status bar stays empty.
    void viewerWithoutPicture()
    {
        TfrViewer v;
        v.setPicture(QByteArray());
        for (QAction *a : {v.actOpen, v.actSaveAs, v.actZoomIn, v.actZoomOut, v.actFitHeight, v.actFitWidth,
                           v.actAutoFit, v.actZoomTo})
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
        QVERIFY(!v.cbxZoomTo->isEnabled());
        QVERIFY(v.panelText(0).isEmpty() && v.panelText(1).isEmpty() && v.panelText(2).isEmpty());
        QCOMPARE(TfrViewer::zoomItems().size(), 14);
    }

    // A file that is no picture shows the loader's error and keeps the picture;
    // saving writes a bitmap whatever the name says.
    void viewerOpenAndSave()
    {
        pellor::ui::ScriptedDialogs dialogs;
        QTemporaryDir dir;
        Viewer w(120, 90, QSize(300, 200));
        const QString bad = dir.filePath(QStringLiteral("bad.jpg"));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is not a picture");
        f.close();
        dialogs.answer(pellor::ui::IdOk);
        QVERIFY(!w.v.openFile(bad));
        QCOMPARE(dialogs.shown().size(), 1);
        QCOMPARE(w.v.bitmap().size(), QSize(120, 90));

        const QString good = dir.filePath(QStringLiteral("good.jpg"));
        QFile g(good);
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write(encoded(64, 48));
        g.close();
        QVERIFY(w.v.openFile(good));
        QCOMPARE(w.v.panelText(1), QStringLiteral("图像尺寸: 64 x 48"));

        const QString saved = dir.filePath(QStringLiteral("saved.jpg"));
        QVERIFY(w.v.saveFile(saved));
        QFile s(saved);
        QVERIFY(s.open(QIODevice::ReadOnly));
        QCOMPARE(s.read(2), QByteArray("BM"));
    }

    // ---- the picture editor ----

    void fitting_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<bool>("process");
        QTest::addColumn<bool>("customize");
        QTest::addColumn<QSize>("stored");
        QTest::newRow("wide") << QSize(400, 300) << true << true << QSize(200, 150);
        QTest::newRow("tall") << QSize(300, 400) << true << true << QSize(150, 200);
        QTest::newRow("small") << QSize(100, 80) << true << true << QSize(100, 80);
        QTest::newRow("switch 111 off") << QSize(400, 300) << false << true << QSize(400, 300);
        QTest::newRow("box unchecked") << QSize(400, 300) << true << false << QSize(400, 300);
    }
    void fitting()
    {
        QFETCH(QSize, picture);
        QFETCH(bool, process);
        QFETCH(bool, customize);
        QFETCH(QSize, stored);
        TPictureEditor pe(nullptr, false);
        pe.setSettings({process, 200, 200, 85});
        pe.chkCustomize->setChecked(customize);
        pe.setPicture(encoded(picture.width(), picture.height(), "png"));
        QCOMPARE(sizeOf(pe.confirmedBytes()), stored);
    }

    void previewSize_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("preview");
        QTest::newRow("fits") << QSize(225, 205) << QSize(225, 205);
        QTest::newRow("wide") << QSize(450, 301) << QSize(225, 150);
        QTest::newRow("tall") << QSize(301, 410) << QSize(150, 205);
    }
    void previewSize()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, preview);
        QCOMPARE(TPictureEditor::previewSize(picture), preview);
    }

    // The stored bytes are a JPEG recompressed at the preset quality.
    void storedJpegAtPresetQuality()
    {
        auto stored = [](int quality) {
            TPictureEditor pe(nullptr, false);
            pe.setSettings({true, 400, 400, quality});
            pe.setPicture(encoded(300, 200, "png"));
            return pe.confirmedBytes();
        };
        const QByteArray low = stored(10), high = stored(95);
        QVERIFY(low.startsWith("\xFF\xD8"));
        QBuffer b;
        b.setData(high);
        QCOMPARE(QImageReader(&b).format(), QByteArray("jpeg"));
        QVERIFY2(low.size() * 2 < high.size(), qPrintable(QStringLiteral("%1 %2").arg(low.size()).arg(high.size())));
    }

    // Confirm leaves the field in edit for the caller; after clear it clears the field.
    void confirmWritesTheField()
    {
        SuiteFixture f;
        LineSet lines(f, encoded(50, 40));
        TPictureEditor pe(nullptr, false);
        pe.setField(&lines.ds, QStringLiteral("Picture"));
        pe.setPicture(lines.ds.value(QStringLiteral("Picture")).toByteArray());
        QVERIFY(pe.hasPicture());
        pe.btnClearClick();
        QVERIFY(!pe.btnSave->isEnabled() && !pe.btnClear->isEnabled());
        pe.btnOkClick();
        QCOMPARE(pe.result(), int(QDialog::Accepted));
        QCOMPARE(lines.ds.state(), pellor::db::DataSetState::Edit);
        QVERIFY(lines.ds.fieldByName(QStringLiteral("Picture"))->isNull());
        lines.ds.post();
        QVERIFY(f.scalar(QStringLiteral("SELECT Picture FROM PellorGoods WHERE PLGoods = :k"),
                         {{QStringLiteral("k"), lines.key}}).isNull());
    }

    // A file that is no picture, or one too large, keeps the former picture.
    void loadRefusals()
    {
        pellor::ui::ScriptedDialogs dialogs;
        QTemporaryDir dir;
        TPictureEditor pe(nullptr, false);
        pe.setPicture(encoded(60, 40));
        auto write = [&](const char *name, const QByteArray &bytes) {
            const QString path = dir.filePath(QLatin1String(name));
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            return path;
        };
        dialogs.answer(pellor::ui::IdOk);
        QVERIFY(!pe.loadFile(write("text.jpg", "no picture at all")));
        QCOMPARE(pe.workingPicture().size(), QSize(60, 40));

        // A PNG whose header claims 30000 x 30000 pixels: refused before decoding.
        const QByteArray huge = QByteArray::fromHex(
            "89504e470d0a1a0a0000000d4948445200007530000075300802000000e9456fed0000000b49444154789c63608001"
            "00000a00017f80745e0000000049454e44ae426082");
        dialogs.answer(pellor::ui::IdOk);
        QVERIFY(!pe.loadFile(write("huge.png", huge)));
        QVERIFY2(dialogs.last().text.contains(QStringLiteral("20000")), qPrintable(dialogs.last().text));
        QCOMPARE(pe.workingPicture().size(), QSize(60, 40));
        QCOMPARE(dialogs.pending(), 0);
    }

    // The four switches come from ALERT through the shared map's connection.
    void settingsFromAlert()
    {
        SuiteFixture f;
        f.publish();
        f.setAlert(111, true);
        f.setAlert(1001, false, QString(), 320);
        f.setAlert(1002, false, QString(), 240);
        f.setAlert(1003, false, QString(), 70);
        TPictureEditor pe;
        QVERIFY(pe.settings().process);
        QCOMPARE(pe.settings().maxWidth, 320);
        QCOMPARE(pe.settings().maxHeight, 240);
        QCOMPARE(pe.settings().quality, 70);
        QVERIFY(pe.chkCustomize->isChecked());
    }

    // ---- the goods picture window ----

    // "导入(&B)" gives every line whose goods number is in the master that picture
    // (an empty one too), leaving other lines and other sheets alone; "清空(&T)"
    // empties the sheet's lines only.
    void importAndClear_data() { SuiteFixture::addBackendColumn(); }
    void importAndClear()
    {
        PELLOR_SUITE_FIXTURE(f);
        pellor::ui::ScriptedDialogs dialogs;
        const QByteArray master = encoded(30, 20), own = encoded(10, 10), other = encoded(12, 12);
        f.addGoods(QStringLiteral("G-1"), 0, {{QStringLiteral("Picture"), master}});
        f.addGoods(QStringLiteral("G-2"));
        const int owner = f.addUser(QStringLiteral("张三"));
        const int p = f.addSheet(QStringLiteral("XJ-1"), owner);
        const int q = f.addSheet(QStringLiteral("XJ-2"), owner);
        const QVariantMap withOwn{{QStringLiteral("Picture"), own}};
        const QString l1 = f.addLine(p, 1, QStringLiteral("G-1"), withOwn);
        const QString l2 = f.addLine(p, 2, QStringLiteral("G-2"), withOwn);
        const QString l3 = f.addLine(p, 3, QStringLiteral("X-9"), withOwn);
        const QString elsewhere = f.addLine(q, 1, QStringLiteral("G-1"), {{QStringLiteral("Picture"), other}});
        auto picture = [&f](const QString &key) {
            return f.scalar(QStringLiteral("SELECT Picture FROM PellorGoods WHERE PLGoods = :k"),
                            {{QStringLiteral("k"), key}});
        };

        pellor::TfrPellor_GoodsPicture w(nullptr, &f.connection());
        w.setQuotation(p);
        QCOMPARE(w.qPictures->recordCount(), 3);
        dialogs.answer(pellor::ui::IdNo);
        w.btnImportClick();
        QCOMPARE(picture(l1).toByteArray(), own);
        dialogs.answer(pellor::ui::IdYes);
        w.btnImportClick();
        QCOMPARE(dialogs.last().text, QStringLiteral("调入默认资料后将覆盖当前的资料。继续吗？"));
        QCOMPARE(dialogs.last().caption, QStringLiteral("询问"));
        QCOMPARE(picture(l1).toByteArray(), master);
        QVERIFY(picture(l2).isNull());
        QCOMPARE(picture(l3).toByteArray(), own);
        QCOMPARE(picture(elsewhere).toByteArray(), other);
        QCOMPARE(w.edPhoto->pictureBytes(), master);   // re-read, still on the first line

        w.btnClearClick();
        QVERIFY(picture(l1).isNull() && picture(l3).isNull());
        QCOMPARE(picture(elsewhere).toByteArray(), other);
        QVERIFY(!w.edPhoto->hasPicture());
    }

    // The gallery: "确定" only with rows; the chosen row's picture goes to the line.
    void galleryChoice()
    {
        SuiteFixture f;
        const int goods = f.addGoods(QStringLiteral("G-1"));
        const QByteArray first = encoded(20, 20), second = encoded(22, 22);
        f.insert(QStringLiteral("GoodsImage"), {{QStringLiteral("GOODS"), goods}, {QStringLiteral("SUMMARY"), QStringLiteral("正面")},
                                                {QStringLiteral("PICTURE"), first}});
        f.insert(QStringLiteral("GoodsImage"), {{QStringLiteral("GOODS"), goods}, {QStringLiteral("SUMMARY"), QStringLiteral("侧面")},
                                                {QStringLiteral("PICTURE"), second}});
        const int owner = f.addUser(QStringLiteral("张三"));
        const int p = f.addSheet(QStringLiteral("XJ-1"), owner);
        const QString line = f.addLine(p, 1, QStringLiteral("G-1"), {{QStringLiteral("Goods"), goods}});
        f.addLine(p, 2, QStringLiteral("G-2"), {{QStringLiteral("Goods"), 999}});

        pellor::TfrPellor_GoodsPicture w(nullptr, &f.connection());
        w.setQuotation(p);
        int panels = -1;
        w.showGallery = [&panels](pellor::TfrPellor_PicturesList &list) {
            panels = list.panelCount();
            list.choose(1);
            list.btnOkClick();
            return list.result();
        };
        w.dgGoodsNoButtonClick();
        QCOMPARE(panels, 2);
        QCOMPARE(f.scalar(QStringLiteral("SELECT Picture FROM PellorGoods WHERE PLGoods = :k"),
                          {{QStringLiteral("k"), line}}).toByteArray(), second);
        QCOMPARE(w.qPictures->state(), pellor::db::DataSetState::Browse);

        // A goods without a gallery: "确定" keeps the window open, nothing changes.
        w.qPictures->setRecNo(1);
        w.dgGoodsNoButtonClick();
        QCOMPARE(panels, 0);
        QVERIFY(w.qPictures->fieldByName(QStringLiteral("Picture"))->isNull());
    }

    // A click on the picture opens the picture editor and posts what it left.
    void pictureClickPosts()
    {
        SuiteFixture f;
        const int owner = f.addUser(QStringLiteral("张三"));
        const int p = f.addSheet(QStringLiteral("XJ-1"), owner);
        const QString line = f.addLine(p, 1, QStringLiteral("G-1"));
        const QByteArray picked = encoded(16, 16);
        pellor::frame::ModuleWindows::setPictureEditorFactory(
            [&picked](QWidget *, pellor::db::DataSet &ds, const QString &field, const QByteArray &shown) {
                if (!shown.isEmpty())
                    return false;
                ds.edit();
                ds.setValue(field, picked);
                return true;
            });
        pellor::TfrPellor_GoodsPicture w(nullptr, &f.connection());
        w.setQuotation(p);
        w.edPhotoClick();
        QCOMPARE(w.qPictures->state(), pellor::db::DataSetState::Browse);
        QCOMPARE(f.scalar(QStringLiteral("SELECT Picture FROM PellorGoods WHERE PLGoods = :k"),
                          {{QStringLiteral("k"), line}}).toByteArray(), picked);
    }

private:
    std::unique_ptr<pellor::test::TestEnv> m_env;
};

QTEST_MAIN(tst_pictures)
#include "tst_pictures.moc"
