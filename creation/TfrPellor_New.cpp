/*
 * A dialog wizard that creates inquiry sheets (rows of the Pellor table) in one of three ways: an
 * empty sheet under a typed number, a copy of an existing sheet, or a set of sheets generated from
 * a quotation (EQuote). The pages sit in a stacked widget, and Next and Back dispatch on the
 * current page to the nextOn… steps, each of which changes page only when it succeeds. Those steps
 * run stored procedures on the dialog's own connection. They keep the key of the sheet to hand
 * back in m_result, which the results list's current row later overrides. The constructor opens
 * the connection, proposes a number and prepares the three base statements. startUp must then
 * supply the user id, which every procedure and rights filter uses, and fill the salesperson list
 * that the method page requires.
 */
#include "creation/TfrPellor_New.h"

#include "creation/QuoteNumbering.h"
#include "creation/TfrQuoteErrorGrid.h"
#include "frame/Connections.h"
#include "frame/DbControls.h"
#include "frame/HostLibs.h"
#include "frame/Rights.h"
#include "frame/TFileMap.h"
#include "frame/TfrmParent.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/Field.h"
#include "platform/db/StoredProc.h"
#include "platform/os/Os.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace pellor {

using db::DataSet;

namespace {

// Part of every list search's condition, joined after the host's condition by listCondition, so
// deleted rows are left out.
const QString kNotDeleted = QStringLiteral(" deleted = 0 ");
// Appended after the rights filter, so it always ends the statement.
const QString kOrderClause = QStringLiteral(" Order By QuoteNo");
const QString kContinue = QStringLiteral("单击”下一步“继续");
const QString kNotice = QStringLiteral("提示");

// Every catch in the wizard shows its error through this, so database and library-load errors show
// their own message text rather than what().
QString errorText(const std::exception &e)
{
    if (auto *dbe = dynamic_cast<const db::DbError *>(&e))
        return dbe->message();
    if (auto *dll = dynamic_cast<const frame::EDLLLoadError *>(&e))
        return dll->message();
    return QString::fromUtf8(e.what());
}

// Wrapped, top-left label used for the explanatory paragraphs of the pages.
QLabel *wrapped(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

// The large title of a page without header.
QLabel *pageTitle(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPointSize(f.pointSize() + 5);
    f.setBold(true);
    l->setFont(f);
    return l;
}

// Red asterisk beside the salesperson box, the one field that nextOnMethod refuses to pass while
// blank.
QLabel *requiredMark(QWidget *parent)
{
    auto *l = new QLabel(QStringLiteral("*"), parent);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    l->setPalette(p);
    return l;
}

// A page of the wizard: the texts run down the left, the page's own controls
// below them.
QVBoxLayout *pageLayout(QWidget *page)
{
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(24, 16, 24, 12);
    v->setSpacing(10);
    return v;
}

} // namespace

// ---------------------------------------------------------------- creation

TfrPellor_New::TfrPellor_New(QWidget *owner) : QDialog(owner)
{
    // Builds the widgets, connects to the database, prepares the list statements and proposes a
    // first number. A failure in openWindowConnection propagates out of the constructor.
    setObjectName(QStringLiteral("frPellor_New"));
    setFont(TfrmParent::defaultFont());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // All four datasets share this connection; qryTemp is never shown and is only handed to the
    // rights filter.
    ADOConnection1 = new db::Connection(this);
    ADOConnection1->setObjectName(QStringLiteral("ADOConnection1"));
    qryPellor = new DataSet(ADOConnection1, this);
    qryPellor->setObjectName(QStringLiteral("qryPellor"));
    qryEquote = new DataSet(ADOConnection1, this);
    qryEquote->setObjectName(QStringLiteral("qryEquote"));
    qryResults = new DataSet(ADOConnection1, this);
    qryResults->setObjectName(QStringLiteral("qryResults"));
    qryTemp = new DataSet(ADOConnection1, this);
    qryTemp->setObjectName(QStringLiteral("qryTemp"));
    // The three listed datasets become read-only views once opened, so the grids can never write
    // back, and any QuoteDate column gets a fixed date format.
    for (DataSet *ds : {qryPellor, qryEquote, qryResults}) {
        ds->afterOpen.connect(this, [](DataSet &d) {
            for (int i = 0; i < d.fieldCount(); ++i)
                d.field(i)->setReadOnly(true);
            if (db::Field *f = d.findField(QStringLiteral("QuoteDate")))
                f->setDisplayFormat(QStringLiteral("yyyy-mm-dd"));
        });
    }
    // Filtering is switched on before the first open, so the text in a quick-filter box applies as
    // soon as its list is searched.
    qryPellor->setFiltered(true);
    qryEquote->setFiltered(true);
    // Keeps m_result on the results list's current row.
    qryResults->afterScroll.connect(this, [this](DataSet &) { qryResultsAfterScroll(); });

    buildControls();
    resize(640, 460);
    setWindowTitle(QStringLiteral("新增询价单"));

    // The file map is passed to openWindowConnection together with the connection.
    FileMap1 = new frame::TFileMap(this);
    FileMap1->setObjectName(QStringLiteral("FileMap1"));
    // A failure here reaches the export: the wizard is not shown.
    frame::openWindowConnection(*ADOConnection1, *FileMap1);
    // FetchQuoteNo receives the box's current text, so the box is cleared first and the first
    // proposal starts from empty text.
    edNewQuoteNo->clear();
    // Zero means no sheet created yet; createOneSheet and the results list's scroll set a real
    // key.
    m_result = 0;
    // The untouched base texts are kept so each search and openResults build on them rather than
    // on a statement already extended by an earlier call.
    m_basePellor = pellorStatement();
    m_baseEquote = equoteStatement();
    m_baseResults = resultsStatement();
    qryPellor->setSql(m_basePellor);
    qryEquote->setSql(m_baseEquote);
    qryResults->setSql(m_baseResults);
    edNewQuoteNo->setText(creation::FetchQuoteNo(*ADOConnection1, edNewQuoteNo->text()));

    // Starts with Empty selected and on the welcome page; goToPage also sets the header and the
    // buttons.
    setMethod(Empty);
    goToPage(pgWelcome);
}

TfrPellor_New::~TfrPellor_New() = default;

// Builds the header, the seven pages and the button row, then wires the buttons, the Help action
// and the number guard.
void TfrPellor_New::buildControls()
{
    // Header of the interior pages: title and subtitle on white, a line below.
    pnlHeader = new QFrame(this);
    // The header panel is only visible on the three list pages; goToPage toggles it together with
    // m_headerLine.
    pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
    pnlHeader->setAutoFillBackground(true);
    QPalette white = pnlHeader->palette();
    white.setColor(QPalette::Window, Qt::white);
    pnlHeader->setPalette(white);
    lblHeaderTitle = new QLabel(pnlHeader);
    lblHeaderTitle->setObjectName(QStringLiteral("lblHeaderTitle"));
    QFont bold = lblHeaderTitle->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 1);
    lblHeaderTitle->setFont(bold);
    lblHeaderSubtitle = new QLabel(pnlHeader);
    lblHeaderSubtitle->setObjectName(QStringLiteral("lblHeaderSubtitle"));
    auto *hv = new QVBoxLayout(pnlHeader);
    hv->setContentsMargins(16, 10, 16, 10);
    hv->setSpacing(4);
    hv->addWidget(lblHeaderTitle);
    auto *subRow = new QHBoxLayout;
    subRow->addSpacing(16);
    subRow->addWidget(lblHeaderSubtitle, 1);
    hv->addLayout(subRow);

