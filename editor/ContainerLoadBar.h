#pragma once
// The container-load line under the goods grid: cartons, volume and gross
// weight of the sheet's lines and how full they make a 20'GP, a 40'GP and a
// 40'HQ, with the tightest booking named (abi/ContainerLoad.h holds the rule).
// It also marks the lines a buyer should look at before sending the sheet: a
// quantity that is not whole cartons, one below the minimum order quantity, or
// one without pieces per carton; the tooltip of such a line says why.
//
// The figures follow the lines as they are typed, appended, deleted, brought in
// and reloaded. Each line's share is kept, so a changed line costs the reading
// of that line only; the label is told once per turn of the event loop however
// many lines changed in it.
#include "abi/ContainerLoad.h"

#include <QFrame>
#include <QPointer>
#include <QVector>

class QLabel;

namespace pellor::db {
class DataSet;
}

namespace pellor {
class PellorGoodsLines;
}

namespace pellor::editor {

class ContainerLoadBar : public QFrame {
    Q_OBJECT
public:
    // Puts a bar under the grid of `lines`; header (may be null) is the sheet's
    // header dataset, whose VolUnit and PackWgtUnit name the units of the
    // cartons' volume and weight.
    static ContainerLoadBar *attach(PellorGoodsLines &lines, db::DataSet *header);
    ContainerLoadBar(PellorGoodsLines &lines, db::DataSet *header, QWidget *parent);

    // The capacities in use: the local preferences, read again with every sheet.
    const cargo::Capacities &capacities() const { return m_capacities; }
    static cargo::Capacities readCapacities(const QString &iniPath);

    // The figures as they stand now (pending changes of the lines included).
    const cargo::Totals &totals() const;
    cargo::Choice choice() const;
    cargo::Units units() const { return m_units; }
    // The text the bar shows (brought up to date first).
    QString text() const;
    QLabel *label() const { return m_label; }

    // A line's figures, from its values as they stand (visible row of the lines).
    cargo::LineValues lineValues(int row) const;
    // Reads every line again (a new sheet, a batch told only at its end).
    void recount();
    // Reads the capacities again; the figures follow when they changed.
    void reloadCapacities();

protected:
    // The preferences window is modal over the editor: when the editor's window
    // is active again, capacities changed there apply at once.
    void changeEvent(QEvent *event) override;

private:
    void lineChanged(int row);
    void lineInserted(int row);
    void lineRemoved(int row);
    void readUnits();
    void findFields();
    void touch();
    void refresh() const;
    QVariant marks(int row, int column, int role) const;

    PellorGoodsLines &m_lines;
    db::DataSet *m_ds;
    QPointer<db::DataSet> m_header;
    QLabel *m_label = nullptr;
    cargo::Capacities m_capacities;
    cargo::Units m_units;
    // Each visible line's share in the sheet's own units (the units are applied
    // to the sums, so a change of unit does not read the lines again).
    QVector<cargo::LineLoad> m_loads;
    int m_fields[5] = {-1, -1, -1, -1, -1};   // Quantity, OutterQty, PackVolume, PackGross, MinQuantity
    int m_markColumns[4] = {-1, -1, -1, -1};  // model columns: IndexNo, Quantity, OutterQty, MinQuantity
    mutable cargo::Totals m_totals;
    mutable bool m_stale = true;
    bool m_refreshQueued = false;
};

} // namespace pellor::editor
