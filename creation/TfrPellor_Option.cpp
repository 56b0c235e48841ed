/*
 * Edits the inquiry module's settings in a dialog with three tabs. The first tab's boxes are bound
 * to the row of PellorCfg, which holds system-wide values; the other two tabs read and write keys
 * in the Pellor section of the local ini file. The constructor builds the controls, opens the
 * connection and the row, then loads the local keys. The host libraries' pickers fill the row's
 * columns through setColumnFromPicker, which puts the row into editing. The local tabs' handlers
 * set m_localChanged; SaveData posts the row in a transaction when it is being edited and writes
 * the local keys when that flag is set, and FormCloseQuery offers the same save when changes
 * remain.
 */
#include "creation/TfrPellor_Option.h"

#include "creation/ContainerCapacityBox.h"

#include "frame/Colors.h"
#include "frame/Connections.h"
#include "frame/DbControls.h"
#include "frame/HostLibs.h"
#include "frame/Rights.h"
#include "frame/SaveTransaction.h"
#include "frame/SharedRoutines.h"
#include "frame/TFileMap.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/settings/Settings.h"
#include "platform/ui/DialogService.h"

#include <QCheckBox>
#include <QDate>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QUuid>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace pellor {

using frame::DbButtonEdit;
using frame::DbEdit;
using frame::DbMemo;

