/*
 * Shows an inquiry sheet in Qt's print preview dialog and adds a toolbar action that saves the
 * same sheet as a PDF file. The dialog's printer is set to A4 landscape with 10 mm margins before
 * any page is painted. Each time the dialog asks for pages, paint() renders the stored sheet copy
 * through renderSheet and records the page count. saveAsPdf() renders the same copy into a file
 * the user picks. Rendering errors from either path are shown as warnings and do not close the
 * dialog.
 */
#include "hostlibs/tiskar/TfrmPrintPreview.h"

#include "platform/ui/DialogService.h"

#include <QAction>
#include <QDir>
#include <QPageLayout>
#include <QRegularExpression>
#include <QPageSize>
#include <QPrinter>
#include <QStandardPaths>
#include <QStyle>
#include <QToolBar>

namespace pellor::tiskar {

namespace {

// Fixes the layout the preview and the printed copy share; the caller gets the same printer back
// so the call can be used inline.
QPrinter *preparedPrinter(QPrinter *printer)
{
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Landscape);
    printer->setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    return printer;
}

} // namespace

TfrmPrintPreview::TfrmPrintPreview(const SheetData &sheet, const QString &company, QWidget *parent)
    : QPrintPreviewDialog(parent), m_sheet(sheet), m_company(company)
{
    // Done before paintRequested is connected, so the first rendering is already laid out on A4
    // landscape.
    preparedPrinter(printer());
    setObjectName(QStringLiteral("TfrmPrintPreview"));
    const QString no = m_sheet.header.value(QStringLiteral("QuoteNo")).toString().trimmed();
    setWindowTitle(QStringLiteral("打印预览 - 询价单 %1").arg(no));
    printer()->setDocName(QStringLiteral("询价单 %1").arg(no));
    connect(this, &QPrintPreviewDialog::paintRequested, this, &TfrmPrintPreview::paint);

    actSavePdf = new QAction(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("保存为PDF(&S)..."), this);
    actSavePdf->setObjectName(QStringLiteral("actSavePdf"));
    actSavePdf->setToolTip(QStringLiteral("保存为PDF文件"));
    connect(actSavePdf, &QAction::triggered, this, [this] { saveAsPdf(); });
    // The action goes on the first toolbar the dialog holds; if none is found it still exists and
    // can be triggered from code.
    if (QToolBar *bar = findChild<QToolBar *>()) {
        bar->addSeparator();
        bar->addAction(actSavePdf);
    }
    resize(1000, 720);
}

void TfrmPrintPreview::paint(QPrinter *printer)
{
    try {
        // When rendering throws, m_pages keeps the count from the last successful rendering.
        m_pages = renderSheet(m_sheet, *printer, m_company);
    } catch (const std::exception &e) {
        ui::warning(this, QString::fromUtf8(e.what()));
    }
}

bool TfrmPrintPreview::saveAsPdf()
{
    QString name = m_sheet.header.value(QStringLiteral("QuoteNo")).toString().trimmed();
    // Each run of characters other than Unicode word characters and hyphens becomes one
    // underscore, so "Q 2/01" gives "询价单_Q_2_01.pdf".
    name.replace(QRegularExpression(QStringLiteral("[^\\w\\-]+"), QRegularExpression::UseUnicodePropertiesOption),
                 QStringLiteral("_"));
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString file = ui::dialogs().saveFileName(this, QStringLiteral("保存为PDF"),
                                              QDir(dir).filePath(QStringLiteral("询价单_%1.pdf").arg(name)),
                                              QStringLiteral("PDF 文件 (*.pdf)"));
    if (file.isEmpty())
        return false;
    // The check ignores case, so "sheet.PDF" is kept as it is, while "sheet" becomes "sheet.pdf".
    if (!file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        file += QStringLiteral(".pdf");
    try {
        // The page count is not recorded here; pages() keeps reporting the preview's last
        // rendering.
        renderSheet(m_sheet, file, m_company);
    } catch (const std::exception &e) {
        ui::warning(this, QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

} // namespace pellor::tiskar
