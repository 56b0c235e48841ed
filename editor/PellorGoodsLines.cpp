/*
 * Keeps the goods lines of one inquiry sheet (PELLORGOODS rows of one PELLOR id) in a
 * batch-updated dataset, Query2, and shows them in a banded grid through a DataSetModel that the
 * price comparison also decorates. Dataset events carry the line rules. A new line gets its keys
 * and is posted and numbered at once, or numbered when held views are released. A typed goods
 * number pulls the product's details through qProduct, and pack sizes recompute the volume. The
 * owner calls reopen for a sheet, setEditable, and then applyUpdates or cancelUpdates. Grid layout
 * and fill-all choices are saved per user.
 */
#include "editor/PellorGoodsLines.h"

#include "editor/BandedGrid.h"
#include "editor/PriceComparison.h"
#include "frame/Colors.h"
#include "frame/CreationWindows.h"
#include "frame/HostLibs.h"
#include "frame/SharedRoutines.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/QuietViews.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/Field.h"
#include "platform/os/Os.h"
#include "platform/settings/Settings.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pellor {

namespace {

// Lines come in IndexNo order, so the dataset's row order is the number order that renumberLines
// relies on until actResortExecute sets an explicit sort.
const QString kLinesSql = QStringLiteral("SELECT * FROM PELLORGOODS WHERE PELLOR = :PELLOR ORDER BY IndexNo");
// Goods numbers are typed in any letter case; the expression index on
// UPPER(GoodsNo) serves this on both backends.
const QString kGoodsKeySql = QStringLiteral("SELECT Goods FROM Goods WHERE UPPER(GoodsNo) = UPPER(:GoodsNo) LIMIT 1");
// One goods row with the key columns already turned into names. PackVolume comes
// last: it is copied after the carton dimensions, whose arrival recomputes it.
const QString kProductSql = QStringLiteral(
    "SELECT G.Goods, G.GoodsNo, G.NGoodsNo, G.FGoodsNo, G.GoodsCName, G.GoodsEName, G.UnitCost,"
    " G.GoodsL, G.GoodsW, G.GoodsH, G.GoodsNet, G.InnerL, G.InnerW, G.InnerH,"
    " G.PackL, G.PackW, G.PackH, G.PackNet, G.PackGross, G.Package,"
    " G.InnerQty, G.MiddleQty, G.OutterQty, G.SetQty, G.Measure,"
    " G.NullField1, G.NullField2, G.NullField3, G.NullField4, G.Remark,"
    " G.MinQty AS MinQuantity,"
    " (SELECT CName FROM Unit WHERE Usys = 0 AND Unit = G.Unit) AS Unit,"
    " (SELECT Name FROM Color WHERE Color = G.Color) AS Color,"
    " (SELECT CName FROM Material WHERE Material = G.Material) AS Material,"
    " (SELECT CName FROM PackMaterial WHERE PackMaterial = G.GoodsMat) AS GoodsMat,"
    " (SELECT CName FROM PackMaterial WHERE PackMaterial = G.InnerMat) AS InnerMat,"
    " (SELECT CName FROM PackMaterial WHERE PackMaterial = G.MiddleMat) AS MiddleMat,"
    " (SELECT CName FROM PackMaterial WHERE PackMaterial = G.OutterMat) AS OutterMat,"
    " (SELECT Code FROM Nfirm WHERE Nfirm = G.Nfirm) AS NfirmCode,"
    " G.PackVolume"
    " FROM Goods G WHERE G.Goods = :Goods");

// `field` is a dataset column name and `label` a UTF-8 display text; the same pair type also
// carries sample contents in kUsualContents.
struct ColumnSpec {
    const char *field;
    const char *label;
};

// The grid's columns with their labels, in the designed order.
const ColumnSpec kColumns[] = {
    {"IndexNo", "序号"},        {"GoodsNo", "货号"},          {"FGoodsNo", "客户货号"},
    {"UnitCost", "采购价"},     {"Quantity", "数量"},         {"MinQuantity", "最低订量"},
    {"SetQty", "套几"},         {"GoodsEName", "英文品名"},   {"GoodsCName", "中文品名"},
    {"Package", "包装说明"},    {"Measure", "产品规格 "},     {"Material", "材质"},
    {"GoodsMat", "产品包材"},   {"GoodsL", "件长"},           {"GoodsW", "件宽"},
    {"GoodsH", "件高"},         {"GoodsNet", "件净重"},       {"InnerMat", "内盒材质"},
    {"InnerQty", "内盒件数"},   {"InnerL", "内盒长"},         {"InnerW", "内盒宽"},
    {"InnerH", "内盒高"},       {"MiddleMat", "中盒材质"},    {"MiddleQty", "中盒件数"},
    {"OutterMat", "外箱材质"},  {"OutterQty", "装箱率"},      {"PackL", "箱长"},
    {"PackW", "箱宽"},          {"PackH", "箱高"},            {"PackNet", "箱净重"},
    {"PackGross", "箱毛重"},    {"PackVolume", "材积"},       {"Color", "颜色"},
    {"Sampled", "送样"},        {"Remark", "备注"},           {"NullField1", "空白列1"},
    {"NullField2", "空白列2"},  {"NullField3", "空白列3"},    {"NullField4", "空白列4"},
    {"Unit", "单位"},
};

// Labels of the line columns the grid does not show.
const ColumnSpec kOtherLabels[] = {
    {"NGoodsNo", "厂家货号"},
};

// The model and the grid are both given this list, so they share one column order: the line
// columns as designed, followed by the price comparison's own columns.
QStringList gridColumns()
{
    QStringList out;
    for (const ColumnSpec &c : kColumns)
        out.append(QString::fromLatin1(c.field));
    out.append(PriceComparison::columnKeys());
    return out;
}

// Each band groups columns under a caption; bands built with `visible` false start hidden until
// the user shows them.
QList<editor::GridBand> designedBands()
{
    auto band = [](const char *caption, std::initializer_list<const char *> cols, bool visible = true) {
        editor::GridBand b;
        b.caption = QString::fromUtf8(caption);
        for (const char *c : cols)
            b.columns.append(QString::fromLatin1(c));
        b.visible = visible;
        return b;
    };
    return {
        band("货号", {"IndexNo", "GoodsNo", "FGoodsNo"}),
        band("价格", {"UnitCost", "Quantity", "MinQuantity"}),
        band("产品", {"SetQty", "GoodsEName", "GoodsCName", "Package", "Measure", "Material", "GoodsMat",
                      "GoodsL", "GoodsW", "GoodsH", "GoodsNet"}),
        band("内盒", {"InnerMat", "InnerQty", "InnerL", "InnerW", "InnerH"}, false),
        band("中盒", {"MiddleMat", "MiddleQty"}, false),
        band("外箱", {"OutterMat", "OutterQty", "PackL", "PackW", "PackH", "PackNet", "PackGross",
                      "PackVolume"}),
        band("其它", {"Color", "Sampled", "Remark", "NullField1", "NullField2", "NullField3",
                      "NullField4"}),
        // The price comparison: hidden until the user shows it.
        editor::GridBand{PriceComparison::bandCaption(), PriceComparison::columnKeys(), false},
    };
}

// Columns hidden inside otherwise visible bands in the designed layout; the user can show them and
// restoreLayout may override this.
QSet<QString> designedHidden()
{
    return {QStringLiteral("FGoodsNo"),   QStringLiteral("Quantity"),   QStringLiteral("SetQty"),
            QStringLiteral("GoodsEName"), QStringLiteral("Package"),    QStringLiteral("Material"),
            QStringLiteral("GoodsMat"),   QStringLiteral("GoodsH"),     QStringLiteral("InnerH"),
            QStringLiteral("OutterQty"),  QStringLiteral("PackNet"),    QStringLiteral("PackGross"),
            QStringLiteral("Color"),      QStringLiteral("NullField1"), QStringLiteral("NullField2"),
            QStringLiteral("NullField3"), QStringLiteral("NullField4")};
}

// What a column usually holds, at its longest: the designed widths are measured
// from these in the grid's font, so that a larger font or another script does
// not cut a packing material or a goods number.
const ColumnSpec kUsualContents[] = {
    {"IndexNo", "999"},
    {"GoodsNo", "JT10443-AB"},
    {"FGoodsNo", "C123456-AB"},
    {"UnitCost", "12,345.67"},
    {"Quantity", "100,000"},
    {"MinQuantity", "10,000"},
    {"SetQty", "6PCS/SET"},
    {"GoodsEName", "STAINLESS STEEL MUG, LARGE"},
    {"GoodsCName", "不锈钢保温杯（大号）"},
    {"Package", "每个入PE袋，12个入一内盒"},
    {"Measure", "直径8.5x高12.5CM"},
    {"Material", "不锈钢"},
    {"GoodsMat", "三层瓦楞纸箱"},
    {"GoodsL", "999.9"}, {"GoodsW", "999.9"}, {"GoodsH", "999.9"},
    {"GoodsNet", "99.99"},
    {"InnerMat", "三层瓦楞纸箱"},
    {"InnerQty", "999"},
    {"InnerL", "999.9"}, {"InnerW", "999.9"}, {"InnerH", "999.9"},
    {"MiddleMat", "三层瓦楞纸箱"},
    {"MiddleQty", "999"},
    {"OutterMat", "三层瓦楞纸箱"},
    {"OutterQty", "999"},
    {"PackL", "999.9"}, {"PackW", "999.9"}, {"PackH", "999.9"},
    {"PackNet", "999.99"}, {"PackGross", "999.99"},
    {"PackVolume", "9.999"},
    {"Color", "粉红色"},
    {"Sampled", ""},
    {"Remark", "请按确认样颜色生产"},
    {"NullField1", "备用内容"}, {"NullField2", "备用内容"}, {"NullField3", "备用内容"},
    {"NullField4", "备用内容"},
    {"Unit", "立方英尺"},
};

// Each column's designed width is the grid's width for its sample text. Price comparison columns
// take their sample from PriceComparison so they follow the same rule.
QHash<QString, int> designedWidths(const editor::BandedGrid &grid)
{
    QHash<QString, int> w;
    for (const ColumnSpec &c : kUsualContents) {
        const QString key = QString::fromLatin1(c.field);
        w.insert(key, grid.widthForContent(key, QString::fromUtf8(c.label)));
    }
    for (const QString &key : PriceComparison::columnKeys())
        w.insert(key, grid.widthForContent(key, PriceComparison::usualContent(key)));
    return w;
}

// Only these columns get the "fill all rows" toggle in their header menu.
const QStringList kPickerColumns = {QStringLiteral("Unit"),      QStringLiteral("Material"),
                                    QStringLiteral("GoodsMat"),  QStringLiteral("InnerMat"),
                                    QStringLiteral("MiddleMat"), QStringLiteral("OutterMat"),
                                    QStringLiteral("Color")};

// Case-insensitive comparison against a Latin-1 literal, used because field names arrive in
// whatever case the dataset or caller gives.
bool sameName(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The flags are set around a bulk operation and end as the window keeps them:
// bulk-fill off, goods-lookup on, whatever happened in between.
class FlagsAround {
public:
    // Restoring fixed values rather than the previous ones means nested or repeated use always
    // leaves bulk-fill off and goods-lookup on.
    FlagsAround(PellorGoodsLines &lines, bool bulkFill, bool goodsLookup) : m_lines(lines)
    {
        m_lines.setBulkFill(bulkFill);
        m_lines.setGoodsLookup(goodsLookup);
    }
    ~FlagsAround()
    {
        m_lines.setBulkFill(false);
        m_lines.setGoodsLookup(true);
    }

private:
    PellorGoodsLines &m_lines;
};

// Perceived brightness on the 0–255 scale from the usual red, green and blue weights;
// highlightTextColor compares these values.
double luminance(const QColor &c)
{
    return 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue();
}

// Modal editor for a multi-line field; on Cancel `text` is left untouched and false is returned.
// The dialog is parented to the anchor's top-level window, or to nothing when there is no anchor.
bool defaultMemoDialog(QWidget *anchor, const QString &caption, QString &text)
{
    QDialog dlg(anchor ? anchor->window() : nullptr);
    dlg.setWindowTitle(caption);
    auto *layout = new QVBoxLayout(&dlg);
    auto *memo = new QPlainTextEdit(&dlg);
    memo->setPlainText(text);
    layout->addWidget(memo);
    auto *buttons = new QDialogButtonBox(&dlg);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(buttons);
    dlg.resize(420, 260);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    text = memo->toPlainText();
    return true;
}

} // namespace

// ---------------------------------------------------------------------------

QString goodsKeyStatement()
{
    // Gives other parts of the editor the same case-insensitive goods-number lookup that this file
    // uses.
    return kGoodsKeySql;
}

double RoundTo(double x, int digits)
{
    // Zero, negatives, NaN (the comparison fails) and infinities come back unchanged, so only
    // positive finite values are rounded.
    if (!(x > 0) || std::isinf(x))
        return x;
    if (digits < 0)
        digits = 0;
    // The decimal value the user sees decides, not the binary one: 25 x 25 x 20 cm
    // is 0.0125 m3 to a clerk, while the product in binary lies just below it and
    // would round down. That value is x to 15 significant digits (as many as a
    // double always holds), which takes off the last-bit error of the product.
    char buf[40];
    // "%.14e" prints one digit, a point and 14 more, so the mantissa has 15 significant digits.
    const int n = std::snprintf(buf, sizeof buf, "%.14e", x);   // d.dddddddddddddde+XX
    if (n <= 0 || n >= int(sizeof buf))
        return x;
    const char *e = std::strchr(buf, 'e');
    if (!e)
        return x;
    // Example: x = 0.0125 prints as 1.25000000000000e-02, giving exponent -2 and mantissa
    // "125000000000000".
    const int exponent = std::atoi(e + 1);
    QByteArray mantissa(buf, int(e - buf));
    mantissa.remove(1, 1);                                     // the 15 digits
    // Digit i weighs 10^(exponent - i); the decimals kept end at digit `kept` - 1.
    const int kept = exponent + digits + 1;
    if (kept >= int(mantissa.size()))
        return std::strtod(buf, nullptr);                      // nothing to cut off
    if (kept < 0)
        return 0.0;                                            // below half the last place
    // Halves round away from zero, as fixed-point formatting does.
    qint64 units = kept == 0 ? 0 : mantissa.left(kept).toLongLong();
    if (mantissa.at(kept) >= '5')
        ++units;
    // Read back as decimal text, so the result is the double nearest that decimal.
    const QByteArray text = QByteArray::number(units) + "e-" + QByteArray::number(digits);
    return std::strtod(text.constData(), nullptr);
}

void renumberLines(db::DataSet &lines)
{
    // Nothing is done on a closed or empty dataset, so callers need not check.
    if (!lines.isActive() || lines.isEmpty())
        return;
    db::Field *indexNo = lines.fieldByName(QStringLiteral("IndexNo"));
    // An open edit is posted first, so the bookmark and the row values read below reflect it.
    lines.post();
    const db::DataSet::Bookmark back = lines.bookmark();
    {
        // While the views are held, the grid is not told of each scroll and edit.
        db::QuietViews quiet(lines);
        // The lines numbered 1, 2, 3 ... from the top keep their numbers without
        // the cursor visiting them: a line appended at the end visits only itself.
        const int at = indexNo->index();
        const int count = lines.recordCount();
        int row = 0;
        while (row < count) {
            const QVariant v = lines.valueAt(row, at);
            if (!v.isValid() || v.isNull() || v.toLongLong() != row + 1)
                break;
            ++row;
        }
        // n starts at the count of correct leading lines, so the first line visited gets row + 1;
        // in the example row 2 gets 3 and row 3 gets 4.
        qint64 n = row;
        if (row < count)
            lines.setRecNo(row);
        while (row < count && !lines.eof()) {
            ++n;
            // An unchanged number is left alone: the batch then writes only the
            // lines whose number really changed.
            if (indexNo->isNull() || indexNo->asInt() != n) {
                lines.edit();
                indexNo->setValue(n);
                lines.post();
            }
            lines.next();
        }
        // The cursor goes back to the line it was on before numbering began.
        lines.gotoBookmark(back);
    }
}

// ---------------------------------------------------------------------------

PellorGoodsLines::PellorGoodsLines(db::Connection *connection, QWidget *parentWidget, QObject *parent)
    : QObject(parent ? parent : parentWidget), m_connection(connection)
{
    // Changes are kept locally and written only by updateBatch, with PLGoods as the key of each
    // written row.
    Query2 = new db::DataSet(connection, this);
    Query2->setObjectName(QStringLiteral("Query2"));
    Query2->setSql(kLinesSql);
    Query2->setUpdateTable(QStringLiteral("PellorGoods"), {QStringLiteral("PLGoods")});
    Query2->setLockType(db::LockType::BatchOptimistic);

    // qProduct is reopened for every goods-number lookup with the goods key as its parameter.
    qProduct = new db::DataSet(connection, this);
    qProduct->setObjectName(QStringLiteral("qProduct"));
    qProduct->setSql(kProductSql);

    Query2->onNewRecord.connect(this, [this](db::DataSet &ds) { Query2NewRecord(ds); });
    // The insert rule runs on the scroll that enters Insert state. m_inserting stops the post and
    // renumbering inside Query2AfterInsert from running it again.
    Query2->afterScroll.connect(this, [this](db::DataSet &ds) {
        if (ds.state() == db::DataSetState::Insert && !m_inserting)
            Query2AfterInsert();
    });
    // Deletes renumber at once, but not while an insert is being posted and numbered.
    Query2->afterDelete.connect(this, [this](db::DataSet &ds) {
        if (!m_inserting)
            renumberLines(ds);
    });
    Query2->onFieldChange.connect(this, [this](db::Field &f) { Query2FieldChange(f); });
    // Views held over a batch of appends are told with a reset at its end.
    connect(Query2, &db::DataSet::layoutReset, this, [this] { renumberHeldLines(); });

    model = new db::DataSetModel(Query2, this);
    model->setColumns(gridColumns());
    m_compare = new PriceComparison(connection, Query2, this);
    m_compare->attach(model);
    connect(Query2, &db::DataSet::layoutReset, this, [this] { m_compare->fetchPending(); });
    // Every cell's extra roles pass through decorate, so the model holds a callback into this
    // object; both teardown paths clear it.
    model->decorate = [this](int row, int column, int role) { return decorate(row, column, role); };

    // memoDialog is a replaceable function; dgGoodsButtonClick calls it only when it is set.
    memoDialog = defaultMemoDialog;
    buildWidgets(parentWidget);
    // Lines start read-only until the owner makes the sheet editable.
    setEditable(false);
}

PellorGoodsLines::~PellorGoodsLines()
{
    // If the grid still exists, its destroy callback is cleared so it cannot call back into a
    // half-destroyed object, and the layout is saved here instead.
    if (dgGoods) {
        dgGoods->aboutToBeDestroyed = nullptr;
        saveLayout();
    }
    model->decorate = nullptr;
}

void PellorGoodsLines::gridDestroyed()
{
    // The window's widgets go before this object: keep the layout, then stop
    // talking to the grid.
    saveLayout();
    // Only Qt signal connections from Query2 to this object are dropped here; the dataset's own
    // event hooks stay connected.
    disconnect(Query2, nullptr, this, nullptr);
    model->decorate = nullptr;
    dgGoods = nullptr;
    // The anchor was a child of the grid's viewport and goes with it.
    m_cellAnchor = nullptr;
}

void PellorGoodsLines::buildWidgets(QWidget *parentWidget)
{
    m_panel = new QWidget(parentWidget);
    m_panel->setObjectName(QStringLiteral("pnlGoods"));
    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    auto *top = new QHBoxLayout;
    top->setSpacing(4);
    m_caption = new QLabel(QStringLiteral("报价单的商品清单："), m_panel);
    top->addWidget(m_caption);

    QStyle *st = m_panel->style();
    // An action with an empty text shows only its icon, and the hint then serves as its tooltip;
    // the hint is always the status tip.
    auto makeAction = [this](const QString &name, const QString &text, const QString &hint, const QIcon &icon) {
        auto *a = new QAction(icon, text, this);
        a->setObjectName(name);
        a->setToolTip(hint.isEmpty() ? text : hint);
        a->setStatusTip(hint);
        return a;
    };
    actAddGoods = makeAction(QStringLiteral("btnAddGoods"), QString(), QStringLiteral("插入产品..."),
                             st->standardIcon(QStyle::SP_FileDialogNewFolder));
    actExcel = makeAction(QStringLiteral("btnExcel"), QString(), QStringLiteral("导入Excel文件的数据"),
                          st->standardIcon(QStyle::SP_DialogOpenButton));
    actLookGoods = makeAction(QStringLiteral("actLookGoods"), QString(), QStringLiteral("查阅产品的详细资料"),
                              st->standardIcon(QStyle::SP_FileDialogContentsView));
    actResort = makeAction(QStringLiteral("actResort"), QString(),
                           QStringLiteral("按当前的显示顺序重新编号(&R)"),
                           st->standardIcon(QStyle::SP_BrowserReload));
    actCopyRecord = makeAction(QStringLiteral("actCopyRecord"), QString(),
                               QStringLiteral("复制并新增一条产品记录(&A)"),
                               st->standardIcon(QStyle::SP_FileIcon));
    actImport = makeAction(QStringLiteral("actImport"), QStringLiteral("引入(&G)"),
                           QStringLiteral("从不同来源添加询价单产品"), QIcon());
    actImport->setShortcut(QKeySequence(QStringLiteral("Ctrl+G")));
    // The import shortcut works anywhere in the window, not just while the grid has focus.
    actImport->setShortcutContext(Qt::WindowShortcut);

    navInsert = makeAction(QStringLiteral("navInsert"), QStringLiteral("+"), QStringLiteral("插入一条货号"), QIcon());
    navDelete = makeAction(QStringLiteral("navDelete"), QStringLiteral("−"), QStringLiteral("删除一条货号"), QIcon());
    navPost = makeAction(QStringLiteral("navPost"), QStringLiteral("✔"), QStringLiteral("提交编辑"), QIcon());
    navCancel = makeAction(QStringLiteral("navCancel"), QStringLiteral("✘"), QStringLiteral("取消编辑"), QIcon());

    m_commandBar = new QToolBar(m_panel);
    m_commandBar->setObjectName(QStringLiteral("tbGoods"));
    m_commandBar->setIconSize(QSize(16, 16));
    m_commandBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_commandBar->addAction(actAddGoods);
    m_commandBar->addAction(actExcel);
    m_commandBar->addSeparator();
    m_commandBar->addAction(actLookGoods);
    m_commandBar->addAction(actResort);
    m_commandBar->addAction(actCopyRecord);
    top->addWidget(m_commandBar);

    auto *nav = new QToolBar(m_panel);
    nav->setObjectName(QStringLiteral("DBNavigator1"));
    nav->setToolButtonStyle(Qt::ToolButtonTextOnly);
    nav->addAction(navInsert);
    nav->addAction(navDelete);
    nav->addAction(navPost);
    nav->addAction(navCancel);
    top->addWidget(nav);
    top->addStretch(1);
    layout->addLayout(top);

    m_splitter = new QSplitter(Qt::Horizontal, m_panel);
    // The grid sits first in a splitter, so setSidePanel can add a panel beside it.
    dgGoods = new editor::BandedGrid(m_splitter);
    dgGoods->setObjectName(QStringLiteral("dgGoods"));
    dgGoods->setStatusTip(QStringLiteral("按Insert键可以插入一条新的记录"));
    m_splitter->addWidget(dgGoods);
    layout->addWidget(m_splitter, 1);

    dgGoods->setSourceModel(model, gridColumns());
    for (const QString &c : {QStringLiteral("GoodsNo"), QStringLiteral("GoodsEName"), QStringLiteral("GoodsCName"),
                             QStringLiteral("Package"), QStringLiteral("Measure"), QStringLiteral("Material"),
                             QStringLiteral("GoodsMat"), QStringLiteral("InnerMat"), QStringLiteral("MiddleMat"),
                             QStringLiteral("OutterMat"), QStringLiteral("Color"), QStringLiteral("Remark")})
        dgGoods->setCellButton(c, editor::CellButton::Ellipsis);
    dgGoods->setCellButton(QStringLiteral("UnitCost"), editor::CellButton::DropDown);
    dgGoods->setCellButton(QStringLiteral("Unit"), editor::CellButton::DropDown);
    // The Sampled column shows a check box; the header click below flips it on every line.
    dgGoods->setCellButton(QStringLiteral("Sampled"), editor::CellButton::CheckBox);
    // After the buttons: a column's width leaves room for its button.
    dgGoods->setDesignedLayout(designedBands(), designedHidden(), designedWidths(*dgGoods));
    dgGoods->buttonEnabled = [this](const QString &key) { return isColumnButtonEnabled(key); };
    dgGoods->headerClick = [this](const QString &key) {
        if (m_editable && key.compare(QLatin1String("Sampled"), Qt::CaseInsensitive) == 0) {
            // A header click on Sampled is handled only while editable; true tells the grid that
            // the click was consumed, so presumably it is not also used for sorting.
            runGuarded([this] { toggleSampled(); });
            return true;
        }
        return false;
    };
    dgGoods->extendHeaderMenu = [this](QMenu *menu, const QString &key) {
        if (!kPickerColumns.contains(key, Qt::CaseInsensitive))
            return;
        menu->addSeparator();
        QAction *a = menu->addAction(QStringLiteral("选取时填充所有行"));
        a->setObjectName(QStringLiteral("actFillAll"));
        a->setCheckable(true);
        a->setChecked(fillAll(key));
        // The toggle writes straight into m_fillAll; saveLayout persists it later.
        connect(a, &QAction::toggled, this, [this, key](bool on) { setFillAll(key, on); });
    };
    // Returns the dataset row of the new line, or -1 when lines cannot be added. Append also posts
    // and numbers the line through the insert rule.
    dgGoods->appendRow = [this]() -> int {
        if (!m_editable || !Query2->isActive())
            return -1;
        int row = -1;
        runGuarded([this, &row] {
            Query2->append();
            row = Query2->recNo();
        });
        return row;
    };
    dgGoods->insertRow = [this] {
        if (m_editable && Query2->isActive())
            runGuarded([this] { Query2->insert(); });
    };
    dgGoods->deleteRow = [this] { runGuarded([this] { deleteCurrentLine(); }); };
    connect(dgGoods, &editor::BandedGrid::buttonClicked, this,
            [this](const QString &key, int) { runGuarded([this, key] { dgGoodsButtonClick(key); }); });

    // The grid's current cell and the dataset's current line follow each other.
    connect(dgGoods->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // m_syncing breaks the loop with syncGridToLine. Moving the dataset makes it move
                // the grid, which would otherwise move the dataset again.
                if (m_syncing || !current.isValid() || !Query2->isActive())
                    return;
                // The grid's row may be sorted or filtered, so it is mapped back to the dataset's
                // row before moving the cursor.
                const int row = dgGoods->sourceRow(current.row());
                if (row >= 0 && row != Query2->recNo()) {
                    m_syncing = true;
                    try {
                        // A move that fails, for example because the current line cannot be
                        // posted, is shown as a warning. The flag is reset either way.
                        Query2->setRecNo(row);
                    } catch (const std::exception &e) {
                        ui::warning(m_panel, QString::fromUtf8(e.what()));
                    }
                    m_syncing = false;
                }
            });
    // A value typed into a cell that the line cannot take (a word in a number
    // column) is refused in the cell; the user is told why.
    connect(model, &db::DataSetModel::editFailed, this, [this](const QString &message) {
        // postPending compares this counter before and after committing the cell editor to detect
        // a refused value.
        ++m_refusedEdits;
        ui::warning(m_panel, message);
    });
    connect(Query2, &db::DataSet::currentChanged, this, [this](int) { syncGridToLine(); });
    connect(Query2, &db::DataSet::stateChanged, this, [this] { updateActions(); });
    connect(Query2, &db::DataSet::layoutReset, this, [this] { syncGridToLine(); });

