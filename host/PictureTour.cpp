/*
 * Drives the module's editor through its picture windows on a timer and saves a screenshot at each
 * stop. A Tour holds a queue of step lambdas; next() runs them one per 400 ms tick and quits the
 * application when the queue is empty. whileModal answers the modal windows that a step's action
 * opens: it polls for the active modal widget, pictures it and hands it to a scripted answer, and
 * it nests for windows opened from inside a modal one. startPictureTour makes a sample photo, a
 * sample PDF and an export folder, then queues six steps.
 */
#include "host/PictureTour.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace pellor::host {

namespace {

struct Tour {
    QString folder;
    int shot = 0;
    QList<std::function<void()>> steps;

    // The first visible top-level widget named frPellor_Main, or null when no editor is showing,
    // in which case trigger and picture do nothing.
    QWidget *editor() const
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frPellor_Main") && w->isVisible())
                return w;
        return nullptr;
    }
    void picture(QWidget *w, const QString &name)
    {
        if (!w)
            return;
        // Pending paints and layouts are flushed first, so the grab shows the window's current
        // state.
        QCoreApplication::processEvents();
        // Shots are numbered from 01 with two zero-padded digits, so the first picture of the
        // panel step is <folder>/01-panel.png.
        const QString file = QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(++shot, 2, 10, QLatin1Char('0')).arg(name));
        w->grab().save(file, "PNG");
        QTextStream(stdout) << "tour: " << file << Qt::endl;
    }
    void trigger(const char *action)
    {
        if (QWidget *e = editor())
            if (auto *a = e->findChild<QAction *>(QLatin1String(action)))
                a->trigger();
    }
    // Runs the next step once the event loop is free again.
    void next()
    {
        if (steps.isEmpty()) {
            QCoreApplication::exit(0);
            return;
        }
        // next() is called only after the step returns, so a step that blocks inside modal windows
        // delays every later step.
        auto step = steps.takeFirst();
        QTimer::singleShot(400, qApp, [this, step] {
            step();
            next();
        });
    }
};

// Answers the modal windows that come up while `run` runs: each is pictured and
// handed to the next answer.
void whileModal(Tour *t, const QList<std::pair<QString, std::function<void(QWidget *)>>> &answers,
                const std::function<void()> &run)
{
    auto queue = std::make_shared<QList<std::pair<QString, std::function<void(QWidget *)>>>>(answers);
    auto *timer = new QTimer(qApp);
    auto last = std::make_shared<QWidget *>(nullptr);
    // While run() sits inside a modal window's own event loop, this timer keeps firing every 300
    // ms. Each new modal widget takes the next answer. last is set before answering, so ticks
    // during the answer skip that same window, and it is cleared afterwards.
    QObject::connect(timer, &QTimer::timeout, qApp, [t, queue, timer, last] {
        QWidget *m = QApplication::activeModalWidget();
        if (!m || m == *last || queue->isEmpty()) {
            // Once every answer is used, the timer schedules its own deletion.
            if (queue->isEmpty())
                timer->deleteLater();
            return;
        }
        *last = m;
        auto answer = queue->takeFirst();
        t->picture(m, answer.first);
        answer.second(m);
        *last = nullptr;
    });
    timer->start(300);
    run();
    // What was not answered by now did not come up.
    timer->stop();
    timer->deleteLater();
}

void pressButton(QWidget *box, QMessageBox::StandardButton which)
{
    // The module's boxes carry their own captions ("是(&Y)", "确定").
    const QString caption = which == QMessageBox::Yes ? QStringLiteral("是") : QStringLiteral("确定");
    for (QAbstractButton *b : box->findChildren<QAbstractButton *>())
        if (b->text().startsWith(caption)) {
            b->click();
            return;
        }
    if (auto *d = qobject_cast<QDialog *>(box))
        d->accept();
}