namespace {

// The ini section that holds every local key of this dialog; kDefaultHighlight is the stored
// colour text used when the colour key is absent.
const QString kSection = QStringLiteral("Pellor");
const QString kDefaultHighlight = QStringLiteral("$008793D8");

// Key names of the seven rows, in row order.
struct RowKeys {
    // For each format row: the caption shown, the ini key of its decimal count, the ini key its
    // derived format text is written under, and the count used when the ini has no value.
    const char *caption;
    const char *decKey;
    const char *formatKey;
    int defaultDec;
};
// Indexed by FormatRow value throughout (reading, writing, building), so the entries must follow
// the enum's order.
const RowKeys kRows[TfrPellor_Option::FormatRowCount] = {
    {"产品重量：", "GoodsWgtDec", "GoodsWgtFormat", 0},
    {"产品尺码：", "GoodsLenDec", "GoodsLenFormat", 0},
    {"外箱重量：", "PackWgtDec", "PackWgtFormat", 1},
    {"外箱尺码：", "PackLenDec", "PackLenFormat", 1},
    {"外箱体积：", "PackVolDec", "PackVolFormat", 3},
    {"金    额：", "AmountDec", "AmountFormat", 2},
    {"数    量：", "QtyDec", "QtyFormat", 0},
};

// A format shows at most this many decimals: more add nothing a double can
// hold, and a mistyped count must not build a format of millions of zeros. The
// count itself is kept as stored, whatever integer it is.
constexpr int kMaxDecimals = 99;

// Tab 0 holds the PellorCfg row, shared by all machines; any other index is one of the local tabs
// and gets the local-machine text.
QString statusTextFor(int page)
{
    return page == 0 ? QStringLiteral("* 本页设定的数据对整个系统有效")
                     : QStringLiteral("* 本页设定的参数仅对本地机的操作有效");
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

// ---------------------------------------------------------------- creation

TfrPellor_Option::TfrPellor_Option(QWidget *owner) : TEditForm(owner)
{
    setObjectName(QStringLiteral("frPellor_Option"));
    buildControls();
    resize(560, 440);
    FormCreate();
    setWindowTitle(QStringLiteral("国内询价 - 习惯设定"));
    openData();
    // The status text is set directly because setCurrentIndex emits no change when the index is
    // already 0, which it is right after the tabs are added.
    PageControl1->setCurrentIndex(0);
    PageControl1Change();
    ReadLocalSettings();
    // Reading the counts fires valueChanged only when a value differs from the box's current 0,
    // and cbDelimited is set after them, so each row is derived again here with the final
    // delimiter state; e.g. a stored 0 with delimiters on gives ",##0" and "1,234".
    for (int r = 0; r < FormatRowCount; ++r)
        updateFormat(FormatRow(r));
    // The reads above went through updateFormat, which sets the flag; clearing it here means
    // closing an untouched dialog asks nothing.
    m_localChanged = false;
}

TfrPellor_Option::~TfrPellor_Option() = default;

void TfrPellor_Option::buildControls()
{
    FileMap1 = new frame::TFileMap(this);
    ADOConnection1 = new db::Connection(this);
    // Both data sets use the window's own connection, the same one SaveData's transaction and
    // CancelSave work on.
    Query1 = new db::DataSet(ADOConnection1, this);
    Query1->setObjectName(QStringLiteral("Query1"));
    qryTemp = new db::DataSet(ADOConnection1, this);
    qryTemp->setObjectName(QStringLiteral("qryTemp"));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = buildBasicPage();
    TabSheet2 = buildHabitPage();
    TabSheet3 = buildFormatPage();
    PageControl1->addTab(TabSheet1, QStringLiteral("基本属性"));
    PageControl1->addTab(TabSheet2, QStringLiteral("操作习惯"));
    PageControl1->addTab(TabSheet3, QStringLiteral("显示格式"));

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    // The status note is drawn in red.
    QPalette red = lblStatus->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblStatus->setPalette(red);

    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    setCancelButton(btnCancel);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblStatus, 1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto *main = new QVBoxLayout(this);
    main->addWidget(PageControl1, 1);
    main->addLayout(buttons);

    // Keeps lblStatus telling whether the current tab's settings are system-wide or local.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TfrPellor_Option::PageControl1Change);
    connect(btnOk, &QPushButton::clicked, this, &TfrPellor_Option::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrPellor_Option::btnCancelClick);
}

QWidget *TfrPellor_Option::buildBasicPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));
    // Makes a picker box bound to a PellorCfg column by name; the boxes are attached to Query1 in
    // openData, once the row is open.
    const auto box = [page](const char *name, const QString &column) {
        auto *b = new DbButtonEdit(page);
        b->setObjectName(QLatin1String(name));
        b->setDataField(column);
        return b;
    };
    edCurrency = box("edCurrency", QStringLiteral("Currency"));
    edTerms = box("edTerms", QStringLiteral("Terms"));
    edLenUnit = box("edLenUnit", QStringLiteral("LenUnit"));
    edVolUnit = box("edVolUnit", QStringLiteral("VolUnit"));
    edWgtUnit = box("edWgtUnit", QStringLiteral("WgtUnit"));
    edPackWgtUnit = box("edPackWgtUnit", QStringLiteral("PackWgtUnit"));
    // The load-port box edits the FromPort column.
    edLoadPort = box("edLoadPort", QStringLiteral("FromPort"));

    edPayTerms = new DbMemo(page);
    edPayTerms->setObjectName(QStringLiteral("edPayTerms"));
    edPayTerms->setDataField(QStringLiteral("PayTerms"));
    edPayTerms->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // Stamped by saving, never typed: negative Tag.
    edUpdater = new DbEdit(page);
    edUpdater->setObjectName(QStringLiteral("edUpdater"));
    edUpdater->setDataField(QStringLiteral("Updater"));
    edUpdater->setTag(-1);
    edLastUpdateTime = new DbEdit(page);
    edLastUpdateTime->setObjectName(QStringLiteral("edLastUpdateTime"));
    edLastUpdateTime->setDataField(QStringLiteral("LastUpdateTime"));
    edLastUpdateTime->setTag(-1);

    auto *grid = new QGridLayout(page);
    // Columns 1 and 3 hold the boxes and share the spare width; column 2 holds the second caption
    // of each row.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnMinimumWidth(2, 96);
    grid->addWidget(caption(QStringLiteral("币    种："), page), 0, 0);
    grid->addWidget(edCurrency, 0, 1);
    grid->addWidget(caption(QStringLiteral("价格条款："), page), 0, 2);
    grid->addWidget(edTerms, 0, 3);
    grid->addWidget(caption(QStringLiteral("长度单位："), page), 1, 0);
    grid->addWidget(edLenUnit, 1, 1);
    grid->addWidget(caption(QStringLiteral("体积单位："), page), 1, 2);
    grid->addWidget(edVolUnit, 1, 3);
    grid->addWidget(caption(QStringLiteral("产品重量单位："), page), 2, 0);
    grid->addWidget(edWgtUnit, 2, 1);
    grid->addWidget(caption(QStringLiteral("外箱重量单位："), page), 2, 2);
    grid->addWidget(edPackWgtUnit, 2, 3);
    grid->addWidget(caption(QStringLiteral("报价口岸："), page), 3, 0);
    grid->addWidget(edLoadPort, 3, 1);
    auto *payCaption = caption(QStringLiteral("付款说明："), page);
    // The memo spans three columns in the stretching row 4, so its caption sits at the top, beside
    // the memo's first line.
    payCaption->setAlignment(Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(payCaption, 4, 0);
    grid->addWidget(edPayTerms, 4, 1, 1, 3);
    grid->setRowStretch(4, 1);
    grid->addWidget(caption(QStringLiteral("最近一次改动："), page), 5, 0);
    grid->addWidget(edUpdater, 5, 1);
    grid->addWidget(caption(QStringLiteral("改动时间："), page), 5, 2);
    grid->addWidget(edLastUpdateTime, 5, 3);

    connect(edCurrency, &DbButtonEdit::buttonClicked, this, [this] { edCurrencyButtonClick(); });
    // The unit kind passed to edUnitButtonClick: 1 for both weight columns, 2 for volume, 3 for
    // length.
    connect(edWgtUnit, &DbButtonEdit::buttonClicked, this,
            [this] { edUnitButtonClick(edWgtUnit, QStringLiteral("WgtUnit"), 1); });
    connect(edPackWgtUnit, &DbButtonEdit::buttonClicked, this,
            [this] { edUnitButtonClick(edPackWgtUnit, QStringLiteral("PackWgtUnit"), 1); });
    connect(edVolUnit, &DbButtonEdit::buttonClicked, this,
            [this] { edUnitButtonClick(edVolUnit, QStringLiteral("VolUnit"), 2); });
    connect(edLenUnit, &DbButtonEdit::buttonClicked, this,
            [this] { edUnitButtonClick(edLenUnit, QStringLiteral("LenUnit"), 3); });
    connect(edLoadPort, &DbButtonEdit::buttonClicked, this, [this] { edLoadPortButtonClick(); });
    connect(edTerms, &DbButtonEdit::buttonClicked, this, [this] { edTermsButtonClick(); });
    return page;
}