    // Every toolbar and navigator action runs through runGuarded, so errors are reported and the
    // actions' enabled state is refreshed after each one.
    auto guarded = [this](QAction *a, std::function<void()> fn) {
        connect(a, &QAction::triggered, this, [this, fn] { runGuarded(fn); });
    };
    guarded(actResort, [this] { actResortExecute(); });
    guarded(actCopyRecord, [this] { actCopyRecordExecute(); });
    guarded(actLookGoods, [this] { actLookGoodsExecute(); });
    guarded(navInsert, [this] { Query2->insert(); });
    guarded(navDelete, [this] { Query2->remove(); });
    guarded(navPost, [this] { Query2->post(); });
    guarded(navCancel, [this] { Query2->cancel(); });

    // The grid calls back just before it dies, so the layout can be saved while the grid still
    // exists.
    dgGoods->aboutToBeDestroyed = [this] { gridDestroyed(); };

    // A hidden child of the viewport, moved over the current cell so pickers and dialogs have a
    // widget at the cell's place to open near.
    m_cellAnchor = new QWidget(dgGoods->viewport());
    m_cellAnchor->setObjectName(QStringLiteral("cellAnchor"));
    m_cellAnchor->hide();

    // Runs last, after the designed layout is set, so stored user layout replaces the designed
    // one.
    restoreLayout();
}

