/*
 * Paints the editor's small pictures in code rather than loading them from files. Each function
 * gets a fresh transparent 16×16 canvas, paints on it with antialiasing and wraps the result in an
 * icon, and editorImage picks the function by image number. Nothing is cached, so every call
 * paints again. An unknown number gives an empty icon.
 */
#include "editor/EditorImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace pellor::editor {

namespace {

QPixmap canvas()
{
    // Every picture starts from this pixmap, so whatever a picture does not paint stays
    // transparent and shows the background behind the icon.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    return pm;
}

// A padlock; an open one has its shackle lifted off the body on the right.
QIcon padlock(bool locked)
{
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor body = locked ? QColor(0xC0, 0x30, 0x20) : QColor(0x30, 0x80, 0x30);
    QPen shackle(QColor(0x50, 0x50, 0x50), 2);
    p.setPen(shackle);
    p.setBrush(Qt::NoBrush);
    if (locked) {
        // Arc angles are in sixteenths of a degree, so 180 * 16 draws the upper half of the
        // ellipse as the shackle's bow. The two short lines drop its legs down to y 8, inside the
        // body whose top edge is at 7.5.
        p.drawArc(QRectF(4, 1.5, 8, 9), 0, 180 * 16);
        p.drawLine(QPointF(4, 6), QPointF(4, 8));
        p.drawLine(QPointF(12, 6), QPointF(12, 8));
    } else {
        // When open, the bow sits 3 to the right and 1 higher, so its left end hangs free and only
        // a right leg at x 15 comes down.
        p.drawArc(QRectF(7, 0.5, 8, 8), 0, 180 * 16);
        p.drawLine(QPointF(15, 4.5), QPointF(15, 6.5));
    }
    // The body is drawn after the shackle, so it covers the shackle's legs where they enter it.
    // Its outline is the body colour darkened.
    p.setPen(QPen(body.darker(140), 1));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(2.5, 7.5, 11, 8), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 11), 1.3, 1.3);
    return QIcon(pm);
}

QIcon shield()
{
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The outline runs from the top point at (8, 1) to the right shoulder, then takes two curves
    // that mirror each other about x 8 and meet at the bottom point (8, 15).
    path.moveTo(8, 1);
    path.lineTo(14, 3);
    path.cubicTo(14, 9, 11.5, 13, 8, 15);
    path.cubicTo(4.5, 13, 2, 9, 2, 3);
    path.closeSubpath();
    p.setPen(QPen(QColor(0x20, 0x40, 0x90), 1));
    p.setBrush(QColor(0x40, 0x70, 0xC8));
    p.drawPath(path);
    p.setPen(QPen(Qt::white, 1.6));
    p.drawLine(QPointF(5, 8), QPointF(7.5, 10.5));
    p.drawLine(QPointF(7.5, 10.5), QPointF(11, 5.5));
    return QIcon(pm);
}

// A pencil across the picture.
QIcon pencil()
{
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The origin moves to the centre and turns 45°, so the shaft and the tip, drawn upright around
    // the origin, come out lying diagonally.
    p.translate(8, 8);
    p.rotate(45);
    p.setPen(QPen(QColor(0x60, 0x40, 0x10), 1));
    p.setBrush(QColor(0xF0, 0xC0, 0x30));
    p.drawRect(QRectF(-2, -7, 4, 10));
    p.setBrush(QColor(0xE8, 0xC8, 0xA0));
    QPolygonF tip;
    tip << QPointF(-2, 3) << QPointF(2, 3) << QPointF(0, 7);
    p.drawPolygon(tip);
    return QIcon(pm);
}

QIcon printer()
{
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(0x90, 0x90, 0x90));
    p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 10.5, 7, 4));
    return QIcon(pm);
}

QIcon picture()
{
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    p.setBrush(QColor(0xC8, 0xE0, 0xF8));
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x30, 0x90, 0x40));
    QPolygonF hill;
    hill << QPointF(2, 13) << QPointF(6.5, 7) << QPointF(10, 11) << QPointF(12, 9) << QPointF(14, 13);
    p.drawPolygon(hill);
    p.setBrush(QColor(0xF0, 0xC0, 0x20));
    p.drawEllipse(QPointF(11, 5.5), 1.5, 1.5);
    return QIcon(pm);
}

} // namespace

QIcon editorImage(int index)
{
    switch (index) {
    case ImgSecurity:
        return shield();
    case ImgUnlocked:
        return padlock(false);
    case ImgLocked:
        return padlock(true);
    case ImgModify:
        return pencil();
    case ImgPrint:
        return printer();
    case ImgPicture:
        return picture();
    default:
        return QIcon();
    }
}

} // namespace pellor::editor
