#pragma once
// Internal: the view of a DataSet, which records show and in what order (the client
// filter and sort over the record store) and where the cursor is.
#include "platform/db/ClientFilter.h"
#include "platform/db/DataSetRecords.h"

#include <QPair>
#include <QVector>
#include <memory>
#include <vector>

namespace pellor::db::detail {

struct RecordView {
    std::vector<Rec *> view;       // visible order
    int cur = -1;
    std::shared_ptr<FilterNode> pred;
    bool predCompiled = false;

    Rec *current() const { return cur >= 0 && cur < int(view.size()) ? view[cur] : nullptr; }
    int viewIndex(const Rec *r) const;
    int rowOfId(qint64 id) const;  // -1 when not visible
    // Rebuilds the visible list from the records: those the filter passes (all when
    // null; deleted ones never), stably sorted by the keys (field index, ascending).
    // The cursor stays on keep when it remains visible, else goes to the first record.
    void rebuild(const std::vector<RecPtr> &recs, const FilterNode *filter,
                 const QVector<QPair<int, bool>> &sortKeys, Rec *keep);
};

} // namespace pellor::db::detail