void PellorGoodsLines::runGuarded(const std::function<void()> &fn)
{
    // The function runs through frame::RunReporting with the panel. Afterwards the actions are
    // refreshed, since the function may have changed the dataset's state or emptiness.
    frame::RunReporting(m_panel, fn);
    updateActions();
}

// A null panel is ignored. The grid keeps all extra width when the splitter grows, and the panel
// starts hidden for its owner to show.
void PellorGoodsLines::setSidePanel(QWidget *panel)
{
    if (!panel)
        return;
    m_splitter->addWidget(panel);
    m_splitter->setStretchFactor(0, 1);
    panel->hide();
}

void PellorGoodsLines::addCommand(QAction *action)
{
    // Commands of other parts of the editor go before the copy command, as designed.
    m_commandBar->insertAction(actCopyRecord, action);
}

// ---- lifecycle ------------------------------------------------------------------

void PellorGoodsLines::reopen(int pellorId)
{
    // m_pellor is set before the dataset opens, so new lines created later get this sheet's id.
    m_pellor = pellorId;
    Query2->close();
    // Clears the IndexNo sort a resort may have left, so the lines come back in the statement's
    // order.
    Query2->setSort({});
    Query2->setParam(QStringLiteral("PELLOR"), pellorId);
    // -1 matches no field count, so the next lookup rebuilds the product-to-line column map for
    // the freshly opened fields.
    m_productMapColumns = -1;
    m_renumberPending = false;   // what was held belonged to the lines closed here
    Query2->open();
    // Labels are set only after open, when the fields exist; columns the table lacks are skipped.
    for (const ColumnSpec &c : kColumns)
        if (db::Field *f = Query2->findField(QString::fromLatin1(c.field)))
            f->setDisplayLabel(QString::fromUtf8(c.label));
    for (const ColumnSpec &c : kOtherLabels)
        if (db::Field *f = Query2->findField(QString::fromLatin1(c.field)))
            f->setDisplayLabel(QString::fromUtf8(c.label));
    applyFormats();
    m_compare->load(pellorId);
    syncGridToLine();
    updateActions();
}

