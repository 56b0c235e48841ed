/*
 * Reads the login choices from the window database and shows them. readUsers opens its own
 * connection on the given string, refuses a database that lacks the Users or Pellor table, and
 * returns every Users row ordered by key. LoginDialog lists those rows in a combo box in the same
 * order and preselects the current user. chosen() maps the combo's index back into the dialog's
 * copy of the list.
 */
#include "host/LoginDialog.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pellor::host {

QList<HostUser> readUsers(const QString &connectionString)
{
    db::Connection connection;
    connection.setConnectionString(connectionString);
    connection.open();
    // A database of another program opens as well as ours: say so by its name
    // rather than fail on the first missing table.
    if (!connection.tableExists(QStringLiteral("Users")) || !connection.tableExists(QStringLiteral("Pellor")))
        throw db::DbError(QStringLiteral("数据库 %1 不是 Corvanta 的数据库（其中没有 Users 或 Pellor 表）")
                              .arg(connection.provider() == db::Provider::SQLite
                                       ? connection.parsedConnectionString().sqliteFile()
                                       : connection.parsedConnectionString().toDisplayString()));
    db::DataSet users(&connection);
    users.setSql(QStringLiteral("select Users, UserName from Users order by Users"));
    users.open();
    QList<HostUser> list;
    for (users.first(); !users.eof(); users.next())
        list.append({int(users.fieldByName(QStringLiteral("Users"))->asInt()),
                     users.fieldByName(QStringLiteral("UserName"))->asString()});
    return list;
}

LoginDialog::LoginDialog(const QList<HostUser> &users, int current, QWidget *parent)
    : QDialog(parent), m_list(users)
{
    setWindowTitle(QStringLiteral("登录 - Corvanta"));
    m_users = new QComboBox(this);
    // Stays 0 when no row has the current key (e.g. current 0 before anyone logged in), so the
    // first user is offered; with duplicate keys the last match wins.
    int selected = 0;
    for (int i = 0; i < users.size(); ++i) {
        // The item text is the key and the name, as "3  admin", and the key is kept as item data.
        m_users->addItem(QStringLiteral("%1  %2").arg(users[i].id).arg(users[i].name), users[i].id);
        if (users[i].id == current)
            selected = i;
    }
    m_users->setCurrentIndex(selected);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("登录"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!users.isEmpty());
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用户："), m_users);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("请选择登录的用户"), this));
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(320, sizeHint().height());
}

HostUser LoginDialog::chosen() const
{
    const int i = m_users->currentIndex();
    // An empty combo reports index -1, which gives a default HostUser with id 0. Otherwise the
    // index addresses m_list directly, because the items were added in list order.
    return i >= 0 && i < m_list.size() ? m_list[i] : HostUser{};
}

} // namespace pellor::host
