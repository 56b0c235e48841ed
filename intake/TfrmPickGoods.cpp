/*
 * A dialog for picking goods into an editor's data set: a category tree with an optional picture
 * panel on the left, and a read-only grid over qryGoods with a search box on the right; Add,
 * double-click and Enter in the box append lines to the target. The constructor opens the
 * connection, reads two switches from the ALERT table and restores the check boxes; startUp must
 * then be given the target and user, which sets the rights, chooses the category statement and
 * opens qryKinds, whose afterOpen builds the tree. The tree and the search box both narrow
 * qryGoods by a client filter string built by searchFilter, and qryGoods' open and scroll refresh
 * the picture. Handlers run through run(), i.e. frame::RunReporting, and the destructor saves the
 * settings and the grid layout.
 */
#include "intake/TfrmPickGoods.h"

#include "frame/Connections.h"
#include "frame/DbControls.h"
#include "frame/HostLibs.h"
#include "frame/ModuleWindows.h"
#include "frame/Rights.h"
#include "frame/SharedRoutines.h"
#include "frame/TFileMap.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/QuietViews.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/Field.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace pellor {

using db::DataSet;

namespace {

// Goods numbers are upper-cased here, matching the search box, which takes upper case only;
// KindsCode lets the tree filter by code prefix.
const QString kGoodsSql = QStringLiteral(
    "Select Goods, Color, Upper(GoodsNo) as GoodsNo, Upper(FGoodsNo) as FGoodsNo, GoodsCName, GoodsEName, SetQty, "
    "InnerQty, OutterQty,\n"
    "      (select Code from Kinds where Kinds = Goods.Kinds) KindsCode\n"
    "from Goods");
const QString kAllKindsSql = QStringLiteral("Select Kinds, Code, CName from Kinds order by code");
// Kinds whose first two code characters equal the code of a valid category granted to the user,
// i.e. whole top-level branches.
const QString kUserKindsSql = QStringLiteral(
    "Select Kinds, Code, CName  from Kinds  where substr(code,1,2) in(select distinct a.code"
    "       from Kinds a, KindsForUser b      where a.Kinds = b.Kinds"
    "        and b.Kinds in (select Kinds from KindsForUser where Users = :Users and Valid = 1))  order by code");
const QString kPictureSql = QStringLiteral("select Goods, Picture from Goods where Goods = :Goods");
const QString kAlertFlagSql = QStringLiteral("SELECT ALERT FROM ALERT WHERE CODE = :Code");
const QString kAlertNameSql = QStringLiteral("SELECT NAME FROM ALERT WHERE CODE = :Code");
// Codes of ALERT rows read as switches: the first decides whether categories are restricted per
// user, the second holds a goods-number prefix.
constexpr int RestrictKindsSwitch = 108;
constexpr int PrefixSwitch = 115;

struct Column {
    const char *name, *field, *caption;
    int width;
    bool visible;
};
// Order must match the field list handed to the grid, as setUpGrid sets widths and visibility by
// position.
const Column kColumns[] = {
    {"colGoodsNo", "GoodsNo", "我司货号", 94, true},
    {"colFGoodsNo", "FGoodsNo", "客号", 86, true},
    {"colGoodsCName", "GoodsCName", "中文品名", 159, true},
    {"colGoodsEName", "GoodsEName", "英文品名", 184, false},
    {"colInnerQty", "InnerQty", "内盒装量", 55, true},
    {"colOutterQty", "OutterQty", "外箱装量", 54, true},
};

bool checked(const QString &value)
{
    bool ok = false;
    // "1" and " 2 " are on; "", "0" and text that is no number are off.
    return value.trimmed().toInt(&ok) != 0 && ok;
}

// The root and a null node are level 0.
int nodeLevel(const QTreeWidgetItem *node)
{
    int level = 0;
    for (const QTreeWidgetItem *p = node ? node->parent() : nullptr; p; p = p->parent())
        ++level;
    return level;
}

} // namespace

// ---------------------------------------------------------------- filter rules

QString TfrmPickGoods::quoted(const QString &text)
{
    QString s = text;
    // Doubles single quotes so the text can sit inside a quoted literal: O'Neil becomes O''Neil.
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return s;
}

