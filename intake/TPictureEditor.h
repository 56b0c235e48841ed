#pragma once
// TPictureEditor ("调入图形"): loads a picture from a file, previews it, saves or
// clears it, and on "确认(&O)" stores it into a binary field: fitted into the
// system's preset box when the check box and switch 111 are both on, and
// recompressed as JPEG (at the preset quality when switch 111 is on). The field's
// dataset is left in edit mode; the caller posts it.
//
// The switches (ALERT 111, 1001-1003) are read when the window is made, on a
// connection of its own opened from the shared map's string and released at once.
#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QSize>

class QCheckBox;
class QLabel;
class QPushButton;

namespace pellor::db {
class DataSet;
}

namespace pellor {

class TPictureEditor : public QDialog {
    Q_OBJECT
public:
    static constexpr int PreviewWidth = 225;
    static constexpr int PreviewHeight = 205;

    // The picture switches of the system.
    struct Settings {
        bool process = false;   // 111
        int maxWidth = 0;       // 1001
        int maxHeight = 0;      // 1002
        int quality = -1;       // 1003 (-1: the encoder's default)
    };

    // readSettings false: no database is asked (tests set the settings).
    explicit TPictureEditor(QWidget *owner = nullptr, bool readSettings = true);

    // Reads the four switches on a connection opened from the shared map (the
    // map's component needs a window as its owner).
    static Settings ReadSettings(QWidget *window);
    const Settings &settings() const { return m_settings; }
    void setSettings(const Settings &s) { m_settings = s; }

    // The field the confirmation writes, and the picture shown for it now.
    void setField(db::DataSet *dataSet, const QString &field);
    void setPicture(const QByteArray &bytes);

    // ---- rules ----
    // Preview size of a W x H picture (fits 225 x 205 by integer division).
    static QSize previewSize(QSize picture);
    // The stored size: kept when within MaxW x MaxH, else fitted by integer division.
    static QSize fittedSize(QSize picture, int maxWidth, int maxHeight);
    // The bytes the confirmation stores for the working picture (empty: none).
    QByteArray confirmedBytes() const;

    // ---- buttons ----
    // Loads a file into the working picture; false (and the loader's error shown)
    // when it is no readable picture, the working picture unchanged.
    bool loadFile(const QString &path);
    void btnLoadClick();
    void btnSaveClick();
    void btnClearClick();
    void btnOkClick();

    bool hasPicture() const { return !m_picture.isNull(); }
    QImage workingPicture() const { return m_picture; }

    QLabel *imgPreview = nullptr;
    QLabel *lblEmpty = nullptr;
    QCheckBox *chkCustomize = nullptr;
    QPushButton *btnLoad = nullptr, *btnSave = nullptr, *btnClear = nullptr, *btnCancel = nullptr,
                *btnOk = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void showPreview();
    Settings m_settings;
    db::DataSet *m_dataSet = nullptr;
    QString m_field;
    QImage m_picture;
    bool m_previewStale = true;
    QByteArray m_bytes;   // the working picture's own data (its format), when it has one
};

// The picture editor as ShowPictureEditor opens it; true on "确认(&O)".
bool ShowPictureEditor(QWidget *owner, db::DataSet &dataSet, const QString &field, const QByteArray &picture);

} // namespace pellor