    PageControl = new QStackedWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // Navigation goes through these page pointers, not stack indexes, so the order of addWidget
    // only fixes the stack's own order.
    pgWelcome = buildWelcomePage();
    pgMethod = buildMethodPage();
    pgQuoteNo = buildQuoteNoPage();
    pgPellorList = buildPellorListPage();
    pgQuoteList = buildQuoteListPage();
    pgResults = buildResultsPage();
    pgOver = buildOverPage();
    for (QWidget *p : {pgWelcome, pgMethod, pgQuoteNo, pgPellorList, pgQuoteList, pgResults, pgOver})
        PageControl->addWidget(p);

    // autoDefault is off so that only the button updateButtons marks as default reacts to Enter.
    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        // Reached by Tab, not taken by a click: clicking a button of the frame
        // leaves the focus in the page (see the number box's check).
        b->setFocusPolicy(Qt::TabFocus);
        return b;
    };
    btnFirst = button("btnFirst", QStringLiteral("翻到首页(&S)"));
    btnLast = button("btnLast", QStringLiteral("翻到末页(&L)"));
    btnBack = button("btnBack", QStringLiteral("上一步(&B)"));
    btnNext = button("btnNext", QStringLiteral("下一步(&N)"));
    btnFinish = button("btnFinish", QStringLiteral("结束(&F)"));
    btnCancel = button("btnCancel", QStringLiteral("取消"));
    btnHelp = button("btnHelp", QStringLiteral("帮助(&H)"));
    // Jumping to the first or last page would pass by the rules of the pages
    // in between: the route is the one Next and Back take.
    btnFirst->setVisible(false);
    btnLast->setVisible(false);

    // F1 anywhere in the window and the Help button both go through this action.
    actHelp = new QAction(QStringLiteral("帮助(&H)"), this);
    actHelp->setObjectName(QStringLiteral("actHelp"));
    actHelp->setShortcut(QKeySequence(Qt::Key_F1));
    actHelp->setShortcutContext(Qt::WindowShortcut);
    addAction(actHelp);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    m_headerLine = new QFrame(this);
    m_headerLine->setObjectName(QStringLiteral("headerLine"));
    m_headerLine->setFrameShape(QFrame::HLine);
    m_headerLine->setFrameShadow(QFrame::Sunken);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 0, 10, 10);
    buttons->addWidget(btnHelp);
    buttons->addStretch(1);
    buttons->addWidget(btnFirst);
    buttons->addWidget(btnBack);
    buttons->addWidget(btnNext);
    buttons->addWidget(btnLast);
    buttons->addSpacing(8);
    buttons->addWidget(btnFinish);
    buttons->addWidget(btnCancel);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(pnlHeader);
    v->addWidget(m_headerLine);
    v->addWidget(PageControl, 1);
    v->addWidget(line);
    v->addSpacing(10);
    v->addLayout(buttons);

    // From the page's controls Tab goes on to Next, then Finish, Cancel, Help, Back.
    setTabOrder(btnNext, btnFinish);
    setTabOrder(btnFinish, btnCancel);
    setTabOrder(btnCancel, btnHelp);
    setTabOrder(btnHelp, btnBack);

    // The guard watches the number box and asks QuoteNoExitMessage about its text. It works only
    // while the number page is current, and Back, Cancel and Help are registered with it as exempt
    // widgets.
    m_guard = new creation::QuoteNoGuard(
        edNewQuoteNo,
        [this](const QString &text) { return creation::QuoteNoExitMessage(*ADOConnection1, text); }, this);
    m_guard->setActive([this] { return PageControl->currentWidget() == pgQuoteNo; });
    for (QWidget *w : {static_cast<QWidget *>(btnBack), static_cast<QWidget *>(btnCancel),
                       static_cast<QWidget *>(btnHelp)})
        m_guard->addExempt(w);

    // Each handler rechecks its button's enabled state, because Cancel is also reached from Escape
    // in keyPressEvent.
    connect(btnBack, &QPushButton::clicked, this, &TfrPellor_New::btnBackClick);
    connect(btnNext, &QPushButton::clicked, this, &TfrPellor_New::btnNextClick);
    connect(btnFinish, &QPushButton::clicked, this, &TfrPellor_New::btnFinishClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrPellor_New::btnCancelClick);
    connect(btnHelp, &QPushButton::clicked, actHelp, &QAction::trigger);
    connect(btnFirst, &QPushButton::clicked, this, [this] { goToPage(pgWelcome); });
    connect(btnLast, &QPushButton::clicked, this, [this] { goToPage(pgOver); });
    connect(actHelp, &QAction::triggered, this, &TfrPellor_New::actHelpExecute);
}

