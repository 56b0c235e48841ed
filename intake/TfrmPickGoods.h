#pragma once
// TfrmPickGoods: the goods picker ("选择并添加产品资料"). The user finds goods of
// the goods master by category, by typed goods number (or customer goods
// number) and by the master-data library's filter, and appends them to the
// goods lines of the open sheet. The picker does not return anything: it
// appends rows to the target dataset and sets only their GoodsNo; the editor's
// goods lookup completes each line from the master.
//
// The window owns its connection (line 4 of the shared map). The goods list is
// loaded once and filtered in the client: choosing a category or typing into
// the search box only changes the client filter.
//
// Kept between calls in the user store, section "SelectGoods": the three check
// boxes ("1"/"0"); the grid's layout under
// "\Software\Halvern\Corvanta\Kartoteq\Goods\PickGoodsGrid".
#include <QByteArray>
#include <QDialog>
#include <QIcon>
#include <QMetaType>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace pellor::db {
class Connection;
class DataSet;
}

namespace pellor::frame {
class DbGrid;
class TFileMap;
}

namespace pellor {

// The record of a category node.
struct TKindsInfo {
    int Kinds = 0;
    QString CName;
    QString Third;   // not filled by the picker
    QString Code;
};

class TfrmPickGoods : public QDialog {
    Q_OBJECT
public:
    // Document type of the goods master in the rights tables.
    static constexpr int GoodsDocument = 101;
    static QString gridLayoutKey() { return QStringLiteral("\\Software\\Halvern\\Corvanta\\Kartoteq\\Goods\\PickGoodsGrid"); }
    static QString settingsSection() { return QStringLiteral("SelectGoods"); }
    static QString rootText() { return QStringLiteral("商品类别"); }

    // Connects to line 4 of the shared map and reads the two switches; a
    // failure is thrown and no window is left behind.
    explicit TfrmPickGoods(QWidget *owner = nullptr);
    ~TfrmPickGoods() override;

    // ShowPickGoods: creates the picker, runs the start-up with the target
    // lines and the user, shows it modally and frees it.
    static void ShowPickGoods(db::DataSet *target, int users, QWidget *owner = nullptr);

    // The start-up steps after creation (user flag, rights, categories, the
    // goods list when the first check box says so).
    void startUp(db::DataSet *target, int users);

    // ---- the filter rules (plain functions) ----
    // A text put between quotes of a client filter: every quote doubled.
    static QString quoted(const QString &text);
    // The number part for a typed text (already upper-cased) and the prefix.
    static QString numberFilter(const QString &typed, const QString &prefix, bool byFGoodsNo);
    // The whole filter: category part (code may be empty) and number part.
    static QString searchFilter(const QString &categoryCode, const QString &typed, const QString &prefix,
                                bool byFGoodsNo);
    // prefix + S when the prefix is set and does not occur in S (upper-cased); else empty.
    static QString prefixed(const QString &s, const QString &prefix);

    // ---- handlers ----
    void TreeView1Change(QTreeWidgetItem *node);
    void Edit1Change();
    void Edit1KeyEnter();          // quick add by goods number
    void btnAddClick();            // "添加" and double-click
    void btnQueryClick();          // "查询"
    void btnClearClick();
    void actNewExecute();
    void actEditExecute();
    void actDeleteExecute();
    void actSelAllExecute();
    void CheckBox2Click();
    void chkByFGoodsNoClick();
    void LoadKinds();              // reopens qryKinds ("刷新类别资料(&K)")
    void BuildTree();              // the tree from the rows of qryKinds
    void ReloadGoods();            // close and open qryGoods with its statement
    void cxDBImage1Click();

    QString prefix() const { return m_prefix; }
    bool restrictKinds() const { return m_restrictKinds; }
    bool isSuper() const { return m_isSuper; }
    QString baseStatement() const { return m_baseStatement; }
    db::DataSet *target() const { return m_target; }
    // The category node's record, nullptr for the root and nodes without one.
    static std::optional<TKindsInfo> kindsInfo(const QTreeWidgetItem *node);

    // ---- components (designed names) ----
    frame::TFileMap *FileMap1 = nullptr;
    db::Connection *ADOConnection1 = nullptr;
    db::DataSet *qryGoods = nullptr;
    db::DataSet *qryKinds = nullptr;
    db::DataSet *qryPicture = nullptr;
    db::DataSet *qryTemp = nullptr;
    QTreeWidget *TreeView1 = nullptr;
    QMenu *pmTree = nullptr;
    QAction *miExpandAll = nullptr, *miCollapseAll = nullptr, *miRefreshKinds = nullptr;
    QSplitter *splLeft = nullptr;
    QWidget *pnImage = nullptr;
    QLabel *cxDBImage1 = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QToolButton *btnClear = nullptr;
    frame::DbGrid *dxDBGrid1 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QCheckBox *CheckBox2 = nullptr;
    QCheckBox *chkByFGoodsNo = nullptr;
    QPushButton *btnQuery = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnNew = nullptr, *btnEdit = nullptr, *btnDelete = nullptr;
    QPushButton *btnClose = nullptr;
    QAction *actNew = nullptr, *actEdit = nullptr, *actDelete = nullptr, *actSelAll = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void setUpGrid();
    void openGoods(const QString &sql);
    void showPicture();
    void updateNodeImage(QTreeWidgetItem *node);
    QIcon m_nodeIcons[3];   // the node images, made once: the tree asks for one per node
    void setLabel();
    int currentGoodsKey() const;
    bool targetHolds(int goods) const;
    void appendToTarget(const QString &goodsNo);
    void run(const std::function<void()> &fn);

    db::DataSet *m_target = nullptr;
    int m_user = 0;
    bool m_isSuper = false;
    bool m_restrictKinds = false;
    QString m_prefix;
    QString m_baseStatement;
    QByteArray m_picture;
};

} // namespace pellor

Q_DECLARE_METATYPE(pellor::TKindsInfo)