QString TfrmPickGoods::prefixed(const QString &s, const QString &prefix)
{
    // No alternative when there is no prefix or the text already contains it in any case: prefix
    // "AB" turns "123" into "AB123" but gives "" for "ab12".
    if (prefix.isEmpty() || s.toUpper().contains(prefix))
        return {};
    return prefix + s;
}

QString TfrmPickGoods::numberFilter(const QString &typed, const QString &prefix, bool byFGoodsNo)
{
    const QString s = typed.trimmed();
    if (s.isEmpty())
        return {};
    // Search by customer number ignores the prefix.
    if (byFGoodsNo)
        return QStringLiteral("FGoodsNo like '") + quoted(s) + QStringLiteral("%'");
    const QString s2 = prefixed(s, prefix);
    // Example: typed "12" with prefix "AB" gives goodsno like '12%' or goodsno like 'AB12%'.
    if (!s2.trimmed().isEmpty())
        return QStringLiteral("goodsno like '") + quoted(s) + QStringLiteral("%' or goodsno like '") + quoted(s2)
               + QStringLiteral("%'");
    return QStringLiteral("goodsno like '") + quoted(s) + QStringLiteral("%'");
}

QString TfrmPickGoods::searchFilter(const QString &categoryCode, const QString &typed, const QString &prefix,
                                    bool byFGoodsNo)
{
    // An empty category code means no category condition; a code of "01" matches all kinds under
    // it by prefix.
    const QString kinds = categoryCode.isEmpty()
                              ? QString()
                              : QStringLiteral("KindsCode like '") + quoted(categoryCode) + QStringLiteral("%'");
    const QString number = numberFilter(typed, prefix, byFGoodsNo);
    // Either part alone is returned as it is; both empty gives an empty filter.
    if (!kinds.isEmpty() && !number.isEmpty())
        return kinds + QStringLiteral(" and ") + number;
    return kinds.isEmpty() ? number : kinds;
}

// ---------------------------------------------------------------- creation

TfrmPickGoods::TfrmPickGoods(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmPickGoods"));
    setWindowTitle(QStringLiteral("选择并添加产品资料"));
    // All four data sets share this connection.
    ADOConnection1 = new db::Connection(this);
    ADOConnection1->setObjectName(QStringLiteral("ADOConnection1"));
    qryGoods = new DataSet(ADOConnection1, this);
    qryGoods->setObjectName(QStringLiteral("qryGoods"));
    qryGoods->setSql(kGoodsSql);
    qryKinds = new DataSet(ADOConnection1, this);
    qryKinds->setObjectName(QStringLiteral("qryKinds"));
    qryPicture = new DataSet(ADOConnection1, this);
    qryPicture->setObjectName(QStringLiteral("qryPicture"));
    qryPicture->setSql(kPictureSql);
    qryTemp = new DataSet(ADOConnection1, this);
    qryTemp->setObjectName(QStringLiteral("qryTemp"));

    buildControls();
    resize(760, 520);

    FileMap1 = new frame::TFileMap(this);
    FileMap1->setObjectName(QStringLiteral("FileMap1"));
    frame::openWindowConnection(*ADOConnection1, *FileMap1);
    // The two switches, read when the connection opens.
    m_restrictKinds = ADOConnection1->scalar(kAlertFlagSql, {{QStringLiteral("Code"), RestrictKindsSwitch}}).toBool();
    // Upper-cased so prefixed can compare it against upper-cased text.
    m_prefix = ADOConnection1->scalar(kAlertNameSql, {{QStringLiteral("Code"), PrefixSwitch}})
                   .toString()
                   .trimmed()
                   .toUpper();

    // Taken before any later setSql, so Query and start-up build on the plain goods select without
    // ordering or condition.
    m_baseStatement = qryGoods->sql();
    pnImage->hide();
    // The destructor writes these as "1" or "0".
    CheckBox1->setChecked(checked(frame::ReadUserSetting(settingsSection(), QStringLiteral("OpenDataSetOnCreateThisWindow"))));
    CheckBox2->setChecked(checked(frame::ReadUserSetting(settingsSection(), QStringLiteral("ShowPicture"))));
    chkByFGoodsNo->setChecked(checked(frame::ReadUserSetting(settingsSection(), QStringLiteral("FilterByFGoodsNo"))));
    // The panel shows whenever its box is checked.
    pnImage->setVisible(CheckBox2->isChecked());
    setLabel();
}

