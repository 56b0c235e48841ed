// The editor's goods intake: the import command, the add-goods button above the
// lines and the GoodsNo column's button all ask where the goods come from and
// then run the goods picker (the goods master) or the copy from another inquiry
// sheet or export quotation. The intake windows live in intake/ and are reached
// through frame/ModuleWindows.h; they append lines straight into Query2, where
// the lines stay pending until the header is saved, as every line does.
#include "editor/PellorGoodsLines.h"
#include "editor/TfrPellor_Main.h"

#include "frame/ModuleWindows.h"
#include "platform/db/DataSet.h"

#include <QAction>
#include <QTabWidget>

#include <stdexcept>

namespace pellor {

namespace {

constexpr int SourceGoods = 101;

// The goods-lines flags end as the editor keeps them, however the intake ends:
// bulk fill off, goods lookup on.
class IntakeFlags {
public:
    explicit IntakeFlags(PellorGoodsLines &lines) : m_lines(lines) { m_lines.setBulkFill(true); }
    ~IntakeFlags()
    {
        m_lines.setGoodsLookup(true);
        m_lines.setBulkFill(false);
    }
    IntakeFlags(const IntakeFlags &) = delete;
    IntakeFlags &operator=(const IntakeFlags &) = delete;

private:
    PellorGoodsLines &m_lines;
};

template <typename F>
F registered(F f, const char *window)
{
    if (!f)
        throw std::runtime_error(std::string("no window registered for ") + window);
    return f;
}

} // namespace

void TfrPellor_Main::wireImport()
{
    const auto intake = [this] { runCommand([this] { actImportExecute(); }); };
    connect(goodsLines->actImport, &QAction::triggered, this, intake);
    // The add-goods button acts only while the header is being edited; the
    // GoodsNo button's own rule is the grid's (its buttons work while editable).
    connect(goodsLines->actAddGoods, &QAction::triggered, this, [this, intake] {
        if (isEditing())
            intake();
    });
    connect(goodsLines, &PellorGoodsLines::importRequested, this, intake);
}

void TfrPellor_Main::actImportExecute()
{
    db::DataSet *lines = goodsLines->Query2;
    if (!lines->isActive())
        return;
    IntakeFlags flags(*goodsLines);
    PageControl1->setCurrentWidget(TabSheet2);
    int source = 0;
    if (!registered(frame::IntakeWindows::goodsSource(), "TfrPellor_SelectGoodsFrom")(this, source))
        return;
    if (source == SourceGoods) {
        // The picker sets only the goods number; the lookup completes each line.
        goodsLines->setGoodsLookup(true);
        registered(frame::IntakeWindows::pickGoods(), "TfrmPickGoods")(lines, m_user);
    } else {
        // Copied values are kept as they were, not replaced from the goods master.
        goodsLines->setGoodsLookup(false);
        registered(frame::IntakeWindows::addGoodsFrom(), "TfrAddPLGoodsFrom")(lines, m_user, source);
    }
}

} // namespace pellor
