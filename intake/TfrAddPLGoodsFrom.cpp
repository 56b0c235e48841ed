/*
 * Copies goods lines from another inquiry sheet or from an export quotation into a target dataset.
 * The caller sets the target, the user and the source kind in that order: setTarget hands the
 * target's connection to both source queries, and setSourceCode picks one of them as m_sourceQuery
 * and binds it to the read-only grid. The "..." button lets the user choose a sheet, whose quote
 * number is shown and whose lines are loaded. The add button appends one target record per
 * selected line, copying every field whose name the target also has, except IndexNo. The two SQL
 * texts return the same column names, so the copy needs no per-source mapping.
 */
#include "intake/TfrAddPLGoodsFrom.h"

#include "frame/DbControls.h"
#include "frame/HostLibs.h"
#include "frame/ModuleWindows.h"
#include "frame/SharedRoutines.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/QuietViews.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/Field.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pellor {

using db::DataSet;

namespace {

// The source line's own number comes last: it is shown in "序号" and never
// copied (the copy skips IndexNo by name).
const QString kPellorGoodsSql = QStringLiteral(
    "Select a.Goods, a.GoodsNo, a.NGoodsNo, a.FGoodsNo, a.GoodsCName, a.GoodsEName,\n"
    "      a.UnitCost, a.GoodsL, a.GoodsW, a.GoodsH, a.GoodsNet, a.InnerL, a.InnerW, a.InnerH,\n"
    "      a.PackL, a.PackW, a.PackH, a.PackNet, a.PackGross, a.PackVolume, a.Package,\n"
    "      a.InnerQty, a.MiddleQty, a.OutterQty, a.SetQty, a.MinQuantity, a.Quantity,\n"
    "      a.Measure, a.NullField1, a.NullField2, a.NullField3, a.NullField4, a.Remark,\n"
    "      a.GoodsMat, a.InnerMat, a.MiddleMat, a.OutterMat, a.Unit, a.Color, a.Material,\n"
    "      a.IndexNo\n"
    "from PellorGoods a\n"
    "where Pellor = :Pellor\n"
    "order by a.IndexNo");
// The export quotation keeps unit, colour and materials as keys; the inquiry
// sheet's lines keep their names. A key that finds no row gives an empty name.
const QString kEquoteGoodsSql = QStringLiteral(
    "Select a.Goods, a.GoodsNo, a.NGoodsNo, a.FGoodsNo, a.GoodsCName, a.GoodsEName,\n"
    "      a.UnitCost, a.GoodsL, a.GoodsW, a.GoodsH, a.GoodsNet, a.InnerL, a.InnerW, a.InnerH,\n"
    "      a.PackL, a.PackW, a.PackH, a.PackNet, a.PackGross, a.PackVolume, a.Package,\n"
    "      a.InnerQty, a.MiddleQty, a.OutterQty, a.SetQty, a.MinQuantity, a.Quantity,\n"
    "      a.Measure, a.NullField1, a.NullField2, a.NullField3, a.NullField4, a.Remark,\n"
    "      (select CName from Unit where Usys = 0 and Unit = a.Unit) as Unit,\n"
    "      (select Name from Color where Color = a.Color) as Color,\n"
    "      (select CName from Material where Material = a.Material) as Material,\n"
    "      (select CName from PackMaterial where PackMaterial = a.GoodsMat) as GoodsMat,\n"
    "      (select CName from PackMaterial where PackMaterial = a.InnerMat) as InnerMat,\n"
    "      (select CName from PackMaterial where PackMaterial = a.MiddleMat) as MiddleMat,\n"
    "      (select CName from PackMaterial where PackMaterial = a.OutterMat) as OutterMat,\n"
    "      a.IndexNo\n"
    "from EquoteGoods a\n"
    "WHERE a.EQUOTE = :EQUOTE\n"
    "ORDER BY a.IndexNo");

} // namespace

// Both source queries start without a connection; setTarget supplies one, and until then
// chooseSource and btnAddClick return early.
TfrAddPLGoodsFrom::TfrAddPLGoodsFrom(QWidget *owner) : TEditForm(owner)
{
    setObjectName(QStringLiteral("frAddPLGoodsFrom"));
    qryPellorGoods = new DataSet(nullptr, this);
    qryPellorGoods->setObjectName(QStringLiteral("qryPellorGoods"));
    qryPellorGoods->setSql(kPellorGoodsSql);
    qryEquoteGoods = new DataSet(nullptr, this);
    qryEquoteGoods->setObjectName(QStringLiteral("qryEquoteGoods"));
    qryEquoteGoods->setSql(kEquoteGoodsSql);
    buildControls();
    resize(540, 400);
    FormCreate();
    setWindowTitle(QStringLiteral("添加询价单的产品..."));
}