TfrmPickGoods::~TfrmPickGoods()
{
    auto flag = [](QCheckBox *b) { return b->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); };
    frame::WriteUserSetting(settingsSection(), QStringLiteral("OpenDataSetOnCreateThisWindow"), flag(CheckBox1));
    frame::WriteUserSetting(settingsSection(), QStringLiteral("ShowPicture"), flag(CheckBox2));
    frame::WriteUserSetting(settingsSection(), QStringLiteral("FilterByFGoodsNo"), flag(chkByFGoodsNo));
    // Saved under the same key setUpGrid restores from.
    dxDBGrid1->saveLayout(gridLayoutKey());
}

void TfrmPickGoods::buildControls()
{
    QStyle *st = style();
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    auto *main = new QSplitter(Qt::Horizontal, this);
    main->setObjectName(QStringLiteral("Splitter1"));
    outer->addWidget(main);

    // Left: the category tree over the picture panel.
    splLeft = new QSplitter(Qt::Vertical, main);
    splLeft->setObjectName(QStringLiteral("Splitter2"));
    TreeView1 = new QTreeWidget(splLeft);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    pnImage = new QWidget(splLeft);
    pnImage->setObjectName(QStringLiteral("pnImage"));
    auto *imageLayout = new QVBoxLayout(pnImage);
    imageLayout->setContentsMargins(0, 0, 0, 0);
    cxDBImage1 = new QLabel(pnImage);
    cxDBImage1->setObjectName(QStringLiteral("cxDBImage1"));
    cxDBImage1->setAlignment(Qt::AlignCenter);
    cxDBImage1->setStyleSheet(QStringLiteral("background: black; color: white;"));
    cxDBImage1->setMinimumSize(120, 120);
    cxDBImage1->setText(QStringLiteral("(无照片)"));
    cxDBImage1->setCursor(Qt::PointingHandCursor);
    // The label's left click opens the viewer, and its resizes rescale the picture.
    cxDBImage1->installEventFilter(this);
    imageLayout->addWidget(cxDBImage1);
    splLeft->addWidget(TreeView1);
    splLeft->addWidget(pnImage);
    splLeft->setStretchFactor(0, 3);
    splLeft->setStretchFactor(1, 2);
    main->addWidget(splLeft);

    pmTree = new QMenu(this);
    pmTree->setObjectName(QStringLiteral("pmTree"));
    miExpandAll = pmTree->addAction(QStringLiteral("全部展开(&E)"));
    miCollapseAll = pmTree->addAction(QStringLiteral("全部合拢(&L)"));
    pmTree->addSeparator();
    miRefreshKinds = pmTree->addAction(QStringLiteral("刷新类别资料(&K)"));

    // Right: search box, grid, switches and buttons.
    auto *right = new QWidget(main);
    auto *v = new QVBoxLayout(right);
    v->setContentsMargins(0, 0, 0, 0);
    auto *search = new QHBoxLayout;
    Label1 = new QLabel(right);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(right);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    btnClear = new QToolButton(right);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnClear->setIcon(st->standardIcon(QStyle::SP_LineEditClearButton));
    btnClear->setToolTip(QStringLiteral("清除过滤条件"));
    btnClear->setAutoRaise(true);
    search->addWidget(Label1);
    search->addWidget(Edit1, 1);
    search->addWidget(btnClear);
    v->addLayout(search);

    dxDBGrid1 = new frame::DbGrid(right);
    dxDBGrid1->setObjectName(QStringLiteral("dxDBGrid1"));
    dxDBGrid1->setToolTip(QStringLiteral("双击选定的产品即可完成添加"));
    v->addWidget(dxDBGrid1, 1);

    auto *checks = new QHBoxLayout;
    CheckBox1 = new QCheckBox(QStringLiteral("显示窗口时自动激活数据集(&T)"), right);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new QCheckBox(QStringLiteral("显示图形(&S)"), right);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    chkByFGoodsNo = new QCheckBox(QStringLiteral("按客号过滤(&F)"), right);
    chkByFGoodsNo->setObjectName(QStringLiteral("chkByFGoodsNo"));
    checks->addWidget(CheckBox1);
    checks->addWidget(CheckBox2);
    checks->addWidget(chkByFGoodsNo);
    checks->addStretch(1);
    v->addLayout(checks);

    actNew = new QAction(QStringLiteral("新增(&N)"), this);
    actNew->setObjectName(QStringLiteral("actNew"));
    actEdit = new QAction(QStringLiteral("编辑(&E)"), this);
    actEdit->setObjectName(QStringLiteral("actEdit"));
    actDelete = new QAction(QStringLiteral("删除(&D)"), this);
    actDelete->setObjectName(QStringLiteral("actDelete"));
    actSelAll = new QAction(QStringLiteral("全选"), this);
    actSelAll->setObjectName(QStringLiteral("actSelAll"));
    // A window shortcut, so Ctrl+A selects all grid rows from anywhere in the dialog.
    actSelAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    actSelAll->setShortcutContext(Qt::WindowShortcut);
    addAction(actSelAll);

    auto makeButton = [right](const QString &text, const char *name) {
        auto *b = new QPushButton(text, right);
        b->setObjectName(QString::fromLatin1(name));
        // No button becomes the dialog's default, so Enter in the search box reaches only
        // Edit1KeyEnter.
        b->setAutoDefault(false);
        return b;
    };
    auto *buttons = new QHBoxLayout;
    btnQuery = makeButton(QStringLiteral("查询"), "btnQuery");
    btnAdd = makeButton(QStringLiteral("添加"), "btnAdd");
    btnNew = makeButton(actNew->text(), "btnNew");
    btnEdit = makeButton(actEdit->text(), "btnEdit");
    btnDelete = makeButton(actDelete->text(), "btnDelete");
    btnClose = makeButton(QStringLiteral("关闭"), "btnClose");
    buttons->addWidget(btnQuery);
    buttons->addWidget(btnAdd);
    buttons->addSpacing(12);
    buttons->addWidget(btnNew);
    buttons->addWidget(btnEdit);
    buttons->addWidget(btnDelete);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    v->addLayout(buttons);
    main->addWidget(right);
    main->setStretchFactor(0, 1);
    main->setStretchFactor(1, 3);
    main->setSizes({190, 560});

    setUpGrid();

    // An action's enabled state shows on its button.
    auto mirror = [](QAction *a, QPushButton *b) {
        b->setEnabled(a->isEnabled());
        connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
    };
    mirror(actNew, btnNew);
    mirror(actEdit, btnEdit);
    mirror(actDelete, btnDelete);
    actNew->setEnabled(false);
    actEdit->setEnabled(false);
    actDelete->setEnabled(false);

    // Tree signals are blocked during BuildTree, so a rebuild does not refilter the goods.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *node) { run([this, node] { TreeView1Change(node); }); });
    connect(TreeView1, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *n) { updateNodeImage(n); });
    connect(TreeView1, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *n) { updateNodeImage(n); });
    connect(TreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmTree->popup(TreeView1->viewport()->mapToGlobal(pos)); });
    connect(miExpandAll, &QAction::triggered, this, [this] { TreeView1->expandAll(); });
    connect(miCollapseAll, &QAction::triggered, this, [this] { TreeView1->collapseAll(); });
    connect(miRefreshKinds, &QAction::triggered, this, [this] { run([this] { LoadKinds(); }); });

    // textEdited fires only on user edits, not on setText, so rewriting the text here does not
    // recurse; the cursor is put back where it was.
    connect(Edit1, &QLineEdit::textEdited, this, [this](const QString &text) {
        // The box takes upper case only.
        const QString upper = text.toUpper();
        if (upper != text) {
            const int at = Edit1->cursorPosition();
            Edit1->setText(upper);
            Edit1->setCursorPosition(at);
        }
    });
    // Fires for every change including clear(), which drops the number condition and keeps the
    // category one.
    connect(Edit1, &QLineEdit::textChanged, this, [this] { run([this] { Edit1Change(); }); });
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { run([this] { Edit1KeyEnter(); }); });
    connect(btnClear, &QToolButton::clicked, this, [this] { run([this] { btnClearClick(); }); });
    connect(btnQuery, &QPushButton::clicked, this, [this] { run([this] { btnQueryClick(); }); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { run([this] { btnAddClick(); }); });
    connect(dxDBGrid1, &QAbstractItemView::doubleClicked, this, [this] { run([this] { btnAddClick(); }); });
    connect(actNew, &QAction::triggered, this, [this] { run([this] { actNewExecute(); }); });
    connect(actEdit, &QAction::triggered, this, [this] { run([this] { actEditExecute(); }); });
    connect(actDelete, &QAction::triggered, this, [this] { run([this] { actDeleteExecute(); }); });
    connect(actSelAll, &QAction::triggered, this, [this] { actSelAllExecute(); });
    connect(CheckBox2, &QCheckBox::clicked, this, [this] { CheckBox2Click(); });
    connect(chkByFGoodsNo, &QCheckBox::clicked, this, [this] { chkByFGoodsNoClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });

    // Each open and each row move refreshes the picture panel.
    qryGoods->afterOpen.connect(this, [this](DataSet &) {
        // The picture follows the goods list's current row.
        showPicture();
    });
    qryGoods->afterScroll.connect(this, [this](DataSet &) { showPicture(); });
    // Every open of qryKinds, at start-up or on refresh, rebuilds the whole tree.
    qryKinds->afterOpen.connect(this, [this](DataSet &) { BuildTree(); });
}

