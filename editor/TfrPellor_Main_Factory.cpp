// The factory's spreadsheet round trip: "导出给工厂报价…" writes the sheet as a
// workbook the factory fills in; "导入工厂报价…" reads it back, shows what the
// factory changed, and puts the lines the user ticks into the lines dataset,
// where they stay pending with the other line changes until the header is saved.
#include "editor/FactoryQuote.h"
#include "editor/PellorGoodsLines.h"
#include "editor/TfrFactoryReview.h"
#include "editor/TfrPellor_Main.h"

#include "platform/db/DataSet.h"
#include "platform/excel/Book.h"
#include "platform/settings/Settings.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>

namespace pellor {

namespace {

const QString kFactorySection = QStringLiteral("Pellor\\FactoryQuote");

// The company at the head of the workbook: the one printed on the sheet, unless
// the factory workbook has a name of its own.
QString companyName()
{
    QString name = settings::UserStore::readString(kFactorySection, QStringLiteral("Company"));
    if (name.trimmed().isEmpty())
        name = settings::UserStore::readString(QStringLiteral("Tiskar"), QStringLiteral("Company"),
                                               QStringLiteral("示范贸易有限公司"));
    return name.trimmed();
}

// The folder the last workbook went to or came from.
QString lastFolder()
{
    const QString dir = settings::UserStore::readString(kFactorySection, QStringLiteral("Folder"));
    return dir.isEmpty() || !QDir(dir).exists() ? QDir::homePath() : dir;
}

void rememberFolder(const QString &file)
{
    settings::UserStore::writeString(kFactorySection, QStringLiteral("Folder"), QFileInfo(file).absolutePath());
}

// Places `action` right after `after` on the toolbar (at its end when `after` is not on it).
void placeAfter(QToolBar *bar, QAction *after, QAction *action)
{
    const QList<QAction *> actions = bar->actions();
    const int at = actions.indexOf(after);
    bar->insertAction(at >= 0 && at + 1 < actions.size() ? actions.at(at + 1) : nullptr, action);
}

} // namespace

void TfrPellor_Main::wireFactory()
{
    auto make = [this](QAction *&a, const char *name, const QString &caption, const QString &hint,
                       QStyle::StandardPixmap icon) {
        a = new QAction(style()->standardIcon(icon), caption, this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        a->setStatusTip(hint);
        a->setProperty("Hint", hint);
        addAction(a);
    };
    make(actFactoryExport, "actFactoryExport", QStringLiteral("导出给工厂报价…"),
         QStringLiteral("把询价单导出为工厂填写报价的Excel文件"), QStyle::SP_ArrowRight);
    make(actFactoryImport, "actFactoryImport", QStringLiteral("导入工厂报价…"),
         QStringLiteral("导入工厂填好报价的Excel文件，核对后更新商品清单"), QStyle::SP_ArrowLeft);

    // Beside the Excel button above the goods grid ...
    if (auto *bar = goodsLines->widget()->findChild<QToolBar *>(QStringLiteral("tbGoods"))) {
        placeAfter(bar, goodsLines->actExcel, actFactoryExport);
        placeAfter(bar, actFactoryExport, actFactoryImport);
    }
    // ... and in the action menu right after the goods intake.
    if (mnuAction) {
        QAction *intake = menuItemFor(goodsLines->actImport);
        const QList<QAction *> items = mnuAction->actions();
        const int at = items.indexOf(intake ? intake : goodsLines->actImport);
        QAction *before = at >= 0 && at + 1 < items.size() ? items.at(at + 1) : nullptr;
        for (QAction *command : {actFactoryExport, actFactoryImport}) {
            QAction *item = addMenuItem(mnuAction, command);
            mnuAction->removeAction(item);
            mnuAction->insertAction(before, item);
        }
    }
    connect(actFactoryExport, &QAction::triggered, this, [this] { runCommand([this] { actFactoryExportExecute(); }); });
    connect(actFactoryImport, &QAction::triggered, this, [this] { runCommand([this] { actFactoryImportExecute(); }); });
}

bool TfrPellor_Main::actFactoryExportExecute()
{
    if (!hasSheet())
        return false;
    goodsLines->postPending();
    editor::FactorySheet sheet;
    sheet.pellor = m_pellor;
    sheet.quoteNo = Query1->value(QStringLiteral("QuoteNo")).toString().trimmed();
    sheet.quoteDate = Query1->value(QStringLiteral("QuoteDate")).toDate();
    sheet.supplier = supplierText().trimmed();
    sheet.company = companyName();

    const QString suggested = QDir(lastFolder()).filePath(SafeFileName(sheet.quoteNo) + QStringLiteral("-工厂报价.xlsx"));
    QString path = ui::dialogs().saveFileName(this, QStringLiteral("导出给工厂报价"), suggested,
                                              QStringLiteral("Excel 工作簿 (*.xlsx)"));
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xlsx");

    db::DataSet &lines = *goodsLines->Query2;
    editor::FactoryPictures pictures(ADOConnection1, m_pellor);
    QString error;
    if (!editor::writeFactoryWorkbook(path, sheet, lines, [&](int row) { return pictures.forRow(lines, row); },
                                      &error)) {
        ui::warning(this, QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), error));
        return false;
    }
    rememberFolder(path);
    ui::info(this, QStringLiteral("询价单已导出到“%1”，请把它交给工厂填写报价。").arg(QDir::toNativeSeparators(path)));
    return true;
}

bool TfrPellor_Main::actFactoryImportExecute()
{
    if (!isEditing() || !goodsLines->Query2->isActive())
        return false;
    const QString path = ui::dialogs().openFileName(this, QStringLiteral("导入工厂报价"), lastFolder(),
                                                    QStringLiteral("Excel 工作簿 (*.xlsx *.xls);;所有文件 (*)"));
    if (path.isEmpty())
        return false;
    PageControl1->setCurrentWidget(TabSheet2);
    goodsLines->postPending();
    db::DataSet &lines = *goodsLines->Query2;

    editor::FactoryReview review;
    try {
        const std::unique_ptr<excel::Book> book = excel::Book::open(path);
        // The factory may have added sheets of its own: ours is the one with the marker.
        int index = 0;
        for (int i = 0; i < book->sheetCount(); ++i)
            if (excel::displayText(book->sheet(i).value(editor::FactoryLayout::MarkerRow, 1)).trimmed()
                == editor::factoryMarker()) {
                index = i;
                break;
            }
        review = editor::readFactoryReview(book->sheet(index), m_pellor,
                                           Query1->value(QStringLiteral("QuoteNo")).toString(), lines);
    } catch (const excel::BookError &e) {
        ui::warning(this, e.text());
        return false;
    } catch (const editor::FactoryRefusal &r) {
        ui::messageBox(this, r.text(), QStringLiteral("提示"), ui::Style::Ok | ui::Style::IconWarning);
        return false;
    }
    rememberFolder(path);
    review.fileName = path;
    if (review.lines.isEmpty()) {
        ui::info(this, QStringLiteral("工厂报价与询价单相同，没有需要导入的改动。"));
        return false;
    }
    if (!editor::TfrFactoryReview::review(this, review))
        return false;
    QStringList refused;
    editor::applyFactoryReview(review, lines, &refused);
    if (!refused.isEmpty())
        ui::info(this, QStringLiteral("以下数据未能导入：\n") + refused.join(QLatin1Char('\n')));
    return true;
}

} // namespace pellor
