/*
 * Runs registered C++ procedures by name against a Connection. Definitions live in one
 * process-wide hash keyed by a normalised name. Each execProc builds a working copy of the
 * declared parameters, fills it from the caller's list and hands it to the body through a
 * ProcContext. Afterwards, every non-input parameter is copied back into the caller's list.
 */
#include "platform/db/StoredProc.h"
#include "platform/db/Connection.h"

#include <QHash>

namespace pellor::db {

namespace {

QString bareName(const QString &name)
{
    // Normalises "dbo.SP_Delete;1" to "sp_delete": the part from ';' is cut first, then any schema
    // prefix, then case.
    QString n = name.trimmed();
    const int semi = n.indexOf(QLatin1Char(';'));
    if (semi >= 0)
        n = n.left(semi);
    const int dot = n.lastIndexOf(QLatin1Char('.'));   // dbo.sp_x
    if (dot >= 0)
        n = n.mid(dot + 1);
    return n.toLower();
}

QString bareParam(const QString &name)
{
    QString n = name.trimmed().toLower();
    // Only one leading '@' or ':' is dropped, so "@Users", ":users" and "USERS" all name the same
    // parameter.
    if (n.startsWith(QLatin1Char('@')) || n.startsWith(QLatin1Char(':')))
        n.remove(0, 1);
    return n;
}

QHash<QString, ProcDefinition> &catalogue()
{
    static QHash<QString, ProcDefinition> procs;
    return procs;
}

ProcParam *findParam(QVector<ProcParam> &params, const QString &name)
{
    const QString want = bareParam(name);
    for (ProcParam &p : params)
        if (bareParam(p.name) == want)
            return &p;
    return nullptr;
}

} // namespace

QVariant ProcContext::in(const QString &name) const
{
    ProcParam *p = findParam(m_params, name);
    if (!p)
        throw DbError(QStringLiteral("the procedure has no parameter %1").arg(name));
    return p->value;
}

void ProcContext::out(const QString &name, const QVariant &value)
{
    ProcParam *p = findParam(m_params, name);
    if (!p)
        throw DbError(QStringLiteral("the procedure has no parameter %1").arg(name));
    p->value = value;
}

void ProcContext::setReturnValue(int v)
{
    // With no return parameter yet, one is created and put first; execProc later appends it to the
    // caller's list.
    for (ProcParam &p : m_params) {
        if (p.direction == ParamDirection::ReturnValue) {
            p.value = v;
            return;
        }
    }
    ProcParam r;
    r.name = QStringLiteral("@RETURN_VALUE");
    r.direction = ParamDirection::ReturnValue;
    r.type = QMetaType::Int;
    r.value = v;
    m_params.prepend(r);
}

void ProcCatalogue::registerProc(const ProcDefinition &def)
{
    // A later registration under the same normalised name replaces the earlier one.
    catalogue().insert(bareName(def.name), def);
}

const ProcDefinition *ProcCatalogue::find(const QString &name)
{
    const auto &c = catalogue();
    const auto it = c.constFind(bareName(name));
    return it == c.constEnd() ? nullptr : &it.value();
}

StoredProc::StoredProc(Connection *c, QObject *parent)
    : QObject(parent), m_connection(c)
{
}

void StoredProc::setProcName(const QString &name)
{
    m_name = name;
}

void StoredProc::refreshParams()
{
    const ProcDefinition *def = ProcCatalogue::find(m_name);
    if (!def)
        throw DbError(QStringLiteral("there is no stored procedure \"%1\"").arg(m_name));
    // Replaces the whole list, so values or directions set before this call are lost.
    m_params = def->params;
}

ProcParam &StoredProc::paramByName(const QString &name)
{
    ProcParam *p = findParam(m_params, name);
    if (!p)
        throw DbError(QStringLiteral("procedure \"%1\" has no parameter %2").arg(m_name, name));
    return *p;
}

void StoredProc::execProc()
{
    const ProcDefinition *def = ProcCatalogue::find(m_name);
    if (!def)
        throw DbError(QStringLiteral("there is no stored procedure \"%1\"").arg(m_name));
    if (!m_connection || !m_connection->isOpen())
        throw DbError(QStringLiteral("procedure \"%1\": the connection is not open").arg(m_name));

    // The procedure sees its declaration, with the values the caller gave (outputs
    // start empty unless they are in/out).
    QVector<ProcParam> working = def->params;
    for (ProcParam &w : working) {
        if (w.direction == ParamDirection::Output || w.direction == ParamDirection::ReturnValue)
            w.value = QVariant();
        if (ProcParam *given = findParam(m_params, w.name)) {
            // In effect, a given value is taken whenever the declaration is Input or InputOutput,
            // whatever direction the caller set. Declared outputs always start empty.
            if (given->direction == ParamDirection::Input || given->direction == ParamDirection::InputOutput
                || w.direction == ParamDirection::Input || w.direction == ParamDirection::InputOutput)
                if (w.direction != ParamDirection::Output && w.direction != ParamDirection::ReturnValue)
                    w.value = given->value;
        }
    }
    // The previous result set is cleared before the run; the context writes into working and
    // m_rows by reference.
    m_rows = ProcResultSet();
    ProcContext ctx(*m_connection, working, m_rows);

    Connection &conn = *m_connection;
    // Inside an open transaction the body shares it, and a throw leaves the rollback to the
    // caller.
    if (conn.inTransaction()) {
        def->body(ctx);
    } else {
        // Alone, the procedure is all or nothing, as on the server.
        conn.beginTrans();
        try {
            def->body(ctx);
            conn.commitTrans();
        } catch (...) {
            conn.rollbackTrans();
            throw;
        }
    }

    // Reached only when the body did not throw, so a failed call leaves the caller's parameter
    // values as they were.
    for (const ProcParam &w : working) {
        if (w.direction == ParamDirection::Input)
            continue;
        QVariant v = w.value;
        // Text outputs are cut to the declared size: a size of 5 turns "Failed" into "Faile".
        if (w.type == QMetaType::QString && w.size > 0 && v.isValid() && !v.isNull())
            v = v.toString().left(w.size);
        // A returned parameter missing from the caller's list, such as one added by
        // setReturnValue, is appended.
        if (ProcParam *mine = findParam(m_params, w.name)) {
            mine->value = v;
        } else {
            ProcParam added = w;
            added.value = v;
            m_params.append(added);
        }
    }
}

} // namespace pellor::db