void TfrmPickGoods::setUpGrid()
{
    QStringList fields, labels;
    for (const Column &c : kColumns) {
        fields << QString::fromLatin1(c.field);
        labels << QString::fromUtf8(c.caption);
    }
    // The field order is that of kColumns, so column i below is kColumns[i].
    dxDBGrid1->setDataSet(qryGoods, fields);
    dxDBGrid1->dataModel()->setColumnLabels(labels);
    dxDBGrid1->setReadOnly(true);
    dxDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    dxDBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dxDBGrid1->setWordWrap(false);
    int i = 0;
    for (const Column &c : kColumns) {
        dxDBGrid1->setColumnWidth(i, c.width);
        dxDBGrid1->setColumnHidden(i, !c.visible);
        ++i;
    }
    // A saved layout overrides the widths and hidden columns set just above.
    dxDBGrid1->restoreLayout(gridLayoutKey());
}

void TfrmPickGoods::run(const std::function<void()> &fn)
{
    frame::RunReporting(this, fn);
}

void TfrmPickGoods::ShowPickGoods(db::DataSet *target, int users, QWidget *owner)
{
    // Stack object: the target passed to startUp must stay valid until exec returns.
    TfrmPickGoods dlg(owner);
    dlg.startUp(target, users);
    dlg.exec();
}

