/*
 * Builds the modal inquiry-sheet list and runs its searches. The constructor makes the connection
 * and two datasets, builds the controls and grid, connects through the shared map, and only then
 * forms the backend-specific base statement. Search builds a statement from that base, the
 * not-deleted mark, the host's condition, the rights filter and the order clause, then reopens
 * qryDBGrid and starts the sheet watch. Typing in Edit1 only sets a client filter on rows already
 * loaded. OK, double click and Enter on the grid close with mrOk only on a row with a positive
 * key.
 */
#include "frame/TfrPellorList.h"

#include "frame/Connections.h"
#include "frame/DbControls.h"
#include "frame/HostLibs.h"
#include "frame/Rights.h"
#include "frame/SheetNotices.h"
#include "frame/TFileMap.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/Dialect.h"
#include "platform/db/Field.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace pellor {

using db::DataSet;

namespace {

// Appended after a line break, so it always ends the statement.
const QString kOrderClause = QStringLiteral(" ORDER BY QUOTENO");
// The spaces on both sides keep it apart from the text joined before and after it.
const QString kNotDeleted = QStringLiteral(" DELETED = 0 ");

// One grid column: field, header text, width (0: the grid's default), shown at first.
struct ColumnDef {
    const char *field;
    const char *label;
    int width;
    bool shown;
};

// QuoteDate has no designed width: wide enough for "yyyy.mm.dd".
const ColumnDef kColumns[] = {
    {"QuoteNo", "询价单号", 90, true},
    {"QuoteDate", "询价日期", 72, true},
    {"NfirmCabb", "厂家简称", 68, true},
    {"Terms", "价格条款", 91, true},
    {"OwnerName", "制单员", 52, true},
    {"ToPort", "交货地点", 58, true},
    {"Projector", "业务员", 67, true},
    {"Currency", "货币", 0, false},
    {"Port", "装运港", 0, false},
    {"Month", "询价月份", 0, false},
    {"Year", "询价年份", 0, false},
    {"Code", "流水号", 0, false},
};

// Labels of the fields that are not grid columns (the dataset still carries them).
const std::pair<const char *, const char *> kOtherLabels[] = {
    {"SectName", "业务部门"}, {"UserGroup", "业务组"}, {"Summary", "品名描述"},
    {"Locked", "锁定"},       {"Replied", "答复"},
};

// Prefers the message carried by the project's own error types and falls back to what() for any
// other exception.
QString errorText(const std::exception &e)
{
    if (auto *dbe = dynamic_cast<const db::DbError *>(&e))
        return dbe->message();
    if (auto *dll = dynamic_cast<const frame::EDLLLoadError *>(&e))
        return dll->message();
    return QString::fromUtf8(e.what());
}

} // namespace

// ---------------------------------------------------------------- creation

TfrPellorList::TfrPellorList(QWidget *owner) : TEditForm(owner)
{
    setObjectName(QStringLiteral("frPellorList"));
    ADOConnection1 = new db::Connection(this);
    ADOConnection1->setObjectName(QStringLiteral("ADOConnection1"));
    qryDBGrid = new DataSet(ADOConnection1, this);
    qryDBGrid->setObjectName(QStringLiteral("qryDBGrid"));
    // Client-side filtering on, with no filter yet.
    qryDBGrid->setFiltered(true);
    // The labels and read-only marks are applied on every open, including the reopen done by each
    // search and by the notice refresh.
    qryDBGrid->afterOpen.connect(this, [this](DataSet &) { qryDBGridAfterOpen(); });
    qryTemp = new DataSet(ADOConnection1, this);
    qryTemp->setObjectName(QStringLiteral("qryTemp"));

    buildControls();
    resize(DesignedWidth, DesignedHeight);
    // The dialog is sized to its designed client size before FormCreate, and the maximum size is
    // taken from that size afterwards.
    FormCreate();
    setWindowTitle(QStringLiteral("询价单列表"));
    // A dialog border: the designed size is also the largest.
    setMaximumSize(size());
    setSizeGripEnabled(false);

    // Created with openAtOnce left true, so the map is already open when openWindowConnection
    // reads the connection from it.
    FileMap1 = new frame::TFileMap(this);
    FileMap1->setObjectName(QStringLiteral("FileMap1"));
    frame::openWindowConnection(*ADOConnection1, *FileMap1);
    // The backend is known once connected: the designed statement in its spelling.
    m_baseStatement = designedStatement(ADOConnection1->provider());
    qryDBGrid->setSql(m_baseStatement);
    // Must follow buildControls, because the notice bar is inserted at the top of the layout made
    // there.
    wireLive();

    Edit1->setFocus();
}

