#pragma once
// QuietViews: a dataset's views hear nothing while it lives (disableControls) and are
// told once when it goes (enableControls), whatever happens in between. A null
// dataset is allowed and does nothing.
#include "platform/db/DataSet.h"

namespace pellor::db {

class QuietViews {
public:
    explicit QuietViews(DataSet *ds) : m_ds(ds)
    {
        if (m_ds)
            m_ds->disableControls();
    }
    explicit QuietViews(DataSet &ds) : QuietViews(&ds) {}
    ~QuietViews()
    {
        if (m_ds)
            m_ds->enableControls();
    }
    QuietViews(const QuietViews &) = delete;
    QuietViews &operator=(const QuietViews &) = delete;

private:
    DataSet *m_ds;
};

} // namespace pellor::db