// Plain page of welcome text with the prompt to press Next.
QWidget *TfrPellor_New::buildWelcomePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("pgWelcome"));
    auto *v = pageLayout(page);
    v->addWidget(pageTitle(QStringLiteral("欢迎使用"), page));
    v->addSpacing(12);
    v->addWidget(wrapped(QStringLiteral("如果你希望创建一份新的询价单资料的时候采用更快捷的方式，创建向导给您提供了最为便捷的操作方式。"
                                        "通过简单的操作，您就可以创建一份符合您的要求的询价单资料了。"),
                         page));
    v->addStretch(1);
    v->addWidget(new QLabel(kContinue, page));
    return page;
}

// Page with the three creation methods and the salesperson box.
QWidget *TfrPellor_New::buildMethodPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("pgMethod"));
    auto *v = pageLayout(page);
    v->addWidget(pageTitle(QStringLiteral("创建方式"), page));
    v->addWidget(new QLabel(QStringLiteral("选择相应的创建方式："), page));

    // Adds one radio button, with its explanation indented and greyed below it, to the page's
    // column, and returns the button.
    auto choice = [page, v](const char *name, const QString &caption, const QString &explanation) {
        auto *rb = new QRadioButton(caption, page);
        rb->setObjectName(QLatin1String(name));
        auto *note = wrapped(explanation, page);
        note->setObjectName(QLatin1String(name) + QStringLiteral("Note"));
        note->setForegroundRole(QPalette::Dark);
        auto *row = new QHBoxLayout;
        row->addSpacing(22);
        row->addWidget(note, 1);
        v->addWidget(rb);
        v->addLayout(row);
        return rb;
    };
    rbEmpty = choice("rbEmpty", QStringLiteral("空白询价单(&N)"), QStringLiteral("创建一份内容为空的询价单资料。"));
    rbCopy = choice("rbCopy", QStringLiteral("复制询价单(&C)"), QStringLiteral("以特定的询价单为蓝本复制生成新的询价单"));
    rbByQuotation = choice("rbByQuotation", QStringLiteral("依据报价单(&Q)"),
                           QStringLiteral("依据报价单的产品所指定的供应商自动生成若干份询价单"));
    // The group makes the three choices exclusive; method() reads which one is checked.
    auto *group = new QButtonGroup(page);
    group->addButton(rbEmpty);
    group->addButton(rbCopy);
    group->addButton(rbByQuotation);

    // Its text goes to every creation procedure as @Projector; startUp fills it and nextOnMethod
    // refuses to go on while it is blank.
    ComboBox1 = new QComboBox(page);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);   // pick only
    ComboBox1->setMinimumWidth(160);
    auto *projector = new QHBoxLayout;
    projector->addWidget(new QLabel(QStringLiteral("业务员："), page));
    projector->addWidget(ComboBox1);
    projector->addWidget(requiredMark(page));
    projector->addStretch(1);
    v->addSpacing(6);
    v->addLayout(projector);
    v->addStretch(1);
    v->addWidget(new QLabel(kContinue, page));
    return page;
}

// Page showing the proposed number, which the user may overwrite or refetch.
QWidget *TfrPellor_New::buildQuoteNoPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("pgQuoteNo"));
    auto *v = pageLayout(page);
    v->addWidget(wrapped(QStringLiteral("系统会自动帮你创建一份新的询价单号。该询价单号在整个系统中是唯一的编号。"), page));
    v->addWidget(wrapped(QStringLiteral("以下是新的询价单号。如果您想使用一个其它的询价单号码的话请直接输入并测试该号码的唯一性以确保能生成新的询价单资料。"),
                         page));
    v->addSpacing(8);

    edNewQuoteNo = new QLineEdit(page);
    edNewQuoteNo->setObjectName(QStringLiteral("edNewQuoteNo"));
    // Matches the 30-character limit of the number.
    edNewQuoteNo->setMaxLength(30);
    edNewQuoteNo->setMinimumWidth(200);
    spbFetchNo = new QToolButton(page);
    spbFetchNo->setObjectName(QStringLiteral("spbFetchNo"));
    spbFetchNo->setText(QStringLiteral("..."));
    spbFetchNo->setToolTip(QStringLiteral("点击按钮获取报价单号"));
    // Taking no focus keeps the focus in the number box when the fetch button is clicked.
    spbFetchNo->setFocusPolicy(Qt::NoFocus);
    auto *note = new QLabel(QStringLiteral("(查找输入字符打头的最新询价单号)"), page);
    note->setForegroundRole(QPalette::Dark);

    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(new QLabel(QStringLiteral("询价单号"), page));
    row->addWidget(edNewQuoteNo);
    row->addWidget(spbFetchNo);
    row->addStretch(1);
    auto *noteRow = new QHBoxLayout;
    noteRow->addSpacing(56);
    noteRow->addWidget(note);
    noteRow->addStretch(1);
    v->addLayout(row);
    v->addLayout(noteRow);
    v->addStretch(1);
    v->addWidget(new QLabel(kContinue, page));

    connect(spbFetchNo, &QToolButton::clicked, this, &TfrPellor_New::spbFetchNoClick);
    // Next on this page depends on whether the box holds anything besides blanks.
    connect(edNewQuoteNo, &QLineEdit::textChanged, this, &TfrPellor_New::updateButtons);
    return page;
}

