#pragma once
// TfrPellor_FirmContacter: the contact persons (NFirmMan) of the sheet's supplier,
// shown by the editor's contact button. "确认" or a double-click closes with 1,
// "取消" or Escape with 2.
#include "frame/TfrmParent.h"

class QPushButton;

namespace pellor::db {
class Connection;
class DataSet;
}
namespace pellor::frame {
class DbGrid;
}

namespace pellor {

class TfrPellor_FirmContacter : public TfrmParent {
    Q_OBJECT
public:
    TfrPellor_FirmContacter(db::Connection &c, QWidget *owner = nullptr);

    // The editor's call: lists the contacts of header's supplier (Nfirm) and,
    // when confirmed, gives the current row's name (empty when there is none).
    static bool Execute(QWidget *owner, db::Connection &c, db::DataSet &header, QString &contacter);

    // Closes the list and reopens it for the supplier of source.
    void OpenFor(db::DataSet &source);
    QString currentContacter() const;

    db::DataSet *Query1 = nullptr;
    frame::DbGrid *DBGrid1 = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
};

} // namespace pellor
