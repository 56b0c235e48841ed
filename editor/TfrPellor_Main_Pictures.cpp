// The editor's pictures and attached files.
//
// Pictures: the panel at the right of the goods grid shows the current line's
// own picture, or else the master picture of the same goods number, as stored
// (the pending batch is not looked at). Loading the master pictures and the goods
// picture window write the database at once; both are offered only while the
// header is not being edited, so no pending line change can meet them, and the
// lines are read again afterwards.
//
// Attached files: rows of FILELIST kept in Query3 and written with the header;
// the files themselves stay where they are.
#include "editor/PellorGoodsLines.h"
#include "editor/TfrPellor_Main.h"

#include "frame/DbControls.h"
#include "frame/DbImage.h"
#include "frame/ModuleWindows.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/os/Os.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QScopeGuard>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace pellor {

namespace {

const QString kAppCaption = QStringLiteral("Halvern7.0");

// The shown picture: the line's own, else the master's of the same goods number.
const QString kPictureSql = QStringLiteral(
    "SELECT a.Pellor, a.Goods, a.PLGoods,\n"
    "       CASE WHEN a.Picture IS NULL THEN b.Picture ELSE a.Picture END AS Picture\n"
    "FROM PellorGoods a LEFT JOIN Goods b ON a.GoodsNo = b.GoodsNo\n"
    "WHERE a.PLGoods = :PLGoods");

const QString kExportSql = QStringLiteral(
    "select a.Goods, a.GoodsNo, \n"
    "  CASE WHEN a.Picture IS NULL THEN b.Picture ELSE a.Picture END AS Picture \n"
    " from PellorGoods a LEFT JOIN Goods b ON a.GoodsNo = b.GoodsNo where a.Pellor = :Pellor");

constexpr int kAskStyle = ui::Style::YesNo | ui::Style::IconQuestion | ui::Style::DefButton2;

} // namespace

void TfrPellor_Main::wirePictures()
{
    qPicture = new db::DataSet(ADOConnection1, this);
    qPicture->setObjectName(QStringLiteral("qPicture"));
    qPicture->setSql(kPictureSql);

    pnlPicture = new QWidget(goodsLines->widget());
    pnlPicture->setObjectName(QStringLiteral("pnlPicture"));
    auto *v = new QVBoxLayout(pnlPicture);
    v->setContentsMargins(2, 0, 0, 0);
    edPhoto = new frame::DbImage(pnlPicture);
    edPhoto->setObjectName(QStringLiteral("edPhoto"));
    edPhoto->setMinimumWidth(180);
    edPhoto->setToolTip(QStringLiteral("双击图片放大查看"));
    v->addWidget(edPhoto);
    goodsLines->setSidePanel(pnlPicture);
    // The box shows a joined value; what it is given goes to the current line,
    // pending with the other line changes until the header is saved.
    edPhoto->storeHook = [this](const QByteArray &bytes) {
        db::DataSet &lines = *goodsLines->Query2;
        if (!lines.isActive() || lines.isEmpty())
            return;
        frame::startEditing(lines);
        lines.setValue(QStringLiteral("Picture"), bytes.isEmpty() ? QVariant() : QVariant(bytes));
        lines.post();
    };
    edPhoto->setChangesAllowed(false);
    connect(edPhoto, &frame::DbImage::doubleClicked, this, [this] {
        runCommand([this] { frame::ShowImageViewer(this, edPhoto->pictureBytes()); });
    });
    connect(Query1, &db::DataSet::stateChanged, this,
            [this] { edPhoto->setChangesAllowed(isEditing() && goodsLines->isEditable()); });

    db::DataSet *lines = goodsLines->Query2;
    connect(lines, &db::DataSet::currentChanged, this, [this] { refreshPicture(); });
    connect(lines, &db::DataSet::layoutReset, this, [this] { refreshPicture(); });

    connect(actGoodsImage, &QAction::toggled, this,
            [this](bool on) { runCommand([this, on] { actGoodsImageExecute(on); }); });
    connect(actEditPicture, &QAction::triggered, this, [this] { runCommand([this] { actEditPictureExecute(); }); });
    connect(actLoadGoodsPictures, &QAction::triggered, this,
            [this] { runCommand([this] { actLoadGoodsPicturesExecute(); }); });
    connect(actSavePictures, &QAction::triggered, this,
            [this] { runCommand([this] { actSavePicturesExecute(); }); });
    for (QAction *a : {actGoodsImage, actEditPicture, actLoadGoodsPictures, actSavePictures})
        m_unwired.remove(a);

    // Attached files: a new row is made by choosing its file.
    navFiles->setButtonVisible(frame::DbNavigator::nbInsert, true);
    connect(navFiles, &frame::DbNavigator::clicked, this, [this](frame::DbNavigator::Button b) {
        if (b == frame::DbNavigator::nbInsert && Query3->state() == db::DataSetState::Insert)
            runCommand([this] { ChooseAttachedFile(); });
    });
    btnFileName = new QToolButton(navFiles);
    btnFileName->setObjectName(QStringLiteral("btnFileName"));
    btnFileName->setText(QStringLiteral("..."));
    btnFileName->setToolTip(QStringLiteral("选择文件"));
    if (navFiles->layout())
        navFiles->layout()->addWidget(btnFileName);
    connect(btnFileName, &QToolButton::clicked, this, [this] { runCommand([this] { ChooseAttachedFile(); }); });
    connect(Query1, &db::DataSet::stateChanged, this, [this] { btnFileName->setEnabled(isEditing()); });
    btnFileName->setEnabled(false);
    connect(dxDBGrid1, &QAbstractItemView::doubleClicked, this,
            [this] { runCommand([this] { OpenAttachedFile(); }); });
}