QWidget *TfrPellor_Option::buildHabitPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet2"));
    cbHighLightTempGoods = new QCheckBox(QStringLiteral("允许凸显非样品库产品资料(&H)"), page);
    cbHighLightTempGoods->setObjectName(QStringLiteral("cbHighLightTempGoods"));

    pnlTGColor = new QFrame(page);
    pnlTGColor->setObjectName(QStringLiteral("pnlTGColor"));
    pnlTGColor->setFrameShape(QFrame::Panel);
    pnlTGColor->setFrameShadow(QFrame::Sunken);
    // Without auto-fill, the Window colour set by setHighlightColor would not be painted.
    pnlTGColor->setAutoFillBackground(true);
    pnlTGColor->setMinimumSize(120, 24);
    pnlTGColor->setToolTip(QStringLiteral("点击该面板可以选择新的颜色。"));
    pnlTGColor->setCursor(Qt::PointingHandCursor);
    // QFrame has no click signal, so clicks reach pnlTGColorClick through eventFilter.
    pnlTGColor->installEventFilter(this);

    auto *colourRow = new QHBoxLayout;
    colourRow->addSpacing(20);
    colourRow->addWidget(new QLabel(QStringLiteral("凸显颜色："), page));
    colourRow->addWidget(pnlTGColor);
    colourRow->addStretch(1);

    auto *lay = new QVBoxLayout(page);
    lay->addWidget(cbHighLightTempGoods);
    lay->addLayout(colourRow);
    gbContainerLoad = new ContainerCapacityBox(page);
    lay->addWidget(gbContainerLoad);
    lay->addWidget(buildCompareBox(page));
    lay->addStretch(1);

    // clicked fires only on user action, so the setChecked calls in ReadLocalSettings do not mark
    // the local tabs as changed.
    connect(cbHighLightTempGoods, &QCheckBox::clicked, this, [this] { m_localChanged = true; });
    connect(gbContainerLoad, &ContainerCapacityBox::changed, this, [this] { m_localChanged = true; });
    return page;
}

