/*
 * Builds the dialog that creates an empty inquiry sheet. The constructor builds the controls,
 * opens the window's connection and proposes a number, and any failure there propagates out of the
 * constructor. startUp then fills in the maker and the salesperson list. A QuoteNoGuard checks the
 * number box whenever the focus leaves it, except towards the cancel button. OK runs the virtual
 * CreateSheet, which a derived dialog may replace, and either closes with the new key or shows the
 * refusal and stays open.
 */
#include "creation/TfrNewPellor.h"

#include "creation/QuoteNumbering.h"
#include "frame/Connections.h"
#include "frame/TFileMap.h"
#include "platform/db/Connection.h"
#include "platform/db/StoredProc.h"
#include "platform/ui/DialogService.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace pellor {

namespace {

// Red asterisk placed after each required field: the number and the salesperson.
QLabel *requiredMark(QWidget *parent)
{
    auto *l = new QLabel(QStringLiteral("*"), parent);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    l->setPalette(p);
    return l;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

TfrNewPellor::TfrNewPellor(QWidget *owner) : TEditForm(owner)
{
    setObjectName(QStringLiteral("frNewPellor"));
    ADOConnection1 = new db::Connection(this);
    ADOConnection1->setObjectName(QStringLiteral("ADOConnection1"));
    // The controls must exist before the connection is opened and the number fetched, because the
    // fetch writes into edQuoteNo.
    buildControls();
    resize(340, 150);
    FormCreate();
    setWindowTitle(QStringLiteral("新增询价单"));
    setSizeGripEnabled(false);

    FileMap1 = new frame::TFileMap(this);
    FileMap1->setObjectName(QStringLiteral("FileMap1"));
    // A failure here reaches the export: the dialog is not shown.
    frame::openWindowConnection(*ADOConnection1, *FileMap1);
    m_result = 0;
    // Clearing first means the prefix passed to the fetch is empty, so the proposal is the
    // successor of the highest number overall; this call is not wrapped in a try block.
    edQuoteNo->clear();
    edQuoteNo->setText(creation::FetchQuoteNo(*ADOConnection1, edQuoteNo->text()));
    edQuoteNo->setFocus();
}

TfrNewPellor::~TfrNewPellor() = default;

void TfrNewPellor::buildControls()
{
    edQuoteNo = new QLineEdit(this);
    edQuoteNo->setObjectName(QStringLiteral("edQuoteNo"));
    edQuoteNo->setMaxLength(30);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("..."));
    SpeedButton1->setToolTip(QStringLiteral("获取新的询价单号"));
    // A speed button: clicking it leaves the focus (and the number check) where it is.
    SpeedButton1->setFocusPolicy(Qt::NoFocus);

    edProjector = new QComboBox(this);
    edProjector->setObjectName(QStringLiteral("edProjector"));
    edProjector->setEditable(false);   // pick only

    edUserName = new QLineEdit(this);
    edUserName->setObjectName(QStringLiteral("edUserName"));
    // Shows the maker's name, which only startUp fills in.
    edUserName->setReadOnly(true);

    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    cxButton2 = new QPushButton(QStringLiteral("取消"), this);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    cxButton2->setAutoDefault(false);
    setCancelButton(cxButton2);

    auto *grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    grid->setHorizontalSpacing(4);
    auto *numberRow = new QHBoxLayout;
    numberRow->setSpacing(2);
    numberRow->addWidget(edQuoteNo, 1);
    numberRow->addWidget(SpeedButton1);
    grid->addWidget(caption(QStringLiteral("询价单号："), this), 0, 0);
    grid->addLayout(numberRow, 0, 1);
    grid->addWidget(requiredMark(this), 0, 2);
    grid->addWidget(caption(QStringLiteral("业务员："), this), 1, 0);
    grid->addWidget(edProjector, 1, 1);
    grid->addWidget(requiredMark(this), 1, 2);
    grid->addWidget(caption(QStringLiteral("制单员："), this), 2, 0);
    grid->addWidget(edUserName, 2, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(cxButton2);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(12, 12, 12, 10);
    v->addLayout(grid);
    v->addStretch(1);
    v->addLayout(buttons);

    setTabOrder(edQuoteNo, edProjector);
    setTabOrder(edProjector, edUserName);
    setTabOrder(edUserName, btnOk);
    setTabOrder(btnOk, cxButton2);

    // The check returns the empty-number or duplicate message, or an empty string when the number
    // may be used; the lambda reads ADOConnection1 at call time.
    m_guard = new creation::QuoteNoGuard(
        edQuoteNo, [this](const QString &text) { return creation::QuoteNoExitMessage(*ADOConnection1, text); },
        this);
    // Only cancel is exempt: the OK button can take focus, so clicking it with a refused number
    // runs the check, returns the focus to the box and drops that click.
    m_guard->addExempt(cxButton2);

    connect(edQuoteNo, &QLineEdit::textChanged, this, &TfrNewPellor::updateOkEnabled);
    connect(edProjector, &QComboBox::currentTextChanged, this, &TfrNewPellor::updateOkEnabled);
    connect(edUserName, &QLineEdit::textChanged, this, &TfrNewPellor::updateOkEnabled);
    connect(SpeedButton1, &QToolButton::clicked, this, &TfrNewPellor::SpeedButton1Click);
    connect(btnOk, &QPushButton::clicked, this, &TfrNewPellor::btnOkClick);
    connect(cxButton2, &QPushButton::clicked, this, &TfrNewPellor::cxButton2Click);
    // Nothing is filled in yet, so OK starts disabled; the later setText and startUp re-run this
    // through the connections.
    updateOkEnabled();
}

void TfrNewPellor::startUp(int userId)
{
    // Kept for CreateSheet's @Users parameter.
    m_userId = userId;
    const QVariant name = ADOConnection1->scalar(QStringLiteral("SELECT USERNAME FROM USERS WHERE USERS = :USERS"),
                                                 {{QStringLiteral("USERS"), userId}});
    edUserName->setText(name.toString());
    fillUsers();
    // When the name is not in the list, findText gives -1 and no salesperson is selected, so OK
    // stays disabled until one is picked.
    edProjector->setCurrentIndex(edProjector->findText(name.toString(), Qt::MatchExactly));
    updateOkEnabled();
}

void TfrNewPellor::fillUsers()
{
    edProjector->clear();
    for (const QVariantList &row : ADOConnection1->selectRows(QStringLiteral("SELECT USERNAME FROM USERS")))
        edProjector->addItem(row.value(0).toString());
    // Leaves the list without a current item.
    edProjector->setCurrentIndex(-1);
}

void TfrNewPellor::updateOkEnabled()
{
    // The test uses the untrimmed text, so a number of only spaces enables OK, while the exit
    // check reports it as empty.
    btnOk->setEnabled(!edQuoteNo->text().isEmpty() && !edProjector->currentText().isEmpty()
                      && !edUserName->text().isEmpty());
}

void TfrNewPellor::SpeedButton1Click()
{
    try {
        // The current text is the prefix; on a database error the box keeps its text and the
        // message is shown as a warning.
        edQuoteNo->setText(creation::FetchQuoteNo(*ADOConnection1, edQuoteNo->text()));
    } catch (const std::exception &e) {
        ui::warning(this, QString::fromUtf8(e.what()));
    }
}

bool TfrNewPellor::edQuoteNoExit()
{
    // Same path as leaving the box: on refusal the message is shown, and the box regains focus
    // with its text selected.
    return m_guard->checkNow();
}

int TfrNewPellor::CreateSheet(QString &refusal)
{
    db::StoredProc proc(ADOConnection1);
    proc.setProcName(QStringLiteral("sp_Insert_Pellor_ByNull;1"));
    proc.refreshParams();
    proc.setParam(QStringLiteral("@Users"), m_userId);
    proc.setParam(QStringLiteral("@Projector"), edProjector->currentText());
    proc.setParam(QStringLiteral("@QuoteNo"), edQuoteNo->text());
    proc.setDirection(QStringLiteral("@NewQuote"), db::ParamDirection::Output);
    proc.setDirection(QStringLiteral("@ERRORMSG"), db::ParamDirection::Output);
    proc.execProc();
    // Trimming makes an error text of only blanks count as no refusal.
    refusal = proc.paramValue(QStringLiteral("@ERRORMSG")).toString().trimmed();
    return proc.paramValue(QStringLiteral("@NewQuote")).toInt();
}

void TfrNewPellor::btnOkClick()
{
    QString refusal;
    int key = 0;
    try {
        key = CreateSheet(refusal);
    } catch (const std::exception &e) {
        // Nothing was created; the dialog stays as it is.
        m_result = 0;
        ui::warning(this, QString::fromUtf8(e.what()));
        return;
    }
    // A non-empty refusal wins over any key the procedure returned.
    if (!refusal.isEmpty()) {
        ui::info(this, refusal);
        m_result = 0;
        return;
    }
    // Stored before done() so resultKey() is valid once exec() returns.
    m_result = key;
    done(mrOk);
}

void TfrNewPellor::cxButton2Click()
{
    done(mrCancel);
}

} // namespace pellor
