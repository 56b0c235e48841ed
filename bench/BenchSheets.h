// What the benches of a whole sheet in the editor share: a scratch database folder
// the editor opens through the host's shared map, scripted answers to its dialogs,
// and pictures to fill it with.
#pragma once

#include "bench/Bench.h"
#include "frame/TFileMap.h"
#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"
#include "suite/Schema.h"

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QWidget>

#include <memory>

namespace pellor::bench {

// A JPEG of w × h with coloured shapes, different for every seed (so that the
// pictures do not compress alike).
inline QByteArray shapesJpeg(int w, int h, int seed, int quality = 90)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor::fromHsv(seed * 37 % 360, 120, 220));
    QPainter p(&img);
    for (int i = 0; i < 40; ++i) {
        p.setBrush(QColor::fromHsv((seed + i) * 53 % 360, 200, 180));
        p.drawEllipse(QRect((i * 97 + seed) % w, (i * 61) % h, w / 8, h / 8));
    }
    p.end();
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    QImageWriter wr(&b, "jpeg");
    wr.setQuality(quality);
    wr.write(img);
    return out;
}

// Answers every question with `answer`, a file to save with saveTarget and a
// folder with folderTarget; opens nothing.
class AnsweringDialogs : public ui::DialogService {
public:
    int answer = ui::IdYes;
    QString saveTarget, folderTarget;
    int messageBox(QWidget *, const QString &, const QString &, int) override { return answer; }
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QStringList openFileNames(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &) override { return saveTarget; }
    QString folder(QWidget *, const QString &, const QString &) override { return folderTarget; }
    QColor colour(QWidget *, const QColor &) override { return {}; }
};

// A fresh database folder under the scratch folder, with user 1 (an administrator)
// in it and a transaction open for the bench's own rows; publish() commits them
// and hands the folder to the editor through the host's shared map.
struct SheetFolder {
    SheetFolder(const QString &name, const QString &session)
    {
        folder = scratchDir() + QLatin1Char('/') + name;
        QDir().mkpath(folder + QStringLiteral("/host"));
        qputenv("PELLOR_HOST_DIR", (folder + QStringLiteral("/host")).toLocal8Bit());
        qputenv("PELLOR_SESSION_KEY",
                QStringLiteral("%1-%2").arg(session).arg(QCoreApplication::applicationPid()).toLocal8Bit());
        cs = suite::createDatabaseFolder(folder, suite::Existing::Replace);
        c.setConnectionString(cs);
        c.open();
        c.beginTrans();
        c.execute(QStringLiteral("INSERT INTO Users (Users, UserName, IsSuper) VALUES (1, '管理员', 1)"));
    }
    void publish()
    {
        c.commitTrans();
        mapOwner = std::make_unique<QWidget>();
        map = std::make_unique<frame::TFileMap>(mapOwner.get());
        map->setMapStrings({QString(), QString(), QString(), QString(), cs});
    }
    QString folder, cs;
    db::Connection c;
    std::unique_ptr<QWidget> mapOwner;
    std::unique_ptr<frame::TFileMap> map;
};

} // namespace pellor::bench
