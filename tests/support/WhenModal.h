#pragma once
// Runs a step against the modal window of type T once it is up (polled every 5 ms,
// for 10 s at most). A step that fails leaves nothing blocking: the window is
// closed behind it, and a window that never comes up fails the test.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

namespace pellor::test {

template <typename T>
void whenModal(std::function<void(T *)> step)
{
    auto *timer = new QTimer(qApp);
    auto *clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, step] {
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            QPointer<T> guard(w);
            step(w);
            if (guard && guard->isVisible() && QTest::currentTestFailed())
                guard->QDialog::done(0);
        } else if (clock->elapsed() > 10000) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            if (QWidget *m = QApplication::activeModalWidget())
                m->close();
            QTest::qFail("the expected window never came up", __FILE__, __LINE__);
        }
    });
    timer->start(5);
}

} // namespace pellor::test
