#pragma once
// The host's login: a choice among the rows of Users.
#include <QDialog>
#include <QList>
#include <QString>

class QComboBox;

namespace pellor::host {

struct HostUser {
    int id = 0;
    QString name;
};

// "select Users, UserName from Users" on the window connection string, by key.
// Throws db::DbError when the database cannot be read.
QList<HostUser> readUsers(const QString &connectionString);

class LoginDialog : public QDialog {
    Q_OBJECT
public:
    LoginDialog(const QList<HostUser> &users, int current, QWidget *parent = nullptr);
    HostUser chosen() const;
    QComboBox *userBox() const { return m_users; }

private:
    QList<HostUser> m_list;
    QComboBox *m_users = nullptr;
};

} // namespace pellor::host
