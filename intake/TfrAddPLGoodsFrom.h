#pragma once
// TfrAddPLGoodsFrom ("添加询价单的产品..."): copies goods lines of another
// inquiry sheet (source 9) or of an export quotation (source 2) into the goods
// lines of the open sheet. The user chooses the source document with "...",
// selects lines in the grid (in the order wanted) and adds them; the window
// stays open for more lines or another source document.
//
// It works on the connection of the target dataset (the editor's), so the
// lines read are those the editor would see. Each selected line is appended to
// the target and every field but IndexNo is copied by name; a field the target
// lacks or refuses is skipped. The target's own rules run (new key, numbering);
// the editor switches its goods lookup off meanwhile, so copied values stay.
#include "frame/TEditForm.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QAction;

namespace pellor::db {
class DataSet;
}

namespace pellor::frame {
class DbGrid;
}

namespace pellor {

class TfrAddPLGoodsFrom : public TEditForm {
    Q_OBJECT
public:
    static constexpr int SourcePellor = 9;
    static constexpr int SourceEquote = 2;

    explicit TfrAddPLGoodsFrom(QWidget *owner = nullptr);
    ~TfrAddPLGoodsFrom() override;

    // The editor's goods lines; the window's queries use its connection.
    void setTarget(db::DataSet *target);
    db::DataSet *target() const { return m_target; }
    void setUser(int user) { m_user = user; }
    int user() const { return m_user; }
    // Sets the prompt and binds the grid to the source's statement.
    void setSourceCode(int code);
    int sourceCode() const { return m_source; }
    // The query of the current source (nullptr before a source code is set).
    db::DataSet *sourceQuery() const { return m_sourceQuery; }

    // Creates the window, sets target, user and source, shows it modally, frees it.
    static void ShowAddGoodsFrom(db::DataSet *target, int user, int source, QWidget *owner = nullptr);

    // ---- handlers ----
    // "...": the list of the source's documents; on a choice, chooseSource.
    void btnSelectClick();
    // Shows the document's number and its lines.
    void chooseSource(int key);
    // "添加(&A)": the selected lines, in the order they were selected.
    void btnAddClick();
    void actSelAllExecute();

    // The grid is a browser whatever the window's state.
    void SetEditable(bool editable) override;

    // ---- components (designed names) ----
    db::DataSet *qryPellorGoods = nullptr;
    db::DataSet *qryEquoteGoods = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *edQuoteNo = nullptr;
    QPushButton *btnSelect = nullptr;
    frame::DbGrid *dxDBGrid1 = nullptr;
    QLabel *lblHint = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnCancel = nullptr;
    QAction *actSelAll = nullptr;

private:
    void buildControls();
    void bindGrid();

    db::DataSet *m_target = nullptr;
    db::DataSet *m_sourceQuery = nullptr;
    int m_user = 0;
    int m_source = 0;
};

} // namespace pellor
