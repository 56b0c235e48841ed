#pragma once
// TfrPellor_GoodsPicture ("编辑询价单的产品图片"): the lines of one sheet with the
// picture of the current line, on the editor's connection. A click on the picture
// opens the picture editor and posts; the goods number's button opens the goods'
// gallery (TfrPellor_PicturesList); "导入(&B)" copies the master pictures into the
// lines, "清空(&T)" clears them. Both act on the database at once and re-read the
// lines.
//
// TfrPellor_PicturesList ("选择产品的子图片"): the gallery of one goods (GOODSIMAGE),
// two columns of panels; "确定" only with rows, the gallery's current row being
// the chosen picture.
#include "frame/ModuleWindows.h"

#include <QDialog>
#include <QVector>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace pellor::db {
class Connection;
class DataSet;
}

namespace pellor::frame {
class DbGrid;
class DbImage;
}

namespace pellor {

// The statements of the two buttons, in the form both backends run.
QString loadMasterPicturesStatement();
QString clearPicturesStatement();

class TfrPellor_PicturesList : public QDialog {
    Q_OBJECT
public:
    static constexpr int PanelWidth = 208;
    static constexpr int PanelHeight = 180;

    explicit TfrPellor_PicturesList(QWidget *owner = nullptr);
    // The gallery query, already opened for one goods.
    void setDataSet(db::DataSet *gallery);
    // "确定": closes with OK only when the gallery has rows.
    void btnOkClick();
    // Makes a row the current one (what a click on its panel does).
    void choose(int row);
    int panelCount() const { return m_panels.size(); }

    QScrollArea *sbxPictures = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void buildPanels();
    void markCurrent();
    db::DataSet *m_gallery = nullptr;
    QVector<QWidget *> m_panels;
};

class TfrPellor_GoodsPicture : public QDialog, public frame::GoodsPictureWindow {
    Q_OBJECT
public:
    TfrPellor_GoodsPicture(QWidget *owner, db::Connection *connection);

    // frame::GoodsPictureWindow
    int showForQuotation(int pellorId) override;

    // Sets the sheet and opens its lines.
    void setQuotation(int pellorId);
    int quotation() const { return m_pellor; }

    // ---- handlers ----
    void edPhotoClick();
    void dgGoodsNoButtonClick();
    void btnImportClick();
    void btnClearClick();
    // What the gallery window shows (tests replace it); the modal result.
    std::function<int(TfrPellor_PicturesList &)> showGallery;

    db::DataSet *qPictures = nullptr;
    db::DataSet *ADOQuery2 = nullptr;
    frame::DbGrid *dgGoods = nullptr;
    frame::DbImage *edPhoto = nullptr;
    QToolButton *btnGoodsNo = nullptr;
    QPushButton *btnImport = nullptr;
    QPushButton *btnClear = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeGoodsNoButton();
    void reread();
    db::Connection *m_connection;
    int m_pellor = 0;
};

} // namespace pellor