TfrAddPLGoodsFrom::~TfrAddPLGoodsFrom() = default;

void TfrAddPLGoodsFrom::buildControls()
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(8, 8, 8, 8);
    auto *top = new QHBoxLayout;
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    edQuoteNo = new QLineEdit(this);
    edQuoteNo->setObjectName(QStringLiteral("edQuoteNo"));
    edQuoteNo->setReadOnly(true);
    btnSelect = new QPushButton(QStringLiteral("..."), this);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    btnSelect->setAutoDefault(false);
    btnSelect->setFixedWidth(32);
    top->addWidget(Label1);
    top->addWidget(edQuoteNo, 1);
    top->addWidget(btnSelect);
    v->addLayout(top);

    dxDBGrid1 = new frame::DbGrid(this);
    dxDBGrid1->setObjectName(QStringLiteral("dxDBGrid1"));
    v->addWidget(dxDBGrid1, 1);

    lblHint = new QLabel(QStringLiteral("按住Ctrl键或者Shift键并点击鼠标左键来选择产品，Ctrl+A全选。"), this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    v->addWidget(lblHint);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    btnAdd = new QPushButton(QStringLiteral("添加(&A)"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnAdd->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("返回"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    bottom->addWidget(btnAdd);
    bottom->addWidget(btnCancel);
    v->addLayout(bottom);
    // Cancel closes the dialog without copying anything.
    setCancelButton(btnCancel);

    actSelAll = new QAction(QStringLiteral("全选"), this);
    actSelAll->setObjectName(QStringLiteral("actSelAll"));
    actSelAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    // The window context lets Ctrl+A select all grid rows whichever control in the dialog has
    // focus.
    actSelAll->setShortcutContext(Qt::WindowShortcut);
    addAction(actSelAll);

    // Select and Add run through RunReporting, so an exception thrown by a query, a lookup or a
    // post is reported there instead of leaving the click handler.
    connect(btnSelect, &QPushButton::clicked, this, [this] { frame::RunReporting(this, [this] { btnSelectClick(); }); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { frame::RunReporting(this, [this] { btnAddClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(actSelAll, &QAction::triggered, this, [this] { actSelAllExecute(); });
}

// The base class applies the editable flag first; the grid is then forced back to read-only so it
// only ever serves for picking lines.
void TfrAddPLGoodsFrom::SetEditable(bool editable)
{
    TEditForm::SetEditable(editable);
    if (dxDBGrid1)
        dxDBGrid1->setReadOnly(true);
}

// A null target leaves both queries without a connection, which keeps every later action a no-op.
void TfrAddPLGoodsFrom::setTarget(db::DataSet *target)
{
    m_target = target;
    db::Connection *c = target ? target->connection() : nullptr;
    qryPellorGoods->setConnection(c);
    qryEquoteGoods->setConnection(c);
}

// Any code other than SourceEquote selects an inquiry sheet as the source.
void TfrAddPLGoodsFrom::setSourceCode(int code)
{
    m_source = code;
    if (code == SourceEquote) {
        Label1->setText(QStringLiteral("请选择报价单："));
        m_sourceQuery = qryEquoteGoods;
    } else {
        Label1->setText(QStringLiteral("请选择询价单："));
        m_sourceQuery = qryPellorGoods;
    }
    bindGrid();
}

void TfrAddPLGoodsFrom::bindGrid()
{
    // Only these four columns are shown, in this order; the labels and the widths below match them
    // by position.
    dxDBGrid1->setDataSet(m_sourceQuery, {QStringLiteral("IndexNo"), QStringLiteral("GoodsNo"),
                                          QStringLiteral("FGoodsNo"), QStringLiteral("GoodsCName")});
    dxDBGrid1->dataModel()->setColumnLabels(
        {QStringLiteral("序号"), QStringLiteral("货号"), QStringLiteral("客户货号"), QStringLiteral("品名")});
    dxDBGrid1->setReadOnly(true);
    dxDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    dxDBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dxDBGrid1->setWordWrap(false);
    const int widths[] = {31, 89, 136, 234};
    for (int i = 0; i < 4; ++i)
        dxDBGrid1->setColumnWidth(i, widths[i]);
}

// The order of the calls matters: the target supplies the connection, the user is needed by the
// sheet lists, and the source code binds the grid.
void TfrAddPLGoodsFrom::ShowAddGoodsFrom(db::DataSet *target, int user, int source, QWidget *owner)
{
    TfrAddPLGoodsFrom dlg(owner);
    dlg.setTarget(target);
    dlg.setUser(user);
    dlg.setSourceCode(source);
    dlg.exec();
}

void TfrAddPLGoodsFrom::btnSelectClick()
{
    int key = 0;
    // Each list reports through its own result: ListEquote by its return value and by filling key,
    // the module list by returning mrOk; in every other case no source is loaded and the grid
    // keeps its current rows.
    if (m_source == SourceEquote) {
        if (!frame::hostLibs().ListEquote(m_user, key))
            return;
    } else {
        auto list = frame::ModuleWindows::createList();
        list->setUser(m_user);
        if (list->showModal() != mrOk)
            return;
        key = list->currentPellor();
    }
    chooseSource(key);
}

void TfrAddPLGoodsFrom::chooseSource(int key)
{
    if (!m_sourceQuery || !m_target)
        return;
    db::Connection *c = m_target->connection();
    // The quote number is read on the target's connection by the chosen sheet's key, from Equote
    // or from Pellor according to the source.
    const QVariant no = m_source == SourceEquote
                            ? c->scalar(QStringLiteral("select QuoteNo from Equote where Equote = :Equote"),
                                        {{QStringLiteral("Equote"), key}})
                            : c->scalar(QStringLiteral("select QuoteNo from Pellor where Pellor = :pellor"),
                                        {{QStringLiteral("pellor"), key}});
    edQuoteNo->setText(no.toString());
    // The query is closed before its parameter changes so that opening it runs again with the new
    // key. The parameter name differs per source to match the one in its SQL.
    m_sourceQuery->close();
    m_sourceQuery->setParam(m_source == SourceEquote ? QStringLiteral("EQUOTE") : QStringLiteral("Pellor"), key);
    m_sourceQuery->open();
}

void TfrAddPLGoodsFrom::btnAddClick()
{
    // Nothing is copied before a sheet has been chosen and its lines opened.
    if (!m_sourceQuery || !m_sourceQuery->isActive() || !m_target)
        return;
    const QModelIndexList rows = dxDBGrid1->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    {
        // Resumed target first, then source, also when a post fails.
        db::QuietViews quietSource(m_sourceQuery);
        db::QuietViews quietTarget(m_target);
        // Record positions are turned into bookmarks before any record is appended, so each
        // selected source line can still be found later; the lines are appended in the order
        // selectedRows reports them.
        QList<DataSet::Bookmark> marks;
        for (const QModelIndex &i : rows) {
            m_sourceQuery->setRecNo(i.row());
            marks << m_sourceQuery->bookmark();
        }
        // Which target field each source field goes to, found once (the target
        // lacks some: they are skipped).
        QVector<QPair<db::Field *, db::Field *>> map;
        for (int i = 0; i < m_sourceQuery->fieldCount(); ++i) {
            db::Field *src = m_sourceQuery->field(i);
            // IndexNo is skipped whatever its case, so the target numbers its own lines.
            if (src->name().compare(QLatin1String("IndexNo"), Qt::CaseInsensitive) == 0)
                continue;
            // Matching is by name only. For a quotation the subqueries are aliased Unit, Color and
            // so on, so the target's Unit field receives the unit's name, not its key.
            if (db::Field *dst = m_target->findField(src->name()))
                map.append(qMakePair(src, dst));
        }
        for (DataSet::Bookmark b : marks) {
            m_sourceQuery->gotoBookmark(b);
            // One target record is appended for each bookmark, and each record is posted before
            // the next one is appended.
            m_target->append();
            for (const auto &m : map) {
                try {
                    // Edit mode is entered again before each field if the dataset has left it, so
                    // one failed assignment does not stop the rest.
                    if (!m_target->isEditing())
                        m_target->edit();
                    // A db::Abort skips only this field and is not reported.
                    m.second->setValue(m.first->value());
                } catch (const db::Abort &) {
                } catch (const std::exception &) {
                    // This field stays as the target made it; the next one is copied.
                }
            }
            // A failing post throws out of the block: the lines already posted stay, the remaining
            // ones are not added, and RunReporting reports the error.
            m_target->post();
        }
    }
    // The selection is cleared only after every selected line was added, so a failure leaves the
    // rows selected for another try.
    dxDBGrid1->clearSelection();
}

void TfrAddPLGoodsFrom::actSelAllExecute()
{
    // Selects every row of the source grid, the grid being in extended, row-wise selection mode.
    dxDBGrid1->selectAll();
}

} // namespace pellor
