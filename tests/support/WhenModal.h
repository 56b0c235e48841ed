#pragma once
// Runs a step against the modal window of type T once it is up (polled every 5 ms,
// for 10 s at most). A step that fails leaves nothing blocking: the window is
// closed behind it, and a window that never comes up fails the test.
//
// A window the test cannot name as a type (one inside a library loaded at run
// time) is found by its class name instead: whenModal("pellor::TfrNewPellor", ...).
#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

namespace pellor::test {

// The modal window `match` accepts (it returns it, or nullptr), handed to step.
inline void whenModalWindow(std::function<QWidget *(QWidget *)> match, std::function<void(QWidget *)> step)
{
    auto *timer = new QTimer(qApp);
    auto *clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, match, step] {
        QWidget *modal = QApplication::activeModalWidget();
        if (QWidget *w = modal ? match(modal) : nullptr) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            QPointer<QWidget> guard(w);
            step(w);
            if (guard && guard->isVisible() && QTest::currentTestFailed()) {
                if (auto *dialog = qobject_cast<QDialog *>(guard.data()))
                    dialog->QDialog::done(0);
                else
                    guard->close();
            }
        } else if (clock->elapsed() > 10000) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            if (modal)
                modal->close();
            QTest::qFail("the expected window never came up", __FILE__, __LINE__);
        }
    });
    timer->start(5);
}

template <typename T>
void whenModal(std::function<void(T *)> step)
{
    whenModalWindow([](QWidget *w) -> QWidget * { return qobject_cast<T *>(w); },
                    [step](QWidget *w) { step(static_cast<T *>(w)); });
}

inline void whenModal(const QByteArray &className, std::function<void(QWidget *)> step)
{
    whenModalWindow([className](QWidget *w) { return w->metaObject()->className() == className ? w : nullptr; },
                    std::move(step));
}

} // namespace pellor::test