void chooseFile(QWidget *box, const QString &path)
{
    if (auto *fd = qobject_cast<QFileDialog *>(box)) {
        // A folder chooser gets the folder itself. A file chooser gets the path typed into its
        // name field when it has one, and is told to select it otherwise.
        if (fd->fileMode() == QFileDialog::Directory)
            fd->setDirectory(path);
        else if (auto *name = fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->setText(path);
        else
            fd->selectFile(path);
        static_cast<QDialog *>(fd)->accept();
    }
}

void click(QWidget *w)
{
    if (!w)
        return;
    // Press and release go to the widget's centre, e.g. (40, 12) on an 80×24 widget; sendEvent
    // delivers both before returning.
    const QPointF c = QPointF(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, c, w->mapToGlobal(c), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, c, w->mapToGlobal(c), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::sendEvent(w, &release);
}

void doubleClick(QWidget *w)
{
    const QPointF c = QPointF(w->width() / 2.0, w->height() / 2.0);
    // Only the double-click event is sent, with no press or release around it.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, c, w->mapToGlobal(c), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &dbl);
}

QAbstractButton *buttonNamed(QWidget *w, const char *name)
{
    return w ? w->findChild<QAbstractButton *>(QLatin1String(name)) : nullptr;
}

} // namespace

void startPictureTour(const QString &folder)
{
    QDir().mkpath(folder);
    auto *t = new Tour;
    t->folder = folder;

    // A camera-like picture and a document to attach.
    const QString photo = QDir(folder).filePath(QStringLiteral("tour-photo.jpg"));
    {
        // A 1600×1200 picture with a filled ellipse and text, saved as JPEG at quality 95 for the
        // picture editor to load.
        QImage img(1600, 1200, QImage::Format_RGB32);
        img.fill(QColor(40, 90, 160));
        QPainter p(&img);
        p.setBrush(QColor(250, 200, 40));
        p.drawEllipse(QRect(300, 200, 1000, 800));
        p.setFont(QFont(QStringLiteral("Sans"), 120));
        p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("新图"));
        p.end();
        img.save(photo, "JPEG", 95);
    }
    const QString pdf = QDir(folder).filePath(QStringLiteral("报价说明.pdf"));
    {
        QFile f(pdf);
        // The file holds only a PDF header and end marker; it just has to exist so it can be
        // attached.
        if (f.open(QIODevice::WriteOnly))
            f.write("%PDF-1.4\n%%EOF\n");
    }
    const QString exportDir = QDir(folder).filePath(QStringLiteral("export"));
    QDir().mkpath(exportDir);

    // Step 1 shows the second page of PageControl1 and the goods image panel.
    t->steps << [t] {
        QWidget *e = t->editor();
        if (auto *pages = e ? e->findChild<QTabWidget *>(QStringLiteral("PageControl1")) : nullptr)
            pages->setCurrentIndex(1);
        t->trigger("actGoodsImage");
        t->picture(t->editor(), QStringLiteral("panel"));
    };
    t->steps << [t] {
        // Step 2: the load action asks a question and then reports when it is done; the first box
        // is answered yes and the second OK.
        whileModal(t, {{QStringLiteral("load-question"), [](QWidget *m) { pressButton(m, QMessageBox::Yes); }},
                       {QStringLiteral("load-done"), [](QWidget *m) { pressButton(m, QMessageBox::Ok); }}},
                   [t] { t->trigger("actLoadGoodsPictures"); });
        t->picture(t->editor(), QStringLiteral("loaded"));
    };
    t->steps << [t, photo] {
        // Step 3 nests three levels: the goods picture window, the picture editor opened by
        // clicking its photo, and the file dialog that loads the sample photo. After that, the
        // next line's gallery is confirmed and the window is closed.
        whileModal(
            t,
            {{QStringLiteral("goods-picture"),
              [t, photo](QWidget *m) {
                  // The picture editor from the picture, a file loaded and confirmed.
                  whileModal(t,
                             {{QStringLiteral("picture-editor"),
                               [t, photo](QWidget *pe) {
                                   whileModal(t, {{QStringLiteral("picture-file"),
                                                   [photo](QWidget *fd) { chooseFile(fd, photo); }}},
                                              [pe] { buttonNamed(pe, "btnLoad")->click(); });
                                   t->picture(pe, QStringLiteral("picture-editor-loaded"));
                                   buttonNamed(pe, "btnOk")->click();
                               }}},
                             [m] { click(m->findChild<QWidget *>(QStringLiteral("edPhoto"))); });
                  t->picture(m, QStringLiteral("goods-picture-replaced"));
                  // The next line's gallery.
                  whileModal(t,
                             {{QStringLiteral("gallery"),
                               [](QWidget *g) {
                                   buttonNamed(g, "btnOk")->click();
                               }}},
                             [m] {
                                 if (auto *b = buttonNamed(m, "btnGoodsNo"))
                                     b->click();
                             });
                  t->picture(m, QStringLiteral("goods-picture-gallery"));
                  buttonNamed(m, "btnClose")->click();
              }}},
            [t] { t->trigger("actEditPicture"); });
        t->picture(t->editor(), QStringLiteral("after-goods-picture"));
    };
    t->steps << [t] {
        QWidget *e = t->editor();
        QWidget *box = e ? e->findChild<QWidget *>(QStringLiteral("edPhoto")) : nullptr;
        // Step 4 needs the photo box; without an editor or a box the step does nothing and the
        // tour goes on.
        if (!box)
            return;
        whileModal(t,
                   {{QStringLiteral("viewer"),
                     [t](QWidget *v) {
                         v->resize(700, 520);
                         // The viewer is zoomed out twice and then fitted, with a picture of each
                         // state, before reject closes it.
                         if (auto *a = v->findChild<QAction *>(QStringLiteral("actZoomOut"))) {
                             a->trigger();
                             a->trigger();
                         }
                         t->picture(v, QStringLiteral("viewer-zoomed"));
                         if (auto *a = v->findChild<QAction *>(QStringLiteral("actAutoFit")))
                             a->trigger();
                         t->picture(v, QStringLiteral("viewer-bestfit"));
                         static_cast<QDialog *>(v)->reject();
                     }}},
                   [box] { doubleClick(box); });
    };
    t->steps << [t, exportDir] {
        // Step 5: the export asks yes or no, a folder chooser gets the export folder, and a done
        // box is confirmed. The number of files written is then printed.
        whileModal(t,
                   {{QStringLiteral("export-question"), [](QWidget *m) { pressButton(m, QMessageBox::Yes); }},
                    {QStringLiteral("export-folder"), [exportDir](QWidget *m) { chooseFile(m, exportDir); }},
                    {QStringLiteral("export-done"), [](QWidget *m) { pressButton(m, QMessageBox::Ok); }}},
                   [t] { t->trigger("actSavePictures"); });
        QTextStream(stdout) << "tour: exported " << QDir(exportDir).entryList(QDir::Files).size() << " files"
                            << Qt::endl;
    };
    t->steps << [t, pdf] {
        QWidget *e = t->editor();
        if (auto *pages = e ? e->findChild<QTabWidget *>(QStringLiteral("PageControl1")) : nullptr)
            pages->setCurrentIndex(2);
        t->trigger("actModify");
        QWidget *nav = e->findChild<QWidget *>(QStringLiteral("navFiles"));
        const QList<QToolButton *> buttons = nav ? nav->findChildren<QToolButton *>() : QList<QToolButton *>();
        whileModal(t, {{QStringLiteral("file-dialog"), [pdf](QWidget *m) { chooseFile(m, pdf); }}},
                   [buttons] {
                       // The fifth tool button of navFiles is clicked only when it exists; the
                       // file dialog it opens gets the sample PDF.
                       if (buttons.size() > 4)
                           buttons.at(4)->click();   // insert
                   });
        t->trigger("actSave");
        t->picture(e, QStringLiteral("files"));
    };
    t->next();
}

} // namespace pellor::host
