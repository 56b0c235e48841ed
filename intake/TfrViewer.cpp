/*
 * Implements the picture viewer dialog: a toolbar of open, save, zoom and fit actions plus an
 * editable percentage list, a white preview area whose child widget's geometry is the shown
 * picture's place and size, and a three-panel status bar. setPicture or openFile decodes bytes and
 * hands the image to showBitmap, which keeps it as an RGB32 bitmap, measures its BMP encoding for
 * the byte panel and centres it at natural size the first time. Each zoom command runs
 * prepareZoom, then resets the geometry through placeCentred or fitRect, then afterZoom, which
 * writes the percentage back and decides whether the drag overlay covers the area. The overlay's
 * mouse drives beginDrag, dragTo and endDrag, and the keys +, - and Enter reach handleKey both
 * from the dialog and from the list's line edit.
 */
#include "intake/TfrViewer.h"

#include "frame/DbImage.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace pellor {

namespace {

// The shown picture, drawn stretched into the control's rectangle.
class PreviewImage : public QWidget {
public:
    // Keeps a pointer to the viewer's m_bitmap and reads it at each paint, so a new bitmap shows
    // after update() without handing it over again.
    explicit PreviewImage(const QImage *image, QWidget *parent) : QWidget(parent), m_image(image) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_image->isNull())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The whole widget rectangle is filled, so the aspect ratio shown is the ratio of the
        // geometry the viewer set, not of the bitmap.
        p.drawImage(rect(), *m_image);
    }

private:
    const QImage *m_image;
};

