/*
 * Imports rows of an Excel sheet into the dataset of an ImportGrid. Each visible column of the
 * grid becomes a row of a two-column list, where the user types the sheet column letters; these
 * are saved per grid under mappingSection and loaded again next time. btnOpenClick opens a
 * workbook through automation and enables the import. runImport then appends one dataset row per
 * sheet row from the start row to the end row, copying each mapped cell into its field. During the
 * loop, m_abort and m_importing link the loop with the Escape key, the abort button and the
 * window's close.
 */
#include "intake/TfrReadExcel.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/excel/ExcelApplication.h"
#include "platform/settings/Settings.h"
#include "platform/ui/DialogService.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace pellor {

namespace {

const QString kCaption = QStringLiteral("导入EXCEL文件");

// Resumes the dataset's views on every way out of the import loop.
class ControlsDisabled {
public:
    // Construction suspends the views and the destructor resumes them, so an exception leaving the
    // loop still re-enables the grid.
    explicit ControlsDisabled(db::DataSet *ds) : m_ds(ds)
    {
        if (m_ds)
            m_ds->disableControls();
    }
    ~ControlsDisabled()
    {
        if (m_ds)
            m_ds->enableControls();
    }

private:
    db::DataSet *m_ds;
};

} // namespace

const QStringList &TfrReadExcel::ColumnLetters()
{
    // The table is built once: A to Z, then AA to FZ, 182 entries in all.
    static const QStringList table = [] {
        QStringList t;
        for (char c = 'A'; c <= 'Z'; ++c)
            t << QString(QChar(c));
        for (char a = 'A'; a <= 'F'; ++a)
            for (char b = 'A'; b <= 'Z'; ++b)
                t << QString(QChar(a)) + QChar(b);
        return t;
    }();
    return table;
}

int TfrReadExcel::ColumnIndexOf(const QString &letters)
{
    const int i = ColumnLetters().indexOf(letters.trimmed().toUpper());
    // The result is one-based. "A" gives 1, "AA" gives 27, and " b " is trimmed and upper-cased to
    // "B", giving 2. A blank entry or one not in the table gives -1.
    return i < 0 ? -1 : i + 1;
}

QString TfrReadExcel::mappingSection(const QString &gridKey)
{
    QString key = gridKey;
    // Every '/' in the grid's key becomes '_'. For example, "a/b" gives the section
    // Pellor\ReadExcel\a_b.
    key.replace(u'/', u'_');
    return QStringLiteral("Pellor\\ReadExcel\\") + key;
}

TfrReadExcel::TfrReadExcel(frame::ImportGrid &grid, QWidget *owner) : QDialog(owner), m_grid(grid)
{
    setObjectName(QStringLiteral("frReadExcel"));
    setWindowTitle(kCaption);
    resize(440, 460);

    Label1 = new QLabel(QStringLiteral("字段对应的的列："), this);
    ValueListEditor1 = new QTableWidget(0, 2, this);
    ValueListEditor1->setObjectName(QStringLiteral("ValueListEditor1"));
    ValueListEditor1->setHorizontalHeaderLabels({QStringLiteral("字段名"), QStringLiteral("Excel列")});
    ValueListEditor1->verticalHeader()->hide();
    ValueListEditor1->verticalHeader()->setDefaultSectionSize(ValueListEditor1->fontMetrics().height() + 6);
    ValueListEditor1->setColumnWidth(0, 148);
    ValueListEditor1->setColumnWidth(1, 63);
    ValueListEditor1->horizontalHeader()->setStretchLastSection(true);
    // Both columns whole, beside the list's scroll bar.
    ValueListEditor1->setMinimumWidth(148 + 63 + ValueListEditor1->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8);
    ValueListEditor1->setSelectionMode(QAbstractItemView::SingleSelection);
    ValueListEditor1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    Label1->setBuddy(ValueListEditor1);

    auto *lblB = new QLabel(QStringLiteral("起始行："), this);
    auto *lblE = new QLabel(QStringLiteral("结束行："), this);
    edBRow = new QSpinBox(this);
    edBRow->setObjectName(QStringLiteral("edBRow"));
    edERow = new QSpinBox(this);
    edERow->setObjectName(QStringLiteral("edERow"));
    for (QSpinBox *s : {edBRow, edERow}) {
        s->setRange(1, excel::MaxRows);
        s->setValue(1);
    }
    lblB->setBuddy(edBRow);
    lblE->setBuddy(edERow);

    btnOpen = new QPushButton(QStringLiteral("打开(&R)"), this);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    btnGetData = new QPushButton(QStringLiteral("导入&M)"), this);
    btnGetData->setObjectName(QStringLiteral("btnGetData"));
    btnAbort = new QPushButton(QStringLiteral("放弃(&C)"), this);
    btnAbort->setObjectName(QStringLiteral("btnAbort"));
    for (QPushButton *b : {btnOpen, btnGetData, btnAbort})
        b->setAutoDefault(false);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);

    auto *rows = new QGridLayout;
    rows->addWidget(lblB, 0, 0);
    rows->addWidget(edBRow, 0, 1);
    rows->addWidget(lblE, 1, 0);
    rows->addWidget(edERow, 1, 1);
    auto *buttons = new QVBoxLayout;
    buttons->addLayout(rows);
    buttons->addSpacing(8);
    buttons->addWidget(btnOpen);
    buttons->addWidget(btnGetData);
    buttons->addWidget(btnAbort);
    buttons->addStretch(1);

    auto *list = new QVBoxLayout;
    list->addWidget(Label1);
    list->addWidget(ValueListEditor1, 1);
    auto *top = new QHBoxLayout;
    top->addLayout(list, 1);
    top->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(ProgressBar1);

    connect(btnOpen, &QPushButton::clicked, this, [this] { btnOpenClick(); });
    connect(btnGetData, &QPushButton::clicked, this, &TfrReadExcel::btnGetDataClick);
    connect(btnAbort, &QPushButton::clicked, this, &TfrReadExcel::btnAbortClick);

    FormShow();
}