TfrPellorList::~TfrPellorList()
{
    // The grid is a child of this window and is still alive in the destructor body, so the layout
    // the user ended with is stored.
    dxDBGrid1->saveLayout(gridLayoutKey());
}

void TfrPellorList::buildControls()
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(8, 8, 8, 8);
    v->setSpacing(6);

    auto *top = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("输入代码或从列表中选择(&S)："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Label1->setBuddy(Edit1);
    top->addWidget(Label1);
    top->addWidget(Edit1, 1);
    v->addLayout(top);

    // DbGrid also provides the model that setUpGrid uses to set labels and look up columns by
    // field.
    dxDBGrid1 = new frame::DbGrid(this);
    dxDBGrid1->setObjectName(QStringLiteral("dxDBGrid1"));
    v->addWidget(dxDBGrid1, 1);

    auto *bottom = new QHBoxLayout;
    btnFind = new QPushButton(QStringLiteral("检索条件"), this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    btnFind->setFocusPolicy(Qt::NoFocus);   // not a tab stop
    btnFind->setAutoDefault(false);
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    bottom->addWidget(btnFind);
    bottom->addStretch(1);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    v->addLayout(bottom);

    setTabOrder(Edit1, dxDBGrid1);
    setTabOrder(dxDBGrid1, btnOk);
    setTabOrder(btnOk, btnCancel);
    setCancelButton(btnCancel);

    setUpGrid();

    connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
    connect(btnFind, &QPushButton::clicked, this, [this] { btnFindClick(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    // Cancel and the cancel button set up above both end through reject, so no sheet is chosen.
    connect(btnCancel, &QPushButton::clicked, this, &TfrPellorList::reject);
    connect(dxDBGrid1, &QAbstractItemView::doubleClicked, this, [this] { btnOkClick(); });
}

void TfrPellorList::setUpGrid()
{
    QStringList labels;
    for (const ColumnDef &c : kColumns)
        labels << QString::fromUtf8(c.label);
    // gridColumns() and the labels list are built from the same array, so field and header line up
    // by index.
    dxDBGrid1->setDataSet(qryDBGrid, gridColumns());
    dxDBGrid1->dataModel()->setColumnLabels(labels);
    dxDBGrid1->setReadOnly(true);
    dxDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    dxDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The row indicator: the header at the left marks the current row.
    dxDBGrid1->verticalHeader()->setVisible(true);
    dxDBGrid1->verticalHeader()->setHighlightSections(true);
    dxDBGrid1->setWordWrap(false);

    int column = 0;
    for (const ColumnDef &c : kColumns) {
        if (c.width > 0)
            dxDBGrid1->setColumnWidth(column, c.width);
        dxDBGrid1->setColumnHidden(column, !c.shown);
        ++column;
    }
    // Restored after the designed widths and hidden marks, so a stored layout overrides them.
    dxDBGrid1->restoreLayout(gridLayoutKey());
    // A stored layout that hides every column would leave nothing to pick from.
    bool anyShown = false;
    // At this point column equals the number of entries in kColumns (12).
    for (int i = 0; i < column; ++i)
        anyShown = anyShown || !dxDBGrid1->isColumnHidden(i);
    if (!anyShown)
        dxDBGrid1->setColumnHidden(0, false);

    pmColumns = new QMenu(this);
    pmColumns->setObjectName(QStringLiteral("pmColumns"));
    QHeaderView *header = dxDBGrid1->horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is rebuilt on every right click on the header, so its ticks show the current state.
    connect(header, &QWidget::customContextMenuRequested, this,
            [this, header](const QPoint &pos) { columnPopup()->popup(header->mapToGlobal(pos)); });
}

// The date column is returned already formatted with '.' as separator, and month and year are
// derived from the same column through the backend's dialect. The lines are joined with '\n' and
// there is no where clause; the search adds one.
QString TfrPellorList::designedStatement(db::Provider p)
{
    using db::Dialect;
    const QString date = QStringLiteral("QuoteDate");
    return QStringList{
        QStringLiteral("select Pellor, QuoteNo, Code, Currency, %1 AS QuoteDate,")
            .arg(Dialect::formatDate(p, date, QLatin1Char('.'))),
        QStringLiteral("       Port, ToPort, Users, Terms, Summary, Locked, Projector, Replied,"),
        QStringLiteral("       %1 AS Month,").arg(Dialect::month(p, date)),
        QStringLiteral("       %1 AS Year,").arg(Dialect::year(p, date)),
        QStringLiteral("       (select Cabb from Nfirm where Nfirm = Pellor.Nfirm) AS NfirmCabb,"),
        QStringLiteral("       (select UserName from Users where Users = Pellor.Users) AS OwnerName,"),
        QStringLiteral("       (select UserGroup from Users where Users = Pellor.Users) AS UserGroup,"),
        QStringLiteral("       (select Name from Sections where Sections = (select Sections from Users where Users = Pellor.Users)) AS SectName"),
        QStringLiteral("from Pellor"),
    }.join(QLatin1Char('\n'));
}

QStringList TfrPellorList::gridColumns()
{
    QStringList out;
    for (const ColumnDef &c : kColumns)
        out << QString::fromLatin1(c.field);
    return out;
}

void TfrPellorList::qryDBGridAfterOpen()
{
    for (const ColumnDef &c : kColumns)
        if (db::Field *f = qryDBGrid->findField(QString::fromLatin1(c.field)))
            f->setDisplayLabel(QString::fromUtf8(c.label));
    for (const auto &[field, label] : kOtherLabels)
        if (db::Field *f = qryDBGrid->findField(QString::fromLatin1(field)))
            f->setDisplayLabel(QString::fromUtf8(label));
    for (int i = 0; i < qryDBGrid->fieldCount(); ++i)
        qryDBGrid->field(i)->setReadOnly(true);
}

// Lets the base apply its editable state, then sets the grid back to read-only. The null check
// covers calls made before buildControls has created the grid.
void TfrPellorList::SetEditable(bool editable)
{
    TEditForm::SetEditable(editable);
    if (dxDBGrid1)
        dxDBGrid1->setReadOnly(true);
}

// ---------------------------------------------------------------- search

bool TfrPellorList::btnFindClick()
{
    try {
        QString where;
        // A false return means the user cancelled the filter dialog: nothing is searched and the
        // rows stay as they were.
        if (!frame::hostLibs().GetPellorWhereScript(m_user, where))
            return false;
        Search(where);
        return true;
    } catch (const db::Abort &) {
        return false;
    } catch (const std::exception &e) {
        // The dialog stays open with what it showed before.
        ui::warning(this, errorText(e), QStringLiteral("错误"));
        return false;
    }
}

QString TfrPellorList::SearchStatement(const QString &hostCondition)
{
    // Example: host condition "A or B" gives condition " DELETED = 0  and (A or B)"; a blank or
    // all-space condition leaves only the deletion mark.
    QString statement = m_baseStatement;
    QString condition = kNotDeleted;
    // The host's condition is put in parentheses: one that holds an "or" must
    // not reach past the deletion mark and the rights filter.
    if (!hostCondition.trimmed().isEmpty())
        condition += QStringLiteral(" and (") + hostCondition + QStringLiteral(")");
    // AppendRightsFilter gets both the statement and the condition. The statement it leaves is
    // what is returned, with the order clause on its own line.
    frame::AppendRightsFilter(*qryTemp, QStringLiteral("Pellor"), DocumentType, m_user, statement, condition);
    return statement + QLatin1Char('\n') + kOrderClause;
}

void TfrPellorList::Search(const QString &hostCondition)
{
    const QString sql = SearchStatement(hostCondition);
    // The dataset is closed before its SQL is replaced and then opened again. Errors from open are
    // thrown to the caller.
    qryDBGrid->close();
    qryDBGrid->setSql(sql);
    qryDBGrid->open();
    // Reached only when open succeeded, so the watch never runs on a failed search.
    sheetWatch->start();
}

// ---------------------------------------------------------------- quick filter

QString TfrPellorList::quickFilterText(const QString &typed)
{
    // Example: "  o'b " becomes "O'B" here and "QuoteNo Like 'O''B%'" after the quotes are
    // doubled.
    QString text = typed.toUpper().trimmed();
    if (text.isEmpty())
        return QString();
    // Quotes doubled: the text stays one literal, so a quote matches itself.
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("QuoteNo Like '") + text + QStringLiteral("%'");
}

void TfrPellorList::Edit1Change()
{
    // Setting the text re-filters the loaded rows once; before the first search
    // the filter waits for the rows.
    try {
        // A blank text gives an empty filter, which lets every loaded row show again.
        qryDBGrid->setFilter(quickFilterText(Edit1->text()));
        qryDBGrid->setFiltered(true);
    } catch (const db::FilterError &) {
        // Cannot happen with the quotes doubled; a keystroke never raises a box.
    }
}

// ---------------------------------------------------------------- choosing

int TfrPellorList::currentPellor() const
{
    // A negative recNo means there is no current row, which also yields 0.
    if (!qryDBGrid->isActive() || qryDBGrid->isEmpty() || qryDBGrid->recNo() < 0)
        return 0;
    const db::Field *f = qryDBGrid->findField(QStringLiteral("Pellor"));
    return f ? int(f->asInt()) : 0;
}

void TfrPellorList::btnOkClick()
{
    // Before the first search nothing happens: the dialog neither closes nor changes its result.
    if (!qryDBGrid->isActive())
        return;
    if (currentPellor() > 0)
        done(mrOk);
    else
        setResult(mrNone);
}

bool TfrPellorList::FormKeyPress(QWidget *focused, QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad flag is removed, so the keypad Enter counts like Return. Enter with Shift, Ctrl
    // or Alt goes to the base.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && mods == Qt::NoModifier && focused
        && (focused == dxDBGrid1 || dxDBGrid1->isAncestorOf(focused))) {
        btnOkClick();
        return true;
    }
    return TEditForm::FormKeyPress(focused, event);
}

// ---------------------------------------------------------------- columns

bool TfrPellorList::isColumnShown(const QString &field) const
{
    const int column = dxDBGrid1->dataModel()->columnOf(field);
    // A field that is not a grid column (columnOf below 0) counts as not shown.
    return column >= 0 && !dxDBGrid1->isColumnHidden(column);
}

void TfrPellorList::setColumnShown(const QString &field, bool shown)
{
    const int column = dxDBGrid1->dataModel()->columnOf(field);
    if (column < 0)
        return;
    if (!shown) {
        // Counts all columns the model has, not only those in kColumns. Example: with one visible
        // column, hiding that column returns early.
        int visible = 0;
        for (int i = 0; i < dxDBGrid1->dataModel()->columnCount(); ++i)
            visible += dxDBGrid1->isColumnHidden(i) ? 0 : 1;
        // Hiding a column that is already hidden goes through even when only one column is
        // visible.
        if (visible <= 1 && !dxDBGrid1->isColumnHidden(column))
            return;
    }
    dxDBGrid1->setColumnHidden(column, !shown);
    // Without this, a column stored at zero width would be shown with no visible width.
    if (shown && dxDBGrid1->columnWidth(column) <= 0)
        dxDBGrid1->setColumnWidth(column, dxDBGrid1->horizontalHeader()->defaultSectionSize());
}

QMenu *TfrPellorList::columnPopup()
{
    // Clearing deletes the old actions, and with them their toggled connections, so each call
    // starts fresh.
    pmColumns->clear();
    // Counted before the items are made, so each item knows whether it is the last shown column.
    int visible = 0;
    for (const ColumnDef &c : kColumns)
        visible += isColumnShown(QString::fromLatin1(c.field)) ? 1 : 0;
    for (const ColumnDef &c : kColumns) {
        const QString field = QString::fromLatin1(c.field);
        QAction *a = pmColumns->addAction(QString::fromUtf8(c.label));
        a->setObjectName(field);
        a->setCheckable(true);
        a->setChecked(isColumnShown(field));
        // Only the checked item of the single shown column is disabled, which matches the rule in
        // setColumnShown.
        a->setEnabled(!(a->isChecked() && visible <= 1));
        connect(a, &QAction::toggled, this, [this, field](bool on) { setColumnShown(field, on); });
    }
    return pmColumns;
}

} // namespace pellor