// Lies over the preview area and carries the drag of an enlarged picture.
class DragOverlay : public QWidget {
public:
    // Hidden unless the picture is larger than the area on some axis; when shown it lies above
    // imgPreview and takes the mouse.
    explicit DragOverlay(TfrViewer *viewer, QWidget *parent) : QWidget(parent), m_viewer(viewer)
    {
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        // Only the left button starts a drag, and only its release ends one.
        if (e->button() == Qt::LeftButton)
            m_viewer->beginDrag(e->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        // Without mouse tracking, moves arrive only while a button is held; the flag keeps a
        // right-button move from dragging.
        if (m_viewer->dragging())
            m_viewer->dragTo(e->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton)
            m_viewer->endDrag();
    }

private:
    TfrViewer *m_viewer;
};

// The low bound is tested first, so with lo > hi the result is lo: clampInt(5, 10, 3) gives 10.
int clampInt(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

const QStringList &TfrViewer::zoomItems()
{
    // Percentages offered in the zoom list; choosing one triggers actZoomTo, which reads the text
    // back as a number.
    static const QStringList items = {QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30"),
                                      QStringLiteral("40"), QStringLiteral("50"), QStringLiteral("60"),
                                      QStringLiteral("70"), QStringLiteral("80"), QStringLiteral("90"),
                                      QStringLiteral("100"), QStringLiteral("150"), QStringLiteral("200"),
                                      QStringLiteral("250"), QStringLiteral("300")};
    return items;
}

QString TfrViewer::fileFilter()
{
    // Pairs of description and pattern separated by bars, handed unchanged to both the open and
    // the save dialog.
    return QStringLiteral("All (*.jpg;*.jpeg;*.bmp)|*.jpg;*.jpeg;*.bmp|JPEG Image File (*.jpg)|*.jpg|"
                          "JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp");
}

int TfrViewer::roundEven(double v)
{
    // Round-to-nearest-even under the default rounding mode: 2.5 gives 2, 3.5 gives 4, 296.25
    // gives 296.
    return int(std::nearbyint(v));   // the default rounding mode: halves to even
}

int TfrViewer::percentOf(int shownHeight, int bitmapHeight)
{
    // An empty bitmap yields 0 instead of dividing by zero; otherwise shown 150 of 200 rows gives
    // 75.
    if (bitmapHeight <= 0)
        return 0;
    return roundEven(double(shownHeight) / bitmapHeight * 100.0);
}

QRect TfrViewer::fitRect(Fit fit, QSize bitmap, QSize area)
{
    const int bw = bitmap.width(), bh = bitmap.height();
    const int pw = area.width(), ph = area.height();
    if (bw <= 0 || bh <= 0 || pw <= 0 || ph <= 0)
        return QRect();
    // Best fits the axis whose ratio is larger: for an 800 x 600 bitmap in a 400 x 400 area, 2.0
    // <= 1.5 is false, so Width is chosen.
    if (fit == Fit::Best)
        fit = double(bw) / pw <= double(bh) / ph ? Fit::Height : Fit::Width;
    int w, h;
    // The fitted side keeps a 5-pixel margin: continuing the example, w = 395, h = roundEven(395 *
    // 600 / 800 = 296.25) = 296, placed at (2, 52).
    if (fit == Fit::Width) {
        w = pw - 5;
        h = roundEven(double(w) * bh / bw);
    } else {
        h = ph - 5;
        w = roundEven(double(h) * bw / bh);
    }
    // Integer division truncates toward zero: a larger picture gets negative offsets.
    return QRect((pw - w) / 2, (ph - h) / 2, w, h);
}

TfrViewer::TfrViewer(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frViewer"));
    setWindowTitle(QStringLiteral("图片查看窗"));
    setSizeGripEnabled(true);
    resize(640, 480);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    // Actions are added with 16-pixel icons, so a fixed height keeps the bar from growing with the
    // list box.
    ToolBar1->setFixedHeight(33);
    ToolBar1->setIconSize(QSize(16, 16));
    v->addWidget(ToolBar1);

    ToolBar1->addWidget(new QLabel(QStringLiteral("图形比例："), ToolBar1));
    cbxZoomTo = new QComboBox(ToolBar1);
    cbxZoomTo->setObjectName(QStringLiteral("cbxZoomTo"));
    cbxZoomTo->setEditable(true);
    // Typed percentages are not added to the list; the typed text is read directly by actZoomTo
    // and handleKey.
    cbxZoomTo->setInsertPolicy(QComboBox::NoInsert);
    cbxZoomTo->addItems(zoomItems());
    cbxZoomTo->setCurrentIndex(-1);
    cbxZoomTo->setMinimumWidth(70);
    // The line edit receives the keys before the combo box, so the filter can run +, - and Enter
    // and refuse characters other than digits and ".".
    cbxZoomTo->lineEdit()->installEventFilter(this);
    ToolBar1->addWidget(cbxZoomTo);
    ToolBar1->addWidget(new QLabel(QStringLiteral("%"), ToolBar1));
    ToolBar1->addSeparator();

    auto make = [this](QAction *&a, const char *name, const QString &hint, QStyle::StandardPixmap icon,
                       void (TfrViewer::*fn)(), bool checkable = false) {
        a = new QAction(style()->standardIcon(icon), hint, this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        a->setStatusTip(hint);
        a->setCheckable(checkable);
        // Each action calls its member function through a pointer, so the commands stay callable
        // directly as well.
        connect(a, &QAction::triggered, this, [this, fn] { (this->*fn)(); });
    };
    make(actOpen, "actOpen", QStringLiteral("打开文件"), QStyle::SP_DialogOpenButton, &TfrViewer::actOpenExecute);
    make(actSaveAs, "actSaveAs", QStringLiteral("另存为..."), QStyle::SP_DialogSaveButton,
         &TfrViewer::actSaveAsExecute);
    make(actZoomIn, "actZoomIn", QStringLiteral("缩小"), QStyle::SP_ArrowDown, &TfrViewer::actZoomInExecute);
    make(actZoomOut, "actZoomOut", QStringLiteral("放大"), QStyle::SP_ArrowUp, &TfrViewer::actZoomOutExecute);
    make(actFitHeight, "actFitHeight", QStringLiteral("高度与画布齐"), QStyle::SP_TitleBarUnshadeButton,
         &TfrViewer::actFitHeightExecute, true);
    make(actFitWidth, "actFitWidth", QStringLiteral("宽度与画布齐"), QStyle::SP_TitleBarShadeButton,
         &TfrViewer::actFitWidthExecute, true);
    make(actAutoFit, "actAutoFit", QStringLiteral("最佳匹配"), QStyle::SP_TitleBarNormalButton,
         &TfrViewer::actAutoFitExecute, true);
    make(actZoomTo, "actZoomTo", QStringLiteral("缩放到..."), QStyle::SP_CommandLink, &TfrViewer::actZoomToExecute);
    // actZoomTo is not on the toolbar; it is reached through the list's activation or Enter.
    for (QAction *a : {actOpen, actSaveAs, actZoomIn, actZoomOut, actFitHeight, actFitWidth, actAutoFit})
        ToolBar1->addAction(a);
    // Choosing an item of the list zooms to it.
    connect(cbxZoomTo, &QComboBox::activated, this, [this] { actZoomTo->trigger(); });

    pnlPreview = new QWidget(this);
    pnlPreview->setObjectName(QStringLiteral("pnlPreview"));
    pnlPreview->setAutoFillBackground(true);
    QPalette pal = pnlPreview->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pnlPreview->setPalette(pal);
    v->addWidget(pnlPreview, 1);
    // Has no layout: its geometry is set by hand and is relative to pnlPreview, so it may lie
    // partly outside the area.
    imgPreview = new PreviewImage(&m_bitmap, pnlPreview);
    imgPreview->setObjectName(QStringLiteral("imgPreview"));
    // Created after imgPreview, so it stacks above it; raise() keeps it there after later changes.
    pnlOverlay = new DragOverlay(this, pnlPreview);
    pnlOverlay->setObjectName(QStringLiteral("pnlOverlay"));
    pnlOverlay->hide();

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    auto panel = [this](QLabel *&l, const char *name, int width) {
        l = new QLabel(StatusBar1);
        l->setObjectName(QLatin1String(name));
        l->setFixedWidth(width);
        StatusBar1->addWidget(l);
    };
    panel(pnlZoom, "pnlZoom", 100);
    panel(pnlSize, "pnlSize", 150);
    // Wider than its designed 50 pixels would allow for the text in our font.
    panel(pnlBytes, "pnlBytes", 130);
    v->addWidget(StatusBar1);

    // Every command stays off until setPicture decodes a picture.
    for (QAction *a : {actOpen, actSaveAs, actZoomIn, actZoomOut, actFitHeight, actFitWidth, actAutoFit, actZoomTo})
        a->setEnabled(false);
    cbxZoomTo->setEnabled(false);
}

TfrViewer::~TfrViewer() = default;

void TfrViewer::setPicture(const QByteArray &picture)
{
    QImage img;
    // An empty array or a decoding failure leaves m_enabled false, and this is the only place it
    // is set, so resizing never refits such a window.
    m_enabled = !picture.isEmpty() && frame::decodePicture(picture, img);
    if (m_enabled)
        showBitmap(img);
    for (QAction *a : {actOpen, actSaveAs, actZoomIn, actZoomOut, actFitHeight, actFitWidth, actAutoFit, actZoomTo})
        a->setEnabled(m_enabled);
    cbxZoomTo->setEnabled(m_enabled);
}

void TfrViewer::showBitmap(const QImage &image)
{
    // Only the first bitmap is centred at its own size; a later one, from openFile, is drawn into
    // the rectangle already in place.
    const bool first = m_bitmap.isNull();
    // The bitmap form: 32-bit pixels without alpha, whatever the file was.
    m_bitmap = image.convertToFormat(QImage::Format_RGB32);
    // The picture is encoded as BMP into memory only to learn its byte count for the status bar;
    // the buffer is then dropped.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    writer.write(m_bitmap);
    m_bitmapBytes = buffer.size();
    if (first)
        placeCentred(m_bitmap.width(), m_bitmap.height());
    imgPreview->update();
    updateStatus();
}

QRect TfrViewer::shownRect() const
{
    return imgPreview->geometry();
}

QSize TfrViewer::previewArea() const
{
    return pnlPreview->size();
}

int TfrViewer::zoomPercent() const
{
    // The percentage is taken from heights only; a fit rounds each side separately, so width may
    // give a slightly different ratio.
    return percentOf(imgPreview->height(), m_bitmap.height());
}

bool TfrViewer::overlayShown() const
{
    return !pnlOverlay->isHidden();
}

QString TfrViewer::panelText(int panel) const
{
    switch (panel) {
    case 0: return pnlZoom->text();
    case 1: return pnlSize->text();
    case 2: return pnlBytes->text();
    default: return QString();
    }
}

void TfrViewer::updateZoomPanel()
{
    if (m_bitmap.isNull())
        return;
    pnlZoom->setText(QStringLiteral("当前比例: %1 ").arg(zoomPercent()) + QLatin1Char('%'));
}

void TfrViewer::updateStatus()
{
    if (m_bitmap.isNull())
        return;
    updateZoomPanel();
    pnlSize->setText(QStringLiteral("图像尺寸: %1 x %2").arg(m_bitmap.width()).arg(m_bitmap.height()));
    // Thousands grouped, two decimals, as the number format of the original shows them.
    pnlBytes->setText(QStringLiteral("大小:") + QLocale(QLocale::English).toString(m_bitmapBytes / 1024.0, 'f', 2)
                      + QStringLiteral(" KB"));
}

void TfrViewer::prepareZoom()
{
    // A zoom leaves any fit mode; refit checks its own action again after this.
    for (QAction *a : {actFitWidth, actFitHeight, actAutoFit})
        a->setChecked(false);
    // The overlay that carries the drag lies over the area while the picture
    // is larger than the area; otherwise there is nothing to drag.
    const QRect r = imgPreview->geometry();
    const QSize area = previewArea();
    if (r.width() <= area.width() && r.height() <= area.height()) {
        pnlOverlay->hide();
    } else {
        pnlOverlay->setGeometry(QRect(QPoint(0, 0), area));
        pnlOverlay->show();
        pnlOverlay->raise();
    }
}

void TfrViewer::placeCentred(int width, int height)
{
    const QSize area = previewArea();
    // A picture larger than the area gets negative offsets: width 600 in a 400-wide area gives x =
    // -100.
    imgPreview->setGeometry((area.width() - width) / 2, (area.height() - height) / 2, width, height);
}

void TfrViewer::afterZoom()
{
    cbxZoomTo->setEditText(QString::number(zoomPercent()));
    updateZoomPanel();
    // Decide again on the overlay now that the size is known.
    const QRect r = imgPreview->geometry();
    const QSize area = previewArea();
    if (r.width() > area.width() || r.height() > area.height()) {
        pnlOverlay->setGeometry(QRect(QPoint(0, 0), area));
        pnlOverlay->show();
        pnlOverlay->raise();
    } else {
        pnlOverlay->hide();
    }
}

void TfrViewer::actZoomInExecute()
{
    if (m_bitmap.isNull())
        return;
    prepareZoom();
    // Works from the current widget size, so rounding accumulates: 300 x 200 becomes 200 x 133,
    // and zooming back gives 300 x 200 again only by chance of rounding.
    placeCentred(roundEven(imgPreview->width() / 1.5), roundEven(imgPreview->height() / 1.5));
    afterZoom();
}

void TfrViewer::actZoomOutExecute()
{
    if (m_bitmap.isNull())
        return;
    prepareZoom();
    placeCentred(roundEven(imgPreview->width() * 1.5), roundEven(imgPreview->height() * 1.5));
    afterZoom();
}

void TfrViewer::actZoomToExecute()
{
    if (m_bitmap.isNull())
        return;
    bool ok = false;
    // A decimal such as "12.5" fails toInt, becomes 0 and the command does nothing.
    int p = cbxZoomTo->currentText().trimmed().toInt(&ok);
    if (!ok)
        p = 0;
    if (p <= 0)
        return;
    prepareZoom();
    // The percentage is of the bitmap, not of the current size: 150 on 800 x 600 gives 1200 x 900.
    placeCentred(roundEven(m_bitmap.width() * p / 100.0), roundEven(m_bitmap.height() * p / 100.0));
    afterZoom();
}

void TfrViewer::refit(Fit fit)
{
    if (m_bitmap.isNull())
        return;
    prepareZoom();
    // The action is checked before the rectangle is known; an empty area returns with it checked
    // and the geometry unchanged.
    QAction *checked = fit == Fit::Width ? actFitWidth : fit == Fit::Height ? actFitHeight : actAutoFit;
    checked->setChecked(true);
    const QRect r = fitRect(fit, m_bitmap.size(), previewArea());
    if (r.isEmpty())
        return;
    imgPreview->setGeometry(r);
    afterZoom();
}

void TfrViewer::actFitWidthExecute() { refit(Fit::Width); }
void TfrViewer::actFitHeightExecute() { refit(Fit::Height); }
void TfrViewer::actAutoFitExecute() { refit(Fit::Best); }

bool TfrViewer::openFile(const QString &path)
{
    QFile f(path);
    QString error;
    QImage img;
    // QFile::size is 0 for a missing file, so a missing file falls through to the open failure and
    // its error text.
    if (f.size() > frame::MaxPictureFileBytes) {
        error = QStringLiteral("图片文件太大（超过 50 MB），不能打开。");
    } else if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString();
    } else if (frame::decodePicture(f.readAll(), img, &error)) {
        showBitmap(img);
        return true;
    }
    ui::warning(this, error);
    return false;
}

bool TfrViewer::saveFile(const QString &path)
{
    // The format is forced, so a name ending in .jpg still receives BMP data.
    QImageWriter writer(path, "bmp");
    if (!writer.write(m_bitmap)) {
        ui::warning(this, writer.errorString());
        return false;
    }
    return true;
}

void TfrViewer::actOpenExecute()
{
    const QString path = ui::dialogs().openFileName(this, QStringLiteral("打开文件"), QString(), fileFilter());
    if (!path.isEmpty())
        openFile(path);
}

void TfrViewer::actSaveAsExecute()
{
    if (m_bitmap.isNull())
        return;
    const QString path = ui::dialogs().saveFileName(this, QStringLiteral("另存为"), QString(), fileFilter());
    if (!path.isEmpty())
        saveFile(path);
}

void TfrViewer::beginDrag(QPoint mouse)
{
    const QRect r = imgPreview->geometry();
    const QSize area = previewArea();
    m_dragStart = mouse;
    m_dragOrigin = r.topLeft();
    // The mouse may move only so far that the picture's edges reach the area's.
    m_dragBounds = QRect(QPoint(mouse.x() - (r.width() - area.width() + r.left()),
                                mouse.y() - (r.height() - area.height() + r.top())),
                         QPoint(mouse.x() - r.left(), mouse.y() - r.top()));
    m_dragging = true;
    pnlOverlay->setCursor(Qt::ClosedHandCursor);
}

void TfrViewer::dragTo(QPoint mouse)
{
    if (!m_dragging)
        return;
    const QRect r = imgPreview->geometry();
    const QSize area = previewArea();
    int left = r.left(), top = r.top();
    // An axis on which the picture fits in the area does not move.
    if (r.width() > area.width())
        left = clampInt(mouse.x(), m_dragBounds.left(), m_dragBounds.right()) - m_dragStart.x() + m_dragOrigin.x();
    if (r.height() > area.height())
        top = clampInt(mouse.y(), m_dragBounds.top(), m_dragBounds.bottom()) - m_dragStart.y() + m_dragOrigin.y();
    imgPreview->move(left, top);
}

void TfrViewer::endDrag()
{
    m_dragging = false;
    pnlOverlay->setCursor(Qt::OpenHandCursor);
}

void TfrViewer::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The area has its size only now: the picture starts at its own size, centred.
    if (!m_bitmap.isNull() && !m_shownOnce) {
        placeCentred(m_bitmap.width(), m_bitmap.height());
        afterZoom();
    }
    m_shownOnce = true;
}

void TfrViewer::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    // Back to best fit after every change of the window's size.
    if (!m_bitmap.isNull() && isVisible() && m_enabled)
        refit(Fit::Best);
}

