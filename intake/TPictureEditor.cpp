/*
 * Edits one picture held twice: as a decoded image for display and as the bytes it was decoded
 * from. Loading a file, setPicture and clearing all replace both together and then refresh the
 * preview, which is drawn only while the dialog is visible and otherwise deferred to showEvent. On
 * confirmation the image is converted to RGB32, fitted into the preset box when both the check box
 * and the process switch are on, re-encoded as JPEG and written into the chosen field with the
 * dataset put into edit mode and left unposted. The switches come from the ALERT table, read in
 * the constructor on a short-lived connection unless readSettings is false.
 */
#include "intake/TPictureEditor.h"

#include "frame/Connections.h"
#include "frame/DbControls.h"
#include "frame/DbImage.h"
#include "frame/TFileMap.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DialogService.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace pellor {

namespace {

// The load filter's first entry offers all three extensions together; the save filter has no
// combined entry, so one format is always chosen.
const QString kLoadFilter = QStringLiteral(
    "All (*.jpg;*.jpeg;*.bmp)|*.jpg;*.jpeg;*.bmp|JPEG Image File (*.jpg)|*.jpg|"
    "JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp");
const QString kSaveFilter = QStringLiteral(
    "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp");

} // namespace

// Opens a separate connection from the file map owned by window, reads four ALERT values and
// closes it again; the map is freed when the function returns.
TPictureEditor::Settings TPictureEditor::ReadSettings(QWidget *window)
{
    Settings s;
    std::unique_ptr<frame::TFileMap> map = std::make_unique<frame::TFileMap>(window);
    db::Connection c;
    frame::openWindowConnection(c, *map);
    const QVariant on = c.scalar(QStringLiteral("SELECT ALERT FROM ALERT WHERE CODE = :CODE"),
                                 {{QStringLiteral("CODE"), 111}});
    // A missing row or a NULL ALERT value leaves processing off.
    s.process = on.isValid() && !on.isNull() && on.toBool();
    auto days = [&c](int code, int fallback) {
        const QVariant v = c.scalar(QStringLiteral("select BeforeDays from Alert where Code = :code"),
                                    {{QStringLiteral("code"), code}});
        // A missing row or a NULL BeforeDays gives the fallback, so an absent 1001 or 1002 stays
        // 0, which fittedSize treats as no box at all.
        return v.isValid() && !v.isNull() ? v.toInt() : fallback;
    };
    s.maxWidth = days(1001, 0);
    s.maxHeight = days(1002, 0);
    s.quality = days(1003, -1);
    // Only 1 to 100 is used as a quality; 0 or 150, for example, both become -1, the encoder's
    // default.
    if (s.quality < 1 || s.quality > 100)
        s.quality = -1;
    c.close();
    return s;
}