// Binds a grid to a dataset with the given fields and headings, as a read-only single-row
// selector.
void TfrPellor_New::setUpGrid(frame::DbGrid *grid, DataSet *ds, const QStringList &fields,
                              const QStringList &labels)
{
    grid->setDataSet(ds, fields);
    grid->dataModel()->setColumnLabels(labels);
    grid->setReadOnly(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setWordWrap(false);
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->horizontalHeader()->setStretchLastSection(true);
    // Wide enough for a whole number, date and customer name; the last column takes the rest.
    const std::pair<const char *, int> widths[] = {{"QuoteNo", 110}, {"Customer", 130}, {"QuoteDate", 84},
                                                   {"Terms", 96},    {"ToPort", 80},     {"Projector", 70}};
    // Widths are looked up by field name, so each grid gets them whatever its column order; a
    // field missing from the table keeps its default width. For example, dgQuote has Projector in
    // column 5, where 70 is set but the stretched last section widens it.
    for (int c = 0; c < fields.size(); ++c)
        for (const auto &[field, width] : widths)
            if (fields.at(c) == QLatin1String(field))
                grid->setColumnWidth(c, width);
}

// Page where the user searches existing sheets and picks the one to copy.
QWidget *TfrPellor_New::buildPellorListPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("pgPellorList"));
    auto *v = pageLayout(page);
    v->setContentsMargins(12, 10, 12, 8);
    edPellorNo = new QLineEdit(page);
    edPellorNo->setObjectName(QStringLiteral("edPellorNo"));
    // Despite its name this button runs the search (btnClearClick).
    btnClear = new QPushButton(QStringLiteral("检索(&S)"), page);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnClear->setAutoDefault(false);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("过滤询价单号："), page));
    row->addWidget(edPellorNo, 1);
    row->addWidget(btnClear);
    dgQuote = new frame::DbGrid(page);
    dgQuote->setObjectName(QStringLiteral("dgQuote"));
    setUpGrid(dgQuote, qryPellor,
              {QStringLiteral("QuoteNo"), QStringLiteral("Customer"), QStringLiteral("Terms"),
               QStringLiteral("ToPort"), QStringLiteral("QuoteDate"), QStringLiteral("Projector")},
              {QStringLiteral("询价单号"), QStringLiteral("厂家"), QStringLiteral("询价条款"),
               QStringLiteral("交货地点"), QStringLiteral("询价日期"), QStringLiteral("业务员")});
    v->addLayout(row);
    v->addWidget(dgQuote, 1);

    connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
    connect(edPellorNo, &QLineEdit::textChanged, this, &TfrPellor_New::edPellorNoChange);
    return page;
}

// Page where the user searches quotations and picks the one to generate sheets from.
QWidget *TfrPellor_New::buildQuoteListPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("pgQuoteList"));
    auto *v = pageLayout(page);
    v->setContentsMargins(12, 10, 12, 8);
    edQuoteNo = new QLineEdit(page);
    edQuoteNo->setObjectName(QStringLiteral("edQuoteNo"));
    SpeedButton2 = new QPushButton(QStringLiteral("检索(&S)"), page);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setAutoDefault(false);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("过滤报价单号："), page));
    row->addWidget(edQuoteNo, 1);
    row->addWidget(SpeedButton2);
    dxDBGrid1 = new frame::DbGrid(page);
    dxDBGrid1->setObjectName(QStringLiteral("dxDBGrid1"));
    setUpGrid(dxDBGrid1, qryEquote,
              {QStringLiteral("QuoteNo"), QStringLiteral("Terms"), QStringLiteral("QuoteDate"),
               QStringLiteral("Customer"), QStringLiteral("ToPort"), QStringLiteral("Projector")},
              {QStringLiteral("报价单号"), QStringLiteral("报价条款"), QStringLiteral("报价日期"),
               QStringLiteral("客户"), QStringLiteral("目的港"), QStringLiteral("业务员")});
    v->addLayout(row);
    v->addWidget(dxDBGrid1, 1);

    connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(edQuoteNo, &QLineEdit::textChanged, this, &TfrPellor_New::edQuoteNoChange);
    // Next follows the rows the list shows.
    connect(dxDBGrid1->dataModel(), &QAbstractItemModel::modelReset, this, &TfrPellor_New::updateButtons);
    connect(dxDBGrid1->dataModel(), &QAbstractItemModel::rowsInserted, this, &TfrPellor_New::updateButtons);
    connect(dxDBGrid1->dataModel(), &QAbstractItemModel::rowsRemoved, this, &TfrPellor_New::updateButtons);
    return page;
}

// Page listing the sheets just created; its current row decides which one m_result names.
QWidget *TfrPellor_New::buildResultsPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("pgResults"));
    auto *v = pageLayout(page);
    v->setContentsMargins(12, 10, 12, 8);
    dxDBGrid2 = new frame::DbGrid(page);
    dxDBGrid2->setObjectName(QStringLiteral("dxDBGrid2"));
    setUpGrid(dxDBGrid2, qryResults,
              {QStringLiteral("QuoteNo"), QStringLiteral("QuoteDate"), QStringLiteral("Terms"),
               QStringLiteral("ToPort"), QStringLiteral("Projector"), QStringLiteral("Customer")},
              {QStringLiteral("询价单"), QStringLiteral("询价日期"), QStringLiteral("价格条款"),
               QStringLiteral("交货地点"), QStringLiteral("业务员"), QStringLiteral("客户")});
    v->addWidget(dxDBGrid2, 1);
    return page;
}

