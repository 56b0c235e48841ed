#pragma once
// TfrPellor_Sample: the sample delivery sheets (送样单) of the editor's current
// inquiry sheet. The list runs on the editor's connection and follows its header
// record; "征样(&A)" builds the sheets with "sp_Create_Sample_ByPellor;1",
// "编辑(&E)" (or a double-click) hands one to the export-quotation library.
#include "frame/TfrmParent.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace pellor::db {
class Connection;
class DataSet;
}
namespace pellor::frame {
class DbGrid;
}

namespace pellor {

class TfrPellor_Sample : public TfrmParent {
    Q_OBJECT
public:
    // header: the editor's header dataset; the list's :pellor is its Pellor field.
    TfrPellor_Sample(db::Connection &c, db::DataSet &header, int user, QWidget *owner = nullptr);

    // Opens the window modally for the editor and frees it.
    static void Execute(QWidget *owner, db::Connection &c, db::DataSet &header, int user);

    void OpenList();
    int rowCount() const;
    // "征样(&A)" and "编辑(&E)" (also the grid's double-click).
    void BtnAutoSampleClick();
    void BtnEditSampleClick();

    db::DataSet *Query1 = nullptr;
    QLabel *Label1 = nullptr;
    frame::DbGrid *DBGrid1 = nullptr;
    QPushButton *BtnAutoSample = nullptr;
    QPushButton *BtnEditSample = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QPushButton *BtnHelp = nullptr;

private:
    int pellorKey() const;

    db::Connection &m_connection;
    db::DataSet &m_header;
    int m_user;
};

} // namespace pellor
