#pragma once
// The master-data pickers: each is a list over one suite table shown in the
// search-box picker. The definitions are plain data so tests can run them
// against a database without a window.
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class QWidget;

namespace pellor::db { class Connection; }

namespace pellor::kartoteq {

enum class Picker { NFirm, City, Terms, Currency, Unit, Material, PackMaterial, Color, GoodsName, TFDef };

struct PickerDef {
    QString caption;
    QStringList headers;        // one per result column
    QString sql;                // bound parameters only
    QVariantMap params;
    QList<int> hiddenColumns;   // keys
    int locateColumn = -1;      // where the caller's current value is looked for
};

// unitKind: 0 any, 1 weight, 2 volume, 3 length (Unit.UnitKind).
// document/column: the predefined texts of TFDef.
PickerDef pickerDef(Picker p, int unitKind = 0, const QString &document = QString(),
                    const QString &column = QString());

// Runs a picker: the window (modal, below anchor) or, when `script` is not
// empty, the same rows narrowed by script["search"] with row script["row"]
// (default 0) chosen and no window shown. The chosen row's values, or nullopt
// when cancelled or nothing matched.
std::optional<QVariantList> runPicker(db::Connection &c, const PickerDef &def, QWidget *anchor,
                                      const QVariant &current, const QJsonObject &script = {});

} // namespace pellor::kartoteq
