/*
 * Defines each master-data picker as plain data and runs it through the list picker. pickerDef
 * fixes the caption, the headers, a statement with bound parameters, the hidden key columns and
 * the column where the caller's current value is looked for. runPicker loads those rows into a
 * TfrmPickList, hides the keys and locates the current value, then either chooses from a script
 * without a window or shows the window modally. Callers pick the returned columns by index, so
 * each statement's column order must match its headers and the indexes the callers use.
 */
#include "hostlibs/kartoteq/Pickers.h"

#include "hostlibs/common/TfrmPickList.h"

namespace pellor::kartoteq {

PickerDef pickerDef(Picker p, int unitKind, const QString &document, const QString &column)
{
    PickerDef d;
    switch (p) {
    case Picker::NFirm:
        // The last two fields are the hidden columns and the locate column; here the Nfirm key is
        // hidden and is also where the caller's integer is located.
        d = {QStringLiteral("选择生产厂家"),
             {QStringLiteral("编号"), QStringLiteral("代码"), QStringLiteral("简称"), QStringLiteral("名称"),
              QStringLiteral("联系人")},
             QStringLiteral("select Nfirm, Code, Cabb, Name, Contacter from Nfirm order by Code, Cabb"),
             {}, {0}, 0};
        break;
    case Picker::City:
        // The place is what the callers take; the country helps to find it.
        d = {QStringLiteral("选择城市/港口"),
             {QStringLiteral("编号"), QStringLiteral("国家"), QStringLiteral("城市/港口"), QStringLiteral("英文名")},
             QStringLiteral("select City, Country, CName, EName from City order by Country, CName"),
             {}, {0}, 2};
        break;
    case Picker::Terms:
        d = {QStringLiteral("选择价格条款"),
             {QStringLiteral("编号"), QStringLiteral("价格条款"), QStringLiteral("说明")},
             QStringLiteral("select PriceTerms, Name, Remark from PriceTerms order by Name"),
             {}, {0}, 1};
        break;
    case Picker::Currency:
        d = {QStringLiteral("选择币种"),
             {QStringLiteral("编号"), QStringLiteral("代码"), QStringLiteral("名称"), QStringLiteral("汇率")},
             QStringLiteral("select Currency, Code, CName, Rate from Currency order by Code"),
             {}, {0}, 1};
        break;
    // A positive unitKind adds the UnitKind filter and binds its parameter, while 0 does neither;
    // both statements keep Usys = 0.
    case Picker::Unit:
        d = {QStringLiteral("选择单位"),
             {QStringLiteral("编号"), QStringLiteral("单位"), QStringLiteral("英文名")},
             unitKind > 0 ? QStringLiteral("select Unit, CName, EName from Unit "
                                           "where Usys = 0 and UnitKind = :UnitKind order by CName")
                          : QStringLiteral("select Unit, CName, EName from Unit where Usys = 0 order by CName"),
             {}, {0}, 1};
        if (unitKind > 0)
            d.params.insert(QStringLiteral("UnitKind"), unitKind);
        break;
    case Picker::Material:
        d = {QStringLiteral("选择材质"),
             {QStringLiteral("编号"), QStringLiteral("材质"), QStringLiteral("英文名")},
             QStringLiteral("select Material, CName, EName from Material order by CName"), {}, {0}, 1};
        break;
    case Picker::PackMaterial:
        d = {QStringLiteral("选择包装材料"),
             {QStringLiteral("编号"), QStringLiteral("包装材料"), QStringLiteral("英文名")},
             QStringLiteral("select PackMaterial, CName, EName from PackMaterial order by CName"), {}, {0}, 1};
        break;
    case Picker::Color:
        d = {QStringLiteral("选择颜色"),
             {QStringLiteral("编号"), QStringLiteral("颜色"), QStringLiteral("英文名")},
             QStringLiteral("select Color, Name, EName from Color order by Name"), {}, {0}, 1};
        break;
    case Picker::GoodsName:
        // GoodsName has no key column, so nothing is hidden and locating uses the English name;
        // distinct drops repeated name pairs, and rows where both names are empty are left out.
        d = {QStringLiteral("选择品名"),
             {QStringLiteral("英文品名"), QStringLiteral("中文品名")},
             QStringLiteral("select distinct GoodsEName, GoodsCName from Goods "
                            "where GoodsEName <> '' or GoodsCName <> '' order by GoodsEName, GoodsCName"),
             {}, {}, 0};
        break;
    case Picker::TFDef:
        d = {QStringLiteral("选择预定义文本"),
             {QStringLiteral("编号"), QStringLiteral("文本")},
             QStringLiteral("select TFDef, Text from TFDef where Document = :Document and ColumnName = :ColumnName "
                            "order by TFDef"),
             {{QStringLiteral("Document"), document}, {QStringLiteral("ColumnName"), column}}, {0}, 1};
        break;
    }
    return d;
}

std::optional<QVariantList> runPicker(db::Connection &c, const PickerDef &def, QWidget *anchor,
                                      const QVariant &current, const QJsonObject &script)
{
    hostlib::TfrmPickList dlg(anchor, def.caption, def.headers);
    dlg.loadRows(c, def.sql, def.params);
    for (int col : def.hiddenColumns)
        dlg.hideColumn(col);
    // Locating is skipped for blank current values; e.g. PickNFirm with 0 passes an invalid
    // QVariant whose text is empty. If locate finds nothing, the list simply opens without a
    // chosen position.
    if (def.locateColumn >= 0 && !current.toString().trimmed().isEmpty())
        dlg.locate(def.locateColumn, current);
    if (!script.isEmpty()) {
        dlg.setSearchText(script.value(QLatin1String("search")).toString());
        // row counts visible rows after the search narrowing and defaults to 0.
        const int row = script.value(QLatin1String("row")).toInt(0);
        // A row past the end, including row 0 when the search matched nothing, is treated as a
        // cancel.
        if (row >= dlg.visibleRowCount())
            return std::nullopt;
        dlg.setCurrentVisibleRow(row);
        return dlg.currentRow();
    }
    // The window's result decides; the row is read only after the user chose one.
    if (!dlg.choose())
        return std::nullopt;
    return dlg.currentRow();
}

} // namespace pellor::kartoteq
