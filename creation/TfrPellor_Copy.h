#pragma once
// TfrPellor_Copy: creates a new inquiry sheet as a copy of a given one
// (CopyPellor, the editor's "复制(&C)..."). The empty-sheet dialog with the
// caption "复制询价单" whose OK runs "sp_Insert_Pellor_ByCopy;1" on the source
// sheet: the procedure decides what is copied. The proposed number is the
// successor of the highest number overall, not one derived from the source.
#include "creation/TfrNewPellor.h"

namespace pellor {

class TfrPellor_Copy : public TfrNewPellor {
    Q_OBJECT
public:
    explicit TfrPellor_Copy(QWidget *owner = nullptr);

    // The sheet to copy (handed on to the procedure unchanged).
    void setSource(int pellorId) override { m_source = pellorId; }
    int source() const { return m_source; }

protected:
    int CreateSheet(QString &refusal) override;

private:
    int m_source = 0;
};

} // namespace pellor
