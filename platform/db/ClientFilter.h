#pragma once
// Internal: the client filter of DataSet, compiled once into a predicate over rows.
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

namespace pellor::db::detail {

struct FilterNode {
    virtual ~FilterNode() = default;
    // 1 true, 0 false, -1 unknown (a null was compared): "not" and "or" keep a
    // comparison with null unknown, as the server does, and a row passes only when true.
    virtual int test(const QVector<QVariant> &row) const = 0;
    bool eval(const QVector<QVariant> &row) const { return test(row) == 1; }
    // The fields the test reads, the one read on every row first: a pass over many
    // rows fetches them ahead of the row being tested.
    virtual void readFields(QVector<int> &out) const { Q_UNUSED(out); }
};

// Resolves a field name to its index and type; returns -1 when there is no such field.
using FieldResolver = std::function<int(const QString &name, QMetaType *type)>;

// Compiles filter text; an empty text gives nullptr (everything passes).
// Throws FilterError on malformed text or an unknown field.
std::shared_ptr<FilterNode> compileFilter(const QString &text, const FieldResolver &resolve);

// Shared value semantics of filter, locate and sort: nulls first, numbers by value,
// dates by time, text case-insensitive when asked.
bool isNullValue(const QVariant &v);
int compareValues(const QVariant &a, const QVariant &b, bool caseInsensitive);
bool sameValue(const QVariant &a, const QVariant &b);   // null-safe, exact text

} // namespace pellor::db::detail