// With readSettings false the default Settings stay, so processing is off and confirmation only
// re-encodes at the default quality until setSettings is called.
TPictureEditor::TPictureEditor(QWidget *owner, bool readSettings) : QDialog(owner)
{
    setObjectName(QStringLiteral("PictureEditor"));
    setWindowTitle(QStringLiteral("调入图形"));

    auto *outer = new QHBoxLayout(this);
    auto *framePanel = new QFrame(this);
    framePanel->setObjectName(QStringLiteral("pnlPreview"));
    framePanel->setFrameShape(QFrame::StyledPanel);
    framePanel->setFixedSize(PreviewWidth + 20, PreviewHeight + 20);
    framePanel->setAutoFillBackground(true);
    auto *g = new QGridLayout(framePanel);
    imgPreview = new QLabel(framePanel);
    imgPreview->setObjectName(QStringLiteral("imgPreview"));
    imgPreview->setAlignment(Qt::AlignCenter);
    lblEmpty = new QLabel(QStringLiteral("(没有图片)"), framePanel);
    lblEmpty->setAlignment(Qt::AlignCenter);
    g->addWidget(imgPreview, 0, 0, Qt::AlignCenter);
    // Both labels share one grid cell; showPreview shows exactly one of them.
    g->addWidget(lblEmpty, 0, 0, Qt::AlignCenter);

    auto *left = new QVBoxLayout;
    left->addWidget(framePanel);
    chkCustomize = new QCheckBox(QStringLiteral("按照预先设定的图形尺寸进行处理(&T)"), this);
    chkCustomize->setObjectName(QStringLiteral("chkCustomize"));
    // Checked by default, but it only has an effect when the process switch is also on.
    chkCustomize->setChecked(true);
    chkCustomize->setToolTip(QStringLiteral("如果选择该项，请在系统的“选项”中设定图形的尺寸等参数"));
    left->addWidget(chkCustomize);
    outer->addLayout(left);

    auto *buttons = new QVBoxLayout;
    // autoDefault is turned off on every button so Enter does not press one of them.
    auto button = [this, buttons](QPushButton *&b, const char *name, const QString &text) {
        b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
    };
    button(btnLoad, "btnLoad", QStringLiteral("载入(&L)..."));
    button(btnSave, "btnSave", QStringLiteral("保存为(&S)..."));
    button(btnClear, "btnClear", QStringLiteral("清除(&R)"));
    buttons->addStretch();
    button(btnOk, "btnOk", QStringLiteral("确认(&O)"));
    button(btnCancel, "btnCancel", QStringLiteral("取消(&C)"));
    outer->addLayout(buttons);

    connect(btnLoad, &QPushButton::clicked, this, &TPictureEditor::btnLoadClick);
    connect(btnSave, &QPushButton::clicked, this, &TPictureEditor::btnSaveClick);
    connect(btnClear, &QPushButton::clicked, this, &TPictureEditor::btnClearClick);
    connect(btnOk, &QPushButton::clicked, this, &TPictureEditor::btnOkClick);
    // Cancel rejects without touching the dataset, whatever was loaded or cleared.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    if (readSettings)
        m_settings = ReadSettings(this);
    // The dialog is not visible yet, so this only marks the preview stale; showEvent draws it.
    showPreview();
}

// Scales the longer side down to the box: 450 x 300 is wider than tall and gives 225 x 150; 300 x
// 410 gives 150 x 205. An empty size gives an invalid QSize.
QSize TPictureEditor::previewSize(QSize picture)
{
    const int w = picture.width(), h = picture.height();
    if (w <= 0 || h <= 0)
        return QSize();
    if (w <= PreviewWidth && h <= PreviewHeight)
        return picture;
    if (w <= h)
        return QSize(w * PreviewHeight / h, PreviewHeight);
    return QSize(PreviewWidth, h * PreviewWidth / w);
}

// A box side of 0 or less means no limit and the size is kept. Example: 1600 x 1200 in an 800 x
// 800 box is wider than tall, so it becomes 800 x (1200*800/1600) = 800 x 600.
QSize TPictureEditor::fittedSize(QSize picture, int maxWidth, int maxHeight)
{
    const int w = picture.width(), h = picture.height();
    if (w <= 0 || h <= 0 || maxWidth <= 0 || maxHeight <= 0)
        return picture;
    if (w <= maxWidth && h <= maxHeight)
        return picture;
    // 64-bit products: a camera picture times a preset box passes int's range easily
    // only in theory, but a forged preset must not make it wrap.
    if (w <= h)
        return QSize(int(qint64(w) * maxHeight / h), maxHeight);
    return QSize(maxWidth, int(qint64(h) * maxWidth / w));
}

void TPictureEditor::setField(db::DataSet *dataSet, const QString &field)
{
    m_dataSet = dataSet;
    m_field = field;
}

// Both parts are cleared first, so empty or undecodable bytes leave the editor with no picture
// rather than the old one.
void TPictureEditor::setPicture(const QByteArray &bytes)
{
    m_picture = QImage();
    m_bytes.clear();
    QImage img;
    if (!bytes.isEmpty() && frame::decodePicture(bytes, img)) {
        m_picture = img;
        m_bytes = bytes;
    }
    showPreview();
}

