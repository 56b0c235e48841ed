/*
 * Polls every 200 ms for the application's active modal window and answers it. A file dialog
 * receives the fixed path and is accepted. A message box is echoed to stdout and closed with its
 * default button.
 */
#include "host/FileAnswers.h"

#include <QPushButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTextStream>
#include <QTimer>

namespace pellor::host {

void answerFileDialogs(const QString &file)
{
    const QString path = QFileInfo(file).absoluteFilePath();
    // The timer is parented to the application and never stopped, so it keeps answering dialogs
    // for the rest of the run.
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, qApp, [path] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *fd = qobject_cast<QFileDialog *>(modal)) {
            // This line edit is looked up by name first; selectFile is the fallback when it is
            // absent.
            if (auto *name = fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(path);
            else
                fd->selectFile(path);
            static_cast<QDialog *>(fd)->accept();
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            QTextStream(stdout) << box->windowTitle() << ": " << box->text() << Qt::endl;
            if (QPushButton *b = box->defaultButton())
                b->click();
            else
                box->accept();
        }
    });
    timer->start(200);
}

} // namespace pellor::host
