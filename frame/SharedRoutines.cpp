/*
 * Shared helpers for the module's windows: building tree paths with a state index per level,
 * checking whether a dataset already holds a row with given key values, placing a popup under a
 * widget inside the screen's work area, getting a file type's icon even for a file that does not
 * exist, and running an action that reports its failure in a warning box. The helpers share no
 * state; each works only on its arguments.
 */
#include "frame/SharedRoutines.h"

#include "frame/Exports.h"
#include "frame/HostLibs.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/ui/DialogService.h"

#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTreeWidget>
#include <QUuid>
#include <QWidget>

namespace pellor::frame {

// ---------------------------------------------------------------- tree

QTreeWidgetItem *AddTreePath(QTreeWidget *tree, const QStringList &path, const QVariant &data, bool sort)
{
    if (!tree)
        return nullptr;
    // Starting from the invisible root, each element reuses the first child whose column-0 text
    // matches and creates one otherwise; an empty path returns nullptr.
    QTreeWidgetItem *current = nullptr;
    for (int i = 0; i < path.size(); ++i) {
        const QString &element = path.at(i);
        QTreeWidgetItem *found = nullptr;
        const int count = current ? current->childCount() : tree->topLevelItemCount();
        for (int k = 0; k < count && !found; ++k) {
            QTreeWidgetItem *child = current ? current->child(k) : tree->topLevelItem(k);
            if (child->text(0) == element)
                found = child;
        }
        if (found) {
            current = found;
            continue;
        }
        auto *node = current ? new QTreeWidgetItem(current) : new QTreeWidgetItem(tree);
        node->setText(0, element);
        // Data goes only onto a newly created last node: a path that already exists is returned
        // with its data unchanged.
        if (i == path.size() - 1)
            node->setData(0, TreeNodeDataRole, data);
        int level = 0;
        for (QTreeWidgetItem *p = node->parent(); p; p = p->parent())
            ++level;
        // The state index is the depth plus one: a top-level node gets 1, its child 2.
        node->setData(0, TreeNodeStateIndexRole, level + 1);
        // Siblings are re-sorted after each insertion; top-level nodes have no parent and keep
        // their order.
        if (sort && node->parent())
            node->parent()->sortChildren(0, Qt::AscendingOrder);
        current = node;
    }
    return current;
}

int NodeImageIndex(const QTreeWidgetItem *node)
{
    // 2 for a missing node or a leaf, 1 for an expanded node with children, 0 for a collapsed one.
    if (!node || node->childCount() == 0)
        return 2;
    return node->isExpanded() ? 1 : 0;
}

// ---------------------------------------------------------------- RecordExists

namespace {

void complain(const QString &text)
{
    ui::messageBox(nullptr, text, QStringLiteral("错误"), ui::Style::Ok | ui::Style::IconWarning);
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool an = a.isNull() || !a.isValid();
    const bool bn = b.isNull() || !b.isValid();
    // A null or invalid value equals only another null or invalid one.
    if (an || bn)
        return an && bn;
    bool okA = false, okB = false;
    const double da = a.toDouble(&okA);
    const double db = b.toDouble(&okB);
    const auto numericType = [](const QVariant &v) {
        switch (v.typeId()) {
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
        case QMetaType::Double: case QMetaType::Float: case QMetaType::Bool: case QMetaType::Short:
        case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
            return true;
        default:
            return false;
        }
    };
    // A number against a number (or a text holding one) compares as numbers.
    if (okA && okB && (numericType(a) || numericType(b)))
        return da == db;
    // Otherwise the texts compare: int 5 and the text "5.0" are equal above, but the texts "05"
    // and "5" are not.
    return a.toString() == b.toString();
}

} // namespace

bool RecordExists(db::DataSet *dataset, const QStringList &keyFields, const QVariantList &keyValues)
{
    // Each refusal shows its message and returns true, the same answer as a found record.
    if (!dataset || !dataset->isActive()) {
        complain(QStringLiteral("没有指定数据集或者指定的数据集没有激活"));
        return true;
    }
    if (keyFields.isEmpty()) {
        complain(QStringLiteral("没有指定数据集的识别规则！"));
        return true;
    }
    if (keyValues.isEmpty()) {
        complain(QStringLiteral("没有传递的相关的识别数据！"));
        return true;
    }
    if (keyValues.size() < keyFields.size()) {
        complain(QStringLiteral("指定的关键数据和实际的关键字段数不匹配！"));
        return true;
    }
    QList<int> indexes;
    for (const QString &name : keyFields) {
        const db::Field *f = dataset->findField(name);
        if (!f) {
            complain(QStringLiteral("指定识别的关键字段:[") + name + QStringLiteral("]在表中不存在！"));
            return true;
        }
        indexes << f->index();
    }

    // Rows are read by index with valueAt, so the cursor is not moved; the bookmark and the
    // disabled controls are restored on every exit, including an exception.
    const bool hadRecord = dataset->recNo() >= 0;
    const db::DataSet::Bookmark mark = hadRecord ? dataset->bookmark() : 0;
    bool found = false;
    dataset->disableControls();
    try {
        const int count = dataset->recordCount();
        for (int row = 0; row < count && !found; ++row) {
            bool all = true;
            for (int k = 0; k < indexes.size() && all; ++k)
                all = sameValue(dataset->valueAt(row, indexes.at(k)), keyValues.at(k));
            found = all;
        }
    } catch (...) {
        if (hadRecord && dataset->bookmarkValid(mark))
            dataset->gotoBookmark(mark);
        dataset->enableControls();
        throw;
    }
    if (hadRecord && dataset->bookmarkValid(mark))
        dataset->gotoBookmark(mark);
    dataset->enableControls();
    return found;
}

// ---------------------------------------------------------------- PlaceBelow

QRect placeBelowRect(const QSize &popupSize, const QRect &anchor, const QRect &work)
{
    // Starts just below the anchor at its left edge. Example: anchor top 680 and bottom 700, work
    // area 0 to 767, popup height 200 gives 701 to 900; it overflows, the room above (680) beats
    // the room below (67), so it moves to end at 679.
    QRect r(QPoint(anchor.left(), anchor.bottom() + 1), popupSize);
    if (r.width() > work.width())
        r.setWidth(work.width());
    // The popup was narrowed to the work area first, so this shift keeps it inside horizontally.
    if (r.right() > work.right()) {
        r.moveRight(work.right());
        if (r.left() < work.left())
            r.moveLeft(work.left());
    }
    if (r.bottom() > work.bottom()) {
        const int roomBelow = work.bottom() - anchor.bottom();
        const int roomAbove = anchor.top() - work.top();
        if (roomAbove > roomBelow)
            r.moveBottom(anchor.top() - 1);
    }
    if (r.top() < work.top()) {
        r.setTop(work.top());   // shortened by the overlap
    }
    // When the room above was not larger, the popup stays below and is cut at the work area's
    // bottom.
    if (r.bottom() > work.bottom())
        r.setBottom(work.bottom());
    return r;
}

void PlaceBelow(QWidget *popup, const QWidget *anchor)
{
    if (!popup || !anchor)
        return;
    const QRect anchorOnScreen(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    QScreen *screen = QGuiApplication::screenAt(anchorOnScreen.center());
    // No screen under the anchor's centre: fall back to the anchor's own screen, then to the
    // primary one.
    if (!screen)
        screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect(anchorOnScreen.topLeft(), QSize(4096, 4096));
    const QRect r = placeBelowRect(popup->frameGeometry().size(), anchorOnScreen, work);
    // The rule works on the frame; the widget is moved and sized by its client area.
    const QSize frameExtra = popup->frameGeometry().size() - popup->size();
    popup->move(r.topLeft());
    popup->resize(r.size() - frameExtra);
}

// ---------------------------------------------------------------- FileTypeIcon

QIcon FileTypeIcon(const QString &fileName, bool large)
{
    QString probe = fileName;
    QString temporary;
    // A file that does not exist gets an empty temporary file with the same suffix so the provider
    // can look up the type; NewOnly refuses an existing name, and if creating fails the original
    // name is probed instead.
    if (!QFileInfo::exists(fileName)) {
        const QString suffix = QFileInfo(fileName).suffix();
        temporary = QDir(QDir::tempPath()).filePath(
            QStringLiteral("Halvern_temporary_file_") + QUuid::createUuid().toString(QUuid::WithBraces)
            + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix));
        QFile f(temporary);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            f.close();
        else
            temporary.clear();
        probe = temporary.isEmpty() ? fileName : temporary;
    }
    QFileIconProvider provider;
    const QIcon shellIcon = provider.icon(QFileInfo(probe));
    if (!temporary.isEmpty())
        QFile::remove(temporary);
    // One size, as the image lists hold: 16 or 32 pixels.
    const int side = large ? 32 : 16;
    QIcon icon;
    const QPixmap pm = shellIcon.pixmap(side, side);
    if (!pm.isNull())
        icon.addPixmap(pm);
    return icon;
}

int FileTypeIcon(QList<QIcon> &imageList, const QString &fileName, bool large)
{
    // The list is replaced by this single icon, so its index is always 0.
    imageList.clear();
    imageList.append(FileTypeIcon(fileName, large));
    return 0;
}

// True only when fn returns normally; a db::Abort returns false silently, the listed errors show
// their message in a warning, and anything else passes through.
bool RunReporting(QWidget *parent, const std::function<void()> &fn)
{
    QString text;
    try {
        fn();
        return true;
    } catch (const db::Abort &) {
        return false;   // refused; the handler said why when it had to
    } catch (const EDLLLoadError &e) {
        text = e.message();
    } catch (const EParamError &e) {
        text = e.message();
    } catch (const db::DbError &e) {
        text = e.message();
    } catch (const std::exception &e) {
        text = QString::fromUtf8(e.what());
    }
    ui::warning(parent, text);
    return false;
}

} // namespace pellor::frame
