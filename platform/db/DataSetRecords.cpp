/*
 * Turns query rows into pooled records and keeps them in read order. readConvFor picks how a value
 * is coerced to its column's declared type; readRows appends one Rec per row, first sharing texts
 * equal to the row before, then coercing values, and gives each record the next id for bookmarks.
 * naturalIndex and eraseRecord find a record by pointer with a linear scan, and anyPending reports
 * whether any record has a status other than Unchanged.
 */
#include "platform/db/DataSetRecords.h"
#include "platform/db/ClientFilter.h"
#include "platform/db/ValueConversion.h"

#include <QDateTime>

namespace pellor::db::detail {

using RecordStatus = DataSet::RecordStatus;

ReadConv readConvFor(QMetaType declared)
{
    // Without a declared type the value stays as the driver gave it.
    if (!declared.isValid())
        return ReadConv::None;
    switch (declared.id()) {
    case QMetaType::Double: return ReadConv::ToDouble;
    case QMetaType::LongLong: return ReadConv::ToLongLong;
    case QMetaType::Bool: return ReadConv::ToBool;
    case QMetaType::QDateTime: return ReadConv::ToDateTime;
    case QMetaType::QDate: return ReadConv::ToDate;
    // Every other type, text included, is left as read.
    default: return ReadConv::None;
    }
}

int RecordStore::naturalIndex(const Rec *r) const
{
    for (size_t i = 0; i < recs.size(); ++i)
        if (recs[i].get() == r)
            return int(i);
    return -1;
}

void RecordStore::eraseRecord(const Rec *r)
{
    const int i = naturalIndex(r);
    // An unknown record is ignored; erasing the RecPtr hands the Rec back to its pool.
    if (i >= 0)
        recs.erase(recs.begin() + i);
}

bool RecordStore::anyPending() const
{
    for (const auto &r : recs)
        if (r->status != RecordStatus::Unchanged)
            return true;
    return false;
}

void RecordStore::readRows(QSqlQuery &query, const QVarLengthArray<ReadConv, 64> &conv,
                           const QVarLengthArray<int, 64> &textColumns)
{
    const int n = int(conv.size());
    // When no column needs coercion the per-value pass below is skipped for every row.
    bool anyConv = false;
    for (ReadConv c : conv)
        anyConv = anyConv || c != ReadConv::None;
    // Points into the previous record's values; the Rec stays owned by recs, so the pointer
    // remains usable while the next row is read.
    const QVariant *prev = nullptr;
    while (query.next()) {
        auto r = newRec();
        r->v.reserve(n);
        for (int i = 0; i < n; ++i)
            r->v.append(query.value(i));   // moved in, not assigned over a blank
        QVariant *out = r->v.data();
        // Units, terms, ports... repeat from row to row: share the text of the row
        // before instead of keeping one copy per row.
        if (prev) {
            for (int i : textColumns) {
                QVariant &x = out[i];
                const QVariant &p = prev[i];
                // Only two texts are compared; other types are never shared.
                if (x.typeId() != QMetaType::QString || p.typeId() != QMetaType::QString)
                    continue;
                const QString &a = *static_cast<const QString *>(x.constData());
                const QString &b = *static_cast<const QString *>(p.constData());
                // The size check is cheap and fails fast; empty texts and null previous values are
                // never shared. Assigning p shares the QString data instead of keeping a second
                // copy.
                if (a.size() == b.size() && !a.isEmpty() && a == b && !isNullValue(p))
                    x = p;
            }
        }
        if (anyConv) {
            for (int i = 0; i < n; ++i) {
                if (conv[i] == ReadConv::None)
                    continue;
                QVariant &x = out[i];
                // Null values stay null in every conversion.
                if (isNullValue(x))
                    continue;
                const int t = x.typeId();
                switch (conv[i]) {
                case ReadConv::ToDouble:
                    // A failed parse keeps the original: "12.5" becomes 12.5, "abc" stays text.
                    if (t != QMetaType::Double) {
                        bool ok = false;
                        const double dv = x.toDouble(&ok);
                        if (ok)
                            x = QVariant(dv);
                    }
                    break;
                case ReadConv::ToLongLong:
                    if (t != QMetaType::LongLong) {
                        bool ok = false;
                        const qlonglong lv = x.toLongLong(&ok);
                        if (ok)
                            x = QVariant(lv);
                    }
                    break;
                case ReadConv::ToBool:
                    if (t != QMetaType::Bool) {
                        if (t == QMetaType::QString) {
                            const QString s = x.toString().trimmed();
                            // Text counts as true when it reads "true" in any case or a nonzero
                            // number: "True" and "2" give true, "0.0" and "abc" give false.
                            x = QVariant(s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                                         || (s.toDouble() != 0));
                        } else {
                            // Other types, such as integers, are true when nonzero.
                            x = QVariant(x.toLongLong() != 0);
                        }
                    }
                    break;
                case ReadConv::ToDateTime:
                    // Only text is parsed; a text that does not parse stays text.
                    if (t == QMetaType::QString) {
                        const QDateTime dt = detail::parseDateTime(*static_cast<const QString *>(x.constData()));
                        if (dt.isValid())
                            x = QVariant(dt);
                    }
                    break;
                case ReadConv::ToDate:
                    if (t == QMetaType::QString) {
                        const QDateTime dt = detail::parseDateTime(*static_cast<const QString *>(x.constData()));
                        if (dt.isValid())
                            x = QVariant(dt.date());
                    }
                    break;
                case ReadConv::None:
                    break;
                }
            }
        }
        // Ids keep rising with each row read, starting from nextId, so an id is not handed out
        // twice by this store.
        r->id = nextId++;
        prev = r->v.constData();
        recs.push_back(std::move(r));
    }
}

} // namespace pellor::db::detail
