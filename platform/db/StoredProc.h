#pragma once
// StoredProc: calls one of the suite's procedures by name ("sp_Delete_Pellor;1").
// The procedures are C++ functions registered by name (the suite registers them);
// they run on the caller's connection, inside its transaction when one is open.
#include "platform/db/DbError.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

namespace pellor::db {

class Connection;

enum class ParamDirection { Input, Output, InputOutput, ReturnValue };

struct ProcParam {
    QString name;              // with '@', as declared: "@ErrorMsg"
    ParamDirection direction = ParamDirection::Input;
    QMetaType::Type type = QMetaType::QString;
    int size = 0;              // texts: maximum length (longer outputs are cut)
    QVariant value;
};

// The rows a procedure returns when it is "run as a query".
struct ProcResultSet {
    QStringList columns;
    QVector<QVariantList> rows;
};

// What a procedure sees: its parameters by name (case-insensitive) and the connection.
class ProcContext {
public:
    ProcContext(Connection &c, QVector<ProcParam> &params, ProcResultSet &rows)
        : connection(c), m_params(params), m_rows(rows) {}
    Connection &connection;
    QVariant in(const QString &name) const;              // "@Users"
    void out(const QString &name, const QVariant &value);
    void setReturnValue(int v);
    ProcResultSet &resultSet() { return m_rows; }
private:
    QVector<ProcParam> &m_params;
    ProcResultSet &m_rows;
};

struct ProcDefinition {
    QString name;                       // without ";1"
    QVector<ProcParam> params;          // declaration, with initial values
    std::function<void(ProcContext &)> body;
};

// The process-wide catalogue of procedures (what the server would hold).
class ProcCatalogue {
public:
    static void registerProc(const ProcDefinition &def);
    static const ProcDefinition *find(const QString &name); // ";1" and case ignored
};

class StoredProc : public QObject {
    Q_OBJECT
public:
    explicit StoredProc(Connection *c = nullptr, QObject *parent = nullptr);
    void setConnection(Connection *c) { m_connection = c; }
    void setProcName(const QString &name);   // "sp_Delete_Pellor;1"
    QString procName() const { return m_name; }

    // Fills the parameter list from the procedure's declaration (the ADO Refresh).
    void refreshParams();
    QVector<ProcParam> &params() { return m_params; }
    ProcParam &paramByName(const QString &name);        // throws DbError when absent
    void setParam(const QString &name, const QVariant &v) { paramByName(name).value = v; }
    QVariant paramValue(const QString &name) { return paramByName(name).value; }
    void setDirection(const QString &name, ParamDirection d) { paramByName(name).direction = d; }

    // Runs the procedure; output parameters hold their values afterwards.
    void execProc();
    // Runs it "as a query": the rows it returns become resultSet().
    void open() { execProc(); }
    const ProcResultSet &resultSet() const { return m_rows; }

private:
    Connection *m_connection = nullptr;
    QString m_name;
    QVector<ProcParam> m_params;
    ProcResultSet m_rows;
};

} // namespace pellor::db