void TfrmPickGoods::startUp(db::DataSet *target, int users)
{
    m_target = target;
    m_user = users;
    m_isSuper = ADOConnection1->scalar(QStringLiteral("SELECT ISSUPER FROM USERS WHERE USERS = :USERS"),
                                       {{QStringLiteral("USERS"), users}})
                    .toBool();
    // Each of the three actions needs its own right on GoodsDocument.
    actNew->setEnabled(frame::HasUserRight(*qryTemp, users, GoodsDocument, 2));
    actEdit->setEnabled(frame::HasUserRight(*qryTemp, users, GoodsDocument, 1));
    actDelete->setEnabled(frame::HasUserRight(*qryTemp, users, GoodsDocument, 14));

    // The switch is read again: it may have changed since the window was made.
    const bool restrict =
        ADOConnection1->scalar(kAlertFlagSql, {{QStringLiteral("Code"), RestrictKindsSwitch}}).toBool();
    m_restrictKinds = restrict;
    qryKinds->close();
    // A super user sees every category even when the restriction is on.
    if (!restrict || m_isSuper) {
        qryKinds->setSql(kAllKindsSql);
    } else {
        qryKinds->setSql(kUserKindsSql);
        qryKinds->setParam(QStringLiteral("Users"), users);
    }
    qryKinds->open();   // builds the tree

    // Without this box the goods list stays closed until Query is pressed, so Add and Enter do
    // nothing.
    if (CheckBox1->isChecked())
        openGoods(m_baseStatement + QStringLiteral("\n order by Goodsno"));
    Edit1->setFocus();
}

void TfrmPickGoods::openGoods(const QString &sql)
{
    // Holds for close, setSql and open together; afterOpen still refreshes the picture.
    db::QuietViews quiet(qryGoods);
    qryGoods->close();
    qryGoods->setSql(sql);
    qryGoods->open();
}

void TfrmPickGoods::ReloadGoods()
{
    db::QuietViews quiet(qryGoods);
    // Reruns the current statement, so goods added or changed by the host library show.
    qryGoods->close();
    qryGoods->open();
}

