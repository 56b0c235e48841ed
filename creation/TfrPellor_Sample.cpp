/*
 * Lists the sample delivery sheets whose quoteno matches the pellor row named by the header's
 * Pellor key, and lets the user rebuild or edit them. OpenList rebinds :pellor from the header
 * each time it runs, so the list follows the header's current record. The build action runs a
 * stored procedure on the shared connection and reopens the list only when no error comes back.
 * The edit action checks a user right, hands the current row's key to the host library, and
 * reopens the list only when that call returns true.
 */
#include "creation/TfrPellor_Sample.h"

#include "frame/DbControls.h"
#include "frame/HostLibs.h"
#include "frame/Rights.h"
#include "frame/SharedRoutines.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/StoredProc.h"
#include "platform/os/Os.h"
#include "platform/ui/DialogService.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pellor {

namespace {

const QString kListSql = QStringLiteral(
    "select [Sample], SampleNo, SendDate, (Select CAbb from Nfirm where Nfirm = Sample.Nfirm) FirmCAbb\n"
    "from [Sample]\n"
    "where quoteno = (select quoteno from pellor where pellor = :pellor)");

// The brackets only quote the name on the other server; neither backend here
// reserves it, and a quoted name would be case-sensitive on the server.
QString portableSql(QString sql)
{
    return sql.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
}

} // namespace

