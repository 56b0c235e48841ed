#pragma once
// The sample-sheet editor of the export-quotation library: one Sample row and
// its SampleGoods lines, saved together in one transaction.
#include <QDialog>
#include <QVariantMap>

class QLineEdit;
class QComboBox;
class QDateEdit;
class QTableView;
class QPushButton;

namespace pellor::db {
class Connection;
class DataSet;
class DataSetModel;
}

namespace pellor::offerex {

class TfrmSampleEdit : public QDialog {
    Q_OBJECT
public:
    // Opens the sheet; throws DbError when there is no such sample sheet.
    TfrmSampleEdit(db::Connection &c, int sample, QWidget *parent = nullptr);
    ~TfrmSampleEdit() override;

    int sample() const { return m_sample; }
    // Header columns (SampleNo, SendDate, Nfirm, Contacter, Remark) as they stand.
    QVariantMap header() const;
    void setHeader(const QVariantMap &values);
    db::DataSet &lines() { return *qryLines; }
    void appendLine();
    void removeCurrentLine();

    // The first problem that stops a save, or "".
    QString validate() const;
    // Writes header and lines in one transaction; throws DbError (nothing written).
    void save();

    QLineEdit *edSampleNo = nullptr;
    QDateEdit *edSendDate = nullptr;
    QComboBox *cbNfirm = nullptr;
    QLineEdit *edContacter = nullptr;
    QLineEdit *edQuoteNo = nullptr;
    QLineEdit *edRemark = nullptr;
    QTableView *dgLines = nullptr;
    QPushButton *btnAddLine = nullptr;
    QPushButton *btnDeleteLine = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void btnOkClick();

    db::Connection &m_connection;
    int m_sample;
    db::DataSet *qryLines = nullptr;
    db::DataSetModel *m_model = nullptr;
};

} // namespace pellor::offerex
