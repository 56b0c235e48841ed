/*
 * Adds a load-estimate panel under the goods lines of a sheet. For each line of the lines dataset
 * it caches a cargo::LineLoad in m_loads, built from five fields. Row signals update that cache
 * one line at a time, and resets rebuild it whole. The header dataset supplies the volume and
 * weight units, and the ini file supplies the container capacities. Every change goes through
 * touch(), which marks the totals stale and queues a single refresh of the label. The same
 * per-line values also colour and annotate cells through the marks callback registered with the
 * lines.
 */
#include "editor/ContainerLoadBar.h"

#include "editor/PellorGoodsLines.h"
#include "frame/Connections.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/Field.h"
#include "platform/settings/Settings.h"

#include <QColor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QTimer>

namespace pellor::editor {

namespace {

// The order is fixed: lineValues() fills its `into` pointers in this same order, and m_fields is
// indexed in parallel, with index 0 (Quantity) used as the "fields found" test.
const char *const kLineFields[5] = {"Quantity", "OutterQty", "PackVolume", "PackGross", "MinQuantity"};
// Index i here is the `which` case in marks(): 0 IndexNo, 1 Quantity, 2 OutterQty, 3 MinQuantity.
const char *const kMarkColumns[4] = {"IndexNo", "Quantity", "OutterQty", "MinQuantity"};

// Below the minimum order is the harder refusal, so its colour wins on the
// cells both marks share. Neither is near the temporary goods' usual salmon.
const QColor kBelowMinimum(0xD8, 0xC4, 0xF4);
const QColor kPartCarton(0xFF, 0xEA, 0x8A);
const QColor kNoCartons(0xD9, 0xD9, 0xD9);

// An invalid or null value reads as 0, so a blank field counts as zero in every figure.
double number(const QVariant &v)
{
    return v.isValid() && !v.isNull() ? v.toDouble() : 0.0;
}

} // namespace

// The bar is parented to the lines' widget but joins its layout only when that widget has one;
// otherwise the caller has to place it.
ContainerLoadBar *ContainerLoadBar::attach(PellorGoodsLines &lines, db::DataSet *header)
{
    QWidget *panel = lines.widget();
    auto *bar = new ContainerLoadBar(lines, header, panel);
    if (QLayout *layout = panel->layout())
        layout->addWidget(bar);
    return bar;
}

ContainerLoadBar::ContainerLoadBar(PellorGoodsLines &lines, db::DataSet *header, QWidget *parent)
    : QFrame(parent), m_lines(lines), m_ds(lines.Query2), m_header(header)
{
    setObjectName(QStringLiteral("pnlContainerLoad"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("lblContainerLoad"));
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_label->setWordWrap(true);
    layout->addWidget(m_label, 1);

    // Capacities are read once here and again on every reset and activation change;
    // reloadCapacities() refreshes only when they differ.
    m_capacities = readCapacities(frame::IniFilePath());
    // A reset is a new sheet, a sort or a batch told at its end: everything is
    // read again, and the capacities with the sheet.
    connect(m_ds, &db::DataSet::layoutReset, this, [this] {
        reloadCapacities();
        readUnits();
        recount();
    });
    connect(m_ds, &db::DataSet::allRowsChanged, this, &ContainerLoadBar::recount);
    connect(m_ds, &db::DataSet::rowChanged, this, &ContainerLoadBar::lineChanged);
    connect(m_ds, &db::DataSet::rowInserted, this, &ContainerLoadBar::lineInserted);
    connect(m_ds, &db::DataSet::rowRemoved, this, &ContainerLoadBar::lineRemoved);
    if (m_header) {
        // Header changes can only alter the units, so they trigger a units read and never a
        // recount.
        connect(m_header, &db::DataSet::layoutReset, this, &ContainerLoadBar::readUnits);
        connect(m_header, &db::DataSet::rowChanged, this, &ContainerLoadBar::readUnits);
        connect(m_header, &db::DataSet::allRowsChanged, this, &ContainerLoadBar::readUnits);
    }
    // The callback runs on the lines' model each time it asks for cell data, so marks() must stay
    // cheap and const.
    m_lines.addCellMarks(this, [this](int row, int column, int role) { return marks(row, column, role); });
    readUnits();
    recount();
    // readUnits() and recount() only queue a refresh; calling it here gives the label its text
    // before the event loop runs.
    refresh();
}

cargo::Capacities ContainerLoadBar::readCapacities(const QString &iniPath)
{
    const settings::IniFile ini(iniPath);
    const QString section = QString::fromLatin1(cargo::PreferenceSection);
    return cargo::Capacities::read(
        [&](const QString &key, double def) { return ini.readFloat(section, key, def); });
}

void ContainerLoadBar::reloadCapacities()
{
    const cargo::Capacities now = readCapacities(frame::IniFilePath());
    if (now == m_capacities)
        return;
    m_capacities = now;
    touch();
}

void ContainerLoadBar::changeEvent(QEvent *event)
{
    // Reading on activation lets capacities edited elsewhere take effect when the window is next
    // activated, without waiting for a reset.
    if (event->type() == QEvent::ActivationChange)
        reloadCapacities();
    QFrame::changeEvent(event);
}

void ContainerLoadBar::findFields()
{
    for (int i = 0; i < 5; ++i) {
        // Not gated on isActive(): open() tells its reset before the state turns
        // to Browse; a closed dataset has no fields to find.
        const db::Field *f = m_ds->findField(QString::fromLatin1(kLineFields[i]));
        // A missing field is kept as -1, and lineValues() then leaves that value at its default.
        m_fields[i] = f ? f->index() : -1;
    }
    for (int i = 0; i < 4; ++i)
        m_markColumns[i] = m_lines.model->columnOf(QString::fromLatin1(kMarkColumns[i]));
}

cargo::LineValues ContainerLoadBar::lineValues(int row) const
{
    cargo::LineValues v;
    double *into[5] = {&v.quantity, &v.outerQty, &v.packVolume, &v.packGross, &v.minQuantity};
    for (int i = 0; i < 5; ++i)
        if (m_fields[i] >= 0)
            *into[i] = number(m_ds->valueAt(row, m_fields[i]));
    return v;
}

void ContainerLoadBar::recount()
{
    findFields();
    const int n = m_ds->recordCount();
    m_loads.resize(n);
    for (int r = 0; r < n; ++r)
        m_loads[r] = cargo::lineLoad(lineValues(r));
    touch();
}

void ContainerLoadBar::lineChanged(int row)
{
    // The incremental path needs the cache to match the record count and the fields to be known;
    // otherwise the whole cache is rebuilt.
    if (m_loads.size() != m_ds->recordCount() || m_fields[0] < 0) {
        recount();
        return;
    }
    if (row < 0 || row >= m_loads.size())
        return;
    const cargo::LineLoad now = cargo::lineLoad(lineValues(row));
    const cargo::LineLoad &was = m_loads[row];
    // Most values typed into a line are not these five: nothing to tell then.
    if (now.cartons == was.cartons && now.volume == was.volume && now.gross == was.gross
        && now.flags == was.flags && now.lastCarton == was.lastCarton)
        return;
    m_loads[row] = now;
    touch();
}

void ContainerLoadBar::lineInserted(int row)
{
    // row may equal the cache size, which appends. For example, with 10 cached loads the dataset
    // must hold exactly 11 rows, and row 10 appends.
    if (row < 0 || row > m_loads.size() || m_loads.size() + 1 != m_ds->recordCount() || m_fields[0] < 0) {
        recount();
        return;
    }
    m_loads.insert(row, cargo::lineLoad(lineValues(row)));
    touch();
}

void ContainerLoadBar::lineRemoved(int row)
{
    // Unlike insertion, no m_fields check is needed, because removing a row reads no field values.
    if (row < 0 || row >= m_loads.size() || m_loads.size() - 1 != m_ds->recordCount()) {
        recount();
        return;
    }
    m_loads.remove(row);
    touch();
}

void ContainerLoadBar::readUnits()
{
    QString volume, weight;
    if (m_header && !m_header->isEmpty()) {
        // recNo() can be negative when no record is current; row 0 is used then.
        const int row = qMax(0, m_header->recNo());
        if (const db::Field *f = m_header->findField(QStringLiteral("VolUnit")))
            volume = m_header->valueAt(row, f->index()).toString();
        if (const db::Field *f = m_header->findField(QStringLiteral("PackWgtUnit")))
            weight = m_header->valueAt(row, f->index()).toString();
    }
    const cargo::Units u = cargo::unitsOf(volume, weight);
    // Units are compared field by field, and an unchanged result costs no refresh.
    if (u.toCubicMetre == m_units.toCubicMetre && u.toKilogram == m_units.toKilogram
        && u.unknownVolume == m_units.unknownVolume && u.unknownWeight == m_units.unknownWeight)
        return;
    m_units = u;
    touch();
}

void ContainerLoadBar::touch()
{
    // Setting m_stale makes totals() sum again on its next call, however many rows changed.
    m_stale = true;
    // At most one refresh is queued. A burst of row signals in one event-loop pass therefore
    // repaints the label once.
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    // With `this` as context, the queued call is dropped if the bar is destroyed first.
    QTimer::singleShot(0, this, [this] {
        m_refreshQueued = false;
        refresh();
    });
}

const cargo::Totals &ContainerLoadBar::totals() const
{
    // The loads are summed in their stored units, and the conversion factors are applied once to
    // the sums.
    if (m_stale) {
        cargo::Totals t;
        for (const cargo::LineLoad &l : m_loads)
            t.add(l);
        t.volume *= m_units.toCubicMetre;
        t.gross *= m_units.toKilogram;
        m_totals = t;
        m_stale = false;
    }
    return m_totals;
}

cargo::Choice ContainerLoadBar::choice() const
{
    return cargo::choose(totals(), m_capacities);
}

QString ContainerLoadBar::text() const
{
    // This brings the label up to date at once, even while a queued refresh is still pending.
    refresh();
    return m_label->text();
}

void ContainerLoadBar::refresh() const
{
    const cargo::Totals &t = totals();
    // What matters most comes first: a narrow window wraps only the fills.
    QString text = QStringLiteral("装箱估算：") + cargo::totalsText(t);
    const QString gaps = cargo::gapsText(t, m_units);
    if (!gaps.isEmpty())
        text += QStringLiteral("（%1）").arg(gaps);
    text += QStringLiteral(" ｜ 最合适：%1 ｜ %2")
                .arg(cargo::choiceText(cargo::choose(t, m_capacities)),
                     cargo::fillTexts(t, m_capacities).join(QStringLiteral(" ｜ ")));
    // The text and tooltip are set only when they change, so a refresh that finds nothing new
    // leaves the label untouched.
    if (m_label->text() != text)
        m_label->setText(text);

    QStringList tip;
    tip << QStringLiteral("箱数：每行数量 ÷ 装箱率，不足一箱按一箱计；体积 = 箱数 × 材积；毛重 = 箱数 × 箱毛重");
    tip << QStringLiteral("百分比：体积 / 可用容积，重量 / 可用载重（在“选项”的“操作习惯”页设定）");
    for (int c = 0; c < cargo::ContainerCount; ++c)
        tip << QStringLiteral("%1：%2 m³，%3 t")
                   .arg(cargo::containerName(c), cargo::number(m_capacities.of[c].volume, 1),
                        cargo::number(m_capacities.of[c].payload, 1));
    if (t.partCartons)
        tip << QStringLiteral("%1 行不是整箱").arg(t.partCartons);
    if (t.belowMinimum)
        tip << QStringLiteral("%1 行低于最低订量").arg(t.belowMinimum);
    const QString toolTip = tip.join(QLatin1Char('\n'));
    if (m_label->toolTip() != toolTip)
        m_label->setToolTip(toolTip);
}

QVariant ContainerLoadBar::marks(int row, int column, int role) const
{
    // Every other role is left to the model's own data.
    if (role != Qt::BackgroundRole && role != Qt::ForegroundRole && role != Qt::ToolTipRole)
        return {};
    // Without the Quantity field nothing is marked, matching the recount fallback.
    if (m_fields[0] < 0 || row < 0 || row >= m_ds->recordCount())
        return {};
    int which = -1;
    for (int i = 0; i < 4; ++i)
        if (column == m_markColumns[i])
            which = i;
    // The colour sits on the line number, the quantity and the figure it is
    // measured against; the reason shows wherever the pointer rests on the line.
    if (which < 0 && role != Qt::ToolTipRole)
        return {};
    // The values are computed afresh from the dataset rather than from m_loads, so the marks
    // follow the current values even before the cache catches up.
    const cargo::LineValues v = lineValues(row);
    const cargo::LineLoad l = cargo::lineLoad(v);
    if (!l.marked())
        return {};
    if (role == Qt::ToolTipRole)
        return cargo::lineNote(v, l);
    QColor colour;
    const bool below = l.has(cargo::LineLoad::BelowMinimum);
    // When both carton flags are set, PartCarton's colour wins over NoCartons.
    const QColor carton = l.has(cargo::LineLoad::PartCarton) ? kPartCarton
                          : l.has(cargo::LineLoad::NoCartons) ? kNoCartons
                                                               : QColor();
    switch (which) {
    case 0:   // IndexNo
    case 1:   // Quantity
        // For a line that is both below minimum and a part carton, IndexNo and Quantity take
        // kBelowMinimum, OutterQty takes kPartCarton, and MinQuantity takes kBelowMinimum.
        colour = below ? kBelowMinimum : carton;
        break;
    case 2:   // OutterQty
        colour = carton;
        break;
    case 3:   // MinQuantity
        colour = below ? kBelowMinimum : QColor();
        break;
    }
    if (!colour.isValid())
        return {};
    // For ForegroundRole a black text colour is returned, but only on cells that also receive a
    // background.
    return role == Qt::BackgroundRole ? QVariant(colour) : QVariant(QColor(Qt::black));
}

} // namespace pellor::editor