QWidget *TfrPellor_Option::buildFormatPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet3"));
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->addWidget(new QLabel(QStringLiteral("项目"), page), 0, 0, Qt::AlignRight);
    grid->addWidget(new QLabel(QStringLiteral("小数位数"), page), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("显示格式"), page), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("示例"), page), 0, 3);

    // Addresses of the named spin-box members in FormatRow order, so the loop fills both them and
    // m_rows.
    QSpinBox **boxes[FormatRowCount] = {&edGoodsWgtDec, &edGoodsLenDec, &edPackWgtDec, &edPackLenDec,
                                        &edPackVolDec,  &edAmountDec,   &edQtyDec};
    for (int r = 0; r < FormatRowCount; ++r) {
        const QString key = QLatin1String(kRows[r].decKey);
        auto *dec = new QSpinBox(page);
        dec->setObjectName(QStringLiteral("ed") + key);
        // Any integer can be entered; deriveFormat adds no decimals for zero or less and caps
        // larger counts at kMaxDecimals.
        dec->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        dec->setProperty("HelpContext", 33023);
        dec->setMinimumWidth(64);
        auto *format = new QLabel(page);
        format->setObjectName(QStringLiteral("lbl") + QLatin1String(kRows[r].formatKey));
        auto *sample = new QLabel(page);
        // Drops the trailing "Dec" of the key, e.g. GoodsWgtDec gives lblGoodsWgtSample.
        sample->setObjectName(QStringLiteral("lbl") + key.left(key.size() - 3) + QStringLiteral("Sample"));
        *boxes[r] = dec;
        m_rows[r] = {dec, format, sample};
        grid->addWidget(caption(QString::fromUtf8(kRows[r].caption), page), r + 1, 0);
        grid->addWidget(dec, r + 1, 1);
        grid->addWidget(format, r + 1, 2);
        grid->addWidget(sample, r + 1, 3);
        const auto row = FormatRow(r);
        // row is captured by value, so each box re-derives only its own row.
        connect(dec, &QSpinBox::valueChanged, this, [this, row] { decimalChanged(row); });
    }
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(3, 1);

    cbDelimited = new QCheckBox(QStringLiteral("显示千分位分隔符(&D)"), page);
    cbDelimited->setObjectName(QStringLiteral("cbDelimited"));
    cbDelimited->setProperty("HelpContext", 33024);
    cbDisplayByFormart = new QCheckBox(QStringLiteral("按照指定格式显示(&F)"), page);
    cbDisplayByFormart->setObjectName(QStringLiteral("cbDisplayByFormart"));
    cbDisplayByFormart->setProperty("HelpContext", 33038);

    auto *lay = new QVBoxLayout(page);
    lay->addLayout(grid);
    lay->addSpacing(8);
    lay->addWidget(cbDelimited);
    lay->addWidget(cbDisplayByFormart);
    lay->addStretch(1);

    // The delimiter affects every row's format, so its handler re-derives all of them.
    connect(cbDelimited, &QCheckBox::clicked, this, &TfrPellor_Option::cbDelimitedClick);
    connect(cbDisplayByFormart, &QCheckBox::clicked, this, [this] { m_localChanged = true; });
    return page;
}

