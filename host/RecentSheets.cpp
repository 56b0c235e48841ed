/*
 * Shows a logged-in user's most recently created or changed sheets in a read-only table. refresh()
 * runs the ranked query on the given connection with the user's key and name, formats the date
 * fields, writes a note under the table and reselects the sheet that was current. clear() closes
 * the data set, so rowCount, sheetAt and numberAt then report nothing. Activating a row emits
 * openRequested with its Pellor key.
 */
#include "host/RecentSheets.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/DbError.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace pellor::host {

namespace {

// "Created" is Users, "changed" is Updater (the name the editor stamps); a sheet
// counts from the later of its creation and its last change. The editor stamps
// the change as a date, so a sheet made today sorts above one changed today.
const QString kRecentSql = QStringLiteral(
    "SELECT p.Pellor, p.QuoteNo, COALESCE(n.Name, n.Cabb) AS Supplier, p.QuoteDate, p.Summary,\n"
    "p.CurrentTime, p.LastUpdateTime\n"
    "FROM Pellor p LEFT JOIN Nfirm n ON n.Nfirm = p.Nfirm\n"
    "WHERE p.Deleted = 0 AND (p.Users = :Users OR p.Updater = :UserName)\n"
    "ORDER BY CASE WHEN p.LastUpdateTime IS NOT NULL AND (p.CurrentTime IS NULL OR p.LastUpdateTime > p.CurrentTime)\n"
    "              THEN p.LastUpdateTime ELSE p.CurrentTime END DESC, p.Pellor DESC\n"
    "LIMIT %1");

} // namespace

RecentSheets::RecentSheets(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("recentSheets"));
    m_sheets = new db::DataSet(nullptr, this);
    // Pellor is not among the shown columns, yet it stays in the data set for sheetAt to read.
    m_model = new db::DataSetModel(m_sheets, this);
    m_model->setColumns({QStringLiteral("QuoteNo"), QStringLiteral("Supplier"), QStringLiteral("QuoteDate"),
                         QStringLiteral("Summary"), QStringLiteral("CurrentTime"), QStringLiteral("LastUpdateTime")});
    m_model->setColumnLabels({QStringLiteral("询价单号"), QStringLiteral("供应商"), QStringLiteral("日期"),
                              QStringLiteral("摘要"), QStringLiteral("新建时间"), QStringLiteral("最后修改")});
    m_model->setReadOnly(true);

    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("recentView"));
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setAlternatingRowColors(true);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 8);
    m_view->horizontalHeader()->setStretchLastSection(false);
    // Section 1 is the supplier column, which takes up the spare width.
    m_view->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_view->setToolTip(QStringLiteral("双击打开询价单"));
    // Double-click or Enter: the view's activation.
    connect(m_view, &QTableView::activated, this, [this](const QModelIndex &index) {
        // A key of 0 (row out of range or list closed) emits nothing.
        if (const int id = sheetAt(index.row()))
            emit openRequested(id);
    });

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("recentNote"));
    m_note->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_note);
    // The list starts closed, with the note asking the user to log in.
    clear();
}

RecentSheets::~RecentSheets() = default;

void RecentSheets::clear()
{
    m_sheets->close();
    m_note->setText(QStringLiteral("登录后这里列出您最近新建或修改的询价单。"));
}

void RecentSheets::refresh(db::Connection *connection, int userId, const QString &userName)
{
    // No connection, or user key 0 (nobody logged in), empties the list.
    if (!connection || userId == 0) {
        clear();
        return;
    }
    // The current sheet's key is taken before reopening, because the rows are read anew.
    const int keep = m_view->currentIndex().isValid() ? sheetAt(m_view->currentIndex().row()) : 0;
    try {
        // The data set moves to a new connection only when the connection changed, and it is
        // closed first.
        if (m_sheets->connection() != connection) {
            m_sheets->close();
            m_sheets->setConnection(connection);
        }
        // The row limit is written into the SQL text through %1, while the user's key and name are
        // bound as parameters.
        m_sheets->setSql(kRecentSql.arg(kLimit));
        m_sheets->setParam(QStringLiteral("Users"), userId);
        m_sheets->setParam(QStringLiteral("UserName"), userName);
        m_sheets->open();
    } catch (const db::DbError &e) {
        m_sheets->close();
        m_note->setText(QStringLiteral("无法读取最近的询价单：%1").arg(e.message()));
        return;
    }
    // Formats are set after every open, on the fields that this query produced.
    m_sheets->fieldByName(QStringLiteral("QuoteDate"))->setDisplayFormat(QStringLiteral("yyyy-mm-dd"));
    m_sheets->fieldByName(QStringLiteral("CurrentTime"))->setDisplayFormat(QStringLiteral("yyyy-mm-dd hh:nn"));
    // The editor stamps a change with its day alone.
    m_sheets->fieldByName(QStringLiteral("LastUpdateTime"))->setDisplayFormat(QStringLiteral("yyyy-mm-dd"));
    m_note->setText(m_sheets->isEmpty()
                        ? QStringLiteral("您还没有新建或修改过询价单。")
                        : QStringLiteral("您最近新建或修改的 %1 张询价单，最新的在前；双击打开。")
                              .arg(m_sheets->recordCount()));
    m_view->resizeColumnsToContents();
    // The stretch is set again after the other columns are sized to their contents.
    m_view->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The row whose key matches the kept one is selected again; if that sheet dropped out of the
    // list, nothing is selected.
    for (int row = 0; row < rowCount(); ++row)
        if (keep && sheetAt(row) == keep)
            m_view->selectRow(row);
}

int RecentSheets::rowCount() const
{
    // A closed data set counts as zero rows, so lookups after clear() or a failed read give 0 or
    // an empty string.
    return m_sheets->isActive() ? m_sheets->recordCount() : 0;
}

int RecentSheets::sheetAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return 0;
    return m_sheets->valueAt(row, m_sheets->fieldByName(QStringLiteral("Pellor"))->index()).toInt();
}

QString RecentSheets::numberAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return m_sheets->valueAt(row, m_sheets->fieldByName(QStringLiteral("QuoteNo"))->index()).toString().trimmed();
}

} // namespace pellor::host
