#pragma once
// A quiet bar across the top of a window that tells of something the user may
// want to act on (another workstation changed what the window shows) without
// stopping him: a text, "刷新", and a button that puts the bar away.
#include <QFrame>

class QLabel;
class QPushButton;
class QToolButton;

namespace pellor::frame {

class NoticeBar : public QFrame {
    Q_OBJECT
public:
    explicit NoticeBar(QWidget *parent = nullptr);

    // Shows the bar with this text (replacing an earlier one).
    void showNotice(const QString &text);
    QString text() const;

    QLabel *lblText = nullptr;
    QPushButton *btnRefresh = nullptr;   // "刷新"
    QToolButton *btnClose = nullptr;

signals:
    void refreshRequested();
};

} // namespace pellor::frame