void PellorGoodsLines::close()
{
    // The comparison is cleared while the lines are still open.
    m_compare->clear();
    Query2->close();
    qProduct->close();
    updateActions();
}

void PellorGoodsLines::postPending()
{
    // Text still open in a cell editor is part of the line: a save started from a
    // toolbar button or a shortcut leaves the editor open.
    if (dgGoods) {
        // A refused value bumps m_refusedEdits through editFailed. The save is then stopped with
        // db::Abort rather than posting the line without the value.
        const int refused = m_refusedEdits;
        dgGoods->commitEdit();
        if (m_refusedEdits != refused)
            throw db::Abort();   // the user has been told why the cell was refused
    }
    // Only an edit or insert still open is posted; a browsing dataset is left as is.
    if (Query2->isActive() && Query2->isEditing())
        Query2->post();
}

void PellorGoodsLines::applyUpdates()
{
    // Nothing happens while the lines are closed; otherwise the open cell and line are posted
    // before the whole batch is written.
    if (!Query2->isActive())
        return;
    postPending();
    Query2->updateBatch();
}

void PellorGoodsLines::cancelUpdates()
{
    // The cell editor is discarded even when the dataset is closed. The batch cancel then drops
    // every change since the last write.
    if (dgGoods)
        dgGoods->discardEdit();
    if (!Query2->isActive())
        return;
    if (Query2->isEditing())
        Query2->cancel();
    Query2->cancelBatch();
    updateActions();
}