bool TfrViewer::handleKey(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Plus:
    // "=" is accepted beside "+", as it is the unshifted key on many layouts.
    case Qt::Key_Equal:
        if (actZoomIn->isEnabled())
            actZoomIn->trigger();
        // The key is consumed even when the action is disabled.
        return true;
    case Qt::Key_Minus:
        if (actZoomOut->isEnabled())
            actZoomOut->trigger();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        bool ok = false;
        const int p = cbxZoomTo->currentText().trimmed().toInt(&ok);
        // Enter zooms only when the typed number differs from the shown percentage; a negative
        // number passes here and is stopped in actZoomTo.
        if (ok && p != 0 && p != zoomPercent() && actZoomTo->isEnabled())
            actZoomTo->trigger();
        return true;
    }
    default:
        return false;
    }
}

void TfrViewer::keyPressEvent(QKeyEvent *e)
{
    if (handleKey(e))
        return;
    QDialog::keyPressEvent(e);
}

bool TfrViewer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cbxZoomTo->lineEdit() && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        if (handleKey(ke))
            return true;
        // The list takes digits, Backspace and "." only; moving keys pass.
        const QString text = ke->text();
        // Keys without text (arrows, Home, Delete) pass on to the line edit.
        if (ke->key() == Qt::Key_Backspace || text.isEmpty())
            return false;
        const QChar c = text.at(0);
        if (c.isDigit() || c == QLatin1Char('.'))
            return false;
        // Ctrl and Alt combinations pass, so copy, paste and mnemonics work; letters and spaces
        // are swallowed.
        if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ShowImageViewer(QWidget *owner, const QByteArray &picture)
{
    // Lives on the stack: exec blocks until the user closes it, then it is destroyed.
    TfrViewer viewer(owner);
    viewer.setPicture(picture);
    viewer.exec();
}

} // namespace pellor