TfrReadExcel::~TfrReadExcel()
{
    // The automation application opened by btnOpenClick lives as long as this window and is quit
    // with it.
    if (m_app)
        m_app->Quit();
}

void TfrReadExcel::FormShow()
{
    btnGetData->setEnabled(false);
    btnAbort->setEnabled(false);
    ProgressBar1->hide();
    m_cells.clear();
    ValueListEditor1->setRowCount(0);
    // m_cells and the list rows are built together, so index i of m_cells is always list row i.
    // loadMapping, letters() and runImport depend on this.
    for (const frame::ImportColumn &c : m_grid.visibleColumns()) {
        TCellData cell;
        cell.FieldName = c.fieldName;
        cell.Caption = c.caption;
        m_cells << cell;
        const int row = ValueListEditor1->rowCount();
        ValueListEditor1->insertRow(row);
        auto *key = new QTableWidgetItem(c.caption);
        // The caption cell can be selected but not edited; only the letters column takes input.
        key->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        key->setToolTip(c.fieldName);
        ValueListEditor1->setItem(row, 0, key);
        ValueListEditor1->setItem(row, 1, new QTableWidgetItem(QString()));
    }
    loadMapping();
}

void TfrReadExcel::setLetters(int row, const QString &letters)
{
    if (QTableWidgetItem *item = ValueListEditor1->item(row, 1))
        item->setText(letters);
}

QString TfrReadExcel::letters(int row) const
{
    const QTableWidgetItem *item = ValueListEditor1->item(row, 1);
    return item ? item->text() : QString();
}

void TfrReadExcel::loadMapping()
{
    const QString section = mappingSection(m_grid.settingsKey());
    for (int i = 0; i < m_cells.size(); ++i)
        setLetters(i, settings::UserStore::readString(section, m_cells[i].FieldName));
}

void TfrReadExcel::saveMapping() const
{
    const QString section = mappingSection(m_grid.settingsKey());
    for (const TCellData &c : m_cells)
        settings::UserStore::writeString(section, c.FieldName, c.ColumnLetters.trimmed());
}

bool TfrReadExcel::btnOpenClick(const QString &fileName)
{
    const QString section = mappingSection(m_grid.settingsKey());
    QString file = fileName;
    if (file.isEmpty()) {
        // Without a given name, the file dialog starts in the folder remembered from the last
        // successful open of this grid.
        file = ui::dialogs().openFileName(
            this, QStringLiteral("打开"), settings::UserStore::readString(section, QStringLiteral("LastFolder")),
            QStringLiteral("Excel (*.xls *.xlsx)|*.xls;*.xlsx|Excel 97-2003 (*.xls)|*.xls|CSV (*.csv)|*.csv"));
        if (file.isEmpty())
            return false;
    }
    setWindowTitle(QStringLiteral("%1 - %2").arg(kCaption, QFileInfo(file).fileName()));
    try {
        // The new workbook is opened first, so a file that cannot be read leaves
        // the one opened before in place; once it is open the former is released.
        auto app = std::make_unique<excel::Application>(this);
        app->Workbooks().Open(file);
        if (m_app)
            m_app->Quit();
        m_app = std::move(app);
        // The workbook is shown while the user sets up the mapping; runImport hides it again
        // before reading.
        m_app->setVisible(true);
        m_sheet = m_app->ActiveSheet();
    } catch (const excel::BookError &e) {
        ui::messageBox(this, e.text(), QStringLiteral("错误"), ui::Style::Ok | ui::Style::IconError);
        return false;
    }
    // The folder is remembered only after the workbook opened.
    settings::UserStore::writeString(section, QStringLiteral("LastFolder"), QFileInfo(file).absolutePath());
    btnGetData->setEnabled(true);
    btnAbort->setEnabled(true);
    return true;
}

void TfrReadExcel::btnGetDataClick()
{
    try {
        runImport();
    } catch (const std::exception &e) {
        // The import ends here; the buttons stay as during the import until the
        // window is closed, as an error of the automation leaves them.
        m_importing = false;
        // A BookError shows its own text; any other standard exception shows its what().
        const QString text = dynamic_cast<const excel::BookError *>(&e)
                                 ? static_cast<const excel::BookError &>(e).text()
                                 : QString::fromUtf8(e.what());
        ui::messageBox(this, text, QStringLiteral("错误"), ui::Style::Ok | ui::Style::IconError);
    }
}

