/*
 * Shows one editor image in a status-bar label, redrawn in the disabled look whenever the panel's
 * enabled state changes, and turns a left double-click into the doubleClicked signal.
 */
#include "editor/StatusPanel.h"

#include "editor/EditorImages.h"

#include <QEvent>
#include <QMouseEvent>

namespace pellor::editor {

StatusPanel::StatusPanel(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setMinimumWidth(22);
}

void StatusPanel::setImageIndex(int index)
{
    m_imageIndex = index;
    showImage();
}

void StatusPanel::showImage()
{
    // With no image chosen, whatever pixmap or text the label already holds stays as it is.
    if (m_imageIndex < 0)
        return;
    const QIcon icon = editorImage(m_imageIndex);
    setPixmap(icon.pixmap(16, 16, isEnabled() ? QIcon::Normal : QIcon::Disabled));
}

void StatusPanel::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
    QLabel::mouseDoubleClickEvent(event);
}

void StatusPanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        showImage();
    QLabel::changeEvent(event);
}

} // namespace pellor::editor
