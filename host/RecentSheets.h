#pragma once
// The host's first view: the inquiry sheets the logged-in user created or
// changed last, newest first. A double-click (or Enter) asks to open one.
#include <QString>
#include <QWidget>

class QLabel;
class QTableView;

namespace pellor::db {
class Connection;
class DataSet;
class DataSetModel;
} // namespace pellor::db

namespace pellor::host {

class RecentSheets : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLimit = 30;

    explicit RecentSheets(QWidget *parent = nullptr);
    ~RecentSheets() override;

    // Reads the user's sheets again on that connection. No connection or no user:
    // the list is empty. A database failure empties the list and says so in it.
    void refresh(db::Connection *connection, int userId, const QString &userName);
    void clear();

    int rowCount() const;
    int sheetAt(int row) const;        // the key (PellorId) of a row
    QString numberAt(int row) const;   // its QuoteNo
    QTableView *view() const { return m_view; }
    QLabel *noteLabel() const { return m_note; }
    db::DataSetModel *model() const { return m_model; }

signals:
    void openRequested(int pellorId);

private:
    db::DataSet *m_sheets = nullptr;
    db::DataSetModel *m_model = nullptr;
    QTableView *m_view = nullptr;
    QLabel *m_note = nullptr;
};

} // namespace pellor::host