void TfrPellor_Option::openData()
{
    // Query1 holds the configuration table; the bound boxes show its current row.
    Query1->setSql(QStringLiteral("select * from PellorCfg"));
    // A row added to the table gets its fID key from Query1NewRecord.
    Query1->onNewRecord.connect(this, [this](db::DataSet &ds) { Query1NewRecord(ds); });
    Query1->afterOpen.connect(this, [](db::DataSet &ds) {
        // Date-only display, matching the midnight stamp Query1BeforePost writes.
        if (db::Field *f = ds.findField(QStringLiteral("LastUpdateTime")))
            f->setDisplayFormat(QStringLiteral("yyyy-mm-dd"));
    });
    // A failure here reaches SetupPellor: the window is not shown.
    frame::openWindowConnection(*ADOConnection1, *FileMap1);
    Query1->open();

    // The boxes are attached only after the open succeeds; an exception from either call above
    // leaves them unbound.
    for (frame::DbControl *c : std::initializer_list<frame::DbControl *>{
             edCurrency, edTerms, edLenUnit, edVolUnit, edWgtUnit, edPackWgtUnit, edLoadPort,
             edPayTerms, edUpdater, edLastUpdateTime})
        c->setDataSet(Query1);
}

void TfrPellor_Option::startUp(int userId)
{
    // The pickers receive this id; qryTemp is the data set ReadCurrentUser is given for the user.
    m_userId = userId;
    frame::ReadCurrentUser(*qryTemp, userId);
}

void TfrPellor_Option::showEvent(QShowEvent *event)
{
    // Every showing starts on the first tab; when the index actually changes, currentChanged
    // updates the status text.
    PageControl1->setCurrentIndex(0);
    TEditForm::showEvent(event);
}

// ---------------------------------------------------------------- page "基本属性"

void TfrPellor_Option::setColumnFromPicker(const QString &column, const QString &value)
{
    try {
        // startEditing puts the row into editing before the value is set, so SaveData and
        // FormCloseQuery later find the change through isEditing.
        frame::startEditing(*Query1);
        Query1->setValue(column, value);
    } catch (const db::Abort &) {
    } catch (const db::DbError &e) {
        // db::Abort is dropped without a message; any other database error is shown as a warning
        // and the value is not set.
        ui::warning(this, e.message());
    }
}

void TfrPellor_Option::runPicker(const std::function<void()> &pick)
{
    // A picker runs inside a button's click: a library that cannot be loaded (or
    // fails) is told to the user here, never thrown into the event loop.
    frame::RunReporting(this, pick);
}

void TfrPellor_Option::edCurrencyButtonClick()
{
    // The currency picker is not opened while the form is not editable; the rate the picker
    // returns is not stored.
    if (!Editable())
        return;
    runPicker([this] {
        QString currency;
        double rate = 0;
        if (frame::hostLibs().PickCurr(m_userId, edCurrency, currency, rate))
            setColumnFromPicker(QStringLiteral("Currency"), currency);
    });
}

void TfrPellor_Option::edUnitButtonClick(DbButtonEdit *box, const QString &column, int kind)
{
    runPicker([&] {
        // The stored value is used as the starting unit only when the row is open and positioned;
        // otherwise the picker starts from an empty text. The picked unit's text1 becomes the
        // column's value.
        const db::Field *f = Query1->isActive() ? Query1->findField(column) : nullptr;
        frame::UnitInfo unit(kind, f && Query1->recNo() >= 0 ? f->asString() : QString());
        if (frame::hostLibs().PickUnit(m_userId, box, unit.record()))
            setColumnFromPicker(column, unit.text1());
    });
}

void TfrPellor_Option::edLoadPortButtonClick()
{
    runPicker([this] {
        QString city, place;
        // Only the place returned by PickCity is stored, into FromPort; the city is not kept.
        if (frame::hostLibs().PickCity(m_userId, city, place))
            setColumnFromPicker(QStringLiteral("FromPort"), place);
    });
}

void TfrPellor_Option::edTermsButtonClick()
{
    runPicker([this] {
        const db::Field *f = Query1->isActive() ? Query1->findField(QStringLiteral("Terms")) : nullptr;
        // terms starts as the stored value (empty when the row is not open or positioned), and the
        // picker writes the choice back into it.
        QString terms = f && Query1->recNo() >= 0 ? f->asString() : QString();
        if (frame::hostLibs().PickTerms(m_userId, edTerms, terms))
            setColumnFromPicker(QStringLiteral("Terms"), terms);
    });
}