bool PellorGoodsLines::hasPending() const
{
    // Covers both the line being edited now and posted changes not yet written by updateBatch.
    return Query2->isActive() && (Query2->isEditing() || Query2->hasPendingUpdates());
}

void PellorGoodsLines::setEditable(bool editable)
{
    m_editable = editable;
    model->setReadOnly(!editable);
    // The grid is repainted because its cell buttons are enabled through isColumnButtonEnabled,
    // which reads m_editable.
    if (dgGoods)
        dgGoods->viewport()->update();
    updateActions();
}

void PellorGoodsLines::updateActions()
{
    const bool active = Query2->isActive();
    const bool editing = active && Query2->isEditing();
    actResort->setEnabled(m_editable);
    actCopyRecord->setEnabled(m_editable);
    // Looking up a product's details only reads, so it stays available on a read-only sheet.
    actLookGoods->setEnabled(true);
    // The goods intake and the Excel import (the editor runs them) add lines only
    // while the header is edited.
    actImport->setEnabled(m_editable);
    actAddGoods->setEnabled(m_editable);
    actExcel->setEnabled(m_editable);
    navInsert->setEnabled(m_editable && active);
    // Deleting needs at least one line; post and cancel need an open edit.
    navDelete->setEnabled(m_editable && active && !Query2->isEmpty());
    navPost->setEnabled(m_editable && editing);
    navCancel->setEnabled(m_editable && editing);
}

void PellorGoodsLines::applyPreferences(const GoodsLinePreferences &prefs)
{
    m_prefs = prefs;
    applyFormats();
    if (dgGoods)
        dgGoods->viewport()->update();
}

void PellorGoodsLines::applyFormats()
{
    // Formats live on the fields, which exist only while the lines are open; reopen calls this
    // again after opening.
    if (!Query2->isActive())
        return;
    auto set = [this](const char *field, const QString &format) {
        if (db::Field *f = Query2->findField(QString::fromLatin1(field)))
            f->setDisplayFormat(format);
    };
    if (m_prefs.displayByFormat) {
        set("MinQuantity", m_prefs.qtyFormat);
        set("Quantity", m_prefs.qtyFormat);
        set("UnitCost", m_prefs.amountFormat);
        for (const char *f : {"GoodsL", "GoodsW", "GoodsH"})
            set(f, m_prefs.goodsLenFormat);
        for (const char *f : {"PackL", "PackW", "PackH"})
            set(f, m_prefs.packLenFormat);
        set("GoodsNet", m_prefs.goodsWgtFormat);
        set("PackNet", m_prefs.packWgtFormat);
        set("PackGross", m_prefs.packWgtFormat);
        set("PackVolume", m_prefs.packVolFormat);
    } else {
        // The formats the form itself gives these fields.
        set("UnitCost", QStringLiteral(",##0.000"));
        set("Quantity", QStringLiteral(",##0.000"));
        set("MinQuantity", QStringLiteral(",##0.00"));
        for (const char *f : {"GoodsL", "GoodsW", "GoodsH", "PackL", "PackW", "PackH", "GoodsNet", "PackNet",
                              "PackGross", "PackVolume"})
            set(f, QString());
    }
    // dataChanged over the whole model makes every attached view redraw with the new formats.
    if (model->rowCount() > 0 && model->columnCount() > 0)
        emit model->dataChanged(model->index(0, 0),
                                model->index(model->rowCount() - 1, model->columnCount() - 1));
}

GoodsLinePreferences PellorGoodsLines::readPreferences(const QString &iniPath)
{
    GoodsLinePreferences p;
    settings::IniFile ini(iniPath);
    const QString s = QStringLiteral("Pellor");
    // Each key falls back to its default when missing from the [Pellor] section of the given file.
    p.highLightTempGoods = ini.readBool(s, QStringLiteral("HighLightTempGoods"), true);
    // The colour text is parsed with the same default text as fallback, so a malformed entry still
    // yields the default colour.
    p.highLightTempGoodsColor = frame::colorFromString(
        ini.readString(s, QStringLiteral("HighLightTempGoodsColor"), QStringLiteral("$008793D8")),
        frame::colorFromString(QStringLiteral("$008793D8")));
    p.displayByFormat = ini.readBool(s, QStringLiteral("DisplayByFormat"), true);
    p.goodsLenFormat = ini.readString(s, QStringLiteral("GoodsLenFormat"), QStringLiteral(",##0"));
    p.goodsWgtFormat = ini.readString(s, QStringLiteral("GoodsWgtFormat"), QStringLiteral(",##0.0"));
    p.packWgtFormat = ini.readString(s, QStringLiteral("PackWgtFormat"), QStringLiteral(",##0.0"));
    p.packLenFormat = ini.readString(s, QStringLiteral("PackLenFormat"), QStringLiteral(",##0.0"));
    p.packVolFormat = ini.readString(s, QStringLiteral("PackVolFormat"), QStringLiteral(",##0.000"));
    p.amountFormat = ini.readString(s, QStringLiteral("AmountFormat"), QStringLiteral(",##0.00"));
    p.qtyFormat = ini.readString(s, QStringLiteral("QtyFormat"), QStringLiteral(",##0"));
    return p;
}