// ---------------------------------------------------------------- categories

std::optional<TKindsInfo> TfrmPickGoods::kindsInfo(const QTreeWidgetItem *node)
{
    // The root is created without data, so it and any node without TKindsInfo yield nothing.
    if (!node)
        return std::nullopt;
    const QVariant v = node->data(0, frame::TreeNodeDataRole);
    if (!v.isValid() || !v.canConvert<TKindsInfo>())
        return std::nullopt;
    return v.value<TKindsInfo>();
}

void TfrmPickGoods::LoadKinds()
{
    // The statement chosen at start-up stays; opening builds the tree.
    qryKinds->close();
    qryKinds->open();
}

void TfrmPickGoods::BuildTree()
{
    // Clearing and refilling would otherwise fire currentItemChanged and filter the goods for each
    // step.
    TreeView1->setUpdatesEnabled(false);
    TreeView1->blockSignals(true);
    TreeView1->clear();
    auto *root = new QTreeWidgetItem(TreeView1, QStringList(rootText()));
    // Names by code, for the paths (the cursor of qryKinds is not moved).
    QHash<QString, QString> names;
    const int kindsAt = qryKinds->fieldByName(QStringLiteral("Kinds"))->index();
    const int codeAt = qryKinds->fieldByName(QStringLiteral("Code"))->index();
    const int nameAt = qryKinds->fieldByName(QStringLiteral("CName"))->index();
    const int rows = qryKinds->recordCount();
    for (int r = 0; r < rows; ++r)
        names.insert(qryKinds->valueAt(r, codeAt).toString().trimmed(), qryKinds->valueAt(r, nameAt).toString().trimmed());
    for (int r = 0; r < rows; ++r) {
        TKindsInfo info;
        info.Kinds = qryKinds->valueAt(r, kindsAt).toInt();
        info.CName = qryKinds->valueAt(r, nameAt).toString().trimmed();
        info.Code = qryKinds->valueAt(r, codeAt).toString().trimmed();
        QStringList path{rootText()};
        // The path has one level per two code characters: "0102" gives the names of "01" and
        // "0102"; a missing name shows the code itself, and an odd trailing character adds no
        // level.
        for (int n = 1; n <= info.Code.size() / 2; ++n) {
            const QString code = info.Code.left(2 * n);
            path << names.value(code, code);
        }
        frame::AddTreePath(TreeView1, path, QVariant::fromValue(info), false);
    }
    std::function<void(QTreeWidgetItem *)> images = [&](QTreeWidgetItem *n) {
        updateNodeImage(n);
        for (int i = 0; i < n->childCount(); ++i)
            images(n->child(i));
    };
    // Sets the icons of every node, including those made by AddTreePath.
    images(root);
    // The top categories show at once.
    root->setExpanded(true);
    updateNodeImage(root);
    TreeView1->blockSignals(false);
    TreeView1->setUpdatesEnabled(true);
}

void TfrmPickGoods::updateNodeImage(QTreeWidgetItem *node)
{
    if (!node)
        return;
    static const QStyle::StandardPixmap kImages[] = {QStyle::SP_DirClosedIcon, QStyle::SP_DirOpenIcon,
                                                     QStyle::SP_FileIcon};
    // The raw index is stored on the node; the icon is chosen with the index clamped to 0..2 and
    // each icon is made once and cached.
    const int index = frame::NodeImageIndex(node);
    node->setData(0, Qt::UserRole + 10, index);
    QIcon &icon = m_nodeIcons[qBound(0, index, 2)];
    if (icon.isNull())
        icon = style()->standardIcon(kImages[qBound(0, index, 2)]);
    node->setIcon(0, icon);
}

void TfrmPickGoods::TreeView1Change(QTreeWidgetItem *node)
{
    db::QuietViews quiet(qryGoods);
    // The filter is cleared first, so the root or a node without category data shows every loaded
    // goods row.
    qryGoods->setFiltered(false);
    qryGoods->setFilter(QString());
    const std::optional<TKindsInfo> info = kindsInfo(node);
    bool underRoot = false;
    // Only nodes below the root item, matched by its text, narrow the list by their code; the
    // search box text is not applied here.
    for (const QTreeWidgetItem *p = node ? node->parent() : nullptr; p; p = p->parent())
        underRoot = underRoot || p->text(0) == rootText();
    if (info && underRoot) {
        qryGoods->setFilter(QStringLiteral("KindsCode like '") + quoted(info->Code) + QStringLiteral("%'"));
        qryGoods->setFiltered(true);
    }
}

