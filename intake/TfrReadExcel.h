#pragma once
// "导入EXCEL文件": appends goods lines to the editor's grid from the rows of a
// workbook. The user types, for each visible column of the grid, the letter of
// the sheet column that feeds it; every sheet row of the chosen range becomes one
// appended row, whose fields are assigned one by one (a field that refuses its
// value is skipped). What the lines do with the values (goods lookup, volumes,
// keys) is the dataset's own business.
//
// The workbook is read through the spreadsheet facade (platform/excel): opening a
// file shows the workbook window beside this one; the sheet selected there is the
// one imported. The typed mapping is kept per user and grid, and offered again.
#include "frame/ModuleWindows.h"

#include <QDialog>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace pellor::excel {
class Application;
class Worksheet;
}

namespace pellor {

// One visible column of the grid and the sheet column that feeds it.
struct TCellData {
    QString FieldName;
    QString Caption;
    QVariant Value;        // of the current sheet row; Null when not mapped
    QString ColumnLetters; // as typed
    int ColumnIndex = -1;  // 1-based sheet column, -1 when the letters are not known
};

class TfrReadExcel : public QDialog {
    Q_OBJECT
public:
    TfrReadExcel(frame::ImportGrid &grid, QWidget *owner = nullptr);
    ~TfrReadExcel() override;

    // The fixed table of column names "A" ... "FZ" (182 entries).
    static const QStringList &ColumnLetters();
    // 1-based position of the letters in the table, any letter case; -1 otherwise.
    static int ColumnIndexOf(const QString &letters);

    // Creates the window for the grid, shows it modally and destroys it.
    static void LoadFromExcel(frame::ImportGrid &Grid);

    // Whether the grid had visible columns (otherwise the window only tells so).
    bool hasColumns() const { return !m_cells.isEmpty(); }
    const QVector<TCellData> &cells() const { return m_cells; }

    // ---- handlers (tests call them directly) ----
    void FormShow();
    // Opens a file; an empty name asks with the file dialog. False when nothing
    // was opened (cancelled or failed; a failure is shown).
    bool btnOpenClick(const QString &fileName = QString());
    void btnGetDataClick();
    void btnAbortClick() { m_abort = true; }
    bool importing() const { return m_importing; }

    // The mapping letters typed for a visible column (by position).
    void setLetters(int row, const QString &letters);
    QString letters(int row) const;

    excel::Application *application() const { return m_app.get(); }
    // The user settings section the mapping of a grid is kept in.
    static QString mappingSection(const QString &gridKey);

    QTableWidget *ValueListEditor1 = nullptr;
    QSpinBox *edBRow = nullptr;
    QSpinBox *edERow = nullptr;
    QPushButton *btnOpen = nullptr;
    QPushButton *btnGetData = nullptr;
    QPushButton *btnAbort = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *Label1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void runImport();
    void saveMapping() const;
    void loadMapping();

    frame::ImportGrid &m_grid;
    QVector<TCellData> m_cells;
    std::unique_ptr<excel::Application> m_app;
    excel::Worksheet *m_sheet = nullptr;
    bool m_abort = false;
    bool m_importing = false;
};

} // namespace pellor
