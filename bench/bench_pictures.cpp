// Pictures: exporting every picture of a 2,000-line sheet to a folder through the
// editor's command, against one query and the same file writes; and storing 200
// camera-sized JPEGs through the picture editor's confirmation (fitted into the
// preset box and recompressed), against QImage's own scale and QImageWriter.
#include "bench/Bench.h"
#include "bench/BenchSheets.h"

#include "editor/TfrPellor_Main.h"
#include "frame/TFileMap.h"
#include "intake/TPictureEditor.h"
#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"
#include "suite/Schema.h"

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QWidget>

#include <memory>
#include <stdexcept>

namespace {

constexpr int kLines = 2000;
constexpr int kCameraPictures = 200;

// A 2,000-line sheet: every fourth line its own picture, the others the master's.
struct PictureWorld : pellor::bench::SheetFolder {
    PictureWorld() : SheetFolder(QStringLiteral("picture-export"), QStringLiteral("bench-pictures"))
    {
        // Sheet 1 is written straight into the bench's own folder by SQL, so the editor and the
        // raw query both read the same rows.
        c.execute(QStringLiteral("INSERT INTO Pellor (Pellor, QuoteNo, QuoteDate, Users, CurrentTime, Terms,"
                                 " Locked, Deleted, Replied) VALUES (1, 'XJ-PIC', '2026-02-14', 1, '2026-02-14',"
                                 " 'FOB', 0, 0, 0)"));
        QSqlQuery goods(c.database()), line(c.database());
        goods.prepare(QStringLiteral("INSERT INTO Goods (Goods, GoodsNo, Picture) VALUES (?, ?, ?)"));
        line.prepare(QStringLiteral("INSERT INTO PellorGoods (PLGoods, Pellor, IndexNo, Goods, GoodsNo, Picture)"
                                    " VALUES (?, 1, ?, ?, ?, ?)"));
        // Line i links to goods i by key and by number, e.g. i = 7 gives "JT/00007"; every goods
        // row gets a 96 by 72 picture, and a line gets its own 80 by 80 picture only when i is a
        // multiple of four, so 500 lines carry one and 1,500 carry NULL.
        for (int i = 1; i <= kLines; ++i) {
            const QString no = QStringLiteral("JT/%1").arg(i, 5, 10, QLatin1Char('0'));
            goods.bindValue(0, i);
            goods.bindValue(1, no);
            goods.bindValue(2, pellor::bench::shapesJpeg(96, 72, i));
            if (!goods.exec())
                throw std::runtime_error(goods.lastError().text().toStdString());
            // PLGoods is a braced upper-case UUID string, new for each line.
            line.bindValue(0, QUuid::createUuid().toString(QUuid::WithBraces).toUpper());
            line.bindValue(1, i);
            line.bindValue(2, i);
            line.bindValue(3, no);
            line.bindValue(4, i % 4 == 0 ? QVariant(pellor::bench::shapesJpeg(80, 80, i + 7)) : QVariant());
            if (!line.exec())
                throw std::runtime_error(line.lastError().text().toStdString());
        }
        // Called once, after every row is written.
        publish();
    }
};

QString freshDir(const QString &name)
{
    const QString d = pellor::bench::scratchDir() + QLatin1Char('/') + name;
    // The folder is removed and made again so each run writes into an empty one, and the files
    // counted afterwards belong to that run alone.
    QDir(d).removeRecursively();
    QDir().mkpath(d);
    return d;
}

} // namespace

