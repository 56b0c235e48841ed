/*
 * Builds a group of capacity spin boxes, one volume box and one payload box per container, and
 * moves their values between cargo::Capacities and the host's ini file. The constructor lays out a
 * header row and then one row per container, and wires every box to emit changed() on a value
 * change. setCapacities raises m_loading around its writes, so only user edits reach changed().
 * read feeds Capacities::read a lookup bound to the ini section, and write stores each current
 * value as text.
 */
#include "creation/ContainerCapacityBox.h"

#include "platform/settings/Settings.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>

namespace pellor {

namespace {

// Every box allows 0 to max in steps of 0.5 with one decimal, so a value given to setValue is
// rounded to a tenth (21.74 shows as 21.7) and clamped to the range.
QDoubleSpinBox *capacityBox(QWidget *parent, const QString &name, double max, const QString &suffix)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setDecimals(1);
    box->setRange(0, max);
    box->setSingleStep(0.5);
    box->setSuffix(suffix);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return box;
}

} // namespace

ContainerCapacityBox::ContainerCapacityBox(QWidget *parent) : QGroupBox(parent)
{
    setObjectName(QStringLiteral("gbContainerLoad"));
    setTitle(QStringLiteral("装箱估算：货柜可用容量"));
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("容积"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("载重"), this), 0, 2);
    // Row 0 holds the column captions, so container c goes into row c + 1 with its name, volume
    // and payload in columns 0 to 2.
    for (int c = 0; c < cargo::ContainerCount; ++c) {
        // Object names after the keys, so a test or a script finds each box.
        m_volume[c] = capacityBox(this, QStringLiteral("ed") + cargo::volumeKey(c), 999, QStringLiteral(" m³"));
        m_payload[c] = capacityBox(this, QStringLiteral("ed") + cargo::payloadKey(c), 999, QStringLiteral(" t"));
        auto *caption = new QLabel(cargo::containerName(c) + QStringLiteral("："), this);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(caption, c + 1, 0);
        grid->addWidget(m_volume[c], c + 1, 1);
        grid->addWidget(m_payload[c], c + 1, 2);
        // Both boxes of a row share one handler, and changed() does not say which box or container
        // moved.
        for (QDoubleSpinBox *box : {m_volume[c], m_payload[c]})
            connect(box, &QDoubleSpinBox::valueChanged, this, [this] {
                // Without this test, filling the boxes from code, including the defaults set at
                // the end of construction, would be reported as a user change.
                if (!m_loading)
                    emit changed();
            });
    }
    // The empty fourth column takes the spare width, so the three used columns stay at their
    // natural size on the left.
    grid->setColumnStretch(3, 1);
    setCapacities(cargo::Capacities());
}

cargo::Capacities ContainerCapacityBox::capacities() const
{
    cargo::Capacities c;
    for (int i = 0; i < cargo::ContainerCount; ++i) {
        c.of[i].volume = m_volume[i]->value();
        c.of[i].payload = m_payload[i]->value();
    }
    return c;
}

void ContainerCapacityBox::setCapacities(const cargo::Capacities &c)
{
    // The flag only covers this loop, so the valueChanged signals that setValue emits while the
    // loop runs are swallowed.
    m_loading = true;
    for (int i = 0; i < cargo::ContainerCount; ++i) {
        m_volume[i]->setValue(c.of[i].volume);
        m_payload[i]->setValue(c.of[i].payload);
    }
    m_loading = false;
}

void ContainerCapacityBox::read(const settings::IniFile &ini)
{
    const QString section = QString::fromLatin1(cargo::PreferenceSection);
    setCapacities(cargo::Capacities::read(
        [&](const QString &key, double def) { return ini.readFloat(section, key, def); }));
}

void ContainerCapacityBox::write(settings::IniFile &ini) const
{
    const QString section = QString::fromLatin1(cargo::PreferenceSection);
    const cargo::Capacities c = capacities();
    // Written as typed ("21.7"), not as the double's longest form.
    for (int i = 0; i < cargo::ContainerCount; ++i) {
        // Ten significant digits are more than enough for values capped at 999 with one decimal,
        // which need at most four, so a typed 21.7 round-trips as "21.7".
        ini.writeString(section, cargo::volumeKey(i), QString::number(c.of[i].volume, 'g', 10));
        ini.writeString(section, cargo::payloadKey(i), QString::number(c.of[i].payload, 'g', 10));
    }
}

} // namespace pellor
