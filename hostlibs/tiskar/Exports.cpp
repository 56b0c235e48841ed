// libTiskar.so: prints an inquiry sheet. PrintPellor shows the print preview
// (print, or save a PDF where the user chooses); PrintPellorToFile writes a PDF
// without a window, for batch printing. Nothing goes into the temp folder.
#include "abi/HostLibAbi.h"
#include "abi/HostTexts.h"
#include "hostlibs/common/Guard.h"
#include "hostlibs/common/LibConnection.h"
#include "hostlibs/common/Rights.h"
#include "hostlibs/tiskar/SheetPrinter.h"
#include "hostlibs/tiskar/TfrmPrintPreview.h"
#include "platform/db/DataSet.h"
#include "platform/settings/Settings.h"

#include <QBuffer>
#include <QJsonObject>
#include <QPdfWriter>

using namespace pellor;

namespace {

// The company printed at the head of every sheet; a site sets its own name.
QString companyName()
{
    return settings::UserStore::readString(QStringLiteral("Tiskar"), QStringLiteral("Company"),
                                           QStringLiteral("示范贸易有限公司"));
}

// The pages of the sheet, rendered where nothing is kept.
int countPages(const tiskar::SheetData &sheet)
{
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QPdfWriter writer(&sink);
    tiskar::preparePdf(writer, sheet);
    return tiskar::renderSheet(sheet, writer, companyName());
}

} // namespace

extern "C" {

void PrintPellor(int32_t pellor, int32_t user)
{
    hostlib::guarded("PrintPellor", [&] {
        QJsonObject args{{QStringLiteral("pellor"), pellor}, {QStringLiteral("user"), user}};
        auto connection = hostlib::connectFromMap();
        const tiskar::SheetData sheet = tiskar::loadSheet(*connection, pellor, user);
        args.insert(QStringLiteral("lines"), int(sheet.lines.size()));
        if (hostlib::scripted()) {
            // In scripted mode the preview is not shown: the sheet goes to the
            // script's "pdf" file, or is only counted.
            const QString file = hostlib::scriptFor("PrintPellor").value(QLatin1String("pdf")).toString();
            const int pages = file.isEmpty() ? countPages(sheet) : tiskar::renderSheet(sheet, file, companyName());
            if (!file.isEmpty())
                args.insert(QStringLiteral("file"), file);
            args.insert(QStringLiteral("pages"), pages);
            hostlib::logCall("PrintPellor", args);
            return true;
        }
        hostlib::logCall("PrintPellor", args);
        tiskar::TfrmPrintPreview preview(sheet, companyName());
        preview.exec();
        return true;
    });
}

// 0 written; 1 no such sheet; 2 the user may not print it; 3 the file cannot be
// written; 4 any other failure. message (may be null) gets a text to free with free().
int32_t PrintPellorToFile(int32_t pellor, int32_t user, const char *pdfFile, char **message)
{
    auto say = [message](const QString &text) {
        if (message)
            *message = abi::newHostText(text);
    };
    if (message)
        *message = nullptr;
    try {
        auto connection = hostlib::connectFromMap();
        db::DataSet q(connection.get());
        if (connection->selectRows(QStringLiteral("select Pellor from Pellor where Pellor = :Pellor"),
                                   {{QStringLiteral("Pellor"), pellor}})
                .isEmpty()) {
            say(QStringLiteral("询价单 %1 不存在").arg(pellor));
            return 1;
        }
        if (!hostlib::hasDocumentRight(q, 9, pellor, user, 5)) {
            say(QStringLiteral("对不起，您没有打印询价单 %1 的权限").arg(pellor));
            return 2;
        }
        const tiskar::SheetData sheet = tiskar::loadSheet(*connection, pellor, user);
        const QString file = QString::fromUtf8(pdfFile ? pdfFile : "");
        int pages = 0;
        try {
            pages = tiskar::renderSheet(sheet, file, companyName());
        } catch (const std::runtime_error &e) {
            say(QString::fromUtf8(e.what()));
            return 3;
        }
        hostlib::logCall("PrintPellorToFile", {{QStringLiteral("pellor"), pellor},
                                               {QStringLiteral("user"), user},
                                               {QStringLiteral("file"), file},
                                               {QStringLiteral("pages"), pages}});
        say(QStringLiteral("%1：%2 页").arg(file).arg(pages));
        return 0;
    } catch (const db::DbError &e) {
        say(e.message());
    } catch (const std::exception &e) {
        say(QString::fromUtf8(e.what()));
    }
    return 4;
}

} // extern "C"