// Final page with the number of the sheet handed back; Finish is enabled only here.
QWidget *TfrPellor_New::buildOverPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("pgOver"));
    auto *v = pageLayout(page);
    v->addWidget(pageTitle(QStringLiteral("创建完成"), page));
    v->addSpacing(12);
    v->addWidget(wrapped(QStringLiteral("已经创建一份新的询价单资料。以下是新的询价单资料的号码："), page));
    lblNewQuoteNo = new QLabel(page);
    lblNewQuoteNo->setObjectName(QStringLiteral("lblNewQuoteNo"));
    // Selectable so the number can be copied.
    lblNewQuoteNo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont f = lblNewQuoteNo->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    lblNewQuoteNo->setFont(f);
    QPalette navy = lblNewQuoteNo->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    lblNewQuoteNo->setPalette(navy);
    auto *row = new QHBoxLayout;
    row->addSpacing(24);
    row->addWidget(lblNewQuoteNo, 1);
    v->addLayout(row);
    v->addStretch(1);
    v->addWidget(new QLabel(QStringLiteral("点击“完成”即可编辑"), page));
    return page;
}

// ---------------------------------------------------------------- start-up

void TfrPellor_New::startUp(int userId)
{
    // Must run before the wizard is used: it stores the user id for procedures and rights filters
    // and lists every user name in the salesperson box.
    m_userId = userId;
    ComboBox1->clear();
    for (const QVariantList &row : ADOConnection1->selectRows(QStringLiteral("SELECT USERNAME FROM USERS")))
        ComboBox1->addItem(row.value(0).toString());
    const QString name = ADOConnection1
                             ->scalar(QStringLiteral("SELECT USERNAME FROM USERS WHERE USERS = :USERS"),
                                      {{QStringLiteral("USERS"), userId}})
                             .toString();
    // Selects the current user's own name. A missing name, or one not found in the box (findText
    // gives -1), leaves nothing selected, so the user has to pick one before the method page lets
    // them on.
    ComboBox1->setCurrentIndex(name.isEmpty() ? -1 : ComboBox1->findText(name, Qt::MatchExactly));
}

// Copy and ByQuotation are tested in turn; Empty is the answer when neither is checked.
TfrPellor_New::Method TfrPellor_New::method() const
{
    if (rbCopy->isChecked())
        return Copy;
    if (rbByQuotation->isChecked())
        return ByQuotation;
    return Empty;
}

void TfrPellor_New::setMethod(Method m)
{
    (m == Copy ? rbCopy : m == ByQuotation ? rbByQuotation : rbEmpty)->setChecked(true);
}

// Same page as PageControl's current widget, used by the Next and Back dispatch.
QWidget *TfrPellor_New::currentPage() const
{
    return PageControl->currentWidget();
}

// ---------------------------------------------------------------- pages

void TfrPellor_New::goToPage(QWidget *page)
{
    // Before showing the final page its label gets the number to hand back. With ByQuotation it
    // comes from the results list's current row, because the procedure chose the numbers; it is
    // empty when that list is closed or has no current row. Otherwise it is the typed number.
    if (page == pgOver) {
        // The number of the sheet the wizard hands back.
        QString number = edNewQuoteNo->text();
        if (method() == ByQuotation) {
            const db::Field *f = qryResults->isActive() && qryResults->recNo() >= 0
                                     ? qryResults->findField(QStringLiteral("QuoteNo"))
                                     : nullptr;
            number = f ? f->asString() : QString();
        }
        lblNewQuoteNo->setText(number);
    }
    PageControl->setCurrentWidget(page);

    // Only these three pages get the header; every other page hides it and the line below it.
    struct Header { QWidget *page; const char *title; const char *subtitle; };
    const Header headers[] = {
        {pgPellorList, "询价单", "根据用户的自己需求检索出相应的询价单"},
        {pgQuoteList, "报价单", "根据用户的自己需求检索出相应的报价单"},
        {pgResults, "结果", "以下是新创建的询价单"},
    };
    bool interior = false;
    for (const Header &h : headers) {
        if (h.page == page) {
            interior = true;
            lblHeaderTitle->setText(QString::fromUtf8(h.title));
            lblHeaderSubtitle->setText(QString::fromUtf8(h.subtitle));
        }
    }
    pnlHeader->setVisible(interior);
    m_headerLine->setVisible(interior);
    // Called after the switch, so the enabled buttons match the new page.
    updateButtons();

    // Puts the focus where the page's input starts; on the number page the whole number is
    // selected so typing replaces it.
    if (page == pgQuoteNo) {
        edNewQuoteNo->setFocus(Qt::OtherFocusReason);
        edNewQuoteNo->selectAll();
    } else if (page == pgMethod) {
        (method() == Copy ? rbCopy : method() == ByQuotation ? rbByQuotation : rbEmpty)->setFocus();
    } else if (page == pgPellorList) {
        edPellorNo->setFocus();
    } else if (page == pgQuoteList) {
        edQuoteNo->setFocus();
    } else if (page == pgResults) {
        dxDBGrid2->setFocus();
    }
}

// Enables and marks the default for the frame's buttons according to the current page.
void TfrPellor_New::updateButtons()
{
    // Signals wired while the pages are built can fire before the frame's buttons exist; until
    // then there is nothing to update.
    if (!PageControl || !btnNext)
        return;
    QWidget *page = PageControl->currentWidget();
    const bool over = page == pgOver;
    btnBack->setEnabled(page != pgWelcome && !over);
    // Next is on everywhere but the final page, with two narrower rules: on the number page it
    // needs a non-blank number, and on the quotation page it is off only when the list is open and
    // shows no rows. A closed list leaves it on, so nextOnQuoteList can ask for a search first.
    bool next = !over;
    if (page == pgQuoteNo)
        next = !edNewQuoteNo->text().trimmed().isEmpty();
    else if (page == pgQuoteList)
        next = !qryEquote->isActive() || !qryEquote->isEmpty();
    btnNext->setEnabled(next);
    btnFinish->setEnabled(over);
    // Cancel is off on the results and final pages, which are reached only after sheets were
    // created.
    btnCancel->setEnabled(!over && page != pgResults);
    // Enter presses Next, and Finish on the last page.
    btnNext->setDefault(!over);
    btnFinish->setDefault(over);
}