void TfrPellor_Option::Query1NewRecord(db::DataSet &ds)
{
    // fID receives a new GUID as upper-case text with braces.
    ds.setValue(QStringLiteral("fID"), QUuid::createUuid().toString(QUuid::WithBraces).toUpper());
}

// The stamps of a save, before its transaction begins.
void TfrPellor_Option::Query1BeforePost(db::DataSet &ds)
{
    ds.setValue(QStringLiteral("Updater"), frame::CurrentUserName());
    // Only the date is stamped, with the time set to midnight.
    ds.setValue(QStringLiteral("LastUpdateTime"), QDateTime(QDate::currentDate(), QTime(0, 0)));
}

// ---------------------------------------------------------------- pages "操作习惯", "显示格式"

void TfrPellor_Option::PageControl1Change()
{
    lblStatus->setText(statusTextFor(PageControl1->currentIndex()));
}

bool TfrPellor_Option::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release on the panel opens the colour dialog; returning true stops the
    // event from going any further.
    if (watched == pnlTGColor && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        pnlTGColorClick();
        return true;
    }
    return TEditForm::eventFilter(watched, event);
}

void TfrPellor_Option::setHighlightColor(const QColor &c)
{
    // m_highlightColor is the value written to the ini; the palette only displays it.
    m_highlightColor = c;
    QPalette p = pnlTGColor->palette();
    p.setColor(QPalette::Window, c);
    pnlTGColor->setPalette(p);
}

void TfrPellor_Option::pnlTGColorClick()
{
    const QColor chosen = ui::dialogs().colour(this, m_highlightColor);
    // An invalid colour leaves both the setting and the change flag as they were.
    if (!chosen.isValid())
        return;
    setHighlightColor(chosen);
    m_localChanged = true;
}

void TfrPellor_Option::deriveFormat(double count, bool delimited, QString &format, QString &sample)
{
    // Example: count 3 with delimiters gives ",##0.000" and "1,234.000"; a count of 0 or below
    // gives only ",##0" and "1,234".
    sample = delimited ? QStringLiteral("1,234") : QStringLiteral("1234");
    format = delimited ? QStringLiteral(",##0") : QStringLiteral("#0");
    if (count > 0) {
        // The count is rounded up and capped while still a double, so the int conversion and the
        // string size stay bounded, e.g. 1000 becomes 99 places.
        const int places = int(std::min<double>(std::ceil(count), kMaxDecimals));
        format += QLatin1Char('.') + QString(places, QLatin1Char('0'));
        sample += QLatin1Char('.') + QString(places, QLatin1Char('0'));
    }
}

void TfrPellor_Option::updateFormat(FormatRow row)
{
    QString format, sample;
    deriveFormat(m_rows[row].dec->value(), cbDelimited->isChecked(), format, sample);
    m_rows[row].format->setText(format);
    m_rows[row].sample->setText(sample);
    // Every recalculation sets the flag, including those made while loading; the constructor
    // clears it afterwards.
    m_localChanged = true;
}

QString TfrPellor_Option::formatText(FormatRow row) const
{
    // The labels hold the derived strings, so this and sampleText return whatever updateFormat
    // last set.
    return m_rows[row].format->text();
}

QString TfrPellor_Option::sampleText(FormatRow row) const
{
    return m_rows[row].sample->text();
}

void TfrPellor_Option::decimalChanged(FormatRow row)
{
    updateFormat(row);
}

void TfrPellor_Option::cbDelimitedClick()
{
    for (int r = 0; r < FormatRowCount; ++r)
        updateFormat(FormatRow(r));
}

