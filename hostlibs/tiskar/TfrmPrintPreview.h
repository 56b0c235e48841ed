#pragma once
// The print preview of an inquiry sheet: the pages as they will print, the
// printer dialog, and "保存为PDF(&S)..." to a file the user chooses.
#include "hostlibs/tiskar/SheetPrinter.h"

#include <QPrintPreviewDialog>

class QAction;

namespace pellor::tiskar {

class TfrmPrintPreview : public QPrintPreviewDialog {
    Q_OBJECT
public:
    TfrmPrintPreview(const SheetData &sheet, const QString &company, QWidget *parent = nullptr);

    // Asks for a file and writes the PDF there; false when cancelled.
    bool saveAsPdf();
    // Pages of the last rendering.
    int pages() const { return m_pages; }

    QAction *actSavePdf = nullptr;

private:
    void paint(QPrinter *printer);

    SheetData m_sheet;
    QString m_company;
    int m_pages = 0;
};

} // namespace pellor::tiskar
