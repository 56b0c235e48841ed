#pragma once
// The usable capacities of the three containers the goods grid's load estimate
// measures against: a group of its own on the preferences window's local page,
// kept in section "ContainerLoad" of the host's ini file (abi/ContainerLoad.h names the
// keys and gives the defaults).
#include "abi/ContainerLoad.h"

#include <QGroupBox>

class QDoubleSpinBox;

namespace pellor::settings {
class IniFile;
}

namespace pellor {

class ContainerCapacityBox : public QGroupBox {
    Q_OBJECT
public:
    explicit ContainerCapacityBox(QWidget *parent = nullptr);

    cargo::Capacities capacities() const;
    void setCapacities(const cargo::Capacities &c);   // tells no one
    void read(const settings::IniFile &ini);          // a missing key gives its default
    void write(settings::IniFile &ini) const;

    QDoubleSpinBox *volumeBox(int container) const { return m_volume[container]; }
    QDoubleSpinBox *payloadBox(int container) const { return m_payload[container]; }

signals:
    // The user changed a capacity.
    void changed();

private:
    QDoubleSpinBox *m_volume[cargo::ContainerCount] = {};
    QDoubleSpinBox *m_payload[cargo::ContainerCount] = {};
    bool m_loading = false;
};

} // namespace pellor