TfrPellor_Sample::TfrPellor_Sample(db::Connection &c, db::DataSet &header, int user, QWidget *owner)
    : TfrmParent(owner), m_connection(c), m_header(header), m_user(user)
{
    setObjectName(QStringLiteral("frPellor_Sample"));
    setWindowTitle(QStringLiteral("自动生成征样单"));

    Query1 = new db::DataSet(&c, this);
    Query1->setObjectName(QStringLiteral("Query1"));
    Query1->setSql(portableSql(kListSql));

    Label1 = new QLabel(QStringLiteral("样品征集通知单（双击可编辑具体的送样单资料）"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    DBGrid1 = new frame::DbGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setProperty("HelpContext", 33015);
    // The grid shows only these three fields, in this order. The key Sample stays in the dataset
    // for BtnEditSampleClick but never gets a column, so OpenList sizes columns 0 to 2 as number,
    // date and firm.
    DBGrid1->setDataSet(Query1, {QStringLiteral("SampleNo"), QStringLiteral("SendDate"), QStringLiteral("FirmCAbb")});
    DBGrid1->setReadOnly(true);
    DBGrid1->verticalHeader()->setVisible(false);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    // The double-click and the edit button both run BtnEditSampleClick through
    // frame::RunReporting, so they act the same way.
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] {
        frame::RunReporting(this, [this] { BtnEditSampleClick(); });
    });

    BtnAutoSample = new QPushButton(QStringLiteral("征样(&A)"), this);
    BtnAutoSample->setObjectName(QStringLiteral("BtnAutoSample"));
    BtnEditSample = new QPushButton(QStringLiteral("编辑(&E)"), this);
    BtnEditSample->setObjectName(QStringLiteral("BtnEditSample"));
    CheckBox1 = new QCheckBox(QStringLiteral("删除原有的送样资料(&D)"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // Checked by default, so building over a non-empty list asks first and passes @DeleteOld as
    // true.
    CheckBox1->setChecked(true);
    BtnHelp = new QPushButton(QStringLiteral("帮助(&H)"), this);
    BtnHelp->setObjectName(QStringLiteral("BtnHelp"));
    BtnHelp->hide();
    connect(BtnAutoSample, &QPushButton::clicked, this, [this] {
        frame::RunReporting(this, [this] { BtnAutoSampleClick(); });
    });
    connect(BtnEditSample, &QPushButton::clicked, this, [this] {
        frame::RunReporting(this, [this] { BtnEditSampleClick(); });
    });
    connect(BtnHelp, &QPushButton::clicked, this, [] { os::showHelp(QStringLiteral("../Help/Tradewell.chm"), 2071); });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(CheckBox1);
    buttons->addStretch(1);
    buttons->addWidget(BtnAutoSample);
    buttons->addWidget(BtnEditSample);
    buttons->addWidget(BtnHelp);
    auto *v = new QVBoxLayout(this);
    v->addWidget(Label1);
    v->addWidget(DBGrid1, 1);
    v->addLayout(buttons);
    resize(460, 300);

    OpenList();
}

void TfrPellor_Sample::Execute(QWidget *owner, db::Connection &c, db::DataSet &header, int user)
{
    // Owned by the application, like the designed window, and freed on return.
    (void)owner;
    TfrPellor_Sample window(c, header, user, nullptr);
    window.exec();
}

int TfrPellor_Sample::pellorKey() const
{
    // An inactive or empty header gives key 0, which OpenList and the procedure then receive like
    // any other key.
    if (!m_header.isActive() || m_header.isEmpty())
        return 0;
    return int(m_header.fieldByName(QStringLiteral("Pellor"))->asInt());
}

void TfrPellor_Sample::OpenList()
{
    // Closed first so the new parameter value is used on open. Labels, formats and read-only flags
    // are set afterwards on the fields that the open produced, and findField skips any column the
    // result lacks.
    Query1->close();
    Query1->setParam(QStringLiteral("pellor"), pellorKey());
    Query1->open();
    if (db::Field *f = Query1->findField(QStringLiteral("Sample")))
        f->setVisible(false);
    if (db::Field *f = Query1->findField(QStringLiteral("SampleNo")))
        f->setDisplayLabel(QStringLiteral("送样单号"));
    if (db::Field *f = Query1->findField(QStringLiteral("SendDate"))) {
        f->setDisplayLabel(QStringLiteral("送样日期"));
        f->setDisplayFormat(QStringLiteral("yyyy-mm-dd"));
    }
    if (db::Field *f = Query1->findField(QStringLiteral("FirmCAbb")))
        f->setDisplayLabel(QStringLiteral("厂家"));
    for (int i = 0; i < Query1->fieldCount(); ++i)
        Query1->field(i)->setReadOnly(true);
    DBGrid1->setColumnWidth(0, 130);
    DBGrid1->setColumnWidth(1, 90);
    // The firm column is 17 average character widths plus 8 pixels; for example, 7-pixel
    // characters give 127 pixels.
    DBGrid1->setColumnWidth(2, 17 * fontMetrics().averageCharWidth() + 8);
}

int TfrPellor_Sample::rowCount() const
{
    return Query1->isActive() ? Query1->recordCount() : 0;
}

void TfrPellor_Sample::BtnAutoSampleClick()
{
    // The question comes only when there are rows and deletion is checked, and answering No leaves
    // everything untouched. With an empty list or deletion unchecked, the procedure runs at once.
    if (rowCount() > 0 && CheckBox1->isChecked()
        && ui::messageBox(this, QStringLiteral("该动作将删除当前的征样表，继续吗？"), QStringLiteral("询问"),
                          ui::Style::YesNo | ui::Style::IconInformation)
               != ui::IdYes)
        return;
    db::StoredProc proc(&m_connection);
    proc.setProcName(QStringLiteral("sp_Create_Sample_ByPellor;1"));
    // refreshParams fetches the procedure's parameter list, so the named setParam calls and the
    // @ErrorMsg read below find their parameters.
    proc.refreshParams();
    proc.setParam(QStringLiteral("@Pellor"), pellorKey());
    proc.setParam(QStringLiteral("@Users"), m_user);
    proc.setParam(QStringLiteral("@DeleteOld"), CheckBox1->isChecked());
    proc.execProc();
    const QString error = proc.paramValue(QStringLiteral("@ErrorMsg")).toString();
    // A message of only whitespace counts as success. On a real message the box is shown and the
    // list is not reopened.
    if (!error.trimmed().isEmpty()) {
        ui::info(this, error);
        return;
    }
    OpenList();
}

void TfrPellor_Sample::BtnEditSampleClick()
{
    if (rowCount() == 0)
        return;
    // The key comes from the grid's current row; 0 means there is no sheet to edit.
    const int sample = int(Query1->fieldByName(QStringLiteral("Sample"))->asInt());
    if (sample == 0)
        return;
    db::DataSet rights(&m_connection);
    if (!frame::HasUserRight(rights, m_user, 1, 2)) {
        ui::info(this, QStringLiteral("对不起，您没有编辑送样单的权限"));
        return;
    }
    // The list is reopened only when the host library's editor returns true.
    if (frame::hostLibs().EditSample(sample, m_user))
        OpenList();
}

} // namespace pellor