void TfrReadExcel::runImport()
{
    if (!m_app)
        return;
    const int first = edBRow->value();
    const int last = edERow->value();
    // Equal start and end rows are allowed and import a single row.
    if (last < first) {
        ui::messageBox(this, QStringLiteral("结束行的数据必须大于等于其实行的数据！"), QStringLiteral("提示"),
                       ui::Style::Ok | ui::Style::IconInformation);
        return;
    }
    // Leaving the current cell commits what is being typed in it.
    ValueListEditor1->setCurrentIndex(QModelIndex());
    for (int i = 0; i < m_cells.size(); ++i) {
        m_cells[i].ColumnLetters = letters(i);
        m_cells[i].ColumnIndex = ColumnIndexOf(m_cells[i].ColumnLetters);
    }
    // The mapping is saved before any row is read, so it is kept even if the import stops or
    // fails.
    saveMapping();

    m_app->setVisible(false);
    // The sheet is taken again because the user may have switched sheets while the workbook was
    // visible.
    m_sheet = m_app->ActiveSheet();

    db::DataSet *ds = m_grid.dataSet();
    // The fields are looked up once; a name the dataset does not have stays
    // without a field and its assignment fails as any refused one does.
    QVector<db::Field *> fields;
    for (const TCellData &c : m_cells)
        fields << (ds && ds->isActive() ? ds->findField(c.FieldName) : nullptr);
    btnOpen->setEnabled(false);
    btnGetData->setEnabled(false);
    btnAbort->setEnabled(true);
    // m_abort is cleared for each run, so an abort requested in an earlier run does not stop this
    // one.
    m_abort = false;
    m_importing = true;
    {
        ControlsDisabled suspended(ds);
        // The bar runs from 0 to last - first, one step per row after the first. For rows 3 to 5
        // the range is 0 to 2; the steps give 1 and 2, and the third row stays at 2 because of the
        // qMin.
        ProgressBar1->setRange(0, last - first);
        ProgressBar1->setValue(0);
        ProgressBar1->show();

        for (int r = first; r <= last; ++r) {
            // The question is asked only after an abort was requested. Answering No goes on with
            // this row.
            if (m_abort
                && ui::messageBox(this, QStringLiteral("真的准备中断执行本次的操作吗?"), QStringLiteral("询问"),
                                  ui::Style::YesNo | ui::Style::IconInformation | ui::Style::DefButton2)
                       == ui::IdYes)
                break;
            ProgressBar1->setValue(qMin(ProgressBar1->value() + 1, ProgressBar1->maximum()));
            for (TCellData &c : m_cells)
                c.Value = c.ColumnIndex < 0 || !m_sheet ? QVariant() : m_sheet->Cells(r, c.ColumnIndex).Value();
            ds->append();
            for (int i = 0; i < m_cells.size(); ++i) {
                const TCellData &c = m_cells[i];
                // An unmapped column keeps what the new row has: Null, unless the
                // dataset's own rules filled it (defaults, the goods lookup, the
                // carton volume, the line number), which a Null must not wipe out.
                if (c.ColumnIndex < 0 || !fields[i])
                    continue;
                try {
                    // The dataset's rules may have posted the row already, so it is put back into
                    // edit before each assignment.
                    if (!ds->isEditing())
                        ds->edit();
                    fields[i]->setValue(c.Value);
                } catch (...) {
                    // A field that refuses its value keeps the row going.
                }
            }
            // Processing events here is what lets the abort button, the Escape key and a close
            // request reach this loop between rows.
            QCoreApplication::processEvents();
        }
    }
    // The views were resumed when the block above ended, before the buttons return to their state
    // after opening.
    m_importing = false;
    ProgressBar1->hide();
    btnOpen->setEnabled(true);
    btnGetData->setEnabled(true);
    btnAbort->setEnabled(false);
}

void TfrReadExcel::keyPressEvent(QKeyEvent *event)
{
    // Escape never closes this dialog; it only acts like the abort button when that button is
    // enabled.
    if (event->key() == Qt::Key_Escape) {
        if (btnAbort->isEnabled())
            btnAbort->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrReadExcel::closeEvent(QCloseEvent *event)
{
    // The loop runs inside this window: closing it under the loop would pull the
    // grid away from it. Closing during an import asks to abort instead.
    if (m_importing) {
        m_abort = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrReadExcel::LoadFromExcel(frame::ImportGrid &Grid)
{
    TfrReadExcel w(Grid, Grid.ownerWidget());
    // When hasColumns() reports none, only an error box is shown and the window is never executed.
    if (!w.hasColumns()) {
        ui::messageBox(Grid.ownerWidget(), QStringLiteral("数据表格的可见列为空！"), QStringLiteral("错误"),
                       ui::Style::Ok | ui::Style::IconInformation);
        return;
    }
    w.exec();
}

} // namespace pellor