void TfrPellor_Option::ReadLocalSettings()
{
    const settings::IniFile ini(frame::IniFilePath());
    // Defaults used when a key is missing: highlighting on, the delimiter and the formatted
    // display on, and each row's count taken from kRows.
    cbHighLightTempGoods->setChecked(ini.readBool(kSection, QStringLiteral("HighLightTempGoods"), true));
    // The default colour is passed as colorFromString's second argument, used as the fallback when
    // the stored text cannot be converted.
    setHighlightColor(frame::colorFromString(
        ini.readString(kSection, QStringLiteral("HighLightTempGoodsColor"), kDefaultHighlight),
        frame::colorFromString(kDefaultHighlight)));
    for (int r = 0; r < FormatRowCount; ++r)
        m_rows[r].dec->setValue(ini.readInteger(kSection, QLatin1String(kRows[r].decKey), kRows[r].defaultDec));
    cbDelimited->setChecked(ini.readBool(kSection, QStringLiteral("ShowDelimitor"), true));
    cbDisplayByFormart->setChecked(ini.readBool(kSection, QStringLiteral("DisplayByFormat"), true));
    // The container-capacity box and the compare limits read their own keys from the same file.
    gbContainerLoad->read(ini);
    readCompareLimits();
}

void TfrPellor_Option::WriteLocalSettings()
{
    settings::IniFile ini(frame::IniFilePath());
    ini.writeBool(kSection, QStringLiteral("HighLightTempGoods"), cbHighLightTempGoods->isChecked());
    ini.writeString(kSection, QStringLiteral("HighLightTempGoodsColor"), frame::colorToString(m_highlightColor));
    // The decimal counts in the order the keys have always been written.
    const FormatRow decOrder[] = {GoodsWgt, GoodsLen, PackWgt, PackVol, PackLen, Amount, Qty};
    for (FormatRow r : decOrder)
        ini.writeInteger(kSection, QLatin1String(kRows[r].decKey), m_rows[r].dec->value());
    ini.writeBool(kSection, QStringLiteral("ShowDelimitor"), cbDelimited->isChecked());
    ini.writeBool(kSection, QStringLiteral("DisplayByFormat"), cbDisplayByFormart->isChecked());
    // Each row's derived format text is written as well, under its format key, in row order.
    for (int r = 0; r < FormatRowCount; ++r)
        ini.writeString(kSection, QLatin1String(kRows[r].formatKey), m_rows[r].format->text());
    gbContainerLoad->write(ini);
    writeCompareLimits();
    // Clearing the flag lets a later close pass without asking again.
    m_localChanged = false;
}

// ---------------------------------------------------------------- saving and closing

// The row in one transaction; a failed save shows the error list and leaves the
// row in editing with the user's changes, and the local keys wait for it.
bool TfrPellor_Option::SaveData()
{
    // A row that is not being edited needs no transaction; only the local keys may need writing.
    if (Query1->isEditing()) {
        frame::SaveSteps steps;
        steps.prepare = [this] { Query1BeforePost(*Query1); };
        // prepare runs Query1BeforePost so the row is stamped; on failure the local keys are not
        // written either.
        if (!frame::SaveInTransaction(this, *ADOConnection1, *Query1, steps))
            return false;
    }
    // Local keys are written only after the row has been saved, or when it had no edits.
    if (m_localChanged)
        WriteLocalSettings();
    return true;
}

void TfrPellor_Option::btnOkClick()
{
    SaveData();
    done(mrOk);   // a failed save leaves the row in editing, so the close question follows
}

void TfrPellor_Option::btnCancelClick()
{
    done(mrCancel);
}

bool TfrPellor_Option::FormCloseQuery()
{
    // Nothing is pending, so the window closes without asking.
    if (!Query1->isEditing() && !m_localChanged)
        return true;
    switch (ui::messageBox(this, QStringLiteral("数据已经发生改动，是否保存?"), QStringLiteral("提示"),
                           ui::Style::YesNoCancel | ui::Style::IconInformation)) {
    case ui::IdYes:
        // A save that fails keeps the window open on the unsaved row.
        return SaveData();
    case ui::IdNo:
        // No discards the row's edits; the pending local changes are not written, so the ini keeps
        // its earlier values.
        frame::CancelSave(*ADOConnection1, *Query1);
        return true;
    // Any other answer keeps the window open with both kinds of change still pending.
    default:
        return false;
    }
}

} // namespace pellor
