#pragma once
// DbImage: a picture box bound to a binary field that holds a picture (JPEG as
// stored, any format Qt reads). Shown stretched to the box, or the caption
// "(没有图片)" when the field is empty or holds no readable picture.
//
// Its context menu offers cut, copy, paste, delete and save-to-file. Cut, paste
// and delete write the field as a data control does (when the box may modify
// it); a window whose box shows a value it cannot write back (a joined query)
// sets storeHook and puts the change where it belongs. Save-to-file writes the
// stored bytes unchanged.
#include "frame/DbControls.h"

#include <QByteArray>
#include <QFrame>
#include <QImage>

#include <functional>

class QAction;
class QMenu;

namespace pellor::frame {

// Pictures larger than these are refused before they are decoded: a forged or
// huge file must not exhaust the memory of the workstation.
constexpr qint64 MaxPictureFileBytes = 50LL * 1024 * 1024;
constexpr int MaxPictureSide = 20000;

// Reads a picture from bytes (the format is found from the data). False with a
// message in *error when the bytes are no readable picture or exceed the limits.
bool decodePicture(const QByteArray &bytes, QImage &image, QString *error = nullptr);
// Encodes an image as JPEG; quality -1 is the encoder's default.
QByteArray encodeJpeg(const QImage &image, int quality = -1);

class DbImage : public QFrame, public DbControl {
    Q_OBJECT
public:
    explicit DbImage(QWidget *parent = nullptr);
    QWidget *asWidget() override { return this; }

    // Shows bytes that come from no field (unbound boxes, pending values).
    void setPictureBytes(const QByteArray &bytes);
    QByteArray pictureBytes() const { return m_bytes; }
    QImage image() const { return m_image; }
    bool hasPicture() const { return !m_image.isNull(); }
    QString emptyCaption() const { return m_emptyCaption; }

    // When set, cut, paste and delete hand the new bytes (empty: none) to it
    // instead of writing the bound field.
    std::function<void(const QByteArray &)> storeHook;
    // Whether cut, paste and delete are offered (besides the field's own rule).
    void setChangesAllowed(bool on) { m_changesAllowed = on; }

    void cutToClipboard();
    void copyToClipboard();
    void pasteFromClipboard();
    void deletePicture();
    // Asks for a file and writes the stored bytes unchanged; false when nothing
    // was written.
    bool saveToFile();

    QAction *actCut = nullptr;
    QAction *actCopy = nullptr;
    QAction *actPaste = nullptr;
    QAction *actDelete = nullptr;
    QAction *actSaveToFile = nullptr;
    QMenu *popupMenu() const { return m_menu; }
    // Enables the menu's items for the present content and state.
    void updateMenu();

signals:
    void clicked();
    void doubleClicked();

protected:
    void showValue(const db::Field *field) override;
    void applyReadOnly(bool) override {}
    void paintEvent(QPaintEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    bool mayChange() const;
    void store(const QByteArray &bytes);
    void show(const QByteArray &bytes);
    QByteArray m_bytes;
    QImage m_image;
    QString m_emptyCaption;
    QMenu *m_menu = nullptr;
    bool m_changesAllowed = true;
};

} // namespace pellor::frame