void PellorGoodsLines::syncGridToLine()
{
    // While the views are held the cursor wanders over many lines; the grid is moved once the
    // layout reset arrives instead.
    if (!dgGoods || m_syncing || !Query2->isActive() || Query2->controlsDisabled())
        return;
    const int row = Query2->recNo();
    if (row < 0)
        return;
    m_syncing = true;
    // m_syncing makes the grid's resulting current-row signal return at once instead of moving the
    // dataset back.
    dgGoods->setCurrentSourceRow(row);
    m_syncing = false;
}

// ---- fill-all -----------------------------------------------------------------------

const QStringList &PellorGoodsLines::fillAllColumns()
{
    // Only these columns may have fill-all turned on; setFillAll refuses any other name.
    static const QStringList columns = {
        QStringLiteral("GoodsNo"),   QStringLiteral("UnitCost"),  QStringLiteral("MinQuantity"),
        QStringLiteral("SetQty"),    QStringLiteral("Material"),  QStringLiteral("GoodsMat"),
        QStringLiteral("Unit"),      QStringLiteral("GoodsL"),    QStringLiteral("GoodsW"),
        QStringLiteral("GoodsH"),    QStringLiteral("GoodsNet"),  QStringLiteral("OutterMat"),
        QStringLiteral("OutterQty"), QStringLiteral("PackL"),     QStringLiteral("PackW"),
        QStringLiteral("PackH"),     QStringLiteral("PackNet"),   QStringLiteral("PackGross"),
        QStringLiteral("PackVolume"), QStringLiteral("Color"),    QStringLiteral("Sampled"),
        QStringLiteral("InnerMat"),  QStringLiteral("InnerQty"),  QStringLiteral("MiddleMat"),
        QStringLiteral("MiddleQty")};
    return columns;
}

bool PellorGoodsLines::fillAll(const QString &field) const
{
    // Names are stored lower-cased, so the check ignores case; a column never set reads as off.
    return m_fillAll.value(field.toLower(), false);
}

void PellorGoodsLines::setFillAll(const QString &field, bool on)
{
    if (!fillAllColumns().contains(field, Qt::CaseInsensitive))
        return;
    m_fillAll.insert(field.toLower(), on);
}

// ---- rules --------------------------------------------------------------------------

void PellorGoodsLines::Query2NewRecord(db::DataSet &ds)
{
    // Every new line belongs to the open sheet and gets a fresh GUID key, which
    // actCopyRecordExecute keeps when copying. Sampled starts unchecked.
    ds.setValue(QStringLiteral("Pellor"), m_pellor);
    ds.setValue(QStringLiteral("PLGoods"), os::newGuid());
    ds.setValue(QStringLiteral("Sampled"), false);
}

void PellorGoodsLines::Query2AfterInsert()
{
    // m_inserting keeps the post and the renumbering below from re-entering the insert rule and
    // the delete renumbering.
    m_inserting = true;
    try {
        // A new line is posted at once, so it is part of the dataset and its number can be set.
        Query2->post();
        // Lines appended while the views are held (a batch brought in from
        // elsewhere) are numbered once, when the views are told again: numbering
        // after each one would read every line before it each time.
        if (Query2->controlsDisabled())
            m_renumberPending = true;
        else
            renumberLines(*Query2);
    } catch (...) {
        // The flag is reset before rethrowing, so a failed post does not block later inserts and
        // deletes.
        m_inserting = false;
        throw;
    }
    m_inserting = false;
    // The grid follows the cursor to the new line once numbering has moved and restored it.
    syncGridToLine();
}

void PellorGoodsLines::renumberHeldLines()
{
    // Runs on every layout reset, but does work only when an insert was held back and the views
    // are free again.
    if (!m_renumberPending || Query2->controlsDisabled())
        return;
    // The flag is cleared before numbering, so a failure is not retried on every later reset.
    m_renumberPending = false;
    try {
        renumberLines(*Query2);
    } catch (const std::exception &) {
        // Told from the end of a batch that may itself be ending with an error:
        // the numbers stay as they are and the next insert or delete sets them.
    }
}

void PellorGoodsLines::Query2FieldChange(db::Field &field)
{
    // Every value set on a line passes here (a copied line sets each field): the
    // length rules out most names before any comparison.
    m_compare->fieldChanged(field);
    const QString name = field.name();
    if (name.size() == 7 && sameName(name, "GoodsNo")) {
        // m_goodsLookup is off while a line is copied, so the copied number does not fetch the
        // product again. m_inLookup stops recursion from values the lookup itself sets.
        if (m_goodsLookup && !m_inLookup)
            lookupGoods(field.asString());
    } else if (name.size() == 5
               && (sameName(name, "PackL") || sameName(name, "PackW") || sameName(name, "PackH"))) {
        // Bulk fill (copying a line) keeps the copied volume instead of recomputing it from each
        // size as it arrives.
        if (!m_bulkFill)
            recomputePackVolume(field);
    }
}

void PellorGoodsLines::recomputePackVolume(db::Field &)
{
    // The four fields are found once: a batch of lines sets the sizes of every line.
    static const char *const names[] = {"PackL", "PackW", "PackH", "PackVolume"};
    for (int i = 0; i < 4; ++i) {
        db::Field *f = m_packFields[i];
        // Cached pointers are checked against the field now at the same index, since reopening the
        // lines replaces the fields. A stale pointer is found again by name.
        if (!f || f->index() >= Query2->fieldCount() || Query2->field(f->index()) != f)
            m_packFields[i] = Query2->fieldByName(QString::fromLatin1(names[i]));
    }
    // The three sizes are multiplied and scaled by one millionth. With 25, 25 and 20 that gives
    // 12500 × 0.000001 = 0.0125, which RoundTo makes 0.013.
    const double v =
        m_packFields[0]->asFloat() * m_packFields[1]->asFloat() * m_packFields[2]->asFloat() * 0.000001;
    // Setting PackVolume comes back through Query2FieldChange, but its name matches neither rule,
    // so nothing recurses.
    m_packFields[3]->setValue(RoundTo(v, 3));
}

