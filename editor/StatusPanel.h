#pragma once
// A panel of the editor's status bar: an image or a short text that answers a
// double-click (the lock, security and edit-state panels run their commands).
#include <QLabel>

namespace pellor::editor {

class StatusPanel : public QLabel {
    Q_OBJECT
public:
    explicit StatusPanel(QWidget *parent = nullptr);

    // The number of the image shown (the editor's image list), -1 for none.
    int imageIndex() const { return m_imageIndex; }
    void setImageIndex(int index);

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showImage();
    int m_imageIndex = -1;
};

} // namespace pellor::editor
