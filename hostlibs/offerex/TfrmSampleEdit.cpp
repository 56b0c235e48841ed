/*
 * Edits one sample sheet. The constructor loads the Sample header into the form widgets and the
 * SampleGoods lines into a batch-optimistic data set shown in a table, so nothing reaches the
 * database before save. Header values travel as column-name maps through header and setHeader,
 * which both the form and scripted callers use. save posts any pending line edit, then updates the
 * header and applies the line batch inside a transaction it opens only when none is open.
 * btnOkClick validates, saves and accepts, and on a database error it shows the message and keeps
 * the dialog open.
 */
#include "hostlibs/offerex/TfrmSampleEdit.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetModel.h"
#include "platform/ui/DialogService.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace pellor::offerex {

namespace {
// Tries a real date first. A string that does not convert to one is cut to its first ten
// characters and parsed as an ISO date, so a timestamp text keeps only its date part. The result
// is invalid when both fail, and callers supply the fallback.
QDate dateOf(const QVariant &v)
{
    QDate d = v.toDate();
    if (!d.isValid())
        d = QDate::fromString(v.toString().left(10), Qt::ISODate);
    return d;
}
} // namespace

TfrmSampleEdit::TfrmSampleEdit(db::Connection &c, int sample, QWidget *parent)
    : QDialog(parent)
    , m_connection(c)
    , m_sample(sample)
{
    setWindowTitle(QStringLiteral("送样单"));
    edSampleNo = new QLineEdit(this);
    edSendDate = new QDateEdit(this);
    edSendDate->setCalendarPopup(true);
    edSendDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    cbNfirm = new QComboBox(this);
    edContacter = new QLineEdit(this);
    edQuoteNo = new QLineEdit(this);
    edQuoteNo->setReadOnly(true);
    edRemark = new QLineEdit(this);

    // Index 0 is a blank item with invalid data, meaning no manufacturer. setHeader selects it for
    // null or unknown keys, and header turns it into a typed null.
    cbNfirm->addItem(QString(), QVariant());
    {
        db::DataSet q(&c);
        q.setSql(QStringLiteral("select Nfirm, Cabb from Nfirm order by Cabb"));
        q.open();
        for (int r = 0; r < q.recordCount(); ++r)
            cbNfirm->addItem(q.valueAt(r, 1).toString().trimmed(), q.valueAt(r, 0).toInt());
    }

    db::DataSet head(&c);
    head.setSql(QStringLiteral("select * from Sample where Sample = :Sample"));
    head.setParam(QStringLiteral("Sample"), sample);
    head.open();
    // A missing sheet throws before the lines query is set up.
    if (head.isEmpty())
        throw db::DbError(QStringLiteral("送样单不存在（%1）").arg(sample));
    QVariantMap values;
    // The whole header row is turned into a name-to-value map so that the same setHeader serves
    // both loading and scripted input. Keys are matched case-insensitively there.
    for (int f = 0; f < head.fieldCount(); ++f)
        values.insert(head.field(f)->name(), head.valueAt(0, f));
    setHeader(values);
    // QuoteNo is filled here because setHeader ignores it and header does not return it, so save
    // never writes it.
    edQuoteNo->setText(head.value(QStringLiteral("QuoteNo")).toString().trimmed());

    qryLines = new db::DataSet(&c, this);
    qryLines->setSql(QStringLiteral("select * from SampleGoods where Sample = :Sample order by IndexNo"));
    qryLines->setParam(QStringLiteral("Sample"), sample);
    // Batch-optimistic locking keeps line edits, inserts and removals in the data set until
    // updateBatch in save. A dialog that is rejected writes none of them.
    qryLines->setLockType(db::LockType::BatchOptimistic);
    // Every new line gets this sheet's key and an IndexNo one above the highest among the rows
    // held, so lines numbered 1, 2 and 5 give 6 and an empty sheet gives 1. A null IndexNo counts
    // as 0 here.
    qryLines->onNewRecord.connect(this, [this](db::DataSet &ds) {
        ds.setValue(QStringLiteral("Sample"), m_sample);
        int next = 1;
        for (int r = 0; r < ds.recordCount(); ++r)
            next = qMax(next, ds.valueAt(r, ds.fieldByName(QStringLiteral("IndexNo"))->index()).toInt() + 1);
        ds.setValue(QStringLiteral("IndexNo"), next);
    });
    qryLines->open();
    m_model = new db::DataSetModel(qryLines, this);
    // The grid shows only these columns, in this order. Other SampleGoods columns stay in the data
    // set unseen.
    m_model->setColumns({QStringLiteral("IndexNo"), QStringLiteral("GoodsNo"), QStringLiteral("GoodsCName"),
                         QStringLiteral("GoodsEName"), QStringLiteral("Measure"), QStringLiteral("Color"),
                         QStringLiteral("Material"), QStringLiteral("Unit"), QStringLiteral("Quantity"),
                         QStringLiteral("Remark")});
    dgLines = new QTableView(this);
    dgLines->setModel(m_model);
    dgLines->horizontalHeader()->setStretchLastSection(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("送样单号："), edSampleNo);
    form->addRow(QStringLiteral("送样日期："), edSendDate);
    form->addRow(QStringLiteral("生产厂家："), cbNfirm);
    form->addRow(QStringLiteral("联系人："), edContacter);
    form->addRow(QStringLiteral("询价单号："), edQuoteNo);
    form->addRow(QStringLiteral("备注："), edRemark);
    btnAddLine = new QPushButton(QStringLiteral("添加(&A)"), this);
    btnDeleteLine = new QPushButton(QStringLiteral("删除(&D)"), this);
    auto *lineButtons = new QHBoxLayout;
    lineButtons->addWidget(new QLabel(QStringLiteral("样品清单"), this));
    lineButtons->addStretch();
    lineButtons->addWidget(btnAddLine);
    lineButtons->addWidget(btnDeleteLine);
    auto *buttons = new QDialogButtonBox(this);
    btnOk = buttons->addButton(QStringLiteral("保存(&S)"), QDialogButtonBox::AcceptRole);
    btnCancel = buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(lineButtons);
    layout->addWidget(dgLines, 1);
    layout->addWidget(buttons);
    resize(760, 520);

    connect(btnAddLine, &QPushButton::clicked, this, &TfrmSampleEdit::appendLine);
    connect(btnDeleteLine, &QPushButton::clicked, this, &TfrmSampleEdit::removeCurrentLine);
    connect(btnOk, &QPushButton::clicked, this, &TfrmSampleEdit::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmSampleEdit::~TfrmSampleEdit() = default;

QVariantMap TfrmSampleEdit::header() const
{
    // The blank item yields invalid data, which is replaced by a null of type Int so that the
    // update binds NULL for Nfirm.
    const QVariant nfirm = cbNfirm->currentData();
    return {{QStringLiteral("SampleNo"), edSampleNo->text().trimmed()},
            {QStringLiteral("SendDate"), edSendDate->date()},
            {QStringLiteral("Nfirm"), nfirm.isValid() ? nfirm : QVariant(QMetaType(QMetaType::Int))},
            {QStringLiteral("Contacter"), edContacter->text().trimmed()},
            {QStringLiteral("Remark"), edRemark->text().trimmed()}};
}

void TfrmSampleEdit::setHeader(const QVariantMap &v)
{
    // Finds a key case-insensitively. A field whose key is absent keeps its current value, so a
    // partial map changes only the fields it names.
    const auto get = [&](const char *name, QVariant *out) {
        for (auto it = v.cbegin(); it != v.cend(); ++it)
            if (it.key().compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
                *out = it.value();
                return true;
            }
        return false;
    };
    QVariant x;
    if (get("SampleNo", &x))
        edSampleNo->setText(x.toString().trimmed());
    if (get("SendDate", &x))
        edSendDate->setDate(dateOf(x).isValid() ? dateOf(x) : QDate::currentDate());
    if (get("Nfirm", &x))
        cbNfirm->setCurrentIndex(qMax(0, x.isNull() ? 0 : cbNfirm->findData(x.toInt())));
    if (get("Contacter", &x))
        edContacter->setText(x.toString().trimmed());
    if (get("Remark", &x))
        edRemark->setText(x.toString().trimmed());
}

void TfrmSampleEdit::appendLine()
{
    // A line still in edit is posted first so that append does not drop it.
    if (qryLines->isEditing())
        qryLines->post();
    qryLines->append();
}

void TfrmSampleEdit::removeCurrentLine()
{
    // An unposted edit is discarded first. Then the current row, if there is one, is removed from
    // the batch; the database changes only when save applies it.
    if (qryLines->isEditing())
        qryLines->cancel();
    if (!qryLines->isEmpty())
        qryLines->remove();
}

QString TfrmSampleEdit::validate() const
{
    // SampleNo is the only required field.
    if (edSampleNo->text().trimmed().isEmpty())
        return QStringLiteral("送样单号不能为空!");
    return QString();
}

void TfrmSampleEdit::save()
{
    // A line still being edited would otherwise be left out of updateBatch.
    if (qryLines->isEditing())
        qryLines->post();
    // The transaction is opened only when the caller has none. Inside a caller's transaction,
    // commit and rollback are left to that caller.
    const bool own = !m_connection.inTransaction();
    if (own)
        m_connection.beginTrans();
    try {
        QVariantMap params = header();
        params.insert(QStringLiteral("Sample"), m_sample);
        m_connection.execute(QStringLiteral("update Sample set SampleNo = :SampleNo, SendDate = :SendDate, "
                                            "Nfirm = :Nfirm, Contacter = :Contacter, Remark = :Remark "
                                            "where Sample = :Sample"),
                             params);
        // The header update and the line batch share the transaction, so when it is owned here a
        // failing batch also rolls back the header update.
        qryLines->updateBatch();
        if (own)
            m_connection.commitTrans();
    } catch (...) {
        if (own)
            m_connection.rollbackTrans();
        // The error is rethrown after the rollback so that btnOkClick or the scripted caller sees
        // it.
        throw;
    }
}

void TfrmSampleEdit::btnOkClick()
{
    try {
        const QString problem = validate();
        if (!problem.isEmpty()) {
            // The dialog stays open with its edits intact so the user can correct the field.
            ui::messageBox(this, problem, QStringLiteral("提示"), ui::Style::Ok | ui::Style::IconInformation);
            return;
        }
        save();
        accept();
    } catch (const db::DbError &e) {
        ui::messageBox(this, e.message(), QStringLiteral("错误"), ui::Style::Ok | ui::Style::IconError);
    }
}

} // namespace pellor::offerex