bool PellorGoodsLines::lookupGoods(const QString &goodsNo)
{
    // No lookup is done without a connection, with closed lines, or without a current line.
    if (!m_connection || !Query2->isActive() || Query2->recNo() < 0)
        return false;
    const QVariant key = m_connection->scalar(kGoodsKeySql, {{QStringLiteral("GoodsNo"), goodsNo}});
    // An unknown goods number leaves the line as typed and returns false.
    if (!key.isValid() || key.isNull())
        return false;
    qProduct->close();
    qProduct->setParam(QStringLiteral("Goods"), key);
    qProduct->open();
    if (qProduct->isEmpty())
        return false;
    // Which line field each result column goes to, worked out once per opening of
    // the lines (the names do not change between lookups).
    if (m_productMapColumns != qProduct->fieldCount()) {
        m_productMap.clear();
        m_productMapColumns = qProduct->fieldCount();
        int volume = -1;
        for (int i = 0; i < qProduct->fieldCount(); ++i) {
            const QString name = qProduct->field(i)->name();
            // The typed goods number is kept as the user wrote it, letter case included, and is
            // not set again.
            if (sameName(name, "GoodsNo"))
                continue;
            db::Field *dst = Query2->findField(name);
            if (!dst)
                continue;   // NfirmCode: the line has no such column
            // PackVolume is held back and appended last. The earlier pack sizes recompute the
            // volume, and the product's stored volume then replaces the computed one.
            if (sameName(name, "PackVolume"))
                volume = i;
            else
                m_productMap.append({i, dst->index()});
        }
        if (volume >= 0)
            m_productMap.append({volume, Query2->findField(qProduct->field(volume)->name())->index()});
    }
    m_inLookup = true;
    try {
        // The lookup writes into the current line, opening an edit if none is open; the line is
        // left in edit for the caller or a later post.
        if (!Query2->isEditing())
            Query2->edit();
        for (const auto &m : m_productMap) {
            try {
                Query2->field(m.second)->setValue(qProduct->field(m.first)->value());
            } catch (const db::DbError &) {
                // A value the line cannot hold is left out; the others still arrive.
            }
        }
    } catch (...) {
        // m_inLookup is reset before rethrowing, so later goods-number changes still look up.
        m_inLookup = false;
        throw;
    }
    m_inLookup = false;
    return true;
}

// ---- column buttons ---------------------------------------------------------------

QString PellorGoodsLines::memoCaption(const QString &field)
{
    // A non-empty caption marks the field as edited in the memo dialog; every other field gives an
    // empty string.
    if (sameName(field, "Package"))
        return QStringLiteral("产品的包装说明");
    if (sameName(field, "Measure"))
        return QStringLiteral("产品的规格 ");
    if (sameName(field, "Remark"))
        return QStringLiteral("产品的备注");
    return {};
}

bool PellorGoodsLines::isColumnButtonEnabled(const QString &) const
{
    // Every column button follows the sheet's editable state alone; the key is not consulted.
    return m_editable;
}

QWidget *PellorGoodsLines::anchorForCurrentCell()
{
    if (!dgGoods)
        return nullptr;
    const QModelIndex idx = dgGoods->currentIndex();
    // With no current cell, the anchor keeps its last position.
    if (idx.isValid())
        m_cellAnchor->setGeometry(dgGoods->visualRect(idx));
    return m_cellAnchor;
}

void PellorGoodsLines::dgGoodsButtonClick(const QString &field)
{
    // The goods-number button does not edit the line. It asks the editor to run its goods intake,
    // and only while editable.
    if (sameName(field, "GoodsNo")) {
        if (isColumnButtonEnabled(field))
            emit importRequested();
        return;
    }
    // The remaining buttons act on the current line, so they need an editable sheet and at least
    // one line.
    if (!isColumnButtonEnabled(field) || !Query2->isActive() || Query2->isEmpty())
        return;
    frame::HostLibraries &libs = frame::hostLibs();
    QWidget *anchor = anchorForCurrentCell();
    const auto current = [this](const char *name) { return Query2->fieldByName(QString::fromLatin1(name))->asString(); };

    if (sameName(field, "UnitCost")) {
        // The price history of the line's goods number, from the other sheets and orders.
        double price = 0.0;
        // The picked price is stored as text with 15 significant digits and goes through
        // storePickedName, so fill-all applies to it too.
        if (frame::CreationWindows::pickPrice(*Query2->connection(), *Query2, anchor, price))
            storePickedName(QStringLiteral("UnitCost"), QString::number(price, 'g', 15));
    } else if (sameName(field, "Unit")) {
        frame::UnitInfo unit(0, current("Unit"));
        if (libs.PickUnit(m_user, anchor, unit.record()))
            storePickedName(QStringLiteral("Unit"), unit.text2());
    } else if (sameName(field, "Material")) {
        QString key, name;
        if (libs.PickMaterial(m_user, anchor, key, name))
            storePickedName(QStringLiteral("Material"), name);
    } else if (sameName(field, "GoodsMat") || sameName(field, "InnerMat") || sameName(field, "MiddleMat")
               || sameName(field, "OutterMat")) {
        QString key, name;
        if (libs.PickPackMaterial(m_user, anchor, key, name))
            storePickedName(Query2->fieldByName(field)->name(), name);
    } else if (sameName(field, "Color")) {
        QString key, name;
        if (libs.PickColor(m_user, anchor, key, name))
            storePickedName(QStringLiteral("Color"), name);
    } else if (sameName(field, "GoodsEName") || sameName(field, "GoodsCName")) {
        QString english = current("GoodsEName"), chinese = current("GoodsCName");
        // English and Chinese names are chosen together and written in a single edit of the
        // current line; fill-all does not apply.
        if (libs.PickGoodsName(m_user, anchor, english, chinese)) {
            Query2->edit();
            Query2->setValue(QStringLiteral("GoodsEName"), english);
            Query2->setValue(QStringLiteral("GoodsCName"), chinese);
            Query2->post();
        }
    } else if (!memoCaption(field).isEmpty()) {
        // The memo dialog keeps its own troubles to itself.
        try {
            db::Field *f = Query2->fieldByName(field);
            QString text = f->asString();
            if (memoDialog && memoDialog(anchor, memoCaption(field), text)) {
                Query2->edit();
                f->setValue(text);
                Query2->post();
            }
        } catch (...) {
        }
    }
}

void PellorGoodsLines::storePickedName(const QString &field, const QString &name)
{
    if (!Query2->isActive() || Query2->isEmpty())
        return;
    db::Field *f = Query2->fieldByName(field);
    // With fill-all on, every line from the first gets the name, and the cursor is left on the
    // last line rather than the line it started on.
    if (fillAll(field)) {
        db::QuietViews quiet(*Query2);
        Query2->first();
        while (!Query2->eof()) {
            Query2->edit();
            f->setValue(name);
            Query2->post();
            Query2->next();
        }
        Query2->last();
    } else {
        Query2->edit();
        f->setValue(name);
        Query2->post();
    }
    syncGridToLine();
}

// ---- line commands ------------------------------------------------------------------

void PellorGoodsLines::toggleSampled()
{
    if (!m_editable || !Query2->isActive() || Query2->isEmpty())
        return;
    // Posts any open edit before walking the lines, since the walk edits each one.
    Query2->post();
    db::Field *f = Query2->fieldByName(QStringLiteral("Sampled"));
    const db::DataSet::Bookmark back = Query2->bookmark();
    {
        db::QuietViews quiet(*Query2);
        Query2->first();
        while (!Query2->eof()) {
            Query2->edit();
            // Each line's check is inverted on its own, so lines that differ still differ
            // afterwards.
            f->setValue(!f->asBool());
            Query2->post();
            Query2->next();
        }
        // The cursor returns to the line it started on.
        Query2->gotoBookmark(back);
    }
    syncGridToLine();
}

