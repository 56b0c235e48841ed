// The editor's Excel button: the goods grid handed to the Excel import
// (intake's TfrReadExcel, reached through frame::ExcelImport). The appended rows
// go through the lines' own rules (new key, goods lookup, carton volume) and
// stay in the client with the other line changes until the header is saved.
#include "editor/BandedGrid.h"
#include "editor/PellorGoodsLines.h"
#include "editor/TfrPellor_Main.h"

#include "frame/ModuleWindows.h"
#include "platform/db/DataSet.h"

#include <QAction>

namespace pellor {

namespace {

class GoodsImportGrid : public frame::ImportGrid {
public:
    explicit GoodsImportGrid(PellorGoodsLines &lines) : m_lines(lines) {}

    QList<frame::ImportColumn> visibleColumns() const override
    {
        QList<frame::ImportColumn> out;
        editor::BandedGrid *grid = m_lines.dgGoods;
        if (!grid)
            return out;
        for (const QString &key : grid->shownColumns()) {
            // Columns shown for reading only (the price comparison) are no place for data.
            if (!m_lines.Query2->findField(key))
                continue;
            const int column = grid->columnOfKey(key);
            QString caption = column >= 0 && grid->sourceModel()
                                  ? grid->sourceModel()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()
                                  : key;
            out.append({key, caption.isEmpty() ? key : caption});
        }
        return out;
    }
    db::DataSet *dataSet() const override { return m_lines.Query2; }
    QString settingsKey() const override { return QStringLiteral("QuantityGrid_Gift"); }
    QWidget *ownerWidget() const override { return m_lines.widget() ? m_lines.widget()->window() : nullptr; }

private:
    PellorGoodsLines &m_lines;
};

} // namespace

void TfrPellor_Main::wireExcel()
{
    connect(goodsLines->actExcel, &QAction::triggered, this, [this] { runCommand([this] { actExcelExecute(); }); });
}

void TfrPellor_Main::actExcelExecute()
{
    if (!isEditing() || !frame::ExcelImport::has())
        return;
    PageControl1->setCurrentWidget(TabSheet2);
    GoodsImportGrid grid(*goodsLines);
    frame::ExcelImport::run(grid);
}

} // namespace pellor
