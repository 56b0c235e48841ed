/*
 * Edits which users hold which rights on one document record, stored as rows of DocumentAURights.
 * Only the managed rights appear: loadAccess reads the rows with Flag 1 into a map from user to
 * rights, and the dialog shows one row per user and one checkbox column per managed right.
 * access() reads the checkboxes back, and saveAccess deletes and re-inserts each managed right for
 * each user in the map. load() must run before isChecked, setChecked, access or save, because it
 * fills m_users, which ties table rows to users.
 */
#include "hostlibs/kartoteq/TfrmAccessUsers.h"

#include "hostlibs/common/Rights.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DialogService.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace pellor::kartoteq {

const QList<int> &managedRights()
{
    // This order is both the checkbox column order and the order saveAccess writes in.
    static const QList<int> rights = {1, 2, 4, 5, 14, 15};
    return rights;
}

QString rightCaption(int right)
{
    switch (right) {
    case 1: return QStringLiteral("查看");
    case 2: return QStringLiteral("修改");
    case 4: return QStringLiteral("授权");
    case 5: return QStringLiteral("打印");
    case 14: return QStringLiteral("删除");
    case 15: return QStringLiteral("锁定");
    }
    return QString::number(right);
}

AccessMap loadAccess(db::Connection &c, int document, int documentId)
{
    AccessMap access;
    db::DataSet q(&c);
    q.setSql(QStringLiteral("select Users, Rights from DocumentAURights "
                            "where Document = :Document and DocumentID = :DocumentID and Flag = 1"));
    q.setParam(QStringLiteral("Document"), document);
    q.setParam(QStringLiteral("DocumentID"), documentId);
    q.open();
    // Unmanaged rights are dropped here, so the dialog never shows them and saveAccess never
    // touches them.
    for (int r = 0; r < q.recordCount(); ++r) {
        const int right = q.valueAt(r, 1).toInt();
        if (managedRights().contains(right))
            access[q.valueAt(r, 0).toInt()].insert(right);
    }
    return access;
}

void saveAccess(db::Connection &c, int document, int documentId, const AccessMap &access)
{
    // An already open transaction is joined, and committing or rolling back is then left to its
    // owner.
    const bool own = !c.inTransaction();
    if (own)
        c.beginTrans();
    try {
        for (auto it = access.cbegin(); it != access.cend(); ++it) {
            for (int right : managedRights()) {
                const QVariantMap key{{QStringLiteral("Document"), document},
                                      {QStringLiteral("DocumentID"), documentId},
                                      {QStringLiteral("Users"), it.key()},
                                      {QStringLiteral("Rights"), right}};
                // Deleting before each insert means repeated saves leave one row per held right
                // and remove unheld ones whatever their Flag; e.g. a user holding {1,14} gets six
                // deletes and two inserts.
                c.execute(QStringLiteral("delete from DocumentAURights where Document = :Document "
                                         "and DocumentID = :DocumentID and Users = :Users and Rights = :Rights"),
                          key);
                if (it.value().contains(right)) {
                    QVariantMap row = key;
                    row.insert(QStringLiteral("Flag"), true); // a bound bool suits both backends
                    c.execute(QStringLiteral("insert into DocumentAURights (Document, DocumentID, Users, Rights, Flag) "
                                             "values (:Document, :DocumentID, :Users, :Rights, :Flag)"),
                              row);
                }
            }
        }
        if (own)
            c.commitTrans();
    } catch (...) {
        if (own)
            c.rollbackTrans();
        // The error is rethrown after the rollback so the caller still sees it; btnOkClick relies
        // on this for DbError.
        throw;
    }
}

bool mayEditAccess(db::Connection &c, int document, int documentId, int user)
{
    db::DataSet q(&c);
    // Changing access needs right 4 on that document record.
    return hostlib::hasDocumentRight(q, document, documentId, user, 4);
}

TfrmAccessUsers::TfrmAccessUsers(db::Connection &c, int document, int documentId, QWidget *parent)
    : QDialog(parent)
    , m_connection(c)
    , m_document(document)
    , m_documentId(documentId)
{
    setWindowTitle(QStringLiteral("资料授权"));
    tvRights = new QTableWidget(this);
    // Columns are fixed here from managedRights; the rows are only added by load().
    tvRights->setColumnCount(int(managedRights().size()));
    QStringList headers;
    for (int r : managedRights())
        headers << rightCaption(r);
    tvRights->setHorizontalHeaderLabels(headers);
    tvRights->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvRights->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    auto *buttons = new QDialogButtonBox(this);
    btnOk = buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
    btnCancel = buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    connect(btnOk, &QPushButton::clicked, this, &TfrmAccessUsers::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("勾选用户对该份资料的权限："), this));
    layout->addWidget(tvRights, 1);
    layout->addWidget(buttons);
    resize(520, 400);
}

void TfrmAccessUsers::load()
{
    db::DataSet users(&m_connection);
    users.setSql(QStringLiteral("select Users, UserName from Users order by UserName"));
    users.open();
    const AccessMap access = loadAccess(m_connection, m_document, m_documentId);
    m_users.clear();
    // Rows follow the UserName order, and row r belongs to m_users[r].
    tvRights->setRowCount(users.recordCount());
    QStringList names;
    for (int r = 0; r < users.recordCount(); ++r) {
        const int user = users.valueAt(r, 0).toInt();
        m_users << user;
        names << users.valueAt(r, 1).toString().trimmed();
        for (int c = 0; c < managedRights().size(); ++c) {
            auto *item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            // A user with no access rows gets an empty set, so all of that user's boxes start
            // unchecked.
            item->setCheckState(access.value(user).contains(managedRights().at(c)) ? Qt::Checked : Qt::Unchecked);
            tvRights->setItem(r, c, item);
        }
    }
    tvRights->setVerticalHeaderLabels(names);
}

int TfrmAccessUsers::rowOf(int user) const
{
    // Returns -1 for a user who is not in the loaded list.
    return int(m_users.indexOf(user));
}

AccessMap TfrmAccessUsers::access() const
{
    AccessMap map;
    for (int r = 0; r < m_users.size(); ++r) {
        // Every loaded user is put in the map even with nothing checked, which is how saveAccess
        // clears a user's unchecked rights.
        QSet<int> &rights = map[m_users.at(r)];
        for (int c = 0; c < managedRights().size(); ++c)
            if (tvRights->item(r, c)->checkState() == Qt::Checked)
                rights.insert(managedRights().at(c));
    }
    return map;
}

bool TfrmAccessUsers::isChecked(int user, int right) const
{
    const int r = rowOf(user), c = int(managedRights().indexOf(right));
    // An unknown user or an unmanaged right reads as unchecked.
    return r >= 0 && c >= 0 && tvRights->item(r, c)->checkState() == Qt::Checked;
}

void TfrmAccessUsers::setChecked(int user, int right, bool on)
{
    const int r = rowOf(user), c = int(managedRights().indexOf(right));
    // An unknown user or an unmanaged right is ignored.
    if (r >= 0 && c >= 0)
        tvRights->item(r, c)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TfrmAccessUsers::save()
{
    saveAccess(m_connection, m_document, m_documentId, access());
}

void TfrmAccessUsers::btnOkClick()
{
    // The dialog closes only after save succeeds; other exception types are not caught here.
    try {
        save();
        accept();
    } catch (const db::DbError &e) { // the table stays as the user left it
        ui::messageBox(this, e.message(), QStringLiteral("错误"), ui::Style::Ok | ui::Style::IconError);
    }
}

} // namespace pellor::kartoteq