void TPictureEditor::showPreview()
{
    // Drawn when the window is on screen: a camera-sized picture handed to a
    // window that is never shown costs no scaling.
    if (!isVisible()) {
        // The stale flag tells showEvent to draw once the dialog appears.
        m_previewStale = true;
        return;
    }
    m_previewStale = false;
    if (m_picture.isNull()) {
        imgPreview->clear();
        imgPreview->hide();
        lblEmpty->show();
        return;
    }
    const QSize size = previewSize(m_picture.size());
    // The target size already keeps the aspect ratio, so ignoring it here only avoids rounding a
    // pixel off.
    imgPreview->setPixmap(QPixmap::fromImage(
        m_picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    // A fixed size keeps the label from stretching over the frame's grid cell.
    imgPreview->setFixedSize(size);
    imgPreview->show();
    lblEmpty->hide();
}

bool TPictureEditor::loadFile(const QString &path)
{
    QFile f(path);
    QString error;
    QImage img;
    // QFile reports the size of a closed file from the file system, so an oversized file is
    // refused without being read.
    if (f.size() > frame::MaxPictureFileBytes) {
        error = QStringLiteral("图片文件太大（超过 50 MB），不能调入。");
    } else if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString();
    } else {
        const QByteArray bytes = f.readAll();
        if (frame::decodePicture(bytes, img, &error)) {
            m_picture = img;
            m_bytes = bytes;
            showPreview();
            // On success both buttons are enabled; every failure path returns before the picture,
            // the bytes or the buttons change.
            btnSave->setEnabled(true);
            btnClear->setEnabled(true);
            return true;
        }
    }
    ui::warning(this, error);
    return false;
}

void TPictureEditor::btnLoadClick()
{
    const QString path = ui::dialogs().openFileName(this, QStringLiteral("请选择您想调入的商品图片"), QString(),
                                                    kLoadFilter);
    if (!path.isEmpty())
        loadFile(path);
}

void TPictureEditor::btnSaveClick()
{
    if (m_picture.isNull())
        return;
    QString path = ui::dialogs().saveFileName(this, QStringLiteral("另存商品图片到"), QString(), kSaveFilter);
    if (path.isEmpty())
        return;
    // A name without an extension gets ".bmp"; a name the user typed with an extension is kept.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".bmp");
    // The picture in its own format: stored JPEG data stays JPEG whatever the name.
    QByteArray data = m_bytes;
    // Falls back to encoding the decoded image when no original bytes are held.
    if (data.isEmpty())
        data = frame::encodeJpeg(m_picture);
    QFile f(path);
    // A short write counts as a failure as well as a failed open.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        ui::warning(this, f.errorString());
}

void TPictureEditor::btnClearClick()
{
    m_picture = QImage();
    m_bytes.clear();
    showPreview();
    btnSave->setEnabled(false);
    btnClear->setEnabled(false);
}

// Example: with processing on, a 1600 x 1200 preset box of 800 x 800 and quality 80, the RGB32
// copy is scaled to 800 x 600 and encoded as JPEG at 80. No picture gives empty bytes.
QByteArray TPictureEditor::confirmedBytes() const
{
    if (m_picture.isNull())
        return QByteArray();
    QImage bitmap = m_picture.convertToFormat(QImage::Format_RGB32);
    // The check box alone does nothing; the process switch must also be on.
    if (chkCustomize->isChecked() && m_settings.process) {
        const QSize size = fittedSize(bitmap.size(), m_settings.maxWidth, m_settings.maxHeight);
        if (size != bitmap.size())
            bitmap = bitmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // The preset quality is used only when processing is on; otherwise the encoder's default
    // applies even if 1003 was set.
    return frame::encodeJpeg(bitmap, m_settings.process ? m_settings.quality : -1);
}

void TPictureEditor::btnOkClick()
{
    // With no field set the dialog is only accepted and nothing is written.
    if (m_dataSet) {
        const QByteArray bytes = confirmedBytes();
        frame::startEditing(*m_dataSet);
        // Empty bytes are stored as a null value, so clearing the picture empties the field; the
        // dataset is left in edit mode for the caller to post.
        m_dataSet->setValue(m_field, bytes.isEmpty() ? QVariant() : QVariant(bytes));
    }
    done(QDialog::Accepted);
}

void TPictureEditor::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Draws a preview that was deferred while the dialog was hidden.
    if (m_previewStale)
        showPreview();
    // On activation both are offered, as the window always did.
    btnSave->setEnabled(true);
    btnClear->setEnabled(true);
}

// The settings are read when the editor is built, before the field and the picture are set; the
// result is true only when the dialog was accepted through the confirm button.
bool ShowPictureEditor(QWidget *owner, db::DataSet &dataSet, const QString &field, const QByteArray &picture)
{
    TPictureEditor editor(owner);
    editor.setField(&dataSet, field);
    editor.setPicture(picture);
    return editor.exec() == QDialog::Accepted;
}

} // namespace pellor
