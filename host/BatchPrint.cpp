/*
 * Runs the print library's entry point with no window and reports through the process exit status;
 * separately, fires a named command in an open module window. batchPrint loads the library,
 * resolves one symbol, calls it once, copies the message it returns and then frees it.
 */
#include "host/BatchPrint.h"

#include "abi/HostLibAbi.h"
#include "abi/HostTexts.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QTextStream>
#include <QWidget>

namespace pellor::host {

int batchPrint(const QString &libDir, int pellor, int user, const QString &pdfFile)
{
    QTextStream err(stderr);
    // Exit 2 means no PDF target was given; exit 3 means the library or its symbol is missing.
    if (pdfFile.isEmpty()) {
        err << QStringLiteral("--print 需要 --pdf FILE") << Qt::endl;
        return 2;
    }
    QLibrary library(QDir(libDir).filePath(QStringLiteral("libTiskar.so")));
    if (!library.load()) {
        err << QStringLiteral("Unable to Load DLL: %1").arg(library.errorString()) << Qt::endl;
        return 3;
    }
    auto print = reinterpret_cast<PFN_PrintPellorToFile>(library.resolve("PrintPellorToFile"));
    if (!print) {
        err << QStringLiteral("打印库中没有 PrintPellorToFile") << Qt::endl;
        return 3;
    }
    char *message = nullptr;
    const QString file = QFileInfo(pdfFile).absoluteFilePath();
    // The path is made absolute first, and its UTF-8 bytes live until the call returns.
    const int status = print(pellor, user, file.toUtf8().constData(), &message);
    const QString text = abi::hostText(message);
    abi::freeHostText(message);
    if (status == 0) {
        QTextStream(stdout) << text << Qt::endl;
        return 0;
    }
    err << text << Qt::endl;
    // A library status of 1 becomes exit 11, which stays above the host's own codes 2 and 3.
    return 10 + status;
}

bool triggerModuleCommand(const QWidget *host, const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w == host || !w->isVisible())
            continue;
        // The first visible window that holds the action decides: if that action is disabled, the
        // search ends with false.
        if (auto *a = w->findChild<QAction *>(name)) {
            if (!a->isEnabled())
                return false;
            a->trigger();
            return true;
        }
    }
    return false;
}

} // namespace pellor::host
