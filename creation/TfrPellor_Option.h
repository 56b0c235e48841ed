#pragma once
// TfrPellor_Option: the module's preferences, opened modally by SetupPellor.
//
// Page "基本属性": the system-wide defaults, the one row of PellorCfg edited in
// place (typed, or chosen with the host library's pickers). Pages "操作习惯"
// and "显示格式": the workstation's own keys of section "Pellor" of the host
// ini file (highlighting of temporary goods, decimal places and the display
// formats derived from them).
//
// OK saves both (the row inside a transaction of the window's connection) and
// closes with modal result 1; Cancel closes with 2. Whatever closes the window
// asks first when something is unsaved.
#include "frame/ModuleWindows.h"
#include "platform/db/DbError.h"
#include "frame/TEditForm.h"

#include <QColor>

#include <functional>

class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QFrame;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace pellor::db {
class Connection;
class DataSet;
}

namespace pellor::frame {
class DbButtonEdit;
class DbEdit;
class DbMemo;
class TFileMap;
}

namespace pellor {

class ContainerCapacityBox;

class TfrPellor_Option : public TEditForm, public frame::OptionsWindow {
    Q_OBJECT
public:
    // Opens the window's connection from line 4 of the shared map and reads the
    // PellorCfg row and the local keys. A failure to connect is thrown.
    explicit TfrPellor_Option(QWidget *owner = nullptr);
    ~TfrPellor_Option() override;

    // ---- what SetupPellor calls ----
    // Stores the user and makes it the process-wide current user.
    void startUp(int userId) override;
    int showModal() override { return exec(); }

    int userId() const { return m_userId; }
    bool localSettingsChanged() const { return m_localChanged; }

    // ---- the rules, callable without showing the window ----
    // Format and sample of a decimal count: ",##0.00" / "1,234.00" with the
    // separator, "#0" / "1234" without; a negative count counts as 0.
    static void deriveFormat(double count, bool delimited, QString &format, QString &sample);
    // The seven rows of page "显示格式", in the order the keys are written.
    enum FormatRow { GoodsWgt, GoodsLen, PackWgt, PackLen, PackVol, Amount, Qty, FormatRowCount };
    QString formatText(FormatRow row) const;
    QString sampleText(FormatRow row) const;
    QSpinBox *decimalBox(FormatRow row) const { return m_rows[row].dec; }

    // Saving (OK, and Yes at the close question). False when the row could not
    // be written (the error box was shown, the transaction rolled back, the row
    // stays in editing, the local keys unwritten).
    bool SaveData();
    void ReadLocalSettings();
    void WriteLocalSettings();

    QColor highlightColor() const { return m_highlightColor; }
    void setHighlightColor(const QColor &c);

    // ---- components ----
    frame::TFileMap *FileMap1 = nullptr;
    db::Connection *ADOConnection1 = nullptr;
    db::DataSet *Query1 = nullptr;
    db::DataSet *qryTemp = nullptr;

    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;
    QWidget *TabSheet2 = nullptr;
    QWidget *TabSheet3 = nullptr;
    QLabel *lblStatus = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

    // page "基本属性"
    frame::DbButtonEdit *edCurrency = nullptr;
    frame::DbButtonEdit *edLenUnit = nullptr;
    frame::DbButtonEdit *edVolUnit = nullptr;
    frame::DbButtonEdit *edWgtUnit = nullptr;
    frame::DbButtonEdit *edPackWgtUnit = nullptr;
    frame::DbButtonEdit *edLoadPort = nullptr;
    frame::DbButtonEdit *edTerms = nullptr;
    frame::DbMemo *edPayTerms = nullptr;
    frame::DbEdit *edUpdater = nullptr;
    frame::DbEdit *edLastUpdateTime = nullptr;

    // page "操作习惯"
    QCheckBox *cbHighLightTempGoods = nullptr;
    QFrame *pnlTGColor = nullptr;
    ContainerCapacityBox *gbContainerLoad = nullptr;   // capacities of the load estimate

    // page "操作习惯": the limits of the price comparison on the goods lines
    QDoubleSpinBox *edComparePriceRise = nullptr;
    QSpinBox *edCompareReferenceAge = nullptr;

    // page "显示格式"
    QSpinBox *edGoodsWgtDec = nullptr;
    QSpinBox *edGoodsLenDec = nullptr;
    QSpinBox *edPackWgtDec = nullptr;
    QSpinBox *edPackLenDec = nullptr;
    QSpinBox *edPackVolDec = nullptr;
    QSpinBox *edAmountDec = nullptr;
    QSpinBox *edQtyDec = nullptr;
    QCheckBox *cbDelimited = nullptr;
    QCheckBox *cbDisplayByFormart = nullptr;

    // ---- handlers ----
    void edCurrencyButtonClick();
    void edUnitButtonClick(frame::DbButtonEdit *box, const QString &column, int kind);
    void edLoadPortButtonClick();
    void edTermsButtonClick();
    void pnlTGColorClick();
    void PageControl1Change();
    void cbDelimitedClick();
    void decimalChanged(FormatRow row);
    void btnOkClick();
    void btnCancelClick();

protected:
    bool FormCloseQuery() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Row {
        QSpinBox *dec = nullptr;
        QLabel *format = nullptr;
        QLabel *sample = nullptr;
    };
    void buildControls();
    QWidget *buildBasicPage();
    QWidget *buildHabitPage();
    QWidget *buildFormatPage();
    QGroupBox *buildCompareBox(QWidget *page);
    void readCompareLimits();
    void writeCompareLimits();
    void openData();
    void updateFormat(FormatRow row);
    void Query1BeforePost(db::DataSet &ds);
    void Query1NewRecord(db::DataSet &ds);
    void setColumnFromPicker(const QString &column, const QString &value);
    void runPicker(const std::function<void()> &pick);

    Row m_rows[FormatRowCount];
    QColor m_highlightColor;
    int m_userId = 0;
    bool m_localChanged = false;
};

} // namespace pellor