// ---------------------------------------------------------------- search box

void TfrmPickGoods::setLabel()
{
    Label1->setText(chkByFGoodsNo->isChecked() ? QStringLiteral("对以下的记录集按客号进行过滤：")
                                               : QStringLiteral("对以下的记录集按货号进行过滤："));
}

void TfrmPickGoods::chkByFGoodsNoClick()
{
    // Only the label: the filter follows the box at its next change.
    setLabel();
}

void TfrmPickGoods::Edit1Change()
{
    QTreeWidgetItem *node = TreeView1->currentItem();
    // The root, at level 0, gives no category condition.
    const std::optional<TKindsInfo> info = nodeLevel(node) > 0 ? kindsInfo(node) : std::nullopt;
    const QString filter = searchFilter(info ? info->Code : QString(), Edit1->text().toUpper(), m_prefix,
                                        chkByFGoodsNo->isChecked());
    db::QuietViews quiet(qryGoods);
    qryGoods->setFilter(filter);
    qryGoods->setFiltered(true);
}

void TfrmPickGoods::btnClearClick()
{
    Edit1->clear();
    Edit1->setFocus();
}

bool TfrmPickGoods::targetHolds(int goods) const
{
    // False when no target is set, it is closed or it has no Goods field; rows with a null key are
    // skipped.
    if (!m_target || !m_target->isActive())
        return false;
    const db::Field *f = m_target->findField(QStringLiteral("Goods"));
    if (!f)
        return false;
    const int at = f->index();
    // Scans every row of the target, so the check grows with the editor's line count.
    for (int r = 0; r < m_target->recordCount(); ++r) {
        const QVariant v = m_target->valueAt(r, at);
        if (!v.isNull() && v.isValid() && v.toInt() == goods)
            return true;
    }
    return false;
}

void TfrmPickGoods::appendToTarget(const QString &goodsNo)
{
    // Only GoodsNo is written; the new row is left in edit state for the editor.
    m_target->append();
    if (!m_target->isEditing())
        m_target->edit();
    m_target->setValue(QStringLiteral("GoodsNo"), goodsNo);
}

void TfrmPickGoods::Edit1KeyEnter()
{
    if (!qryGoods->isActive() || !m_target)
        return;
    bool stoppedSilently = false;
    {
        db::QuietViews quiet(qryGoods);
        const QString s = Edit1->text().trimmed();
        const QStringList key{QStringLiteral("GoodsNo")};
        QString found;
        // locate moves qryGoods to the found row, which is why Goods is read from the current row
        // below.
        if (qryGoods->locate(key, {s}))
            found = s;
        else if (const QString s2 = prefixed(s, m_prefix); !s2.isEmpty() && qryGoods->locate(key, {s2}))
            found = s2;
        if (!found.isEmpty()) {
            // A goods number already in the target stops without a message and keeps the typed
            // text, unlike Add, which asks.
            if (targetHolds(qryGoods->value(QStringLiteral("Goods")).toInt()))
                stoppedSilently = true;
            else
                appendToTarget(found);
        } else {
            // The editor's validation decides what an unknown number means.
            appendToTarget(s);
        }
    }
    // Clearing fires textChanged, which refilters to the category alone.
    if (!stoppedSilently) {
        Edit1->clear();
        Edit1->setFocus();
    }
}

// ---------------------------------------------------------------- adding

void TfrmPickGoods::btnAddClick()
{
    // Nothing happens without an open list, a row in it or a target.
    if (!qryGoods->isActive() || qryGoods->isEmpty() || !m_target)
        return;
    const QModelIndexList rows = dxDBGrid1->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    {
        db::QuietViews quiet(qryGoods);
        // Positions first: moving the list would disturb the grid's selection.
        QList<DataSet::Bookmark> marks;
        for (const QModelIndex &i : rows) {
            // The grid's row number is taken as the record number in the current filtered order.
            qryGoods->setRecNo(i.row());
            marks << qryGoods->bookmark();
        }
        for (DataSet::Bookmark b : marks) {
            qryGoods->gotoBookmark(b);
            const int goods = qryGoods->value(QStringLiteral("Goods")).toInt();
            const QString goodsNo = qryGoods->value(QStringLiteral("GoodsNo")).toString();
            if (targetHolds(goods)) {
                // Asked once per duplicate row; No skips only that row and the loop goes on.
                const int answer = ui::messageBox(
                    this, QStringLiteral("货号：%1 在产品清单中已经存在，是否需要增加一条相同的记录？").arg(goodsNo),
                    QStringLiteral("提示"), ui::Style::YesNo | ui::Style::IconInformation);
                if (answer != ui::IdYes)
                    continue;
            }
            appendToTarget(goodsNo);
        }
    }
    // Selections are cleared so a second Add does not append the same rows again.
    dxDBGrid1->clearSelection();
}

