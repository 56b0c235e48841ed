#pragma once
// TfrViewer ("图片查看窗"): one picture shown large, with zoom steps, a choice of
// zoom percentages, three fit modes, dragging of an enlarged picture, a status
// bar (zoom, pixel size, data size of the bitmap) and commands to open another
// picture file or save the shown one as a bitmap.
//
// The viewer always shows a bitmap: a picture handed in or opened from a file is
// decoded and converted in memory (no file in the shared temporary folder, where
// a predictable name could be replaced by another user's link).
//
// Geometry: imgPreview is a child of the white area pnlPreview; its geometry is
// the shown picture's place and size, the picture is drawn stretched into it.
// Sizes round halves to the even neighbour; offsets truncate toward zero.
#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QRect>

class QAction;
class QComboBox;
class QLabel;
class QToolBar;
class QStatusBar;

namespace pellor {

class TfrViewer : public QDialog {
    Q_OBJECT
public:
    enum class Fit { Width, Height, Best };

    explicit TfrViewer(QWidget *owner = nullptr);
    ~TfrViewer() override;

    // The hand-over: shows the picture (encoded bytes, any format Qt reads). Without
    // a readable picture every command stays disabled for the life of the window.
    void setPicture(const QByteArray &picture);
    bool hasPicture() const { return !m_bitmap.isNull(); }
    QImage bitmap() const { return m_bitmap; }

    // ---- the rules, as plain functions ----
    // The shown rectangle of a fit of a bw x bh bitmap in a PW x PH area.
    static QRect fitRect(Fit fit, QSize bitmap, QSize area);
    // The zoom percentage: shown height / bitmap height x 100, rounded.
    static int percentOf(int shownHeight, int bitmapHeight);
    // Halves to the even neighbour, as the platform rounds.
    static int roundEven(double v);

    // ---- commands ----
    void actZoomInExecute();    // "缩小": divide by 1.5
    void actZoomOutExecute();   // "放大": multiply by 1.5
    void actZoomToExecute();    // the percentage in the zoom list
    void actFitWidthExecute();
    void actFitHeightExecute();
    void actAutoFitExecute();
    void actOpenExecute();
    void actSaveAsExecute();
    // Opens a file as actOpen does after its dialog; false (and the loader's error
    // shown) when it is no readable picture.
    bool openFile(const QString &path);
    // Writes the shown bitmap as BMP whatever the name says.
    bool saveFile(const QString &path);

    // ---- state ----
    QRect shownRect() const;
    QSize previewArea() const;
    int zoomPercent() const;
    QString panelText(int panel) const;   // 0, 1, 2
    bool overlayShown() const;

    // ---- dragging (the overlay's mouse) ----
    void beginDrag(QPoint mouse);
    void dragTo(QPoint mouse);
    void endDrag();
    bool dragging() const { return m_dragging; }

    // ---- components ----
    QToolBar *ToolBar1 = nullptr;
    QComboBox *cbxZoomTo = nullptr;
    QWidget *pnlPreview = nullptr;
    QWidget *imgPreview = nullptr;
    QWidget *pnlOverlay = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *pnlZoom = nullptr;
    QLabel *pnlSize = nullptr;
    QLabel *pnlBytes = nullptr;
    QAction *actOpen = nullptr, *actSaveAs = nullptr, *actZoomIn = nullptr, *actZoomOut = nullptr,
            *actFitHeight = nullptr, *actFitWidth = nullptr, *actAutoFit = nullptr,
            *actZoomTo = nullptr;

    static const QStringList &zoomItems();
    static QString fileFilter();

protected:
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showBitmap(const QImage &image);
    void prepareZoom();
    void placeCentred(int width, int height);
    void refit(Fit fit);
    void afterZoom();
    void updateStatus();
    void updateZoomPanel();
    // True when the key was one of the window's keys and was handled.
    bool handleKey(QKeyEvent *e);

    QImage m_bitmap;
    qint64 m_bitmapBytes = 0;
    bool m_enabled = false;
    bool m_dragging = false;
    bool m_shownOnce = false;
    QPoint m_dragStart;
    QPoint m_dragOrigin;
    QRect m_dragBounds;
};

// The viewer as ShowImageViewer opens it: made, handed the picture, shown
// modally and destroyed.
void ShowImageViewer(QWidget *owner, const QByteArray &picture);

} // namespace pellor