void PellorGoodsLines::actResortExecute()
{
    if (!Query2->isActive() || Query2->isEmpty())
        return;
    Query2->post();
    QList<int> rows;
    if (dgGoods) {
        // The grid's displayed order (its sort and filter) decides the new numbers. Without a
        // grid, the dataset's own order is used.
        rows = dgGoods->displayedRows();
    } else {
        for (int r = 0; r < Query2->recordCount(); ++r)
            rows.append(r);
    }
    db::Field *indexNo = Query2->fieldByName(QStringLiteral("IndexNo"));
    const db::DataSet::Bookmark back = Query2->bookmark();
    {
        db::QuietViews quiet(*Query2);
        // Bookmarks first: the rows of the display refer to the order before any change.
        QList<db::DataSet::Bookmark> marks;
        marks.reserve(rows.size());
        // Rows are turned into bookmarks before any number changes, since edits and the later sort
        // could move rows.
        for (int row : rows) {
            Query2->setRecNo(row);
            marks.append(Query2->bookmark());
        }
        qint64 n = 0;
        for (db::DataSet::Bookmark b : marks) {
            ++n;
            Query2->gotoBookmark(b);
            // Lines already holding their new number are not edited, so only real changes go into
            // the batch.
            if (indexNo->isNull() || indexNo->asInt() != n) {
                Query2->edit();
                indexNo->setValue(n);
                Query2->post();
            }
        }
        // The lines' own order follows the new numbers, so that the renumbering after
        // a later insert or delete keeps them instead of going back to the old order.
        Query2->setSort({{QStringLiteral("IndexNo"), true}});
        Query2->gotoBookmark(back);
    }
    syncGridToLine();
}

void PellorGoodsLines::actCopyRecordExecute()
{
    if (!Query2->isActive() || Query2->isEmpty())
        return;
    // Bulk fill is on and goods lookup off for the whole copy, so the copied goods number fetches
    // nothing and the copied volume is kept. The destructor restores both.
    FlagsAround flags(*this, true, false);
    Query2->post();
    QVariantList values;
    // The values are read by field index before appending, so they can be written back index for
    // index into the new line.
    for (int i = 0; i < Query2->fieldCount(); ++i)
        values.append(Query2->field(i)->value());
    // Appending runs the insert rule, which posts and numbers the new line; that leaves it
    // browsing, so an edit is opened again.
    Query2->append();
    if (!Query2->isEditing())
        Query2->edit();
    for (int i = 0; i < Query2->fieldCount() && i < values.size(); ++i) {
        db::Field *f = Query2->field(i);
        // The new line keeps the GUID key given by Query2NewRecord.
        if (sameName(f->name(), "PLGoods"))
            continue;
        f->setValue(values[i]);
    }
    syncGridToLine();
}

void PellorGoodsLines::actLookGoodsExecute()
{
    QString goodsNo;
    if (Query2->isActive() && !Query2->isEmpty())
        goodsNo = Query2->fieldByName(QStringLiteral("GoodsNo"))->asString();
    // With no lines the goods number is empty, which finds no goods key and shows the not-found
    // message.
    const QVariant key = m_connection->scalar(kGoodsKeySql, {{QStringLiteral("GoodsNo"), goodsNo}});
    const int goods = key.isValid() && !key.isNull() ? key.toInt() : 0;
    if (goods == 0) {
        ui::messageBox(m_panel, QStringLiteral("对不起!数据库中不存在你当前要查找的产品资料"),
                       QStringLiteral("提示"), ui::Style::Ok | ui::Style::IconInformation);
        return;
    }
    frame::hostLibs().EditGoods(goods, m_user);
}

bool PellorGoodsLines::deleteCurrentLine()
{
    if (!m_editable || !Query2->isActive() || Query2->isEmpty())
        return false;
    const int answer = ui::messageBox(m_panel, QStringLiteral("确定要删除当前这条商品记录吗？"),
                                      QStringLiteral("询问"),
                                      ui::Style::OkCancel | ui::Style::IconQuestion | ui::Style::DefButton2);
    if (answer != ui::IdOk)
        return false;
    // The delete hook renumbers the remaining lines.
    Query2->remove();
    return true;
}

bool PellorGoodsLines::isTempGoodsRow(int row) const
{
    // Closed lines and a missing Goods column count as not temporary.
    if (!Query2->isActive())
        return false;
    const db::Field *goods = Query2->findField(QStringLiteral("Goods"));
    if (!goods)
        return false;
    const QVariant v = Query2->valueAt(row, goods->index());
    // A line without a positive Goods key counts as temporary and gets the highlight in decorate.
    return v.isNull() || !v.isValid() || v.toDouble() <= 0;
}

QColor PellorGoodsLines::highlightTextColor(const QColor &text, const QColor &highlight)
{
    // The text colour exclusive-or the highlight colour; where that cannot be read
    // on the highlight (dark text gives back the highlight itself) the highlight's
    // complement, and failing that black or white.
    const QRgb x = (text.rgb() ^ highlight.rgb()) & 0xFFFFFF;
    const QColor xored = QColor::fromRgb(qRed(x), qGreen(x), qBlue(x));
    const double bg = luminance(highlight);
    // Example: black text XORs to the highlight itself, a luminance difference of 0, so the
    // complement is tried next.
    if (qAbs(luminance(xored) - bg) >= 64)
        return xored;
    const QColor inverse(255 - highlight.red(), 255 - highlight.green(), 255 - highlight.blue());
    if (qAbs(luminance(inverse) - bg) >= 64)
        return inverse;
    // For a mid grey (128, 128, 128) the complement (127, 127, 127) also differs by less than 64.
    // bg is 128, which is not above 128, so white is returned.
    return bg > 128 ? QColor(Qt::black) : QColor(Qt::white);
}

void PellorGoodsLines::addCellMarks(QObject *owner, std::function<QVariant(int, int, int)> marks)
{
    // Owners are held by QPointer. An entry whose owner has been destroyed stays in the list but
    // is skipped by decorate.
    m_cellMarks.append({QPointer<QObject>(owner), std::move(marks)});
}

QVariant PellorGoodsLines::decorate(int row, int column, int role) const
{
    // Priority for each cell: the price comparison first, then cell marks in the order they were
    // added, then the temporary-goods highlight.
    const QVariant compared = m_compare->data(row, column, role);
    if (compared.isValid())
        return compared;
    for (const auto &m : m_cellMarks) {
        if (!m.first)
            continue;
        const QVariant v = m.second(row, column, role);
        if (v.isValid())
            return v;
    }
    // Only background and text colour are decided beyond this point; every other role gets no
    // value.
    if (role != Qt::BackgroundRole && role != Qt::ForegroundRole)
        return {};
    if (!m_prefs.highLightTempGoods || Query2->isEmpty() || !isTempGoodsRow(row))
        return {};
    const QColor hl = m_prefs.highLightTempGoodsColor;
    if (role == Qt::BackgroundRole)
        return hl;
    // The highlighted text colour is worked out from the grid's own text colour, or black once the
    // grid is gone.
    const QColor text = dgGoods ? dgGoods->palette().color(QPalette::Text) : QColor(Qt::black);
    return highlightTextColor(text, hl);
}

// ---- layout -------------------------------------------------------------------------

void PellorGoodsLines::saveLayout() const
{
    if (!dgGoods)
        return;
    // The grid stores its layout under layoutKey(). The fill-all columns are stored separately as
    // a sorted, ';'-separated list of lower-cased names.
    dgGoods->storeLayout(layoutKey());
    QStringList on;
    for (auto it = m_fillAll.cbegin(); it != m_fillAll.cend(); ++it)
        if (it.value())
            on.append(it.key());
    on.sort();
    settings::UserStore::writeString(QStringLiteral("Pellor\\QuantityGrid_Gift"), QStringLiteral("FillAll"),
                                     on.join(QLatin1Char(';')));
}

void PellorGoodsLines::restoreLayout()
{
    dgGoods->restoreLayout(layoutKey());
    // Stored names go through setFillAll, so names not in fillAllColumns are dropped; columns
    // absent from the list stay off.
    m_fillAll.clear();
    const QString stored = settings::UserStore::readString(QStringLiteral("Pellor\\QuantityGrid_Gift"),
                                                           QStringLiteral("FillAll"));
    for (const QString &f : stored.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        setFillAll(f, true);
}

} // namespace pellor