void TfrmPickGoods::actSelAllExecute()
{
    dxDBGrid1->selectAll();
}

// ---------------------------------------------------------------- query and maintenance

void TfrmPickGoods::btnQueryClick()
{
    QString where;
    // False from the library means the user cancelled, and the list is left as it was.
    if (!frame::hostLibs().GetGoodsWhereScript(m_user, where))
        return;
    // The condition is the library's own, already quoted.
    QString sql = m_baseStatement;
    // An empty condition lists every goods row.
    if (!where.trimmed().isEmpty())
        sql += QStringLiteral(" where ") + where;
    sql += QStringLiteral("\n ORDER BY GoodsNo");
    openGoods(sql);
}

int TfrmPickGoods::currentGoodsKey() const
{
    // 0 means no row, and edit and delete then do nothing.
    if (!qryGoods->isActive() || qryGoods->isEmpty())
        return 0;
    return qryGoods->value(QStringLiteral("Goods")).toInt();
}

void TfrmPickGoods::actNewExecute()
{
    frame::hostLibs().NewGoods(m_user);
    // Reloaded whether or not a goods row was added.
    ReloadGoods();
}

void TfrmPickGoods::actEditExecute()
{
    const int goods = currentGoodsKey();
    if (goods <= 0)
        return;
    frame::hostLibs().EditGoods(goods, m_user);
    ReloadGoods();
}

void TfrmPickGoods::actDeleteExecute()
{
    const int goods = currentGoodsKey();
    if (goods <= 0)
        return;
    // Reloaded only when the library reports the row deleted.
    if (frame::hostLibs().DeleteGoods(m_user, goods))
        ReloadGoods();
}

// ---------------------------------------------------------------- picture

void TfrmPickGoods::CheckBox2Click()
{
    pnImage->setVisible(CheckBox2->isChecked());
    // Shown again, the panel catches up with the current row at once.
    showPicture();
}

void TfrmPickGoods::showPicture()
{
    // A hidden panel does not follow the cursor; it catches up when shown.
    if (!pnImage->isVisibleTo(this))
        return;
    // Cleared first, so a row without a picture leaves empty bytes, and a click then opens the
    // viewer with its commands disabled.
    m_picture.clear();
    const int goods = currentGoodsKey();
    qryPicture->close();
    qryPicture->setParam(QStringLiteral("Goods"), goods);
    // No query runs for key 0; the panel then shows the no-picture text.
    if (goods > 0) {
        qryPicture->open();
        if (!qryPicture->isEmpty())
            m_picture = qryPicture->value(QStringLiteral("Picture")).toByteArray();
    }
    QImage image;
    if (!m_picture.isEmpty())
        image.loadFromData(m_picture, "JPEG");
    if (image.isNull()) {
        cxDBImage1->setPixmap(QPixmap());
        cxDBImage1->setText(QStringLiteral("(无照片)"));
        return;
    }
    // Stretched to the label's size without keeping the aspect ratio.
    cxDBImage1->setPixmap(QPixmap::fromImage(image.scaled(cxDBImage1->size(), Qt::IgnoreAspectRatio,
                                                          Qt::SmoothTransformation)));
}

void TfrmPickGoods::cxDBImage1Click()
{
    // The viewer receives the same bytes the panel shows.
    frame::RunReporting(this, [this] { frame::ShowImageViewer(this, m_picture); });
}

bool TfrmPickGoods::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cxDBImage1) {
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            run([this] { cxDBImage1Click(); });
            return true;
        }
        if (event->type() == QEvent::Resize && !m_picture.isEmpty())
            QMetaObject::invokeMethod(this, [this] { showPicture(); }, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace pellor