PELLOR_BENCH_CASE("picture-export")
{
    pellor::bench::Result r;
    PictureWorld w;
    pellor::TfrPellor_Main editor;
    editor.SetUser(1);
    editor.LoadQuotation(1);
    pellor::bench::AnsweringDialogs dialogs;
    pellor::ui::setDialogService(&dialogs);
    // One counter names both sides' folders, so the editor's runs use export-ours-1 to 5 and the
    // raw runs export-raw-6 to 10; no run reuses a folder.
    int round = 0;
    // The setup runs untimed before each command and points the answering dialog at a fresh
    // folder, so the folder the command asks for is already chosen.
    r.ours = pellor::bench::bestOf(5, [&] { editor.actSavePicturesExecute(); },
                                   [&] { dialogs.folderTarget = freshDir(QStringLiteral("export-ours-%1").arg(++round)); });
    // Cleared so that later cases get no canned answers.
    pellor::ui::setDialogService(nullptr);
    // Only the last run's folder is counted, since folderTarget holds the latest one set.
    const int oursFiles = QDir(dialogs.folderTarget).entryList(QDir::Files).size();

    QString rawDir;
    r.raw = pellor::bench::bestOf(5, [&] {
        QSqlQuery q(w.c.database());
        q.setForwardOnly(true);
        // Takes the line's own picture when it has one and otherwise the goods picture matched by
        // GoodsNo, the two cases the sheet was built with.
        q.prepare(QStringLiteral("select a.GoodsNo, CASE WHEN a.Picture IS NULL THEN b.Picture ELSE a.Picture END"
                                 " from PellorGoods a LEFT JOIN Goods b ON a.GoodsNo = b.GoodsNo where a.Pellor = ?"));
        q.bindValue(0, 1);
        q.exec();
        const QDir dir(rawDir);
        while (q.next()) {
            const QByteArray pic = q.value(1).toByteArray();
            if (pic.isEmpty())
                continue;
            // A slash in the number would be read as a folder, so "JT/00012" is written as
            // "JT_00012.jpg".
            QFile f(dir.filePath(q.value(0).toString().replace(QLatin1Char('/'), QLatin1Char('_')) + QStringLiteral(".jpg")));
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write(pic);
        }
    }, [&] { rawDir = freshDir(QStringLiteral("export-raw-%1").arg(++round)); });
    const int rawFiles = QDir(rawDir).entryList(QDir::Files).size();
    r.extra = QStringLiteral("lines=%1 files=%2/%3").arg(kLines).arg(oursFiles).arg(rawFiles);
    return r;
}

PELLOR_BENCH_CASE("picture-fit")
{
    pellor::bench::Result r;
    // One 4000 by 3000 picture is stored 200 times; each side is one pass timed as processor time,
    // not a best of five.
    const QByteArray camera = pellor::bench::shapesJpeg(4000, 3000, 3, 92);
    pellor::TPictureEditor editor(nullptr, false);
    editor.setSettings({true, 400, 400, 85});
    qint64 oursBytes = 0, rawBytes = 0;
    r.ours = pellor::bench::cpuSeconds([&] {
        for (int i = 0; i < kCameraPictures; ++i) {
            editor.setPicture(camera);
            oursBytes += editor.confirmedBytes().size();
        }
    });
    // VmHWM only grows, so reading it here, before the raw pass, keeps that pass's memory out of
    // the figure.
    const qint64 peakOurs = pellor::bench::peakRssKb();
    r.raw = pellor::bench::cpuSeconds([&] {
        for (int i = 0; i < kCameraPictures; ++i) {
            QImage img = QImage::fromData(camera);
            // A 4000 by 3000 picture fitted into a 400 by 400 box with its aspect kept comes to
            // 400 by 300, the size the raw side scales to.
            img = img.scaled(QSize(400, 300), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            QByteArray out;
            QBuffer b(&out);
            b.open(QIODevice::WriteOnly);
            QImageWriter wr(&b, "jpeg");
            wr.setQuality(85);
            wr.write(img);
            rawBytes += out.size();
        }
    });
    // stored_avg gives the editor's mean stored bytes per picture, then the raw side's.
    r.extra = QStringLiteral("pictures=%1 camera_bytes=%2 stored_avg=%3/%4 peak_rss_kb=%5")
                  .arg(kCameraPictures)
                  .arg(camera.size())
                  .arg(oursBytes / kCameraPictures)
                  .arg(rawBytes / kCameraPictures)
                  .arg(peakOurs);
    return r;
}
