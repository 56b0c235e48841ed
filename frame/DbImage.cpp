/*
 * Reads and writes the pictures a DbImage shows, and implements the box itself. The box keeps the
 * raw bytes and the decoded image side by side: show() sets both and then refreshes the menu and
 * the painting. Cut, paste and delete all go through store(). store() checks mayChange(), then
 * gives the bytes to storeHook or writes the bound field. The menu's actions are enabled again
 * from this state each time it opens.
 */
#include "frame/DbImage.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

namespace pellor::frame {

bool decodePicture(const QByteArray &bytes, QImage &image, QString *error)
{
    // Every refusal goes through fail, which fills *error only when the caller passed a pointer,
    // so show() can pass none.
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (bytes.isEmpty())
        return fail(QStringLiteral("没有图片"));
    if (bytes.size() > MaxPictureFileBytes)
        return fail(QStringLiteral("图片文件太大（超过 50 MB），不能调入。"));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    // Oversized sides are refused here, before any pixels are read. A format that cannot report
    // its size gives -1 by -1, which passes this check and leaves only the file-size limit.
    const QSize size = reader.size();
    if (size.width() > MaxPictureSide || size.height() > MaxPictureSide)
        return fail(QStringLiteral("图片太大（%1 x %2 像素，最大 %3 x %3），不能调入。")
                        .arg(size.width()).arg(size.height()).arg(MaxPictureSide));
    // Qt's own allocation limit would refuse camera-sized pictures; ours is above.
    reader.setAllocationLimit(0);
    QImage img;
    if (!reader.read(&img))
        return fail(reader.errorString());
    image = img;
    return true;
}

QByteArray encodeJpeg(const QImage &image, int quality)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image))
        return QByteArray();
    return out;
}

DbImage::DbImage(QWidget *parent) : QFrame(parent), m_emptyCaption(QStringLiteral("(没有图片)"))
{
    setFrameShape(QFrame::StyledPanel);
    setMinimumSize(32, 32);
    m_menu = new QMenu(this);
    // Each action goes into the menu and onto the widget with a widget shortcut, so Ctrl+C and the
    // others fire only while the box has focus; ClickFocus gives it focus on a click.
    auto make = [this](QAction *&a, const QString &text, const QKeySequence &key, void (DbImage::*fn)()) {
        a = m_menu->addAction(text);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, [this, fn] { (this->*fn)(); });
    };
    make(actCut, QStringLiteral("剪切(&T)"), QKeySequence::Cut, &DbImage::cutToClipboard);
    make(actCopy, QStringLiteral("复制(&C)"), QKeySequence::Copy, &DbImage::copyToClipboard);
    make(actPaste, QStringLiteral("粘贴(&P)"), QKeySequence::Paste, &DbImage::pasteFromClipboard);
    make(actDelete, QStringLiteral("删除(&D)"), QKeySequence::Delete, &DbImage::deletePicture);
    m_menu->addSeparator();
    actSaveToFile = m_menu->addAction(QStringLiteral("保存到文件(&S)..."));
    connect(actSaveToFile, &QAction::triggered, this, [this] { saveToFile(); });
    setFocusPolicy(Qt::ClickFocus);
    updateMenu();
}

// m_bytes is kept even when decoding fails. The caption then shows, m_image stays null, and delete
// and save-to-file still work, while cut and copy need a decoded image.
void DbImage::show(const QByteArray &bytes)
{
    m_bytes = bytes;
    m_image = QImage();
    if (!bytes.isEmpty())
        decodePicture(bytes, m_image);
    updateMenu();
    update();
}

void DbImage::setPictureBytes(const QByteArray &bytes)
{
    show(bytes);
}

void DbImage::showValue(const db::Field *field)
{
    show(field && !field->isNull() ? field->value().toByteArray() : QByteArray());
}

// With storeHook set, the field's rules (read-only, AutoEdit, dataset state) are not consulted;
// only setChangesAllowed(false) stops a change.
bool DbImage::mayChange() const
{
    if (!m_changesAllowed)
        return false;
    return storeHook ? true : canModify();
}

void DbImage::updateMenu()
{
    const bool change = mayChange();
    actCut->setEnabled(change && hasPicture());
    actCopy->setEnabled(hasPicture());
    actPaste->setEnabled(change);
    actDelete->setEnabled(change && !m_bytes.isEmpty());
    actSaveToFile->setEnabled(!m_bytes.isEmpty());
}

// Empty bytes become a null value, so delete clears the field. A hook's bytes are always shown. A
// field write is shown only when writeValue succeeds; otherwise the field's own value is shown
// again.
void DbImage::store(const QByteArray &bytes)
{
    if (!mayChange())
        return;
    if (storeHook) {
        storeHook(bytes);
        show(bytes);
        return;
    }
    if (writeValue(bytes.isEmpty() ? QVariant() : QVariant(bytes)))
        show(bytes);
}

void DbImage::copyToClipboard()
{
    if (hasPicture())
        QApplication::clipboard()->setImage(m_image);
}

void DbImage::cutToClipboard()
{
    if (!hasPicture() || !mayChange())
        return;
    // Copy must run before store empties the box, because store replaces m_image.
    copyToClipboard();
    store(QByteArray());
}

void DbImage::pasteFromClipboard()
{
    const QImage img = QApplication::clipboard()->image();
    if (img.isNull())
        return;
    // Whatever the clipboard's source format, the picture is stored as JPEG at the encoder's
    // default quality.
    store(encodeJpeg(img));
}

void DbImage::deletePicture()
{
    store(QByteArray());
}

bool DbImage::saveToFile()
{
    if (m_bytes.isEmpty())
        return false;
    const QString path = ui::dialogs().saveFileName(
        this, QStringLiteral("保存图片"), QString(),
        QStringLiteral("JPEG Image File (*.jpg)|*.jpg|All (*.*)|*.*"));
    if (path.isEmpty())
        return false;
    QFile f(path);
    // A short write counts as a failure, just like a failed open.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(m_bytes) != m_bytes.size()) {
        ui::warning(this, f.errorString());
        return false;
    }
    return true;
}

void DbImage::paintEvent(QPaintEvent *e)
{
    QFrame::paintEvent(e);
    QPainter p(this);
    const QRect r = contentsRect();
    if (!m_image.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The picture is stretched to the contents rectangle; its aspect ratio is not kept.
        p.drawImage(r, m_image);
    } else {
        p.drawText(r, Qt::AlignCenter, m_emptyCaption);
    }
}

void DbImage::mouseReleaseEvent(QMouseEvent *e)
{
    QFrame::mouseReleaseEvent(e);
    // A release counts as a click only inside the box, so dragging off before releasing cancels
    // the click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
}

void DbImage::mouseDoubleClickEvent(QMouseEvent *e)
{
    QFrame::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton)
        emit doubleClicked();
}

void DbImage::contextMenuEvent(QContextMenuEvent *e)
{
    // The menu is enabled again just before it opens, because the dataset's state or the clipboard
    // may have changed since the last update.
    updateMenu();
    m_menu->exec(e->globalPos());
}

} // namespace pellor::frame