// ---------------------------------------------------------------- pictures

void TfrPellor_Main::actGoodsImageExecute(bool checked)
{
    if (checked) {
        edPhoto->bind(qPicture, QStringLiteral("Picture"));
        pnlPicture->show();
        refreshPicture();
    } else {
        pnlPicture->hide();
        edPhoto->setDataSet(nullptr);
        edPhoto->setPictureBytes(QByteArray());
        qPicture->close();
    }
}

void TfrPellor_Main::refreshPicture()
{
    if (!actGoodsImage->isChecked())
        return;
    db::DataSet &lines = *goodsLines->Query2;
    const QVariant key = lines.isActive() && !lines.isEmpty() && lines.state() != db::DataSetState::Insert
                             ? lines.value(QStringLiteral("PLGoods")) : QVariant();
    if (qPicture->isActive() && qPicture->param(QStringLiteral("PLGoods")) == key)
        return;
    qPicture->close();
    qPicture->setParam(QStringLiteral("PLGoods"), key.isValid() ? key : QVariant(QString()));
    qPicture->open();
}

void TfrPellor_Main::actEditPictureExecute()
{
    if (!hasSheet())
        return;
    auto window = frame::ModuleWindows::createGoodsPicture(this, ADOConnection1);
    window->showForQuotation(m_pellor);
    window.reset();
    // The window wrote the lines' pictures itself: read them again.
    goodsLines->reopen(m_pellor);
    qPicture->close();
    refreshPicture();
}

void TfrPellor_Main::actLoadGoodsPicturesExecute()
{
    if (!hasSheet())
        return;
    const QVariantMap params{{QStringLiteral("Pellor"), m_pellor}};
    const int filled = ADOConnection1->scalar(
        QStringLiteral("select Count(*) ttl from PellorGoods where Pellor = :Pellor and Picture is not null"),
        params).toInt();
    const QString question = filled > 0
        ? QStringLiteral("产品的图片资料已经调入。如果重新调入的话会将现有的图片资料冲掉，继续吗？")
        : QStringLiteral("您是否需要调入产品的图片资料？");
    if (ui::messageBox(this, question, kAppCaption, kAskStyle) != ui::IdYes)
        return;
    // Every stored line whose goods number is in the master takes its picture,
    // an empty one too; the form is one both database systems run.
    ADOConnection1->execute(QStringLiteral("UPDATE PellorGoods SET Picture = b.Picture FROM Goods b "
                                           "WHERE PellorGoods.GoodsNo = b.GoodsNo AND PellorGoods.Pellor = :pellor"),
                            {{QStringLiteral("pellor"), m_pellor}});
    goodsLines->reopen(m_pellor);
    qPicture->close();
    refreshPicture();
    ui::info(this, QStringLiteral("询价单产品的图片已经载入完毕！"));
}

QString TfrPellor_Main::SafeFileName(const QString &name)
{
    QString out = name;
    for (QChar &c : out) {
        switch (c.unicode()) {
        case '\\': case '/': case ':': case '*': case '?': case '<': case '>': case '|':
            c = QLatin1Char('_');
            break;
        default:
            break;
        }
    }
    return out;
}

