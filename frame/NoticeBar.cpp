/*
 * Builds a hidden, pale yellow bar holding an icon, a stretching text label, a refresh button and
 * a close button. showNotice sets the text and shows the bar, a click on the refresh button is
 * re-emitted as refreshRequested for the owning window to handle, and the close button only hides
 * the bar.
 */
#include "frame/NoticeBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace pellor::frame {

NoticeBar::NoticeBar(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("noticeBar"));
    setFrameShape(QFrame::StyledPanel);
    // Without it the frame would not paint the Window colour set below.
    setAutoFillBackground(true);
    // A pale yellow: noticeable, but not the colour of an error.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xff, 0xf4, 0xc8));
    pal.setColor(QPalette::WindowText, QColor(0x40, 0x30, 0x00));
    setPalette(pal);

    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(8, 3, 4, 3);
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    lblText = new QLabel(this);
    lblText->setObjectName(QStringLiteral("lblNotice"));
    btnRefresh = new QPushButton(QStringLiteral("刷新"), this);
    btnRefresh->setObjectName(QStringLiteral("btnNoticeRefresh"));
    // Not auto-default, so Enter in an enclosing dialog does not press it.
    btnRefresh->setAutoDefault(false);
    // Tab focus only, so clicking it does not take the focus away from the widget being edited.
    btnRefresh->setFocusPolicy(Qt::TabFocus);
    btnClose = new QToolButton(this);
    btnClose->setObjectName(QStringLiteral("btnNoticeClose"));
    btnClose->setAutoRaise(true);
    btnClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    btnClose->setToolTip(QStringLiteral("关闭"));
    h->addWidget(icon);
    h->addWidget(lblText, 1);
    h->addWidget(btnRefresh);
    h->addWidget(btnClose);

    connect(btnRefresh, &QPushButton::clicked, this, &NoticeBar::refreshRequested);
    // Closing only hides the bar; the text stays until the next showNotice replaces it.
    connect(btnClose, &QToolButton::clicked, this, &QWidget::hide);
    hide();
}

void NoticeBar::showNotice(const QString &text)
{
    lblText->setText(text);
    show();
}

QString NoticeBar::text() const
{
    return lblText->text();
}

} // namespace pellor::frame