// Each nextOn… step switches page itself only on success; on failure the wizard stays where it is.
void TfrPellor_New::btnNextClick()
{
    if (!btnNext->isEnabled())
        return;
    QWidget *page = currentPage();
    if (page == pgWelcome) {
        goToPage(pgMethod);
    } else if (page == pgMethod) {
        nextOnMethod();
    } else if (page == pgQuoteNo) {
        nextOnQuoteNo();
    } else if (page == pgPellorList) {
        nextOnPellorList();
    } else if (page == pgQuoteList) {
        nextOnQuoteList();
    } else if (page == pgResults) {
        goToPage(pgOver);
    }
}

// Every page past the method page goes back to the method page, not to the page before it.
void TfrPellor_New::btnBackClick()
{
    if (!btnBack->isEnabled())
        return;
    QWidget *page = currentPage();
    if (page == pgMethod)
        goToPage(pgWelcome);
    else if (page == pgQuoteNo || page == pgPellorList || page == pgQuoteList || page == pgResults)
        goToPage(pgMethod);
}

// Finish closes with mrOk, Cancel with mrCancel; m_result holds the key of the sheet to open.
void TfrPellor_New::btnFinishClick()
{
    if (btnFinish->isEnabled())
        done(mrOk);
}

// Closing needs a Yes to the confirmation; with No the wizard stays open.
void TfrPellor_New::btnCancelClick()
{
    if (!btnCancel->isEnabled())
        return;
    if (ui::messageBox(this, QStringLiteral("您确定要退出本向导吗?"), QStringLiteral("询问"),
                       ui::Style::YesNo | ui::Style::IconInformation)
        == ui::IdYes)
        done(mrCancel);
}

