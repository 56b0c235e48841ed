#pragma once
// Who may do what with one document: the rows of DocumentAURights for the
// document, shown as a users x rights check table.
#include <QDialog>
#include <QList>
#include <QMap>
#include <QSet>

class QTableWidget;
class QPushButton;

namespace pellor::db { class Connection; }

namespace pellor::kartoteq {

// The per-document rights this editor manages, in column order.
const QList<int> &managedRights();
QString rightCaption(int right);

// user -> rights held (Flag = 1), for one document.
using AccessMap = QMap<int, QSet<int>>;

AccessMap loadAccess(db::Connection &c, int document, int documentId);
// Writes the managed rights of the given users for the document in one
// transaction: a right held gets a row with Flag 1, a right not held loses its
// row. Users not in `access` and rights not managed here are left alone.
void saveAccess(db::Connection &c, int document, int documentId, const AccessMap &access);
// Whether `user` may change the document's access list: a super user, or one
// holding right 4 on the document.
bool mayEditAccess(db::Connection &c, int document, int documentId, int user);

class TfrmAccessUsers : public QDialog {
    Q_OBJECT
public:
    TfrmAccessUsers(db::Connection &c, int document, int documentId, QWidget *parent = nullptr);

    // Fills the table from the database (every user, their rights on the document).
    void load();
    // The table as it stands.
    AccessMap access() const;
    bool isChecked(int user, int right) const;
    void setChecked(int user, int right, bool on);
    // Writes the table (btnOk does this and closes).
    void save();

    QTableWidget *tvRights = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void btnOkClick();
    int rowOf(int user) const;

    db::Connection &m_connection;
    int m_document;
    int m_documentId;
    QList<int> m_users; // row -> user key
};

} // namespace pellor::kartoteq
