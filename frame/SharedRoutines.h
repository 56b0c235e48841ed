#pragma once
// Small routines shared by several windows; they hold no state of their own.
#include <QIcon>
#include <QList>
#include <QRect>
#include <QStringList>
#include <QVariant>

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace pellor::db {
class DataSet;
}

namespace pellor::frame {

// Roles of the tree nodes AddTreePath makes: the node's data (an invalid
// QVariant for "none") and its state index (level + 1, top level 1).
constexpr int TreeNodeDataRole = Qt::UserRole;
constexpr int TreeNodeStateIndexRole = Qt::UserRole + 1;

// Finds or creates the nodes of path (matched case-sensitively by text, level by
// level, starting among the top-level nodes); only the node of the last element
// carries data. With sort, a new node's siblings are sorted by text (the top
// level is left as it is). Returns the node of the last element, nullptr for an
// empty path.
QTreeWidgetItem *AddTreePath(QTreeWidget *tree, const QStringList &path, const QVariant &data,
                             bool sort);

// 2 without children, 0 with children and collapsed, 1 expanded.
int NodeImageIndex(const QTreeWidgetItem *node);

// Whether a record of the dataset has keyValues in keyFields (field names
// without regard to case). Malformed calls show one of five messages (caption
// "错误", exclamation) and answer true. The dataset is left on the record it
// was on, its views told nothing in between, also when the scan fails.
bool RecordExists(db::DataSet *dataset, const QStringList &keyFields, const QVariantList &keyValues);

// Places popup under anchor, inside the work area of the anchor's screen
// (QScreen::availableGeometry); above the anchor when it does not fit below and
// there is more room above. placeBelowRect is the same rule on rectangles
// (popup's current size, anchor's screen rectangle, the work area).
void PlaceBelow(QWidget *popup, const QWidget *anchor);
QRect placeBelowRect(const QSize &popupSize, const QRect &anchorOnScreen, const QRect &workArea);

// The icon of fileName's file type. A name of a file that does not exist gets
// the icon of its extension (a temporary empty file
// "Halvern_temporary_file_{GUID}<ext>" in the temp folder stands in for it and
// is removed again). The list form clears imageList, adds the icon and returns
// its index (0).
QIcon FileTypeIcon(const QString &fileName, bool large);
int FileTypeIcon(QList<QIcon> &imageList, const QString &fileName, bool large);

// Runs fn, the work of a button or command, and shows whatever it throws in a box
// (caption "错误"); a quiet refusal (db::Abort) shows nothing. False when it threw.
// Nothing thrown in a handler may reach the event loop.
bool RunReporting(QWidget *parent, const std::function<void()> &fn);

template <typename T>
inline T IfThen(bool condition, const T &a, const T &b)
{
    return condition ? a : b;
}
inline QString IfThen(bool condition, const char *a, const char *b)
{
    return QString::fromUtf8(condition ? a : b);
}

} // namespace pellor::frame