void TfrPellor_New::keyPressEvent(QKeyEvent *event)
{
    // Escape is the Cancel button (with its question), and nothing where Cancel
    // is disabled.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        btnCancelClick();
        event->accept();
        return;
    }
    // Enter in a quick-filter box ends the typing and moves on to its list;
    // it never presses Next, which on these pages creates sheets.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The mask drops the keypad flag, so Enter on the number pad counts too.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        QWidget *focused = QApplication::focusWidget();
        QWidget *list = focused == edPellorNo ? static_cast<QWidget *>(dgQuote)
                      : focused == edQuoteNo  ? static_cast<QWidget *>(dxDBGrid1)
                                              : nullptr;
        if (list) {
            list->setFocus(Qt::TabFocusReason);
            event->accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

// Refuses to go on without a salesperson, then routes by method.
bool TfrPellor_New::nextOnMethod()
{
    if (ComboBox1->currentText().trimmed().isEmpty()) {
        ui::info(this, QStringLiteral("请选择业务员！"));
        return false;
    }
    // By quotation the procedure numbers the sheets itself: no number page.
    goToPage(method() == ByQuotation ? pgQuoteList : pgQuoteNo);
    return true;
}

// Refuses a number already used by a sheet. The comparison ignores case, so "ab-1" is taken if
// "AB-1" exists; an empty result or a key of 0 counts as free.
bool TfrPellor_New::nextOnQuoteNo()
{
    try {
        const QVariant found = ADOConnection1->scalar(
            QStringLiteral("SELECT Pellor FROM Pellor WHERE UPPER(QUOTENO) = UPPER(:QUOTENO)"),
            {{QStringLiteral("QUOTENO"), edNewQuoteNo->text().trimmed()}});
        if (found.isValid() && found.toInt() > 0) {
            ui::messageBox(nullptr, QStringLiteral("该编号重复，请重新填写！"), kNotice,
                           ui::Style::Ok | ui::Style::IconWarning);
            edNewQuoteNo->selectAll();
            edNewQuoteNo->setFocus();
            return false;
        }
    } catch (const std::exception &e) {
        ui::warning(this, errorText(e));
        return false;
    }
    // Empty creates the sheet at once and skips to the final page; the other methods go to their
    // list first.
    switch (method()) {
    case Empty:
        if (!createOneSheet(Empty))
            return false;
        goToPage(pgOver);
        return true;
    case Copy:
        goToPage(pgPellorList);
        return true;
    case ByQuotation:
        goToPage(pgQuoteList);
        return true;
    }
    return false;
}

// Copies the selected sheet under the new number, then lists the new sheet on the results page.
bool TfrPellor_New::nextOnPellorList()
{
    if (!qryPellor->isActive()) {
        ui::info(this, QStringLiteral("请先检索相应的询价单."));
        return false;
    }
    // With no rows or no current row, Next does nothing and shows no message.
    if (qryPellor->isEmpty() || qryPellor->recNo() < 0)
        return false;
    if (!createOneSheet(Copy))
        return false;
    try {
        // The results list then holds just the new key; its scroll handler sets m_result again to
        // that same sheet.
        openResults({m_result});
    } catch (const std::exception &e) {
        ui::warning(this, errorText(e));
        return false;
    }
    goToPage(pgResults);
    return true;
}

// Runs the generating procedure for the selected quotation and lists the sheets it returns.
bool TfrPellor_New::nextOnQuoteList()
{
    if (!qryEquote->isActive()) {
        ui::info(this, QStringLiteral("请先检索相应的报价单."));
        return false;
    }
    if (qryEquote->isEmpty() || qryEquote->recNo() < 0)
        return false;
    try {
        db::StoredProc proc(ADOConnection1);
        proc.setProcName(QStringLiteral("sp_Insert_Pellor_ByAuto;1"));
        proc.refreshParams();
        proc.setParam(QStringLiteral("@EQuote"), currentKey(qryEquote, QStringLiteral("EQuote")));
        proc.setParam(QStringLiteral("@Users"), m_userId);
        proc.setParam(QStringLiteral("@Projector"), ComboBox1->currentText());
        proc.execProc();

        // An @NfirmOk of 0 means some goods have no supplier. The procedure is reopened as a
        // query, its rows are shown in the error grid, and the wizard stays on the list.
        if (proc.paramValue(QStringLiteral("@NfirmOk")).toInt() == 0) {
            // The goods without a supplier, from the same procedure run as a query.
            proc.open();
            TfrQuoteErrorGrid errors(nullptr);
            errors.setRows(proc.resultSet());
            errors.exec();
            return false;
        }
        // Any non-blank message from the procedure stops the step and is shown as it is.
        const QString msg = proc.paramValue(QStringLiteral("@Msg")).toString().trimmed();
        if (!msg.isEmpty()) {
            ui::info(this, msg);
            return false;
        }
        // @PellorSet is expected as a parenthesised key list such as "(12,15)", which parseKeySet
        // turns into 12 and 15 before it is used in a statement.
        const QString set = proc.paramValue(QStringLiteral("@PellorSet")).toString();
        const QList<int> keys = parseKeySet(set);
        if (keys.isEmpty()) {
            // Never pasted into a statement unless it is a list of keys.
            ui::warning(this, QStringLiteral("无效的询价单列表: %1").arg(set.left(60)));
            return false;
        }
        openResults(keys);
        goToPage(pgResults);
        return true;
    } catch (const std::exception &e) {
        ui::warning(this, errorText(e));
        return false;
    }
}

// Runs the empty-sheet or copy procedure for the typed number and, on success, stores the new key
// in m_result.
bool TfrPellor_New::createOneSheet(Method how)
{
    int key = 0;
    QString refusal;
    try {
        db::StoredProc proc(ADOConnection1);
        // The two procedures return the new key under different parameter names.
        const QString keyParam = how == Empty ? QStringLiteral("@NewQuote") : QStringLiteral("@DESTQUOTE");
        proc.setProcName(how == Empty ? QStringLiteral("sp_Insert_Pellor_ByNull;1")
                                      : QStringLiteral("sp_Insert_Pellor_ByCopy;1"));
        proc.refreshParams();
        proc.setParam(QStringLiteral("@QuoteNo"), edNewQuoteNo->text());
        proc.setParam(QStringLiteral("@Users"), m_userId);
        proc.setParam(QStringLiteral("@Projector"), ComboBox1->currentText());
        if (how == Copy)
            proc.setParam(QStringLiteral("@SrcPellor"), currentKey(qryPellor, QStringLiteral("Pellor")));
        proc.setDirection(keyParam, db::ParamDirection::Output);
        proc.setDirection(QStringLiteral("@ERRORMSG"), db::ParamDirection::Output);
        proc.execProc();
        // Both outputs are read inside the try; showing a message is left until after it.
        refusal = proc.paramValue(QStringLiteral("@ERRORMSG")).toString().trimmed();
        key = proc.paramValue(keyParam).toInt();
    } catch (const std::exception &e) {
        ui::warning(this, errorText(e));
        return false;
    }
    if (!refusal.isEmpty()) {
        ui::info(this, refusal);
        return false;
    }
    // A key below 1 fails without a message, as the procedure gave no refusal text to show.
    if (key < 1)
        return false;
    // A refusal leaves the sheet created before (if any) as the one to open.
    m_result = key;
    return true;
}

// Reopens the results list restricted to the given keys.
void TfrPellor_New::openResults(const QList<int> &keys)
{
    QStringList list;
    for (int k : keys)
        list << QString::number(k);
    // One key gives " where Pellor = 12"; several give " where Pellor in (12,15)". The keys are
    // integers, so the text holds only digits and commas.
    const QString where = keys.size() == 1 ? QStringLiteral(" where Pellor = %1").arg(keys.first())
                                           : QStringLiteral(" where Pellor in (%1)").arg(list.join(QLatin1Char(',')));
    qryResults->close();
    // In creation order, so the first row is the first sheet created.
    qryResults->setSql(m_baseResults + QLatin1Char('\n') + where + QStringLiteral(" Order By Pellor"));
    qryResults->open();
}

void TfrPellor_New::qryResultsAfterScroll()
{
    // The sheet to open is the results list's current row: the first row once
    // the list is filled, then the row the user moves to.
    const int key = currentKey(qryResults, QStringLiteral("Pellor"));
    if (key > 0)
        m_result = key;
}

// Returns the key field of the dataset's current row, or 0 when the set is closed or empty, has no
// current row or lacks the field; callers treat 0 as no key.
int TfrPellor_New::currentKey(DataSet *ds, const QString &keyField) const
{
    if (!ds->isActive() || ds->isEmpty() || ds->recNo() < 0)
        return 0;
    const db::Field *f = ds->findField(keyField);
    return f ? int(f->asInt()) : 0;
}

// ---------------------------------------------------------------- numbering

void TfrPellor_New::spbFetchNoClick()
{
    // Replaces the box's text with the number FetchQuoteNo finds for the current text; on failure
    // the text is left as it was.
    try {
        edNewQuoteNo->setText(creation::FetchQuoteNo(*ADOConnection1, edNewQuoteNo->text()));
    } catch (const std::exception &e) {
        ui::warning(this, errorText(e));
    }
}

// Runs the guard's check at once and returns its verdict.
bool TfrPellor_New::edNewQuoteNoExit()
{
    return m_guard->checkNow();
}

// ---------------------------------------------------------------- lists

QString TfrPellor_New::pellorStatement()
{
    // Base statement of the sheet list; the Pellor key column is included for currentKey, and
    // Customer is the firm's abbreviation from NFirm.
    return QStringLiteral("SELECT Pellor, UPPER(QuoteNo) AS QuoteNo, QuoteDate, Terms, ToPort, Projector, Users,\n"
                          "(select CAbb from NFirm where NFirm  = Pellor.NFirm) Customer\n"
                          "from Pellor");
}

// Base statement of the quotation list, with the EQuote key and the firm's abbreviation from FFirm
// as Customer.
QString TfrPellor_New::equoteStatement()
{
    return QStringLiteral("SELECT EQuote, UPPER(QuoteNo) AS QuoteNo, QuoteDate, Terms, ToPort, Projector, Users,\n"
                          "(select Abbr from FFirm where FFirm  = EQuote.FFirm) Customer\n"
                          "from EQuote");
}

namespace {

// The host's condition comes first, in parentheses: one holding an "or" must
// not reach past the deletion mark and the rights filter that follow it.
QString listCondition(const QString &hostCondition)
{
    // A blank host condition gives just the deletion mark. For example, "a=1 or b=2" becomes "(a=1
    // or b=2) and  deleted = 0 ".
    if (hostCondition.trimmed().isEmpty())
        return kNotDeleted;
    return QStringLiteral("(") + hostCondition + QStringLiteral(")") + QStringLiteral(" and ") + kNotDeleted;
}

} // namespace

// Starts from the base statement, has AppendRightsFilter add the user's rights on Pellor documents
// together with the condition, then appends the order clause.
QString TfrPellor_New::PellorSearchStatement(const QString &hostCondition)
{
    QString statement = m_basePellor;
    frame::AppendRightsFilter(*qryTemp, QStringLiteral("Pellor"), PellorDocument, m_userId, statement,
                              listCondition(hostCondition));
    return statement + QLatin1Char('\n') + kOrderClause;
}

// The same as PellorSearchStatement for quotations, with the Equote table and EquoteDocument.
QString TfrPellor_New::EquoteSearchStatement(const QString &hostCondition)
{
    QString statement = m_baseEquote;
    frame::AppendRightsFilter(*qryTemp, QStringLiteral("Equote"), EquoteDocument, m_userId, statement,
                              listCondition(hostCondition));
    return statement + QLatin1Char('\n') + kOrderClause;
}

// Reopens a list on a new statement. The buttons are updated because Next on the quotation page
// depends on its rows.
bool TfrPellor_New::search(DataSet *list, const QString &statement)
{
    list->close();
    list->setSql(statement);
    list->open();
    updateButtons();
    return true;
}

// Asks the host for the user's condition on sheets; a false answer abandons the search without a
// message.
bool TfrPellor_New::btnClearClick()
{
    try {
        QString where;
        if (!frame::hostLibs().GetPellorWhereScript(m_userId, where))
            return false;
        return search(qryPellor, PellorSearchStatement(where));
    } catch (const std::exception &e) {
        ui::warning(this, errorText(e));
        updateButtons();
        return false;
    }
}

// Same as btnClearClick for the quotation list, with the host's quotation condition.
bool TfrPellor_New::SpeedButton2Click()
{
    try {
        QString where;
        if (!frame::hostLibs().GetEquoteWhereScript(m_userId, where))
            return false;
        return search(qryEquote, EquoteSearchStatement(where));
    } catch (const std::exception &e) {
        ui::warning(this, errorText(e));
        updateButtons();
        return false;
    }
}

// Builds a prefix match on QuoteNo with single quotes doubled: "O'B" gives "QuoteNo like 'O''B%'".
// Blank input returns an empty filter text.
QString TfrPellor_New::quickFilterText(const QString &typed)
{
    QString text = typed.trimmed();
    if (text.isEmpty())
        return QString();
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("QuoteNo like '") + text + QStringLiteral("%'");
}

namespace {

// Applies the typed text as the dataset's filter on each keystroke.
void applyQuickFilter(DataSet *ds, const QString &typed)
{
    // One repaint for the whole change.
    ds->disableControls();
    try {
        ds->setFilter(TfrPellor_New::quickFilterText(typed));
        ds->setFiltered(true);
    } catch (const db::FilterError &) {
        // Cannot happen with the quotes doubled; a keystroke never raises a box.
    }
    // Paired with disableControls above and reached even when the filter is refused, so the grid
    // is never left frozen.
    ds->enableControls();
}

} // namespace

void TfrPellor_New::edPellorNoChange()
{
    applyQuickFilter(qryPellor, edPellorNo->text());
}

// The quotation list also updates the buttons, since Next follows the rows the filter leaves
// visible.
void TfrPellor_New::edQuoteNoChange()
{
    applyQuickFilter(qryEquote, edQuoteNo->text());
    updateButtons();
}

// Accepts only a parenthesised, comma-separated list of unsigned numbers, returning empty
// otherwise. "( 7,8 )" gives 7 and 8; "7,8" (no parentheses), "(7,0)" and a number too large for
// int all give an empty list.
QList<int> TfrPellor_New::parseKeySet(const QString &set)
{
    static const QRegularExpression shape(QStringLiteral("^\\s*\\(\\s*\\d+(\\s*,\\s*\\d+)*\\s*\\)\\s*$"));
    if (!shape.match(set).hasMatch())
        return {};
    QList<int> keys;
    static const QRegularExpression number(QStringLiteral("\\d+"));
    auto it = number.globalMatch(set);
    while (it.hasNext()) {
        bool ok = false;
        const int k = it.next().captured().toInt(&ok);
        if (!ok || k < 1)
            return {};
        keys << k;
    }
    return keys;
}

// ---------------------------------------------------------------- help

QString TfrPellor_New::helpFile()
{
    // Help file path: a Help folder beside the folder of the ini file, with "..", resolved by
    // cleanPath.
    const QString hostDir = QFileInfo(frame::IniFilePath()).absolutePath();
    return QDir::cleanPath(hostDir + QStringLiteral("/../Help/Tradewell.chm"));
}

// Opens the help file at this dialog's HelpContext.
void TfrPellor_New::actHelpExecute()
{
    os::showHelp(helpFile(), HelpContext);
}

} // namespace pellor