void TfrPellor_Main::actSavePicturesExecute()
{
    if (!hasSheet() || isEditing())
        return;
    const QVariantMap params{{QStringLiteral("Pellor"), m_pellor}};
    const int total = ADOConnection1->scalar(
        QStringLiteral("select Count(*) from PellorGoods where Pellor = :Pellor"), params).toInt();
    if (total <= 0)
        return;
    if (ui::messageBox(this, QStringLiteral("您准备将产品图片保存到某个文件夹去吗？"), kAppCaption, kAskStyle)
        != ui::IdYes)
        return;
    const QString folder = ui::dialogs().folder(this, QStringLiteral("指定保存产品图片的文件夹"), QString());
    if (folder.isEmpty())
        return;

    // The progress pane takes the text panes' place until the export ends, however it ends.
    const QList<QWidget *> panes{pnlOwner, pnlCreated, pnlUpdater, pnlUpdated, pnlReady};
    QList<bool> wasShown;
    for (QWidget *w : panes) {
        wasShown << !w->isHidden();
        w->hide();
    }
    pbSavePictures = new QProgressBar(StatusBar1);
    pbSavePictures->setObjectName(QStringLiteral("pbSavePictures"));
    pbSavePictures->setRange(0, total);
    pbSavePictures->setValue(0);
    StatusBar1->addWidget(pbSavePictures, 1);
    pbSavePictures->show();
    auto restore = qScopeGuard([this, panes, wasShown] {
        StatusBar1->removeWidget(pbSavePictures);
        delete pbSavePictures;
        pbSavePictures = nullptr;
        for (int i = 0; i < panes.size(); ++i)
            panes[i]->setVisible(wasShown[i]);
    });

    db::DataSet rows(ADOConnection1);
    rows.setSql(kExportSql);
    rows.setParam(QStringLiteral("Pellor"), m_pellor);
    rows.open();
    const int noIndex = rows.fieldByName(QStringLiteral("GoodsNo"))->index();
    const int picIndex = rows.fieldByName(QStringLiteral("Picture"))->index();
    const QDir dir(folder);
    for (int r = 0; r < rows.recordCount(); ++r) {
        const QByteArray picture = rows.valueAt(r, picIndex).toByteArray();
        if (!picture.isEmpty()) {
            // The stored bytes, whatever their format: the name says .jpg.
            const QString path =
                dir.filePath(SafeFileName(rows.valueAt(r, noIndex).toString()) + QStringLiteral(".jpg"));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(picture) != picture.size())
                throw std::runtime_error(
                    QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), f.errorString()).toStdString());
        }
        pbSavePictures->setValue(r + 1);
        // Lets the window repaint and the user watch the progress.
        QCoreApplication::processEvents();
    }
    restore.dismiss();
    StatusBar1->removeWidget(pbSavePictures);
    delete pbSavePictures;
    pbSavePictures = nullptr;
    for (int i = 0; i < panes.size(); ++i)
        panes[i]->setVisible(wasShown[i]);
    ui::info(this, QStringLiteral("图片已经保存到指定的文件夹中去了！"));
}

// ---------------------------------------------------------------- attached files

void TfrPellor_Main::OpenAttachedFile()
{
    if (!Query3->isActive() || Query3->isEmpty())
        return;
    const QString name = Query3->value(QStringLiteral("FileName")).toString().trimmed();
    if (name.isEmpty())
        return;
    if (!QFileInfo::exists(name)) {
        ui::info(this, QStringLiteral("对不起，该文件找不到！"));
        return;
    }
    os::shellOpen(name);
}

bool TfrPellor_Main::ChooseAttachedFile()
{
    if (!Query3->isActive() || !isEditing())
        return false;
    const QString filter = QStringLiteral("Microsoft Word 文档|*.doc|Microsoft RTF 文档|*.rtf|"
                                          "Microsoft Excel 文档|*.xls|Adobe Acrobat 文档|*.pdf|其他文档|*.*");
    ui::preselectFilter(4);   // all files
    const QString path = ui::dialogs().openFileName(this, QStringLiteral("打开"), QString(), filter);
    if (path.isEmpty())
        return false;
    frame::startEditing(*Query3);
    Query3->setValue(QStringLiteral("FileName"), QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
    return true;
}

} // namespace pellor
