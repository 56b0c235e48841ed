// Which records a dataset shows and in what order: the client filter and sort,
// bookmarks and locate.
#include "platform/db/DataSetImpl.h"

#include <QVarLengthArray>

#include <algorithm>

namespace pellor::db {

using detail::isNullValue;
using detail::Rec;
using detail::RecPtr;
using RecordStatus = DataSet::RecordStatus;

namespace detail {

int RecordView::viewIndex(const Rec *r) const
{
    // Mostly the record being posted, which is the current one.
    if (const Rec *c = current(); c == r)
        return cur;
    for (size_t i = 0; i < view.size(); ++i)
        if (view[i] == r)
            return int(i);
    return -1;
}

int RecordView::rowOfId(qint64 id) const
{
    // Bookmarks are mostly gone back to near where the cursor is (the next of a
    // list of marked rows, the row left a moment ago): look there first.
    const int n = int(view.size());
    // With cur at 5 this looks at rows 4, 5 and 6; with an empty view the range is empty. Id 0
    // never matches, since nextId starts at 1.
    for (int i = std::max(0, cur - 1); i <= std::min(n - 1, cur + 1); ++i)
        if (view[i]->id == id)
            return i;
    for (size_t i = 0; i < view.size(); ++i)
        if (view[i]->id == id)
            return int(i);
    return -1;
}

void RecordView::rebuild(const std::vector<RecPtr> &recs, const FilterNode *filter,
                         const QVector<QPair<int, bool>> &sortKeys, Rec *keep)
{
    view.clear();
    view.reserve(recs.size());
    // Each record's values lie in a block of their own: over a long list the filter
    // would wait on memory at every row. The values it reads are fetched some rows
    // ahead, and the texts behind them a few rows ahead.
    QVarLengthArray<int, 4> read;
    // At most four fields the filter reads are prefetched; negative indices are skipped.
    if (filter) {
        QVector<int> fields;
        filter->readFields(fields);
        for (int f : fields)
            if (f >= 0 && read.size() < 4)
                read.append(f);
    }
    const size_t n = recs.size();
    constexpr size_t kValueAhead = 48, kTextAhead = 24;
    const QtPrivate::QMetaTypeInterface *const textType = QMetaType::fromType<QString>().iface();
    for (size_t i = 0; i < n; ++i) {
        // The value slots of the record 48 ahead are prefetched, and the text data of the record
        // 24 ahead, but only when that value holds a QString.
        if (i + kValueAhead < n) {
            const QVector<QVariant> &v = recs[i + kValueAhead]->v;
            for (int f : read)
                if (f < v.size())
                    __builtin_prefetch(v.constData() + f);
        }
        if (i + kTextAhead < n) {
            const QVector<QVariant> &v = recs[i + kTextAhead]->v;
            for (int f : read)
                if (f < v.size() && v.at(f).data_ptr().typeInterface() == textType)
                    __builtin_prefetch(static_cast<const QString *>(v.at(f).constData())->constData());
        }
        const Rec *r = recs[i].get();
        // Deleted records stay in recs until written but are never shown.
        if (r->status == RecordStatus::Deleted)
            continue;
        if (filter && !filter->eval(r->v))
            continue;
        view.push_back(recs[i].get());
    }
    if (!sortKeys.isEmpty()) {
        // Keys are compared in order and the first difference decides, ignoring case; a descending
        // key flips the result. The stable sort keeps read order among equal records.
        std::stable_sort(view.begin(), view.end(), [&sortKeys](const Rec *a, const Rec *b) {
            for (const auto &k : sortKeys) {
                const int c = compareValues(a->v.at(k.first), b->v.at(k.first), true);
                if (c != 0)
                    return k.second ? c < 0 : c > 0;
            }
            return false;
        });
    }
    // The cursor goes to the first row, or -1 when nothing is visible, and back to keep when it is
    // still shown.
    cur = view.empty() ? -1 : 0;
    if (keep) {
        const int i = viewIndex(keep);
        if (i >= 0)
            cur = i;
    }
}

} // namespace detail

void DataSet::Impl::compileFilter()
{
    // The resolver turns field names into indices and types while compiling.
    pred = detail::compileFilter(q->m_filterText, [this](const QString &n, QMetaType *t) {
        return resolveField(n, t);
    });
    predCompiled = true;
}

void DataSet::Impl::rebuildView(Rec *keep)
{
    QVector<QPair<int, bool>> keys;
    for (const SortKey &k : q->m_sort) {
        // An unknown sort field throws before the view is touched.
        const int f = resolveField(k.field, nullptr);
        if (f < 0)
            throw DbError(QStringLiteral("cannot sort: there is no field \"%1\"").arg(k.field));
        keys.append({f, k.ascending});
    }
    // The filter applies only while filtering is on and a compiled predicate exists.
    rebuild(recs, (q->m_filtered && pred) ? pred.get() : nullptr, keys, keep);
}

void DataSet::Impl::refilter()
{
    // Taken before the rebuild, so the cursor can stay on the same record.
    Rec *keep = current();
    aboutReset();
    rebuildView(keep);
    q->m_bof = q->m_eof = view.empty();
    didReset();
    // The cursor move is always reported; the scroll hook runs only when the current record
    // changed.
    movedTo(cur);
    if (current() != keep)
        scrolled();
}

DataSet::Bookmark DataSet::bookmark() const
{
    const Rec *r = d->current();
    // Returns 0 with no current record, which no record id equals.
    return r ? r->id : 0;
}

bool DataSet::gotoBookmark(Bookmark b)
{
    d->checkActive("gotoBookmark");
    const int row = d->rowOfId(b);
    // A bookmark whose record is filtered out or deleted fails without moving.
    if (row < 0)
        return false;
    // moveTo posts a pending edit before moving.
    d->moveTo(row);
    m_bof = m_eof = false;
    return true;
}

bool DataSet::bookmarkValid(Bookmark b) const
{
    return d->rowOfId(b) >= 0;
}

bool DataSet::locate(const QStringList &fieldNames, const QVariantList &values, bool caseInsensitive)
{
    d->checkActive("locate");
    if (fieldNames.size() != values.size())
        throw DbError(QStringLiteral("locate: %1 fields but %2 values").arg(fieldNames.size()).arg(values.size()));
    QVector<int> idx;
    for (const QString &n : fieldNames) {
        // Every name is resolved before a pending edit is posted, so an unknown name throws with
        // nothing changed.
        const int i = d->resolveField(n, nullptr);
        if (i < 0)
            throw DbError(QStringLiteral("locate: there is no field \"%1\"").arg(n));
        idx << i;
    }
    if (isEditing())
        post();
    for (size_t row = 0; row < d->view.size(); ++row) {
        const Rec *r = d->view[row];
        bool all = true;
        for (int k = 0; k < idx.size() && all; ++k) {
            const QVariant &v = r->v.at(idx[k]);
            const QVariant &want = values.at(k);
            // A null matches only a null.
            if (isNullValue(v) || isNullValue(want))
                all = isNullValue(v) && isNullValue(want);
            else
                all = detail::compareValues(v, want, caseInsensitive) == 0;
        }
        if (all) {
            // The first match in view order wins.
            d->moveTo(int(row));
            m_bof = m_eof = false;
            return true;
        }
    }
    return false;
}

void DataSet::setFilter(const QString &text)
{
    if (isActive()) {
        // Compile first: a malformed text leaves everything as it was.
        auto compiled = detail::compileFilter(text, [this](const QString &n, QMetaType *t) {
            return d->resolveField(n, t);
        });
        // A pending edit is posted only when the filter is on, since only then is the view
        // rebuilt.
        if (isEditing() && m_filtered)
            post();
        m_filterText = text;
        d->pred = compiled;
        d->predCompiled = true;
        if (m_filtered)
            d->refilter();
    } else {
        // Fields are known only once open: check the grammar now, the names at open.
        detail::compileFilter(text, [](const QString &, QMetaType *) { return 0; });
        m_filterText = text;
        // Names are checked later, when filtering is switched on while the dataset is open.
        d->predCompiled = false;
    }
}

void DataSet::setFiltered(bool on)
{
    if (on == m_filtered)
        return;
    if (!isActive()) {
        m_filtered = on;
        return;
    }
    if (isEditing())
        post();
    if (on && !d->predCompiled)
        d->compileFilter();   // FilterError: stays unfiltered
    // Set only after compiling succeeds, so a failing filter leaves the dataset unfiltered.
    m_filtered = on;
    d->refilter();
}

void DataSet::setSort(const QList<SortKey> &keys)
{
    if (!isActive()) {
        m_sort = keys;
        return;
    }
    // Every key is checked before a pending edit is posted or the keys are stored.
    for (const SortKey &k : keys)
        if (d->resolveField(k.field, nullptr) < 0)
            throw DbError(QStringLiteral("cannot sort: there is no field \"%1\"").arg(k.field));
    if (isEditing())
        post();
    m_sort = keys;
    Rec *keep = d->current();
    d->aboutReset();
    d->rebuildView(keep);
    d->didReset();
    // Unlike refilter, neither the begin and end flags nor the scroll hook are touched here.
    d->movedTo(d->cur);
}

} // namespace pellor::db
