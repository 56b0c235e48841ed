/*
 * Fills a trade database with a reproducible demo company: staff and their rights, factories, a
 * category tree, goods with computed packing and drawn JPEG pictures, purchases, export
 * quotations, inquiry sheets with their lines and rights, and sample dispatches. The Generator
 * draws every random value from one Mersenne Twister seeded from the options. Its steps run in a
 * fixed order inside one transaction, and each step reads what earlier steps left in its members:
 * lookup names, sections, supplier trades, category leaves, goods rows and sheet infos. The word
 * tables at the top feed those steps by position, so their order and lengths become table keys.
 * fillDemo checks the options and runs the Generator on open connections. createDemo first creates
 * the database folder, replacing any existing one, opens it and its master store, and fills them;
 * the enciphered administrator password goes into the master store after the commit.
 */
#include "suite/DemoData.h"

#include "abi/CipherKeys.h"
#include "hostlibs/cifrex/Cipher.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "suite/Schema.h"
#include "suite/SqlRunner.h"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QSet>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QVector>
#include <array>
#include <cmath>
#include <random>

namespace pellor::suite {

using detail::Inserter;

namespace {

// ---------------------------------------------------------------------------
// Word lists of the demo company (a Ningbo trading house buying from factories
// in Zhejiang, Guangdong and Fujian).

const QStringList kSurnames = {
    QStringLiteral("张"), QStringLiteral("王"), QStringLiteral("李"), QStringLiteral("刘"),
    QStringLiteral("陈"), QStringLiteral("杨"), QStringLiteral("赵"), QStringLiteral("黄"),
    QStringLiteral("周"), QStringLiteral("吴"), QStringLiteral("徐"), QStringLiteral("孙"),
    QStringLiteral("胡"), QStringLiteral("朱"), QStringLiteral("高"), QStringLiteral("林"),
    QStringLiteral("何"), QStringLiteral("郭"), QStringLiteral("马"), QStringLiteral("罗")};
// The name pools of personName: any surname joins any given name, so names with one or two given
// characters come out, and the same full name can be drawn twice.
const QStringList kGivenNames = {
    QStringLiteral("伟"), QStringLiteral("芳"), QStringLiteral("娜"), QStringLiteral("敏"),
    QStringLiteral("静"), QStringLiteral("丽"), QStringLiteral("强"), QStringLiteral("磊"),
    QStringLiteral("军"), QStringLiteral("洋"), QStringLiteral("勇"), QStringLiteral("艳"),
    QStringLiteral("杰"), QStringLiteral("涛"), QStringLiteral("明"), QStringLiteral("超"),
    QStringLiteral("秀英"), QStringLiteral("华"), QStringLiteral("慧"), QStringLiteral("建国"),
    QStringLiteral("晓燕"), QStringLiteral("海波"), QStringLiteral("志强"), QStringLiteral("雪梅")};

// The staff: "admin" first (the super user), then three sections.
const QStringList kStaff = {
    QStringLiteral("admin"),
    QStringLiteral("张伟"), QStringLiteral("王芳"), QStringLiteral("李娜"), QStringLiteral("刘洋"),
    QStringLiteral("陈静"), QStringLiteral("杨磊"), QStringLiteral("赵敏"), QStringLiteral("黄强"),
    QStringLiteral("周杰"), QStringLiteral("吴霞"), QStringLiteral("徐涛"), QStringLiteral("孙丽"),
    QStringLiteral("马超"), QStringLiteral("朱琳"), QStringLiteral("胡斌"), QStringLiteral("郭婷"),
    QStringLiteral("何军"), QStringLiteral("林峰"), QStringLiteral("高洁"), QStringLiteral("罗刚")};
// Section keys are positions here plus one (业务一部 1, 业务二部 2, 采购部 3). people() and quotations() test
// for key 3 as the purchasing section, so the order of this list matters.
const QStringList kSections = {QStringLiteral("业务一部"), QStringLiteral("业务二部"),
                               QStringLiteral("采购部")};
// people() picks a group by (user / 3) % 2, so only these two entries are ever used.
const QStringList kGroups = {QStringLiteral("一组"), QStringLiteral("二组")};

// Factory towns with their telephone area codes.
struct Town { const char *name; const char *area; };
// suppliers() finds a factory town here by its exact Chinese name to get the area code of the
// telephone and fax numbers; a town missing from this table leaves the area empty.
const Town kTowns[] = {
    {"宁波", "0574"}, {"慈溪", "0574"}, {"余姚", "0574"}, {"义乌", "0579"}, {"永康", "0579"},
    {"金华", "0579"}, {"温州", "0577"}, {"台州", "0576"}, {"绍兴", "0575"}, {"杭州", "0571"},
    {"东莞", "0769"}, {"佛山", "0757"}, {"深圳", "0755"}, {"汕头", "0754"}, {"潮州", "0768"},
    {"泉州", "0595"}, {"厦门", "0592"}, {"苏州", "0512"}, {"淄博", "0533"}, {"阳江", "0662"}};
// The first word of a factory name. With twenty words, a trade can have at most twenty distinct
// factory names before suppliers() lets a name repeat.
const QStringList kFactoryWords = {
    QStringLiteral("华盛"), QStringLiteral("永兴"), QStringLiteral("恒达"), QStringLiteral("金辉"),
    QStringLiteral("宏源"), QStringLiteral("鑫达"), QStringLiteral("瑞丰"), QStringLiteral("天成"),
    QStringLiteral("嘉禾"), QStringLiteral("盛泰"), QStringLiteral("新宇"), QStringLiteral("博远"),
    QStringLiteral("福星"), QStringLiteral("佳美"), QStringLiteral("利达"), QStringLiteral("万通"),
    QStringLiteral("海丰"), QStringLiteral("信诚"), QStringLiteral("明辉"), QStringLiteral("联发")};

// Materials by index of kMaterials: 0 塑料, 1 PP, 2 PVC, 3 ABS, 4 不锈钢, 5 铁, 6 铝,
// 7 木, 8 竹, 9 陶瓷, 10 玻璃, 11 棉布, 12 涤纶, 13 纸, 14 树脂.
// A factory's trade: what it calls itself, the goods it makes (names of category
// items), the materials it works, and the towns where such factories are.
struct Trade { const char *name; const char *shortName; QStringList items; QVector<int> materials; QStringList towns; };
// Built once on first call as a function-local static and returned by reference, so callers may
// hold references into it. A trade's items are matched by their Chinese text against the leaf
// names of categoryTree(), and its material numbers must be valid indexes of kMaterials. Suppliers
// take the trades in turn in this order, so reordering the list changes which trade every supplier
// gets.
const QVector<Trade> &trades()
{
    static const QVector<Trade> list = {
        {"玻璃制品", "玻璃", {"花瓶", "马克杯", "水壶", "圣诞摆件", "相框"}, {10},
         {"淄博", "宁波", "义乌"}},
        {"陶瓷", "陶瓷", {"餐盘", "汤碗", "马克杯", "皂盒", "牙刷架", "花瓶"}, {9},
         {"潮州", "泉州", "佛山"}},
        {"文具", "文具", {"中性笔", "铅笔", "荧光笔", "笔筒", "文件架", "订书机"}, {0, 1, 3, 5, 7},
         {"宁波", "温州", "义乌"}},
        {"五金工具", "五金", {"螺丝刀", "扳手", "钳子", "花铲", "修枝剪"}, {5, 4, 6},
         {"永康", "金华", "台州"}},
        {"不锈钢制品", "不锈钢", {"保温杯", "水壶", "打蛋器", "锅铲", "餐盘", "汤碗", "筷子"}, {4},
         {"阳江", "永康", "潮州"}},
        {"塑料制品", "塑料", {"收纳盒", "收纳篮", "衣架", "皂盒", "喷壶", "砧板"}, {0, 1, 2},
         {"台州", "余姚", "慈溪"}},
        {"竹木制品", "竹木", {"筷子", "砧板", "收纳盒", "衣架", "笔筒", "相框"}, {8, 7},
         {"杭州", "绍兴", "厦门"}},
        {"玩具", "玩具", {"积木", "拼图", "魔方"}, {3, 7, 13},
         {"汕头", "东莞", "深圳"}},
        {"工艺礼品", "工艺", {"圣诞摆件", "礼品盒", "相框", "挂钟"}, {14, 13, 7, 5},
         {"义乌", "厦门", "泉州"}},
        {"灯饰", "灯饰", {"彩灯", "帐篷灯"}, {0, 2, 3, 6},
         {"深圳", "东莞", "宁波"}},
        {"户外用品", "户外", {"折叠椅", "野餐垫", "帐篷灯"}, {6, 12, 5},
         {"宁波", "苏州", "厦门"}},
        {"健身器材", "健身", {"跳绳", "瑜伽垫", "哑铃"}, {2, 5, 11},
         {"永康", "泉州", "苏州"}},
        {"纺织品", "纺织", {"浴帘", "野餐垫", "收纳篮"}, {12, 11},
         {"绍兴", "苏州", "义乌"}}};
    return list;
}
// Supplier pay terms are drawn from this list. A sheet without a supplier gets the first entry,
// and fixedTables() also stores every entry as a ready text for the PayTerms column.
const QStringList kPayTerms = {
    QStringLiteral("月结30天"), QStringLiteral("月结60天"), QStringLiteral("预付30%定金，出货前付清余款"),
    QStringLiteral("货到验收合格后15天内付款"), QStringLiteral("款到发货"), QStringLiteral("月结45天，银行转账")};
// Positions of a supplier's extra contacts. The first contact is always written as 业务经理 without a
// draw from this list.
const QStringList kPositions = {QStringLiteral("业务经理"), QStringLiteral("业务员"), QStringLiteral("厂长"),
                                QStringLiteral("跟单"), QStringLiteral("财务"), QStringLiteral("总经理")};

struct NameCity { const char *name; const char *country; const char *en; bool port; };
// Positions matter here. The first twelve cities are Chinese: sheets() draws a sheet's destination
// from indexes 0 to 7, the Chinese ports, while quotations() draws from index 12 on, the foreign
// ports.
const NameCity kCities[] = {
    {"宁波", "中国", "NINGBO", true},      {"上海", "中国", "SHANGHAI", true},
    {"深圳", "中国", "SHENZHEN", true},    {"广州", "中国", "GUANGZHOU", true},
    {"厦门", "中国", "XIAMEN", true},      {"青岛", "中国", "QINGDAO", true},
    {"天津", "中国", "TIANJIN", true},     {"大连", "中国", "DALIAN", true},
    {"义乌", "中国", "YIWU", false},       {"杭州", "中国", "HANGZHOU", false},
    {"温州", "中国", "WENZHOU", false},    {"东莞", "中国", "DONGGUAN", false},
    {"汉堡", "德国", "HAMBURG", true},     {"鹿特丹", "荷兰", "ROTTERDAM", true},
    {"安特卫普", "比利时", "ANTWERP", true}, {"洛杉矶", "美国", "LOS ANGELES", true},
    {"纽约", "美国", "NEW YORK", true},    {"费利克斯托", "英国", "FELIXSTOWE", true},
    {"横滨", "日本", "YOKOHAMA", true},    {"悉尼", "澳大利亚", "SYDNEY", true},
    {"迪拜", "阿联酋", "DUBAI", true},     {"热那亚", "意大利", "GENOA", true}};

// Price terms of a domestic purchase: at the factory or delivered to the
// company's warehouse, with or without VAT.
const QStringList kPriceTerms = {
    QStringLiteral("出厂价含税"), QStringLiteral("出厂价不含税"), QStringLiteral("送货到仓含税"),
    QStringLiteral("送货到仓不含税"), QStringLiteral("送货到宁波仓库含税"), QStringLiteral("送货到宁波仓库不含税"),
    QStringLiteral("出厂价含税（13%增值税专用发票）")};

struct Curr { const char *code; const char *name; double rate; };
// A rate is the RMB value of one unit, with RMB itself at 1. quotations() divides by the literal
// 7.12 rather than reading this table, so changing the USD rate here does not change sale prices.
const Curr kCurrencies[] = {{"RMB", "人民币", 1.0},   {"USD", "美元", 7.12}, {"EUR", "欧元", 7.78},
                            {"GBP", "英镑", 9.05},    {"JPY", "日元", 0.048}, {"HKD", "港币", 0.91}};

struct Unit { const char *cn; const char *en; int usys; int kind; };
// Rows go into the Unit table with keys 1, 2, … in this order, and Lookups::unitNames keeps each
// Chinese name at key - 1.
const Unit kUnits[] = {
    {"厘米", "CM", 0, 3},   {"毫米", "MM", 0, 3},   {"米", "M", 0, 3},     {"英寸", "INCH", 0, 3},
    {"千克", "KG", 0, 1},   {"克", "G", 0, 1},      {"磅", "LB", 0, 1},
    {"立方米", "CBM", 0, 2}, {"立方英尺", "CUFT", 0, 2},
    {"个", "PC", 0, 4},     {"套", "SET", 0, 4},    {"打", "DOZ", 0, 4},   {"箱", "CTN", 0, 4},
    {"双", "PR", 0, 4},     {"只", "PCS", 0, 4},
    // The English unit system: the module lists only system 0.
    {"PCS", "PCS", 1, 4},   {"SETS", "SETS", 1, 4}, {"CTNS", "CTNS", 1, 4}};
// GoodsRow::unit stores these values plus one, because it holds table keys: 个 is key 10, 套 key 11
// and 只 key 15.
const int kPieceUnit = 9, kSetUnit = 10, kOtherPieceUnit = 14;   // indexes into kUnits

// Colour keys are the position plus one. goodsColour keeps a parallel table of fifteen paint
// colours, and drawPicture treats the last key (混色) as a gradient, so all three depend on this
// order.
const char *const kColors[][2] = {
    {"红色", "RED"}, {"蓝色", "BLUE"}, {"白色", "WHITE"}, {"黑色", "BLACK"}, {"黄色", "YELLOW"},
    {"绿色", "GREEN"}, {"粉红色", "PINK"}, {"紫色", "PURPLE"}, {"橙色", "ORANGE"}, {"灰色", "GREY"},
    {"银色", "SILVER"}, {"金色", "GOLD"}, {"咖啡色", "BROWN"}, {"透明", "CLEAR"}, {"混色", "ASSORTED"}};
// Material keys are the position plus one. goods() builds GoodsEName from the English column, so
// an item made of PP is written "PP …".
const char *const kMaterials[][2] = {
    {"塑料", "PLASTIC"}, {"PP", "PP"}, {"PVC", "PVC"}, {"ABS", "ABS"}, {"不锈钢", "STAINLESS STEEL"},
    {"铁", "IRON"}, {"铝", "ALUMINIUM"}, {"木", "WOOD"}, {"竹", "BAMBOO"}, {"陶瓷", "CERAMIC"},
    {"玻璃", "GLASS"}, {"棉布", "COTTON"}, {"涤纶", "POLYESTER"}, {"纸", "PAPER"}, {"树脂", "RESIN"}};
// goods() draws GoodsMat from keys 1 to 5, InnerMat from 1 to 2 and OutterMat from 6 to 7. Those
// positions must keep holding the goods packs, the inner boxes and the cartons.
const char *const kPackMaterials[][2] = {
    {"彩盒", "COLOR BOX"}, {"白盒", "WHITE BOX"}, {"吸塑", "BLISTER"}, {"PE袋", "PE BAG"},
    {"OPP袋", "OPP BAG"}, {"五层瓦楞纸箱", "5-PLY CARTON"}, {"三层瓦楞纸箱", "3-PLY CARTON"},
    {"泡沫", "FOAM"}, {"展示盒", "DISPLAY BOX"}, {"开窗盒", "WINDOW BOX"}, {"吊卡", "HEADER CARD"}};

// What a goods picture draws: the outline of the kind of goods.
enum class Shape {
    // drawShape has one case for each value and no default, so a value added here without its case
    // gives a picture with only the ground and the number.
    Box, Basket, Hanger, SoapDish, Tumbler, Curtain, Frame, Vase, Clock, Plate, Bowl, Chopsticks,
    Board, Turner, Whisk, Flask, Mug, Kettle, Screwdriver, Wrench, Pliers, Trowel, Pruner, WateringCan,
    Blocks, Puzzle, Cube, Ornament, GiftBox, Lights, Pen, Pencil, Highlighter, FileRack, Stapler, Chair,
    Mat, Lantern, Rope, YogaMat, Dumbbell
};

// The category tree: top level, second level, and goods items of each second level
// (Chinese / English); the third level is a size grade of the items. Each item
// has the materials it is made of (indexes of kMaterials, see the trades), what
// its picture shows, and the size (cm, medium grade, as packed: a folding chair
// folded, a yoga mat rolled) and net weight (kg) of one piece.
struct Item {
    // The sizes are those of the medium grade. goods() scales them by the grade and a random
    // factor, so the small and large goods of an item are derived, not listed.
    const char *cn; const char *en; QVector<int> materials; Shape shape;
    double l, w, h, net;
};
struct Second { const char *cn; QVector<Item> items; };
struct Top { const char *cn; QVector<Second> seconds; };
// A function-local static, built on first call. categories() walks it depth first and numbers keys
// and codes in that order, so reordering or inserting entries changes every Kinds key and code
// after that point.
const QVector<Top> &categoryTree()
{
    using S = Shape;
    static const QVector<Top> tree = {
        {"家居用品", {{"收纳整理", {{"收纳盒", "STORAGE BOX", {0, 1, 8}, S::Box, 30, 20, 15, 0.4},
                                   {"收纳篮", "STORAGE BASKET", {0, 8, 11, 12}, S::Basket, 28, 20, 14, 0.3},
                                   {"衣架", "HANGER", {0, 7, 6, 8}, S::Hanger, 42, 22, 1, 0.08}}},
                      {"浴室用品", {{"皂盒", "SOAP DISH", {9, 0, 4}, S::SoapDish, 12, 9, 3, 0.15},
                                   {"牙刷架", "TOOTHBRUSH HOLDER", {9, 0, 8}, S::Tumbler, 8, 8, 11, 0.2},
                                   {"浴帘", "SHOWER CURTAIN", {2, 12}, S::Curtain, 25, 20, 3, 0.5}}},
                      {"家居装饰", {{"相框", "PHOTO FRAME", {7, 14, 10, 8}, S::Frame, 20, 15, 2, 0.3},
                                   {"花瓶", "VASE", {9, 10}, S::Vase, 12, 12, 25, 0.6},
                                   {"挂钟", "WALL CLOCK", {0, 7, 5}, S::Clock, 30, 30, 5, 0.5}}}}},
        {"厨房用品", {{"餐具", {{"餐盘", "PLATE", {9, 4, 8}, S::Plate, 26, 26, 2.5, 0.5},
                               {"汤碗", "SOUP BOWL", {9, 4}, S::Bowl, 16, 16, 7, 0.35},
                               {"筷子", "CHOPSTICKS", {8, 7, 4}, S::Chopsticks, 24, 1.5, 1, 0.03}}},
                      {"厨具", {{"砧板", "CUTTING BOARD", {8, 7, 1}, S::Board, 36, 25, 2, 0.9},
                               {"锅铲", "TURNER", {4, 7, 0}, S::Turner, 33, 8, 2, 0.12},
                               {"打蛋器", "WHISK", {4}, S::Whisk, 27, 6, 6, 0.1}}},
                      {"杯壶", {{"保温杯", "VACUUM CUP", {4}, S::Flask, 7, 7, 22, 0.3},
                               {"马克杯", "MUG", {9, 10}, S::Mug, 12, 8.5, 10, 0.35},
                               {"水壶", "KETTLE", {4, 10, 6}, S::Kettle, 22, 16, 22, 0.9}}}}},
        {"五金工具", {{"手动工具", {{"螺丝刀", "SCREWDRIVER", {5, 4}, S::Screwdriver, 20, 3, 3, 0.1},
                                   {"扳手", "WRENCH", {5, 4}, S::Wrench, 20, 5, 1.5, 0.2},
                                   {"钳子", "PLIERS", {5, 4}, S::Pliers, 18, 6, 2, 0.25}}},
                      {"园艺工具", {{"花铲", "TROWEL", {5, 6, 0}, S::Trowel, 30, 9, 4, 0.2},
                                   {"修枝剪", "PRUNER", {4, 5}, S::Pruner, 21, 6, 2, 0.25},
                                   {"喷壶", "WATERING CAN", {0, 1, 6}, S::WateringCan, 35, 14, 25, 0.4}}}}},
        {"玩具礼品", {{"益智玩具", {{"积木", "BUILDING BLOCKS", {7, 3}, S::Blocks, 25, 18, 8, 0.6},
                                   {"拼图", "PUZZLE", {13, 7}, S::Puzzle, 30, 22, 5, 0.4},
                                   {"魔方", "MAGIC CUBE", {3}, S::Cube, 6, 6, 6, 0.09}}},
                      {"节日礼品", {{"圣诞摆件", "CHRISTMAS ORNAMENT", {14, 10, 7}, S::Ornament, 8, 8, 9, 0.05},
                                   {"礼品盒", "GIFT BOX", {13, 5}, S::GiftBox, 20, 20, 10, 0.2},
                                   {"彩灯", "STRING LIGHTS", {0, 2, 3, 6}, S::Lights, 15, 12, 6, 0.3}}}}},
        {"文具办公", {{"书写工具", {{"中性笔", "GEL PEN", {0, 3}, S::Pen, 14, 1.2, 1.2, 0.01},
                                   {"铅笔", "PENCIL", {7}, S::Pencil, 17.5, 0.8, 0.8, 0.005},
                                   {"荧光笔", "HIGHLIGHTER", {0, 1}, S::Highlighter, 12, 2, 1.5, 0.012}}},
                      {"桌面文具", {{"笔筒", "PEN HOLDER", {8, 5, 0, 7}, S::Tumbler, 8, 8, 10, 0.15},
                                   {"文件架", "FILE RACK", {5, 0, 8}, S::FileRack, 25, 18, 20, 0.6},
                                   {"订书机", "STAPLER", {5, 3}, S::Stapler, 14, 4, 6, 0.2}}}}},
        {"户外运动", {{"露营用品", {{"折叠椅", "FOLDING CHAIR", {6, 12, 5}, S::Chair, 80, 50, 8, 2.5},
                                   {"野餐垫", "PICNIC MAT", {12, 11}, S::Mat, 30, 20, 6, 0.5},
                                   {"帐篷灯", "TENT LAMP", {3, 6, 0}, S::Lantern, 10, 10, 18, 0.25}}},
                      {"健身器材", {{"跳绳", "JUMP ROPE", {2, 0}, S::Rope, 20, 10, 4, 0.2},
                                   {"瑜伽垫", "YOGA MAT", {2, 11}, S::YogaMat, 61, 14, 14, 1.0},
                                   {"哑铃", "DUMBBELL", {5, 2}, S::Dumbbell, 22, 9, 9, 2.0}}}}}};
    return tree;
}
// The grade index 0 to 2 also selects the size factor in goods(): 0.8, 1.0 or 1.25.
const char *const kGrades[][2] = {{"小号", "SMALL"}, {"中号", "MEDIUM"}, {"大号", "LARGE"}};

// fixedTables() stores these lists as ready texts for the Delivery, Validity, Packings, Qualitys
// and Remark columns of the Pellor document, and sheets() draws one of each for every sheet head.
const QStringList kDeliveries = {
    QStringLiteral("收到订单及定金后35天内交货"), QStringLiteral("确认样品后45天交货"),
    QStringLiteral("节前10天交货，可分批出运"), QStringLiteral("现货，3天内可发货")};
const QStringList kValidities = {QStringLiteral("报价30天内有效"), QStringLiteral("报价有效期至本月底"),
                                 QStringLiteral("原材料价格波动超过5%时需重新报价")};
const QStringList kPackings = {
    QStringLiteral("每个入PE袋，12个入一内盒，48个入一五层瓦楞纸箱，箱外刷唛"),
    QStringLiteral("彩盒包装，外箱为五层出口标准纸箱，箱内加隔板"),
    QStringLiteral("吸塑卡包装，6个一中盒，72个一外箱")};
const QStringList kQualities = {
    QStringLiteral("按确认样品生产，大货须符合欧盟REACH标准"),
    QStringLiteral("材料须环保无毒，通过美国FDA食品接触测试"),
    QStringLiteral("颜色以确认色卡为准，允许轻微色差")};
const QStringList kRemarks = {
    QStringLiteral("请于三个工作日内回复报价"), QStringLiteral("请同时提供样品两套"),
    QStringLiteral("价格请注明是否含税含运费"), QStringLiteral("如有新款请一并推荐")};
const QStringList kSummaries = {QStringLiteral("春季新品询价"), QStringLiteral("秋交会样品询价"),
                                QStringLiteral("老客户返单询价"), QStringLiteral("圣诞货询价"),
                                QStringLiteral("超市促销款询价")};

// A customer's Ffirm key is its position plus one, and its full name adds " CO., LTD.".
// fixedTables() reads kCountries by the same index, so the two lists must keep equal lengths.
const QStringList kCustomers = {
    QStringLiteral("NORDHAUS"), QStringLiteral("BLUEWAVE"), QStringLiteral("SUNCREST"),
    QStringLiteral("MAPLELEAF"), QStringLiteral("KOALA HOME"), QStringLiteral("RIVIERA"),
    QStringLiteral("DUTCH BAZAR"), QStringLiteral("TOKAI TRADING"), QStringLiteral("LIBERTY GOODS"),
    QStringLiteral("ALPINE LIVING"), QStringLiteral("CASA BELLA"), QStringLiteral("GULF STAR")};
const QStringList kCountries = {QStringLiteral("德国"), QStringLiteral("美国"), QStringLiteral("英国"),
                                QStringLiteral("加拿大"), QStringLiteral("澳大利亚"), QStringLiteral("法国"),
                                QStringLiteral("荷兰"), QStringLiteral("日本"), QStringLiteral("美国"),
                                QStringLiteral("瑞士"), QStringLiteral("意大利"), QStringLiteral("阿联酋")};

// ---------------------------------------------------------------------------

class Rng {
public:
    // Wraps the single engine of a run. Every draw of the generator goes through it, so adding or
    // removing a draw anywhere shifts all later values. The distribution algorithms belong to the
    // standard library, so a given seed reproduces the data only with the same library.
    explicit Rng(quint32 seed) : m_gen(seed) {}
    // Both bounds are included, and lo must not exceed hi.
    int range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_gen); }   // inclusive
    double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(m_gen); }
    // real(0, 1) lies in [0, 1), so chance(0) is never true and chance(1) is always true.
    bool chance(double p) { return real(0, 1) < p; }
    // Works on any container or C array that has std::size and operator[]. The container must not
    // be empty. Callers that pass a temporary std::array copy the value out in the same
    // expression.
    template <typename C> const auto &pick(const C &c) { return c[range(0, int(std::size(c)) - 1)]; }
    quint32 raw() { return m_gen(); }
    // A GUID in the braced upper-case text form, drawn from the seed.
    QString guid()
    {
        // Four 32-bit draws make up the 128 bits. Bits 12 to 15 of the second word become the
        // first digit of the third group, and the top two bits of the third word lead the fourth
        // group, after the 8-4-4-4-12 split below.
        quint32 w[4] = {raw(), raw(), raw(), raw()};
        w[1] = (w[1] & 0xFFFF0FFFu) | 0x00004000u;   // version 4
        w[2] = (w[2] & 0x3FFFFFFFu) | 0x80000000u;   // variant
        const QString hex = QStringLiteral("%1%2%3%4")
                                .arg(w[0], 8, 16, QLatin1Char('0')).arg(w[1], 8, 16, QLatin1Char('0'))
                                .arg(w[2], 8, 16, QLatin1Char('0')).arg(w[3], 8, 16, QLatin1Char('0'))
                                .toUpper();
        return QStringLiteral("{%1-%2-%3-%4-%5}")
            .arg(hex.mid(0, 8), hex.mid(8, 4), hex.mid(12, 4), hex.mid(16, 4), hex.mid(20, 12));
    }

private:
    std::mt19937 m_gen;
};

// The company numbers its goods "JT" + number (switch 115 holds the prefix); goods
// taken over from an older catalogue, every fourth, kept their bare number. So the
// goods picker meets both: "10004" as it is, "10001" found as "JT10001".
QString demoGoodsNo(int i)
{
    return i % 4 == 0 ? QString::number(10000 + i) : QStringLiteral("JT%1").arg(10000 + i);
}

// std::round takes halves away from zero, so round2(3.456) is 3.46 and round1(12.34) is 12.3.
double round1(double v) { return std::round(v * 10.0) / 10.0; }
double round2(double v) { return std::round(v * 100.0) / 100.0; }
double round3(double v) { return std::round(v * 1000.0) / 1000.0; }

struct Box { double l, w, h; };

// n pieces of l x w x h laid out in the grid that needs the least board.
Box arrange(int n, double l, double w, double h)
{
    // This fallback survives only when n is below 1, because then no grid is tried.
    Box best{l * n, w, h};
    double bestArea = -1;
    // a pieces lie along l and b along w, and the rest are stacked along h. Only grids where a and
    // b divide the count exactly are tried.
    for (int a = 1; a <= n; ++a) {
        if (n % a)
            continue;
        for (int b = 1; b <= n / a; ++b) {
            if ((n / a) % b)
                continue;
            const Box x{a * l, b * w, double(n / a / b) * h};
            // The three face areas make half the box surface, which stands for the board the box
            // needs. Ties keep the grid found first. For 12 cubes of 2 cm, a=1, b=3 gives 2x6x8
            // (76), then a=2, b=2 gives 4x4x6 (64), and later grids of 64 do not replace it.
            const double area = x.l * x.w + x.l * x.h + x.w * x.h;
            if (bestArea < 0 || area < bestArea) {
                best = x;
                bestArea = area;
            }
        }
    }
    return best;
}

// A count packers use, at most n.
int niceCount(int n)
{
    // Returns the largest listed count not above n: 50 gives 48, 7 gives 6 and 500 gives 144. Zero
    // or a negative n gives 1.
    static const int counts[] = {1, 2, 3, 4, 6, 8, 10, 12, 16, 20, 24, 30, 36, 40, 48, 60, 72, 96, 120, 144};
    int best = 1;
    for (int c : counts)
        if (c <= n)
            best = c;
    return best;
}

QString personName(Rng &r)
{
    return r.pick(kSurnames) + r.pick(kGivenNames);
}

QString phone(Rng &r, const QString &area)
{
    // Gives, for example, "0574-8xxxxxxx" with an eight-digit number starting 81 to 89. An empty
    // area leaves just "-" and the number.
    return QStringLiteral("%1-%2").arg(area).arg(r.range(81000000, 89999999));
}

// The colour a goods of kColors shows in its picture ("混色" several).
QColor goodsColour(int color)
{
    // Parallel to kColors by position; the entry for key k is colours[k - 1].
    static const QColor colours[] = {
        QColor(0xd3, 0x2f, 0x2f), QColor(0x1e, 0x5b, 0xc6), QColor(0xfa, 0xfa, 0xf7), QColor(0x2a, 0x2a, 0x2a),
        QColor(0xf2, 0xc2, 0x00), QColor(0x2e, 0x9d, 0x3a), QColor(0xf0, 0x62, 0x92), QColor(0x7b, 0x3f, 0xb0),
        QColor(0xf5, 0x7c, 0x00), QColor(0x8a, 0x8f, 0x95), QColor(0xc4, 0xca, 0xd0), QColor(0xd4, 0xa0, 0x17),
        QColor(0x79, 0x50, 0x32), QColor(0xbf, 0xe3, 0xee), QColor(0xe5, 0x39, 0x35)};
    // Takes a colour key, not an index. The clamp makes key 0 or below draw as the first colour
    // and keys above fifteen as the last.
    return colours[qBound(1, color, int(std::size(colours))) - 1];
}

// The outline of a kind of goods in a 100 x 100 box, with the painter's pen and
// brush; `detail` is a second brush for handles, caps and the like.
void drawShape(QPainter &p, Shape shape, const QBrush &detail)
{
    // The body brush is saved here, because several cases switch to no brush or to the detail
    // brush and must return to the body brush afterwards.
    const QBrush body = p.brush();
    // Draws a closed polygon through the points in order. It needs at least one point, because the
    // first point is the moveTo.
    auto path = [&p](std::initializer_list<QPointF> points) {
        QPainterPath pp;
        auto it = points.begin();
        pp.moveTo(*it);
        for (++it; it != points.end(); ++it)
            pp.lineTo(*it);
        pp.closeSubpath();
        p.drawPath(pp);
    };
    // Every case draws in a 100 x 100 box with y growing downward. The caller's transform scales
    // and turns that box, so the coordinates here never depend on the picture size.
    switch (shape) {
    case Shape::Box:
        p.drawRect(QRectF(15, 38, 70, 48));
        p.drawRect(QRectF(11, 28, 78, 12));
        p.drawLine(QPointF(40, 55), QPointF(60, 55));
        break;
    case Shape::Basket:
        path({{12, 36}, {88, 36}, {78, 86}, {22, 86}});
        for (int x = 28; x <= 72; x += 11)
            p.drawLine(QPointF(x, 40), QPointF(x + (x - 50) * 0.1, 82));
        p.drawLine(QPointF(16, 52), QPointF(84, 52));
        p.drawLine(QPointF(19, 68), QPointF(81, 68));
        break;
    case Shape::Hanger: {
        p.setBrush(Qt::NoBrush);
        QPainterPath hook;
        hook.moveTo(50, 40);
        hook.lineTo(50, 30);
        // QPainterPath angles are in degrees. The drawArc calls further down take sixteenths of a
        // degree, which is why they multiply by 16.
        hook.arcTo(QRectF(42, 14, 16, 16), 270, 240);
        p.drawPath(hook);
        p.setBrush(body);
        path({{50, 38}, {92, 72}, {90, 78}, {10, 78}, {8, 72}});
        // The triangular opening is filled with the pen colour made three times lighter, so it
        // reads as a hole in dark hangers.
        p.setBrush(p.pen().color().lighter(300));
        path({{50, 47}, {80, 70}, {20, 70}});
        break;
    }
    case Shape::SoapDish:
        p.drawRoundedRect(QRectF(12, 50, 76, 22), 11, 11);
        p.setBrush(detail);
        p.drawRoundedRect(QRectF(24, 40, 52, 16), 8, 8);
        break;
    case Shape::Tumbler:
        // A tapered cup, its rim ellipse, and two sticks in the detail brush poking out of the
        // top. Both toothbrush holders and pen holders use this shape.
        path({{28, 22}, {72, 22}, {68, 88}, {32, 88}});
        p.drawEllipse(QRectF(28, 17, 44, 10));
        p.setBrush(detail);
        p.drawRect(QRectF(40, 8, 4, 16));
        p.drawRect(QRectF(54, 11, 4, 13));
        break;
    case Shape::Curtain:
        p.drawRect(QRectF(18, 16, 64, 74));
        // Vertical pleats every 8 units, from 26 to 74.
        for (int x = 26; x < 82; x += 8)
            p.drawLine(QPointF(x, 18), QPointF(x, 88));
        p.setBrush(detail);
        p.drawRect(QRectF(10, 10, 80, 4));
        break;
    case Shape::Frame:
        p.drawRect(QRectF(18, 14, 64, 76));
        p.setBrush(detail);
        p.drawRect(QRectF(28, 24, 44, 56));
        // Four strokes form a mountain line, so the frame reads as holding a photo.
        p.drawLine(QPointF(32, 74), QPointF(46, 56));
        p.drawLine(QPointF(46, 56), QPointF(56, 68));
        p.drawLine(QPointF(56, 68), QPointF(62, 62));
        p.drawLine(QPointF(62, 62), QPointF(69, 74));
        break;
    case Shape::Vase: {
        QPainterPath v;
        v.moveTo(40, 10);
        v.lineTo(60, 10);
        // The two halves of the outline mirror each other about x = 50: neck, shoulder, belly,
        // base, then back up.
        v.cubicTo(60, 26, 56, 30, 58, 36);
        v.cubicTo(86, 50, 82, 82, 62, 92);
        v.lineTo(38, 92);
        v.cubicTo(18, 82, 14, 50, 42, 36);
        v.cubicTo(44, 30, 40, 26, 40, 10);
        p.drawPath(v);
        break;
    }
    case Shape::Clock:
        p.drawEllipse(QRectF(12, 12, 76, 76));
        p.setBrush(detail);
        p.drawEllipse(QRectF(20, 20, 60, 60));
        for (int h = 0; h < 12; ++h) {
            // The ticks step 30 degrees per hour. x uses sine and y minus cosine, so hour 0 sits
            // at the top because y grows downward.
            const double a = h * M_PI / 6;
            p.drawLine(QPointF(50 + 24 * std::sin(a), 50 - 24 * std::cos(a)),
                       QPointF(50 + 28 * std::sin(a), 50 - 28 * std::cos(a)));
        }
        p.drawLine(QPointF(50, 50), QPointF(50, 30));
        p.drawLine(QPointF(50, 50), QPointF(64, 56));
        break;
    case Shape::Plate:
        p.drawEllipse(QRectF(8, 34, 84, 40));
        p.setBrush(detail);
        p.drawEllipse(QRectF(24, 42, 52, 24));
        break;
    case Shape::Bowl: {
        QPainterPath b;
        b.moveTo(10, 40);
        b.cubicTo(12, 80, 88, 80, 90, 40);
        b.closeSubpath();
        p.drawPath(b);
        // The rim ellipse is drawn over the bowl's curve, and the rectangle below is its foot.
        p.drawEllipse(QRectF(10, 33, 80, 14));
        p.drawRect(QRectF(38, 72, 24, 8));
        break;
    }
    case Shape::Chopsticks:
        path({{20, 90}, {24, 91}, {62, 10}, {59, 9}});
        path({{32, 92}, {36, 92}, {80, 14}, {77, 12}});
        break;
    case Shape::Board: {
        QPainterPath b;
        // With the default odd-even fill, the ellipse added to the same path as the board is left
        // unfilled and shows as the hanging hole.
        b.addRoundedRect(QRectF(10, 26, 80, 56), 10, 10);
        b.addEllipse(QRectF(74, 34, 8, 8));
        p.drawPath(b);
        break;
    }
    case Shape::Turner:
        p.drawRoundedRect(QRectF(14, 12, 34, 32), 4, 4);
        for (int x = 22; x <= 40; x += 6)
            p.drawLine(QPointF(x, 18), QPointF(x, 38));
        p.setBrush(detail);
        path({{36, 44}, {42, 44}, {86, 90}, {80, 92}});
        break;
    case Shape::Whisk:
        p.setBrush(Qt::NoBrush);
        for (int k = 0; k < 4; ++k)
            p.drawEllipse(QRectF(30 + k * 4, 8, 40 - k * 8, 58));
        p.setBrush(detail);
        p.drawRoundedRect(QRectF(44, 62, 12, 30), 5, 5);
        break;
    case Shape::Flask:
        p.drawRoundedRect(QRectF(32, 22, 36, 70), 8, 8);
        p.setBrush(detail);
        p.drawRoundedRect(QRectF(34, 8, 32, 16), 4, 4);
        p.drawLine(QPointF(32, 40), QPointF(68, 40));
        break;
    case Shape::Mug: {
        p.drawRect(QRectF(18, 24, 50, 62));
        p.drawEllipse(QRectF(18, 19, 50, 10));
        QPainterPath h;
        // Two ellipses in one path: by the odd-even fill, the inner one becomes the hole of the
        // handle ring.
        h.addEllipse(QRectF(60, 36, 28, 36));
        h.addEllipse(QRectF(66, 44, 16, 20));
        p.drawPath(h);
        break;
    }
    case Shape::Kettle: {
        QPainterPath k;
        k.moveTo(22, 88);
        k.lineTo(78, 88);
        k.cubicTo(82, 60, 74, 36, 64, 32);
        k.lineTo(36, 32);
        k.cubicTo(26, 36, 18, 60, 22, 88);
        p.drawPath(k);
        // The spout polygon, followed by an unfilled arc for the handle over the lid.
        path({{24, 58}, {6, 34}, {10, 30}, {28, 48}});
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(30, 10, 40, 40), 0, 180 * 16);
        p.setBrush(detail);
        p.drawEllipse(QRectF(44, 26, 12, 8));
        break;
    }
    case Shape::Screwdriver:
        p.drawRoundedRect(QRectF(8, 40, 38, 20), 8, 8);
        for (int x = 16; x <= 38; x += 7)
            p.drawLine(QPointF(x, 43), QPointF(x, 57));
        p.setBrush(detail);
        path({{46, 47}, {84, 47}, {92, 50}, {84, 53}, {46, 53}});
        break;
    case Shape::Wrench: {
        QPainterPath w;
        w.addRoundedRect(QRectF(26, 44, 52, 12), 5, 5);
        w.addEllipse(QRectF(6, 34, 30, 32));
        w.addEllipse(QRectF(70, 36, 24, 28));
        QPainterPath jaw;
        jaw.addRect(QRectF(0, 44, 20, 12));
        QPainterPath ring;
        ring.addEllipse(QRectF(76, 42, 12, 16));
        // simplified() merges the overlapping shaft and heads into one outline before the
        // subtraction. The jaw rectangle opens the left head, and the ring makes the hole of the
        // right one.
        p.drawPath(w.simplified().subtracted(jaw).subtracted(ring));
        break;
    }
    case Shape::Pliers: {
        // Two jaws with their teeth, the pivot, and handles in grips.
        path({{49, 50}, {42, 30}, {46, 10}, {50, 10}, {50, 50}});
        path({{51, 50}, {50, 10}, {54, 10}, {58, 30}});
        for (int y = 16; y <= 36; y += 5)
            p.drawLine(QPointF(47, y), QPointF(53, y));
        path({{47, 50}, {53, 50}, {34, 64}, {30, 60}});
        path({{53, 50}, {47, 50}, {66, 64}, {70, 60}});
        p.setBrush(detail);
        QPainterPath left, right;
        left.moveTo(30, 60);
        left.cubicTo(24, 70, 20, 82, 18, 92);
        left.lineTo(26, 94);
        left.cubicTo(28, 82, 30, 72, 35, 64);
        left.closeSubpath();
        right.moveTo(70, 60);
        right.cubicTo(76, 70, 80, 82, 82, 92);
        right.lineTo(74, 94);
        right.cubicTo(72, 82, 70, 72, 65, 64);
        right.closeSubpath();
        p.drawPath(left);
        p.drawPath(right);
        p.setBrush(body);
        p.drawEllipse(QRectF(45, 44, 10, 10));
        break;
    }
    case Shape::Trowel: {
        QPainterPath b;
        b.moveTo(50, 8);
        b.cubicTo(74, 24, 72, 50, 64, 58);
        b.lineTo(36, 58);
        b.cubicTo(28, 50, 26, 24, 50, 8);
        p.drawPath(b);
        p.setBrush(detail);
        p.drawRect(QRectF(47, 58, 6, 8));
        p.drawRoundedRect(QRectF(42, 66, 16, 28), 6, 6);
        break;
    }
    case Shape::Pruner: {
        // A straight blade against a hooked anvil, long handles below the pivot.
        path({{49, 48}, {43, 22}, {46, 8}, {53, 20}, {54, 46}});
        QPainterPath anvil;
        anvil.moveTo(53, 46);
        anvil.cubicTo(68, 36, 68, 18, 57, 12);
        anvil.lineTo(55, 18);
        anvil.cubicTo(61, 24, 59, 36, 51, 42);
        anvil.closeSubpath();
        p.drawPath(anvil);
        p.setBrush(detail);
        path({{47, 50}, {24, 90}, {32, 93}, {53, 54}});
        path({{53, 50}, {76, 90}, {68, 93}, {47, 54}});
        p.drawEllipse(QRectF(45, 44, 10, 10));
        break;
    }
    case Shape::WateringCan:
        p.drawRoundedRect(QRectF(30, 40, 44, 48), 6, 6);
        path({{34, 70}, {8, 30}, {14, 26}, {36, 56}});
        p.setBrush(detail);
        // The rose at the spout tip uses the detail brush. The arc that follows runs from -90
        // degrees through 180, drawing the handle on the right side.
        p.drawEllipse(QRectF(4, 20, 16, 12));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(50, 26, 40, 44), -90 * 16, 180 * 16);
        break;
    case Shape::Blocks:
        p.drawRect(QRectF(12, 62, 30, 26));
        p.drawRect(QRectF(46, 62, 30, 26));
        p.setBrush(detail);
        p.drawRect(QRectF(28, 34, 32, 28));
        // The triangle on top of the detail cube finishes the block tower.
        path({{44, 8}, {62, 34}, {26, 34}});
        break;
    case Shape::Puzzle: {
        QPainterPath pz;
        pz.addRect(QRectF(20, 28, 52, 52));
        pz.addEllipse(QRectF(38, 14, 16, 16));
        pz.addEllipse(QRectF(70, 46, 16, 16));
        QPainterPath notch;
        notch.addEllipse(QRectF(38, 72, 16, 16));
        // The two knobs merge with the square, and the notch at the bottom is cut out of the
        // merged outline.
        p.drawPath(pz.simplified().subtracted(notch));
        break;
    }
    case Shape::Cube: {
        path({{50, 10}, {86, 28}, {50, 46}, {14, 28}});
        p.setBrush(detail);
        path({{14, 28}, {50, 46}, {50, 90}, {14, 72}});
        // The right face uses the body colour through darker(130), so the three faces of the cube
        // show three shades.
        p.setBrush(body.color().darker(130));
        path({{50, 46}, {86, 28}, {86, 72}, {50, 90}});
        for (int k = 1; k < 3; ++k) {
            // t takes the values 1/3 and 2/3, cutting each visible face into a 3 x 3 grid.
            const double t = k / 3.0;
            p.drawLine(QPointF(14, 28 + 44 * t), QPointF(50, 46 + 44 * t));
            p.drawLine(QPointF(50, 46 + 44 * t), QPointF(86, 28 + 44 * t));
            p.drawLine(QPointF(14 + 36 * t, 28 + 18 * t), QPointF(14 + 36 * t, 72 + 18 * t));
            p.drawLine(QPointF(50 + 36 * t, 46 - 18 * t), QPointF(50 + 36 * t, 90 - 18 * t));
        }
        break;
    }
    case Shape::Ornament:
        p.drawEllipse(QRectF(18, 26, 64, 64));
        p.setBrush(detail);
        p.drawRect(QRectF(42, 18, 16, 10));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(45, 8, 10, 10));
        // A 140-degree arc starting at 200 degrees draws a shine line across the ball.
        p.drawArc(QRectF(26, 40, 48, 20), 200 * 16, 140 * 16);
        break;
    case Shape::GiftBox:
        p.drawRect(QRectF(16, 40, 68, 50));
        p.drawRect(QRectF(12, 30, 76, 12));
        p.setBrush(detail);
        p.drawRect(QRectF(45, 30, 10, 60));
        p.drawEllipse(QRectF(30, 16, 20, 14));
        p.drawEllipse(QRectF(50, 16, 20, 14));
        break;
    case Shape::Lights: {
        p.setBrush(Qt::NoBrush);
        QPainterPath wire;
        wire.moveTo(6, 30);
        wire.cubicTo(30, 60, 70, 60, 94, 30);
        p.drawPath(wire);
        p.setBrush(body);
        for (int k = 1; k < 6; ++k) {
            // pointAtPercent takes a fraction of the path's length, so five bulbs hang at even
            // sixths of the wire, each 4 units below it on a short cord.
            const QPointF at = wire.pointAtPercent(k / 6.0);
            p.drawEllipse(QRectF(at.x() - 5, at.y() + 4, 10, 16));
            p.drawLine(at, at + QPointF(0, 4));
        }
        break;
    }
    case Shape::Pen:
        p.drawRoundedRect(QRectF(10, 44, 66, 12), 5, 5);
        p.setBrush(detail);
        path({{76, 45}, {90, 50}, {76, 55}});
        p.drawRect(QRectF(18, 40, 30, 4));
        break;
    case Shape::Pencil:
        path({{8, 44}, {74, 44}, {74, 56}, {8, 56}});
        p.drawLine(QPointF(8, 50), QPointF(74, 50));
        p.setBrush(detail);
        path({{74, 44}, {92, 50}, {74, 56}});
        p.setBrush(QColor(0xe8, 0x9b, 0xa8));
        p.drawRect(QRectF(2, 44, 6, 12));
        break;
    case Shape::Highlighter:
        p.drawRoundedRect(QRectF(10, 40, 60, 20), 6, 6);
        p.setBrush(detail);
        p.drawRect(QRectF(70, 42, 12, 16));
        path({{82, 44}, {92, 48}, {92, 52}, {82, 56}});
        break;
    case Shape::FileRack:
        for (int k = 0; k < 3; ++k)
            path({{14.0 + k * 22, 88}, {30.0 + k * 22, 88}, {44.0 + k * 22, 20}, {28.0 + k * 22, 20}});
        p.setBrush(detail);
        p.drawRect(QRectF(10, 86, 80, 6));
        break;
    case Shape::Stapler:
        path({{10, 78}, {90, 78}, {90, 88}, {10, 88}});
        p.setBrush(detail);
        path({{14, 76}, {20, 56}, {88, 62}, {86, 76}});
        break;
    case Shape::Chair:
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(22, 92), QPointF(76, 40));
        p.drawLine(QPointF(78, 92), QPointF(26, 40));
        p.drawLine(QPointF(28, 40), QPointF(22, 10));
        p.setBrush(body);
        path({{22, 36}, {80, 36}, {82, 44}, {20, 44}});
        path({{22, 10}, {40, 10}, {44, 36}, {26, 36}});
        break;
    case Shape::Mat: {
        p.drawRect(QRectF(10, 24, 80, 56));
        p.setBrush(detail);
        // Cells where x + y is even get the detail brush, so six of the twelve cells form a
        // checkerboard.
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 3; ++y)
                if ((x + y) % 2 == 0)
                    p.drawRect(QRectF(10 + x * 20, 24 + y * 56.0 / 3, 20, 56.0 / 3));
        break;
    }
    case Shape::Lantern:
        p.drawRoundedRect(QRectF(28, 28, 44, 54), 8, 8);
        p.setBrush(detail);
        p.drawRect(QRectF(24, 82, 52, 8));
        p.drawRect(QRectF(30, 20, 40, 8));
        p.setBrush(Qt::NoBrush);
        // The carrying handle is an unfilled half arc, measured in sixteenths of a degree.
        p.drawArc(QRectF(36, 4, 28, 30), 0, 180 * 16);
        p.drawLine(QPointF(40, 36), QPointF(40, 74));
        p.drawLine(QPointF(60, 36), QPointF(60, 74));
        break;
    case Shape::Rope: {
        p.setBrush(Qt::NoBrush);
        QPainterPath r;
        r.moveTo(20, 40);
        // One cubic curve hangs between the two handles drawn after it.
        r.cubicTo(20, 100, 80, 100, 80, 40);
        p.drawPath(r);
        p.setBrush(detail);
        p.drawRoundedRect(QRectF(14, 10, 12, 32), 5, 5);
        p.drawRoundedRect(QRectF(74, 10, 12, 32), 5, 5);
        break;
    }
    case Shape::YogaMat:
        // The rolled end of the mat is an ellipse over the left side of the body, and its inner
        // roll is in the detail brush.
        p.drawRect(QRectF(26, 20, 60, 60));
        p.drawEllipse(QRectF(12, 20, 28, 60));
        p.setBrush(detail);
        p.drawEllipse(QRectF(20, 38, 12, 24));
        p.drawLine(QPointF(50, 20), QPointF(50, 80));
        break;
    case Shape::Dumbbell:
        // The bar is drawn first in the detail brush, so the plates drawn after it in the body
        // brush cover its ends.
        p.setBrush(detail);
        p.drawRect(QRectF(20, 46, 60, 8));
        p.setBrush(body);
        p.drawRoundedRect(QRectF(10, 26, 14, 48), 3, 3);
        p.drawRoundedRect(QRectF(22, 32, 8, 36), 2, 2);
        p.drawRoundedRect(QRectF(76, 26, 14, 48), 3, 3);
        p.drawRoundedRect(QRectF(70, 32, 8, 36), 2, 2);
        break;
    }
}

// A goods picture: the outline of its kind of goods, drawn in the goods' colour
// on a light ground, with its number below. `view` turns it a little for the
// other views of the gallery.
QByteArray drawPicture(Shape shape, int color, const QString &label, int w, int h, int view = 0)
{
    // The image has no alpha, so the ground gradient is filled over the whole rectangle before
    // anything else is drawn.
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient ground(0, 0, 0, h);
    ground.setColorAt(0, QColor(0xfb, 0xfb, 0xfa));
    ground.setColorAt(1, QColor(0xe6, 0xe6, 0xe3));
    p.fillRect(img.rect(), ground);
    p.setRenderHint(QPainter::Antialiasing);

    const QColor c = goodsColour(color);
    // Goods lighter than 200 get a fixed grey outline, so a white or clear item still shows an
    // edge on the light ground.
    const bool light = c.lightness() > 200;
    QBrush brush(c);
    // The key equal to the number of colours is the last one, 混色. Its gradient runs across the
    // 100-unit drawing box, because brush coordinates follow the painter's transform.
    if (color == int(std::size(kColors))) {   // 混色: several colours
        QLinearGradient mixed(0, 0, 100, 100);
        mixed.setColorAt(0, QColor(0xe5, 0x39, 0x35));
        mixed.setColorAt(0.35, QColor(0xf2, 0xc2, 0x00));
        mixed.setColorAt(0.7, QColor(0x2e, 0x9d, 0x3a));
        mixed.setColorAt(1, QColor(0x1e, 0x5b, 0xc6));
        brush = QBrush(mixed);
    }
    // darker(100) returns the colour unchanged, so goods with lightness under 60 keep their own
    // colour as the outline, and their detail gets a fixed grey.
    const QColor outline = light ? QColor(0x70, 0x70, 0x70) : c.darker(c.lightness() < 60 ? 100 : 160);
    const QColor detail = light ? c.darker(115) : c.lightness() < 60 ? QColor(0x66, 0x66, 0x66) : c.lighter(135);

    // The drawing takes the top of the picture, the number the bottom line.
    const double side = qMin(double(w), h * 0.8);
    p.save();
    p.translate((w - side) / 2, h * 0.02);
    p.scale(side / 100.0, side / 100.0);
    // Turns the drawing about its centre at (50, 50). Odd views are mirrored and turned -12
    // degrees, even views turned 10 degrees, and both shrink to 0.9.
    if (view) {
        p.translate(50, 50);
        p.rotate(view % 2 ? -12 : 10);
        p.scale(view % 2 ? -0.9 : 0.9, 0.9);
        p.translate(-50, -50);
    }
    p.setPen(QPen(outline, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(brush);
    drawShape(p, shape, QBrush(detail));
    p.restore();

    QFont f = p.font();
    // The text is a tenth of the height with an 8-pixel floor: a 64-pixel picture gets 8 px and a
    // 160-pixel picture 16 px.
    f.setPixelSize(qMax(8, h / 10));
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0x33, 0x33, 0x33));
    p.drawText(QRectF(0, h * 0.8, w, h * 0.2), Qt::AlignCenter, label);
    p.end();

    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // Encodes the image as JPEG at quality 80. If writing fails, for example without a JPEG image
    // plugin, a DbError carries the writer's message and ends the run.
    QImageWriter writer(&buf, "jpeg");
    writer.setQuality(80);
    if (!writer.write(img))
        throw db::DbError(QStringLiteral("demo picture: ") + writer.errorString());
    return bytes;
}

// What the generator keeps of a goods to build the documents.
struct GoodsRow {
    // Keys in this row count from 1, and 0 means none. The row's position in Generator::m_goods is
    // id - 1, which samples() relies on.
    int id = 0;
    int supplier = 0;            // 0: none
    QString goodsNo, nGoodsNo, fGoodsNo, cname, ename, setQty, measure, package, remark;
    double unitCost = 0, minQty = 0;
    double l = 0, w = 0, h = 0, net = 0, innerL = 0, innerW = 0, innerH = 0;
    double packL = 0, packW = 0, packH = 0, packNet = 0, packGross = 0, packVolume = 0;
    int innerQty = 0, middleQty = 0, outterQty = 0;
    int unit = 0, color = 0, material = 0, goodsMat = 0, innerMat = 0, middleMat = 0, outterMat = 0;
    Shape shape = Shape::Box;
    QByteArray picture;
};

// fixedTables() fills the name lists in table-key order. name() turns key 0 or an out-of-range key
// into a null variant, which lands as NULL in text columns of the sheet lines.
struct Lookups {
    QVector<QString> unitNames;          // by key - 1
    QVector<QString> colorNames, materialNames, packNames;
    QVariant name(const QVector<QString> &v, int key) const { return key > 0 && key <= v.size() ? QVariant(v[key - 1]) : QVariant(); }
};

// run() calls the private steps in a fixed order. Each step draws from m_r and reads the members
// earlier steps filled, so no step may be called alone or moved before the steps it reads from.
class Generator {
public:
    // The seed fixes the random stream. Without an explicit date, today's date is taken, so the
    // dates of two runs differ while all other values match.
    Generator(db::Connection &c, const DemoOptions &o)
        : m_c(c), m_o(o), m_r(o.seed), m_today(o.today.isValid() ? o.today : QDate::currentDate()) {}

    DemoSummary run(db::Connection *master);

private:
    // Returns 08:00 on the day daysAgo before m_today, plus the minutes. at(3, 90) is 09:30 three
    // days ago, and the callers' 0 to 600 minutes keep times between 08:00 and 18:00.
    QDateTime at(int daysAgo, int minutes) const
    {
        return QDateTime(m_today.addDays(-daysAgo), QTime(8, 0)).addSecs(qint64(minutes) * 60);
    }
    void fixedTables();
    void people();
    void suppliers();
    void categories();
    void goods();
    void galleryThirds();
    void supplierPrices();
    void purchases();
    void quotations();
    void sheets();
    void samples();
    void partCartons();
    void enlistLine(Inserter &ins, int pellor, int indexNo, const GoodsRow *g, bool sampled);

    db::Connection &m_c;
    DemoOptions m_o;
    Rng m_r;
    QDate m_today;
    DemoSummary m_s;
    Lookups m_lk;
    // Filled by people(): the entry at u - 1 holds user u's section key, and 0 for the super user.
    QVector<int> m_sectionOf;            // by user - 1
    QVector<QString> m_supplierCabb, m_supplierContact, m_supplierPay;
    // A supplier's trade index in trades(), read wherever goods must match their factory.
    QVector<int> m_supplierTrade;        // by supplier - 1: index of trades()
    // m_leafKinds and m_leafItems run in parallel: the Kinds key of a leaf and the Item it was
    // built from share an index.
    QVector<int> m_leafKinds;            // third-level category keys
    QVector<Item> m_leafItems;           // the item of each leaf
    QVector<QString> m_leafGrades;
    // Held in id order, so goods id k is m_goods[k - 1]. The per-supplier and per-trade hashes
    // store these indexes, not ids.
    QVector<GoodsRow> m_goods;
    QHash<int, QVector<int>> m_goodsBySupplier;   // supplier -> goods indexes
    QHash<int, QVector<int>> m_goodsByTrade;      // trade -> goods indexes
    QVector<int> m_goodsWithoutSupplier;
    // sampled pairs a line's IndexNo with the goods id, or with 0 for a temporary goods typed by
    // hand.
    struct SheetInfo { int id; int owner; QString quoteNo; int supplier; QVector<QPair<int, int>> sampled; };
    // Filled by sheets() in sheet-key order, so sheet i is m_sheets[i - 1].
    QVector<SheetInfo> m_sheets;
};

void Generator::fixedTables()
{
    Inserter alert(m_c, QStringLiteral("Alert"), {QStringLiteral("Code"), QStringLiteral("Alert"),
                                                 QStringLiteral("Name"), QStringLiteral("BeforeDays")});
    // Values follow the columns Code, Alert, Name and BeforeDays. Switch 115 carries its prefix in
    // Name, and 1001 to 1003 carry their numbers in BeforeDays.
    alert.row({101, false, QStringLiteral("删除单据时直接彻底删除"), 0});
    alert.row({108, true, QStringLiteral("按用户限制可见的产品类别"), 0});
    alert.row({111, true, QStringLiteral("图片按预设尺寸和质量处理"), 0});
    alert.row({115, false, QStringLiteral("JT"), 0});
    alert.row({1001, false, QStringLiteral("图片最大宽度"), 400});
    alert.row({1002, false, QStringLiteral("图片最大高度"), 400});
    alert.row({1003, false, QStringLiteral("JPEG图片质量"), 85});

    Inserter unit(m_c, QStringLiteral("Unit"), {QStringLiteral("Unit"), QStringLiteral("CName"),
                                               QStringLiteral("EName"), QStringLiteral("Usys"),
                                               QStringLiteral("UnitKind")});
    // Unit keys run 1 to 18 in kUnits order, and the matching names are appended at the same time
    // so that unitNames[key - 1] holds each name.
    int key = 0;
    for (const Unit &u : kUnits) {
        unit.row({++key, QString::fromUtf8(u.cn), QString::fromUtf8(u.en), u.usys, u.kind});
        m_lk.unitNames << QString::fromUtf8(u.cn);
    }
    // Each of these tables has a key column named after the table. Keys run 1..n in array order,
    // and the names land in the lookup list in the same order.
    auto simple = [this](const QString &table, const QString &nameCol, const char *const (*rows)[2],
                         int n, QVector<QString> &names) {
        Inserter ins(m_c, table, {table, nameCol, QStringLiteral("EName")});
        for (int i = 0; i < n; ++i) {
            ins.row({i + 1, QString::fromUtf8(rows[i][0]), QString::fromUtf8(rows[i][1])});
            names << QString::fromUtf8(rows[i][0]);
        }
    };
    simple(QStringLiteral("Color"), QStringLiteral("Name"), kColors, int(std::size(kColors)), m_lk.colorNames);
    simple(QStringLiteral("Material"), QStringLiteral("CName"), kMaterials, int(std::size(kMaterials)),
           m_lk.materialNames);
    simple(QStringLiteral("PackMaterial"), QStringLiteral("CName"), kPackMaterials,
           int(std::size(kPackMaterials)), m_lk.packNames);

    Inserter city(m_c, QStringLiteral("City"), {QStringLiteral("Country"), QStringLiteral("CName"),
                                               QStringLiteral("EName"), QStringLiteral("IsPort")});
    // City rows are written without a key column.
    for (const NameCity &c : kCities)
        city.row({QString::fromUtf8(c.country), QString::fromUtf8(c.name), QString::fromUtf8(c.en), c.port});

    Inserter terms(m_c, QStringLiteral("PriceTerms"), {QStringLiteral("Name"), QStringLiteral("Remark")});
    for (const QString &t : kPriceTerms)
        terms.row({t, QString()});

    Inserter curr(m_c, QStringLiteral("Currency"), {QStringLiteral("Code"), QStringLiteral("CName"),
                                                   QStringLiteral("Rate")});
    for (const Curr &c : kCurrencies)
        curr.row({QString::fromUtf8(c.code), QString::fromUtf8(c.name), c.rate});

    Inserter tf(m_c, QStringLiteral("TFDef"), {QStringLiteral("Document"), QStringLiteral("ColumnName"),
                                              QStringLiteral("Text")});
    // Each ready text is stored under the Pellor document and the column it fills.
    const QString doc = QStringLiteral("Pellor");
    for (const QString &t : kPayTerms) tf.row({doc, QStringLiteral("PayTerms"), t});
    for (const QString &t : kDeliveries) tf.row({doc, QStringLiteral("Delivery"), t});
    for (const QString &t : kPackings) tf.row({doc, QStringLiteral("Packings"), t});
    for (const QString &t : kQualities) tf.row({doc, QStringLiteral("Qualitys"), t});
    for (const QString &t : kRemarks) tf.row({doc, QStringLiteral("Remark"), t});

    Inserter cfg(m_c, QStringLiteral("PellorCfg"),
                 {QStringLiteral("fID"), QStringLiteral("Currency"), QStringLiteral("LenUnit"),
                  QStringLiteral("VolUnit"), QStringLiteral("WgtUnit"), QStringLiteral("PackWgtUnit"),
                  QStringLiteral("FromPort"), QStringLiteral("Terms"), QStringLiteral("PayTerms"),
                  QStringLiteral("Updater"), QStringLiteral("LastUpdateTime")});
    // This GUID uses the first four draws of the run, so any draw added before it shifts every
    // later value. The configuration is dated 200 days back at midnight.
    cfg.row({m_r.guid(), QStringLiteral("RMB"), QStringLiteral("厘米"), QStringLiteral("立方米"),
             QStringLiteral("千克"), QStringLiteral("千克"), QStringLiteral("宁波"),
             QStringLiteral("出厂价含税"), QStringLiteral("月结30天"), QStringLiteral("admin"),
             QDateTime(m_today.addDays(-200), QTime(0, 0))});

    Inserter ffirm(m_c, QStringLiteral("Ffirm"), {QStringLiteral("Ffirm"), QStringLiteral("Abbr"),
                                                 QStringLiteral("Name"), QStringLiteral("Country")});
    // Customer keys are 1 to 12, and kCountries is read by the same index.
    for (int i = 0; i < kCustomers.size(); ++i)
        ffirm.row({i + 1, kCustomers[i], kCustomers[i] + QStringLiteral(" CO., LTD."), kCountries[i]});
}

void Generator::people()
{
    Inserter sec(m_c, QStringLiteral("Sections"), {QStringLiteral("Sections"), QStringLiteral("Name")});
    for (int i = 0; i < kSections.size(); ++i)
        sec.row({i + 1, kSections[i]});

    Inserter users(m_c, QStringLiteral("Users"), {QStringLiteral("Users"), QStringLiteral("UserName"),
                                                 QStringLiteral("IsSuper"), QStringLiteral("UserGroup"),
                                                 QStringLiteral("Sections")});
    // At least one user is always written, the super user. Users beyond the named staff are called
    // 用户N.
    const int n = qMax(1, m_o.users);
    for (int u = 1; u <= n; ++u) {
        const QString name = u <= kStaff.size() ? kStaff[u - 1] : QStringLiteral("用户%1").arg(u);
        // User 1 has no section; the others take sections 1, 2, 3 in turn. User 2 gets section 1,
        // user 4 section 3 and user 5 section 1 again.
        const int section = u == 1 ? 0 : 1 + (u - 2) % kSections.size();
        m_sectionOf << section;
        // The super user gets IsSuper, no group and NULL for the section. The others alternate
        // groups in threes: users 2 and 6 get 一组, user 3 gets 二组.
        users.row({u, name, u == 1, u == 1 ? QVariant() : QVariant(kGroups[(u / 3) % 2]),
                   section ? QVariant(section) : QVariant()});
    }
    m_s.users = n;

    // Module-level rights. The last four staff only look (right 1 on inquiry
    // sheets, nothing on goods, suppliers masked); the purchasing section may not
    // delete; everyone else works fully.
    Inserter rights(m_c, QStringLiteral("UsersRights"), {QStringLiteral("Users"), QStringLiteral("Document"),
                                                        QStringLiteral("Rights"), QStringLiteral("Flag")});
    // The super user gets no right rows. With 21 users, users 18 to 21 are viewers, and with five
    // or fewer users every user but the first is one.
    for (int u = 2; u <= n; ++u) {
        const bool viewer = u > n - 4;
        const bool purchasing = m_sectionOf[u - 1] == 3;
        QVector<QPair<int, int>> granted;
        if (viewer) {
            granted = {{DocPellor, 1}, {DocEquote, 1}};
        } else {
            // Right 14 on the Pellor document is left out for the purchasing section; the other
            // five rights are granted.
            for (int r : {1, 2, 4, 5, 14, 15})
                if (!(purchasing && r == 14))
                    granted << qMakePair(int(DocPellor), r);
            granted << qMakePair(int(DocGoods), 1) << qMakePair(int(DocGoods), 2)
                    << qMakePair(int(DocSupplier), 1) << qMakePair(int(DocSample), 1)
                    << qMakePair(int(DocSample), 2) << qMakePair(int(DocEquote), 1);
            if (!purchasing)
                granted << qMakePair(int(DocGoods), 14);
        }
        for (const auto &g : granted)
            rights.row({u, g.first, g.second, true});
        // A right that was withdrawn stays as a row with its flag cleared.
        if (viewer)
            rights.row({u, int(DocPellor), 2, false});
    }
}

void Generator::suppliers()
{
    Inserter firm(m_c, QStringLiteral("Nfirm"),
                  {QStringLiteral("Nfirm"), QStringLiteral("Cabb"), QStringLiteral("Code"), QStringLiteral("Name"),
                   QStringLiteral("Contacter"), QStringLiteral("PayTerms"), QStringLiteral("Tel"),
                   QStringLiteral("Fax"), QStringLiteral("Address"), QStringLiteral("City")});
    Inserter man(m_c, QStringLiteral("NFirmMan"), {QStringLiteral("NFirm"), QStringLiteral("Contacter"),
                                                  QStringLiteral("Position"), QStringLiteral("Tel")});
    const int n = qMax(1, m_o.suppliers);
    const auto &list = trades();
    QSet<QString> used;
    for (int i = 1; i <= n; ++i) {
        // Every trade has its factories: they take turns.
        const int tradeIndex = (i - 1) % int(list.size());
        const Trade &trade = list[tradeIndex];
        const QString tradeName = QString::fromUtf8(trade.name);
        QString word;
        int tries = 0;
        // Draws up to 100 words looking for a name not yet used in this trade. Once all twenty are
        // taken, the loop stops and the name repeats.
        do {
            word = m_r.pick(kFactoryWords);
        } while (used.contains(word + tradeName) && ++tries < 100);
        used.insert(word + tradeName);
        const QString city = trade.towns[m_r.range(0, int(trade.towns.size()) - 1)];
        QString area;
        for (const Town &t : kTowns)
            if (city == QString::fromUtf8(t.name))
                area = QString::fromLatin1(t.area);
        const QString cabb = word + QString::fromUtf8(trade.shortName);
        const QString contact = personName(m_r);
        const QString pay = m_r.pick(kPayTerms);
        // Code pads the key to three digits (N001). The full name joins town, word, trade and
        // 有限公司, and the same area code serves telephone and fax.
        firm.row({i, cabb, QStringLiteral("N%1").arg(i, 3, 10, QLatin1Char('0')),
                  city + QStringLiteral("市") + word + tradeName + QStringLiteral("有限公司"), contact, pay,
                  phone(m_r, area), phone(m_r, area),
                  city + QStringLiteral("市工业区") + QString::number(m_r.range(1, 300)) + QStringLiteral("号"),
                  city});
        m_supplierCabb << cabb;
        m_supplierContact << contact;
        m_supplierPay << pay;
        m_supplierTrade << tradeIndex;
        // The manager contact gets a mobile number: "13" followed by nine digits.
        man.row({i, contact, QStringLiteral("业务经理"), QStringLiteral("13%1").arg(m_r.range(100000000, 999999999))});
        const int more = m_r.range(0, 2);
        for (int k = 0; k < more; ++k)
            man.row({i, personName(m_r), m_r.pick(kPositions), phone(m_r, area)});
    }
    m_s.suppliers = n;
}

void Generator::categories()
{
    Inserter kinds(m_c, QStringLiteral("Kinds"), {QStringLiteral("Kinds"), QStringLiteral("Code"),
                                                 QStringLiteral("CName"), QStringLiteral("EName")});
    int key = 0;
    QVector<int> tops;
    const auto &tree = categoryTree();
    for (int t = 0; t < tree.size(); ++t) {
        // Codes add two digits per level. The second top category is "02", its third group "0203"
        // and that group's second item "020302". Keys count across all levels in the same walk.
        const QString topCode = QStringLiteral("%1").arg(t + 1, 2, 10, QLatin1Char('0'));
        kinds.row({++key, topCode, QString::fromUtf8(tree[t].cn), QVariant()});
        tops << key;
        for (int s = 0; s < tree[t].seconds.size(); ++s) {
            const Second &second = tree[t].seconds[s];
            const QString code2 = topCode + QStringLiteral("%1").arg(s + 1, 2, 10, QLatin1Char('0'));
            kinds.row({++key, code2, QString::fromUtf8(second.cn), QVariant()});
            for (int i = 0; i < second.items.size(); ++i) {
                const QString code3 = code2 + QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
                // Only leaves carry an English name. Upper levels get NULL and are never used by
                // goods.
                kinds.row({++key, code3, QString::fromUtf8(second.items[i].cn),
                           QString::fromUtf8(second.items[i].en)});
                m_leafKinds << key;
                m_leafItems << second.items[i];
            }
        }
    }
    // Which top categories each user may see while switch 108 is on: two or three
    // each; one grant withdrawn (Valid 0) for some.
    Inserter kfu(m_c, QStringLiteral("KindsForUser"), {QStringLiteral("Kinds"), QStringLiteral("Users"),
                                                      QStringLiteral("Valid")});
    // Each user but the first gets two or three distinct top categories, removed from the pool as
    // they are granted. The optional withdrawn row then names a top category the user was not
    // granted.
    for (int u = 2; u <= m_s.users; ++u) {
        QVector<int> pool = tops;
        const int grants = m_r.range(2, 3);
        for (int g = 0; g < grants && !pool.isEmpty(); ++g) {
            const int at = m_r.range(0, int(pool.size()) - 1);
            kfu.row({pool[at], u, true});
            pool.remove(at);
        }
        if (m_r.chance(0.3) && !pool.isEmpty())
            kfu.row({pool[0], u, false});
    }
}

void Generator::goods()
{
    Inserter ins(m_c, QStringLiteral("Goods"),
                 {QStringLiteral("Goods"), QStringLiteral("GoodsNo"), QStringLiteral("NGoodsNo"),
                  QStringLiteral("FGoodsNo"), QStringLiteral("GoodsCName"), QStringLiteral("GoodsEName"),
                  QStringLiteral("UnitCost"), QStringLiteral("GoodsL"), QStringLiteral("GoodsW"),
                  QStringLiteral("GoodsH"), QStringLiteral("GoodsNet"), QStringLiteral("InnerL"),
                  QStringLiteral("InnerW"), QStringLiteral("InnerH"), QStringLiteral("PackL"),
                  QStringLiteral("PackW"), QStringLiteral("PackH"), QStringLiteral("PackNet"),
                  QStringLiteral("PackGross"), QStringLiteral("PackVolume"), QStringLiteral("Package"),
                  QStringLiteral("InnerQty"), QStringLiteral("MiddleQty"), QStringLiteral("OutterQty"),
                  QStringLiteral("SetQty"), QStringLiteral("MinQty"), QStringLiteral("Measure"),
                  QStringLiteral("NullField1"), QStringLiteral("Remark"), QStringLiteral("Unit"),
                  QStringLiteral("Color"), QStringLiteral("Material"), QStringLiteral("GoodsMat"),
                  QStringLiteral("InnerMat"), QStringLiteral("MiddleMat"), QStringLiteral("OutterMat"),
                  QStringLiteral("Nfirm"), QStringLiteral("Kinds"), QStringLiteral("Picture")});
    Inserter gallery(m_c, QStringLiteral("GoodsImage"), {QStringLiteral("GOODS"), QStringLiteral("SUMMARY"),
                                                        QStringLiteral("PICTURE")});
    const int n = qMax(0, m_o.goods);
    m_goods.reserve(n);
    // The goods each trade makes, as leaves of the category tree.
    const auto &list = trades();
    // Lists, for each trade, the leaves whose Chinese name appears among the trade's items. A
    // trade with no match keeps an empty list, and its goods fall back to any leaf.
    QVector<QVector<int>> tradeLeaves(list.size());
    for (int t = 0; t < list.size(); ++t)
        for (int leaf = 0; leaf < m_leafItems.size(); ++leaf)
            if (list[t].items.contains(QString::fromUtf8(m_leafItems[leaf].cn)))
                tradeLeaves[t] << leaf;
    static const double kGradeScale[] = {0.8, 1.0, 1.25};
    for (int i = 1; i <= n; ++i) {
        GoodsRow g;
        g.id = i;
        // Most goods have a supplier, whose trade they are; a few were never
        // assigned one.
        g.supplier = m_s.suppliers > 0 && m_r.chance(0.97) ? m_r.range(1, m_s.suppliers) : 0;
        const int trade = g.supplier ? m_supplierTrade[g.supplier - 1] : -1;
        const QVector<int> &leaves = trade >= 0 ? tradeLeaves[trade] : QVector<int>();
        const int leaf = leaves.isEmpty() ? m_r.range(0, int(m_leafKinds.size()) - 1)
                                          : leaves[m_r.range(0, int(leaves.size()) - 1)];
        const Item &item = m_leafItems[leaf];
        g.shape = item.shape;
        const int grade = m_r.range(0, 2);
        // A material of the goods that the factory works.
        QVector<int> materials;
        // Keeps the item's materials that the factory works. A ceramic factory making mugs ({9,
        // 10}) keeps only 9 (陶瓷), stored as key 10. With no overlap, the trade's first material is
        // used.
        for (int m : item.materials)
            if (trade < 0 || list[trade].materials.contains(m))
                materials << m;
        if (materials.isEmpty())
            materials << list[trade].materials.first();
        g.material = materials[m_r.range(0, int(materials.size()) - 1)] + 1;   // keys count from 1
        g.color = m_r.range(1, int(std::size(kColors)));
        g.goodsNo = demoGoodsNo(i);
        // The factory's own article number: its letters and a number.
        g.nGoodsNo = g.supplier ? QStringLiteral("%1%2-%3")
                                      .arg(QChar(QLatin1Char('A' + g.supplier % 26)))
                                      .arg(QChar(QLatin1Char('A' + (g.supplier * 7) % 26)))
                                      .arg(m_r.range(100, 9999))
                                : QString();
        g.fGoodsNo = m_r.chance(0.6) ? QStringLiteral("C%1").arg(m_r.range(100000, 999999)) : QString();
        // Gives names such as 陶瓷马克杯中号 and "CERAMIC MUG, MEDIUM".
        g.cname = m_lk.materialNames[g.material - 1] + QString::fromUtf8(item.cn)
            + QString::fromUtf8(kGrades[grade][0]);
        g.ename = QStringLiteral("%1 %2, %3").arg(QString::fromUtf8(kMaterials[g.material - 1][1]),
                                                  QString::fromUtf8(item.en),
                                                  QString::fromUtf8(kGrades[grade][1]));
        // Lengths scale linearly, while the net weight scales with the square of the factor. An
        // item of 0.4 kg at factor 1.1 gives 0.484 kg. The floors keep tiny goods above zero.
        const double scale = kGradeScale[grade] * m_r.real(0.92, 1.08);
        g.l = qMax(0.5, round1(item.l * scale));
        g.w = qMax(0.5, round1(item.w * scale));
        g.h = qMax(0.5, round1(item.h * scale));
        g.net = qMax(0.001, round3(item.net * scale * scale));

        // Packing: pieces in inner boxes (small goods), inner boxes or pieces in a
        // carton of about 0.03 to 0.08 m3 and at most 18 kg. Every box is the
        // pieces in it laid out in a grid plus a little room, so piece, inner box
        // and carton fit inside each other and the counts fill the carton.
        const double pieceVolume = g.l * g.w * g.h;
        // Small goods go into inner boxes by piece volume. A piece of 12 x 8.5 x 10 = 1020 cm3
        // falls in the second band and gets 0, 4, 6 or 12 per inner box. Pieces of 6000 cm3 or
        // more never get an inner box.
        g.innerQty = pieceVolume < 150    ? m_r.pick(std::array<int, 2>{12, 24})
                     : pieceVolume < 1500 ? m_r.pick(std::array<int, 4>{0, 4, 6, 12})
                     : pieceVolume < 6000 ? m_r.pick(std::array<int, 4>{0, 0, 2, 4})
                                          : 0;
        Box unit{g.l, g.w, g.h};
        double unitNet = g.net;
        // Twelve pieces of 14 x 1.2 x 1.2 lie best as 14 x 3.6 x 4.8. With half a centimetre added
        // and rounded up, that gives an inner box of 15 x 5 x 6. Each inner box adds 0.05 kg of
        // board.
        if (g.innerQty) {
            const Box inner = arrange(g.innerQty, g.l, g.w, g.h);
            g.innerL = std::ceil(inner.l + 0.5);
            g.innerW = std::ceil(inner.w + 0.5);
            g.innerH = std::ceil(inner.h + 0.5);
            unit = {g.innerL, g.innerW, g.innerH};
            unitNet = g.net * g.innerQty + 0.05;
        }
        // With a 45000 cm3 target, those 450 cm3 inner boxes allow 100 by volume, and at 0.17 kg
        // each 105 by weight. niceCount(100) gives 96 boxes, so outterQty is 96 x 12 = 1152
        // pieces.
        const double target = m_r.real(30000, 80000);
        const int byVolume = qMax(1, int(target / (unit.l * unit.w * unit.h)));
        const int byWeight = qMax(1, int(18.0 / unitNet));
        const int units = niceCount(qMin(byVolume, byWeight));
        g.middleQty = 0;
        g.outterQty = units * qMax(1, g.innerQty);
        const Box carton = arrange(units, unit.l, unit.w, unit.h);
        // One centimetre of room is added to each side of the carton's grid before rounding up to
        // whole centimetres.
        g.packL = std::ceil(carton.l + 1);
        g.packW = std::ceil(carton.w + 1);
        g.packH = std::ceil(carton.h + 1);
        // The volume of whole centimetres, rounded as a clerk rounds 0.0125 m3.
        const qint64 cm3 = qint64(g.packL) * qint64(g.packW) * qint64(g.packH);
        // (cm3 + 500) / 1000 rounds to whole litres in integer arithmetic. For example, 41 x 31 x
        // 26 = 33046 gives 33, so 0.033 m3, and 12500 gives 13, so 0.013 m3.
        g.packVolume = double((cm3 + 500) / 1000) / 1000.0;
        g.packNet = round2(g.net * g.outterQty);
        const double board = 2 * (g.packL * g.packW + g.packL * g.packH + g.packW * g.packH) / 10000.0;
        // The carton board weighs 0.55 kg per m2 of surface, plus 0.2 kg of filling and 0.05 kg
        // per inner box. A 40 x 30 x 25 carton has 0.59 m2 of surface, which adds about 0.32 kg.
        g.packGross = round2(g.packNet + 0.2 + board * 0.55 + (g.innerQty ? units * 0.05 : 0));

        g.unitCost = round2(m_r.real(1.2, 80) * kGradeScale[grade]);
        g.minQty = m_r.pick(std::array<int, 5>{300, 500, 1000, 2000, 5000});
        g.setQty = m_r.chance(0.15) ? QStringLiteral("%1PCS/SET").arg(m_r.range(2, 6)) : QStringLiteral("1");
        g.measure = QStringLiteral("%1x%2x%3CM").arg(g.l).arg(g.w).arg(g.h);
        // Sets are counted in 套, single pieces mostly in 个 (keys count from 1).
        g.unit = (g.setQty != QLatin1String("1") ? kSetUnit : m_r.chance(0.8) ? kPieceUnit : kOtherPieceUnit) + 1;
        g.goodsMat = m_r.range(1, 5);
        g.innerMat = g.innerQty ? m_r.range(1, 2) : 0;
        g.middleMat = 0;
        g.outterMat = m_r.range(6, 7);
        g.package = g.innerQty ? QStringLiteral("%1包装，%2个入一内盒，%3个入一外箱")
                                     .arg(m_lk.packNames[g.goodsMat - 1]).arg(g.innerQty).arg(g.outterQty)
                               : QStringLiteral("%1包装，%2个入一外箱").arg(m_lk.packNames[g.goodsMat - 1]).arg(g.outterQty);
        g.remark = m_r.chance(0.1) ? QStringLiteral("新款") : QString();
        // The two size draws happen only when pictures are on, so turning pictures off changes
        // every later random value of the run, not only the pictures.
        if (m_o.pictures) {
            g.picture = drawPicture(g.shape, g.color, g.goodsNo, m_r.range(64, 160), m_r.range(64, 160));
            ++m_s.pictures;
        }
        // The values must follow the Inserter's column order one for one. Keys of 0 (no inner or
        // middle box, no supplier) and an empty picture are written as NULL.
        ins.row({g.id, g.goodsNo, g.nGoodsNo, g.fGoodsNo, g.cname, g.ename, g.unitCost, g.l, g.w, g.h,
                 g.net, g.innerL, g.innerW, g.innerH, g.packL, g.packW, g.packH, g.packNet, g.packGross,
                 g.packVolume, g.package, g.innerQty, g.middleQty, g.outterQty, g.setQty, g.minQty,
                 g.measure, QVariant(), g.remark, g.unit, g.color, g.material, g.goodsMat,
                 g.innerMat ? QVariant(g.innerMat) : QVariant(), g.middleMat ? QVariant(g.middleMat) : QVariant(),
                 g.outterMat, g.supplier ? QVariant(g.supplier) : QVariant(), m_leafKinds[leaf],
                 g.picture.isEmpty() ? QVariant() : QVariant(g.picture)});
        // Every fifth goods gets gallery views. View k + 1 starts at 1, so the first gallery
        // picture is the mirrored one, and the four view labels repeat when more than four views
        // are asked.
        if (m_o.pictures && m_o.galleryPerGoods > 0 && i % 5 == 0) {
            static const QStringList views = {QStringLiteral("正面"), QStringLiteral("侧面"),
                                              QStringLiteral("包装"), QStringLiteral("细节")};
            for (int k = 0; k < m_o.galleryPerGoods; ++k) {
                gallery.row({g.id, views[k % views.size()],
                             drawPicture(g.shape, g.color, g.goodsNo + QLatin1Char('/') + QString::number(k + 1),
                                         m_r.range(96, 160), m_r.range(96, 160), k + 1)});
                ++m_s.pictures;
            }
        }
        // The hash entries store the goods' index in m_goods, which is id - 1, so later steps can
        // reach the whole row.
        if (g.supplier) {
            m_goodsBySupplier[g.supplier] << int(m_goods.size());
            m_goodsByTrade[trade] << int(m_goods.size());
        } else {
            m_goodsWithoutSupplier << int(m_goods.size());
        }
        m_goods << g;
    }
    m_s.goods = n;
}

// Some goods with a gallery get a third view, so the gallery window shows two and
// three pictures. Drawn without the random stream: the rest of the data stays as it was.
void Generator::galleryThirds()
{
    // Adds a 150 x 120 picture with view 3, mirrored and turned, for every tenth entry of m_goods
    // starting with the first. This happens only when exactly two gallery views per goods were
    // asked and pictures are on.
    if (!m_o.pictures || m_o.galleryPerGoods != 2)
        return;
    Inserter gallery(m_c, QStringLiteral("GoodsImage"), {QStringLiteral("GOODS"), QStringLiteral("SUMMARY"),
                                                        QStringLiteral("PICTURE")});
    for (int i = 0; i < m_goods.size(); i += 10) {
        const GoodsRow &g = m_goods[i];
        gallery.row({g.id, QStringLiteral("包装"),
                     drawPicture(g.shape, g.color, g.goodsNo + QStringLiteral("/3"), 150, 120, 3)});
        ++m_s.pictures;
    }
}

void Generator::supplierPrices()
{
    Inserter ins(m_c, QStringLiteral("GNfirm"), {QStringLiteral("Goods"), QStringLiteral("Nfirm"),
                                                QStringLiteral("UnitCost"), QStringLiteral("MinQty"),
                                                QStringLiteral("CDate"), QStringLiteral("Remark")});
    for (const GoodsRow &g : m_goods) {
        // About half the goods get price rows, each with one to three entries.
        if (!m_r.chance(0.5))
            continue;
        const int rows = m_r.range(1, 3);
        for (int k = 0; k < rows; ++k) {
            // The main supplier first, then other factories of the same trade.
            int firm = m_r.range(1, m_s.suppliers);
            if (g.supplier) {
                const int trade = m_supplierTrade[g.supplier - 1];
                const int trades = int(suite::trades().size());
                // Counts the suppliers of the same trade. With 30 suppliers, 13 trades and trade
                // 2, (29 - 2) / 13 + 1 = 3, namely suppliers 3, 16 and 29. The later rows pick
                // among them and may repeat the main supplier.
                const int sameTrade = (m_s.suppliers - 1 - trade) / trades + 1;   // suppliers trade, trade + T, ...
                firm = k == 0 ? g.supplier : trade + 1 + trades * m_r.range(0, sameTrade - 1);
            }
            ins.row({g.id, firm, round2(g.unitCost * m_r.real(0.85, 1.2)), g.minQty,
                     QDateTime(m_today.addDays(-m_r.range(10, 700)), QTime(0, 0)),
                     k == 0 ? QStringLiteral("主供应商") : QStringLiteral("备选报价")});
        }
    }
}

void Generator::purchases()
{
    if (m_goods.isEmpty())
        return;
    Inserter head(m_c, QStringLiteral("Purchase"), {QStringLiteral("Purchase"), QStringLiteral("PurchaseNo"),
                                                   QStringLiteral("Nfirm"), QStringLiteral("PurchaseDate"),
                                                   QStringLiteral("Users"), QStringLiteral("Deleted")});
    Inserter line(m_c, QStringLiteral("PurchaseGoods"),
                  {QStringLiteral("Purchase"), QStringLiteral("IndexNo"), QStringLiteral("Goods"),
                   QStringLiteral("GoodsNo"), QStringLiteral("UnitCost"), QStringLiteral("Quantity")});
    // The number carries the purchase key, not a count per year, so two years can show consecutive
    // numbers.
    for (int p = 1; p <= m_o.purchases; ++p) {
        const int firm = m_r.range(1, m_s.suppliers);
        const int daysAgo = m_r.range(5, 600);
        const QDate d = m_today.addDays(-daysAgo);
        head.row({p, QStringLiteral("CG%1-%2").arg(d.year()).arg(p, 4, 10, QLatin1Char('0')), firm,
                  QDateTime(d, QTime(0, 0)), m_r.range(2, m_s.users), m_r.chance(0.05)});
        // A purchase uses its firm's own goods. A firm without goods buys any goods at random.
        const QVector<int> own = m_goodsBySupplier.value(firm);
        const int lines = m_r.range(3, 15);
        for (int i = 1; i <= lines; ++i) {
            const GoodsRow &g = own.isEmpty() ? m_goods[m_r.range(0, int(m_goods.size()) - 1)]
                                              : m_goods[own[m_r.range(0, int(own.size()) - 1)]];
            // Quantities are multiples of 500 up to 10000, and prices stay within 10% of the goods
            // cost.
            line.row({p, i, g.id, g.goodsNo, round2(g.unitCost * m_r.real(0.9, 1.1)),
                      double(m_r.range(1, 20) * 500)});
        }
    }
    m_s.purchases = m_o.purchases;
}

void Generator::quotations()
{
    if (m_goods.isEmpty())
        return;
    Inserter head(m_c, QStringLiteral("EQuote"),
                  {QStringLiteral("EQuote"), QStringLiteral("QuoteNo"), QStringLiteral("QuoteDate"),
                   QStringLiteral("FFirm"), QStringLiteral("Terms"), QStringLiteral("Currency"),
                   QStringLiteral("Port"), QStringLiteral("ToPort"), QStringLiteral("Projector"),
                   QStringLiteral("Users"), QStringLiteral("CurrentTime"), QStringLiteral("Deleted")});
    QStringList cols{QStringLiteral("EQuote"), QStringLiteral("IndexNo"), QStringLiteral("Goods"),
                     QStringLiteral("GoodsNo"), QStringLiteral("NGoodsNo"), QStringLiteral("FGoodsNo"),
                     QStringLiteral("GoodsCName"), QStringLiteral("GoodsEName"), QStringLiteral("UnitCost"),
                     QStringLiteral("SalePrice"), QStringLiteral("GoodsL"), QStringLiteral("GoodsW"),
                     QStringLiteral("GoodsH"), QStringLiteral("GoodsNet"), QStringLiteral("InnerL"),
                     QStringLiteral("InnerW"), QStringLiteral("InnerH"), QStringLiteral("PackL"),
                     QStringLiteral("PackW"), QStringLiteral("PackH"), QStringLiteral("PackNet"),
                     QStringLiteral("PackGross"), QStringLiteral("PackVolume"), QStringLiteral("Package"),
                     QStringLiteral("InnerQty"), QStringLiteral("MiddleQty"), QStringLiteral("OutterQty"),
                     QStringLiteral("SetQty"), QStringLiteral("MinQuantity"), QStringLiteral("Quantity"),
                     QStringLiteral("Measure"), QStringLiteral("Remark"), QStringLiteral("Unit"),
                     QStringLiteral("Color"), QStringLiteral("Material"), QStringLiteral("GoodsMat"),
                     QStringLiteral("InnerMat"), QStringLiteral("MiddleMat"), QStringLiteral("OutterMat")};
    Inserter line(m_c, QStringLiteral("EquoteGoods"), cols);
    Inserter rights(m_c, QStringLiteral("DocumentAURights"),
                    {QStringLiteral("Document"), QStringLiteral("DocumentID"), QStringLiteral("Users"),
                     QStringLiteral("Rights"), QStringLiteral("Flag")});
    // Export quotations are made by the two sales sections.
    QVector<int> sales;
    // Everyone outside the purchasing section, except the super user, can own a quotation. The
    // super user owns them only when no one else is available.
    for (int u = 2; u <= m_s.users; ++u)
        if (m_sectionOf[u - 1] != 3)
            sales << u;
    if (sales.isEmpty())
        sales << 1;
    QVector<int> readers;
    for (int u = 2; u <= m_s.users; ++u)
        readers << u;
    // QHash gives its keys in no fixed order, so they are sorted to keep the picks tied to the
    // seed.
    QVector<int> makers = m_goodsBySupplier.keys().toVector();
    std::sort(makers.begin(), makers.end());
    for (int q = 1; q <= m_o.equotes; ++q) {
        const int daysAgo = m_r.range(3, 500);
        const QDate d = m_today.addDays(-daysAgo);
        const int owner = sales[m_r.range(0, int(sales.size()) - 1)];
        // Index 12 onward holds the foreign ports in kCities.
        const NameCity &dest = kCities[m_r.range(12, int(std::size(kCities)) - 1)];
        // Numbers carry the quotation key after the year, as BJ2024-0007. An owner past the named
        // staff gets an empty projector name.
        head.row({q, QStringLiteral("BJ%1-%2").arg(d.year()).arg(q, 4, 10, QLatin1Char('0')),
                  QDateTime(d, QTime(0, 0)), m_r.range(1, int(kCustomers.size())),
                  QStringLiteral("FOB 宁波"), QStringLiteral("USD"), QStringLiteral("宁波"),
                  QString::fromUtf8(dest.name), kStaff.value(owner - 1), owner, at(daysAgo, m_r.range(0, 600)),
                  false});
        // The sales staff see each other's quotations, so any of them can raise
        // inquiry sheets from one; the purchasing staff see them too, since they
        // ask the factories for the prices.
        for (int u : readers)
            rights.row({int(DocEquote), q, u, 1, true});
        // Goods of two to four factories, mixed as the customer listed them; a few
        // quotations hold goods that have no supplier yet.
        QVector<int> picked;
        // A partial shuffle moves a random remaining firm into each of the first places, and then
        // two to five distinct goods of that firm. makers keeps its order between quotations, and
        // each quotation reshuffles it from there.
        const int firms = qMin(int(makers.size()), m_r.range(2, 4));
        for (int f = 0; f < firms; ++f) {
            const int at = m_r.range(f, int(makers.size()) - 1);
            std::swap(makers[f], makers[at]);
            QVector<int> own = m_goodsBySupplier.value(makers[f]);
            const int take = qMin(int(own.size()), m_r.range(2, 5));
            for (int k = 0; k < take; ++k) {
                const int at2 = m_r.range(k, int(own.size()) - 1);
                std::swap(own[k], own[at2]);
                picked << own[k];
            }
        }
        // Quotations 3, 11, 19, … also take one or two goods without a supplier, drawn with
        // repeats allowed.
        if (q % 8 == 3 && !m_goodsWithoutSupplier.isEmpty())
            for (int k = m_r.range(1, 2); k > 0; --k)
                picked << m_goodsWithoutSupplier[m_r.range(0, int(m_goodsWithoutSupplier.size()) - 1)];
        if (picked.isEmpty())
            picked << m_r.range(0, int(m_goods.size()) - 1);
        // A full Fisher-Yates shuffle, so the goods of different firms are mixed in the line
        // order.
        for (int k = int(picked.size()) - 1; k > 0; --k)
            std::swap(picked[k], picked[m_r.range(0, k)]);
        for (int i = 1; i <= picked.size(); ++i) {
            const GoodsRow &g = m_goods[picked[i - 1]];
            // The sale price converts the RMB cost at 7.12 per dollar and adds 25%: a cost of
            // 35.60 becomes 6.25. The quantity is one to ten times ten cartons.
            line.row({q, i, g.id, g.goodsNo, g.nGoodsNo, g.fGoodsNo, g.cname, g.ename, g.unitCost,
                      round2(g.unitCost / 7.12 * 1.25), g.l, g.w, g.h, g.net, g.innerL, g.innerW, g.innerH,
                      g.packL, g.packW, g.packH, g.packNet, g.packGross, g.packVolume, g.package,
                      g.innerQty, g.middleQty, g.outterQty, g.setQty, g.minQty,
                      double(m_r.range(1, 10) * g.outterQty * 10), g.measure, g.remark, g.unit, g.color,
                      g.material, g.goodsMat, g.innerMat ? QVariant(g.innerMat) : QVariant(),
                      g.middleMat ? QVariant(g.middleMat) : QVariant(), g.outterMat});
        }
    }
    m_s.equotes = m_o.equotes;
}

// Writes one line of an inquiry sheet. Unlike the goods table, the line stores units, materials,
// packs and colour as names, not keys. A null g writes a line typed by hand with no goods key.
void Generator::enlistLine(Inserter &ins, int pellor, int indexNo, const GoodsRow *g, bool sampled)
{
    if (!g) {
        // A temporary goods: not in the goods master, typed in by hand.
        QVariantList v(ins.columnCount());
        v[0] = m_r.guid();
        v[1] = pellor;
        v[2] = indexNo;
        v[4] = QStringLiteral("TMP-%1").arg(m_r.range(1000, 9999));
        v[7] = QStringLiteral("客户来样");
        v[8] = QStringLiteral("CUSTOMER SAMPLE");
        v[10] = double(m_r.range(1, 20) * 100);
        // Position 9 of unitNames is 个. value() gives an empty string instead of failing if the
        // unit table is shorter.
        v[12] = m_lk.unitNames.value(9);
        v[13] = QStringLiteral("1");
        v[14] = QStringLiteral("按客户来样");
        v[38] = QStringLiteral("请报价");
        v[43] = sampled;
        ins.row(v);
        return;
    }
    // The chance is drawn only when pictures are on. When it fires, the goods picture is copied
    // onto the line as the line's own picture.
    const bool ownPicture = m_o.pictures && m_r.chance(0.05);
    // A braced list is evaluated left to right, so the GUID, price and quantity draws always
    // happen in this order. Quantities are one to twenty times five cartons.
    ins.row({m_r.guid(), pellor, indexNo, g->id, g->goodsNo, g->nGoodsNo, g->fGoodsNo, g->cname, g->ename,
             round2(g->unitCost * m_r.real(0.9, 1.1)), double(m_r.range(1, 20) * g->outterQty * 5),
             g->minQty, m_lk.name(m_lk.unitNames, g->unit), g->setQty, g->measure,
             m_lk.name(m_lk.materialNames, g->material), m_lk.name(m_lk.packNames, g->goodsMat),
             m_lk.name(m_lk.colorNames, g->color), g->l, g->w, g->h, g->net,
             m_lk.name(m_lk.packNames, g->innerMat), g->innerQty, g->innerL, g->innerW, g->innerH,
             m_lk.name(m_lk.packNames, g->middleMat), g->middleQty, m_lk.name(m_lk.packNames, g->outterMat),
             g->outterQty, g->packL, g->packW, g->packH, g->packNet, g->packGross, g->packVolume, g->package,
             g->remark, QVariant(), QVariant(), QVariant(), QVariant(), sampled,
             ownPicture ? QVariant(g->picture) : QVariant()});
}

void Generator::sheets()
{
    const QStringList headCols{
        QStringLiteral("Pellor"), QStringLiteral("QuoteNo"), QStringLiteral("QuoteDate"), QStringLiteral("Code"),
        QStringLiteral("Nfirm"), QStringLiteral("Contacter"), QStringLiteral("Terms"), QStringLiteral("Currency"),
        QStringLiteral("Port"), QStringLiteral("ToPort"), QStringLiteral("PayTerms"), QStringLiteral("Delivery"),
        QStringLiteral("Validity"), QStringLiteral("Summary"), QStringLiteral("GoodsName"),
        QStringLiteral("Packings"), QStringLiteral("Qualitys"), QStringLiteral("Remark"), QStringLiteral("Replied"),
        QStringLiteral("Projector"), QStringLiteral("LenUnit"), QStringLiteral("WgtUnit"),
        QStringLiteral("PackWgtUnit"), QStringLiteral("VolUnit"), QStringLiteral("Users"),
        QStringLiteral("CurrentTime"), QStringLiteral("Updater"), QStringLiteral("LastUpdateTime"),
        QStringLiteral("Locked"), QStringLiteral("Deleted")};
    Inserter head(m_c, QStringLiteral("Pellor"), headCols);
    Inserter lines(m_c, QStringLiteral("PellorGoods"),
                   {QStringLiteral("PLGoods"), QStringLiteral("Pellor"), QStringLiteral("IndexNo"),
                    QStringLiteral("Goods"), QStringLiteral("GoodsNo"), QStringLiteral("NGoodsNo"),
                    QStringLiteral("FGoodsNo"), QStringLiteral("GoodsCName"), QStringLiteral("GoodsEName"),
                    QStringLiteral("UnitCost"), QStringLiteral("Quantity"), QStringLiteral("MinQuantity"),
                    QStringLiteral("Unit"), QStringLiteral("SetQty"), QStringLiteral("Measure"),
                    QStringLiteral("Material"), QStringLiteral("GoodsMat"), QStringLiteral("Color"),
                    QStringLiteral("GoodsL"), QStringLiteral("GoodsW"), QStringLiteral("GoodsH"),
                    QStringLiteral("GoodsNet"), QStringLiteral("InnerMat"), QStringLiteral("InnerQty"),
                    QStringLiteral("InnerL"), QStringLiteral("InnerW"), QStringLiteral("InnerH"),
                    QStringLiteral("MiddleMat"), QStringLiteral("MiddleQty"), QStringLiteral("OutterMat"),
                    QStringLiteral("OutterQty"), QStringLiteral("PackL"), QStringLiteral("PackW"),
                    QStringLiteral("PackH"), QStringLiteral("PackNet"), QStringLiteral("PackGross"),
                    QStringLiteral("PackVolume"), QStringLiteral("Package"), QStringLiteral("Remark"),
                    QStringLiteral("NullField1"), QStringLiteral("NullField2"), QStringLiteral("NullField3"),
                    QStringLiteral("NullField4"), QStringLiteral("Sampled"), QStringLiteral("Picture")});
    Inserter rights(m_c, QStringLiteral("DocumentAURights"),
                    {QStringLiteral("Document"), QStringLiteral("DocumentID"), QStringLiteral("Users"),
                     QStringLiteral("Rights"), QStringLiteral("Flag")});
    Inserter files(m_c, QStringLiteral("FILELIST"), {QStringLiteral("Document"), QStringLiteral("Rec_id"),
                                                    QStringLiteral("FileName")});

    // Sheets are made by everyone but the super user; numbers run per year in date
    // order, over the last two years.
    QVector<int> makers;
    for (int u = 2; u <= m_s.users; ++u)
        makers << u;
    if (makers.isEmpty())
        makers << 1;
    const int n = qMax(0, m_o.sheets);
    const int span = 720;
    QHash<int, int> perYear;
    // Benchmark mode applies when the line count is fixed and there are more than 1000 sheets. It
    // trades realism for speed: goods may repeat, and it writes no samples, section rights or
    // files.
    const bool scaled = m_o.minLines == m_o.maxLines && n > 1000;
    for (int i = 1; i <= n; ++i) {
        // Dates rise with the key across 720 days and end today. With 100 sheets, sheet 1 is 713
        // days back, sheet 50 is 360 and sheet 100 is today, so numbers per year follow date
        // order.
        const int daysAgo = span - int(qint64(span) * i / qMax(1, n));
        const QDate d = m_today.addDays(-daysAgo);
        const int seq = ++perYear[d.year()];
        // Benchmark numbers pad to six digits, so a year holding many thousands of sheets keeps a
        // fixed width.
        const QString quoteNo = QStringLiteral("XJ%1-%2").arg(d.year()).arg(seq, scaled ? 6 : 4, 10, QLatin1Char('0'));
        const int owner = makers[m_r.range(0, int(makers.size()) - 1)];
        // The projector is the owner four times in five, otherwise another maker.
        const int projector = m_r.chance(0.8) ? owner : makers[m_r.range(0, int(makers.size()) - 1)];
        const int supplier = m_s.suppliers > 0 ? m_r.range(1, m_s.suppliers) : 0;
        // Sheets of the last 60 days are never locked or replied.
        const bool recent = daysAgo < 60;
        const bool deleted = m_r.chance(0.03);
        const bool locked = !recent && m_r.chance(0.15);
        const bool replied = !recent && m_r.chance(0.6);
        const NameCity &to = kCities[m_r.range(0, 7)];
        const bool edited = m_r.chance(0.7);
        // The values follow headCols one for one. A sheet without a supplier gets NULL for it, an
        // empty contact and the first pay term. A projector or owner past the named staff gets an
        // empty name.
        head.row({i, quoteNo, QDateTime(d, QTime(0, 0)), QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')),
                  supplier ? QVariant(supplier) : QVariant(),
                  supplier ? m_supplierContact[supplier - 1] : QString(), m_r.pick(kPriceTerms),
                  QStringLiteral("RMB"), QStringLiteral("宁波"), QString::fromUtf8(to.name),
                  supplier ? m_supplierPay[supplier - 1] : kPayTerms[0], m_r.pick(kDeliveries),
                  m_r.pick(kValidities), m_r.pick(kSummaries), QVariant(), m_r.pick(kPackings),
                  m_r.pick(kQualities), m_r.pick(kRemarks), replied, kStaff.value(projector - 1),
                  QStringLiteral("厘米"), QStringLiteral("千克"), QStringLiteral("千克"), QStringLiteral("立方米"),
                  owner, at(daysAgo, m_r.range(0, 600)),
                  edited ? QVariant(kStaff.value(owner - 1)) : QVariant(),
                  edited ? QVariant(QDateTime(d.addDays(m_r.range(0, qMin(daysAgo, 20))), QTime(0, 0))) : QVariant(),
                  locked, deleted});

        // Lines: the supplier's own goods, each once; when the sheet asks for more,
        // goods of the same trade that other factories make; a few temporary goods
        // typed by hand.
        const int count = m_o.minLines >= m_o.maxLines ? m_o.minLines : m_r.range(m_o.minLines, m_o.maxLines);
        // A copy, so the partial shuffle below does not disturb m_goodsBySupplier. Supplier 0
        // finds no entry and gets an empty list, and sameTrade then points at that empty list too.
        QVector<int> own = m_goodsBySupplier.value(supplier);
        const QVector<int> &sameTrade = supplier ? m_goodsByTrade[m_supplierTrade[supplier - 1]] : own;
        SheetInfo info{i, owner, quoteNo, supplier, {}};
        int nextOwn = 0;
        for (int k = 1; k <= count; ++k) {
            const GoodsRow *g = nullptr;
            // Outside benchmark mode, about 3% of lines are typed by hand. Without any goods,
            // every line is typed by hand.
            if (!m_goods.isEmpty() && (scaled || !m_r.chance(0.03))) {
                int index = -1;
                if (scaled) {
                    // Benchmarks: any of the factory's goods, repeats allowed (fast).
                    if (!own.isEmpty())
                        index = own[m_r.range(0, int(own.size()) - 1)];
                } else if (nextOwn < own.size()) {
                    // Each of the supplier's goods is used once in random order. Once they run
                    // out, goods of the same trade are drawn with repeats, and these may include
                    // the supplier's own.
                    const int at = m_r.range(nextOwn, int(own.size()) - 1);
                    std::swap(own[nextOwn], own[at]);
                    index = own[nextOwn++];
                } else if (!sameTrade.isEmpty()) {
                    index = sameTrade[m_r.range(0, int(sameTrade.size()) - 1)];
                }
                // Falls back to any goods when neither list had one.
                g = &m_goods[index >= 0 ? index : m_r.range(0, int(m_goods.size()) - 1)];
            }
            const bool sampled = !scaled && m_r.chance(0.08);
            if (sampled)
                info.sampled << qMakePair(k, g ? g->id : 0);
            enlistLine(lines, i, k, g, sampled);
            ++m_s.lines;
        }
        m_sheets << info;

        // Rights: the owner has all; the others of his section may look; the
        // section's first member (its manager) may also change and print. The
        // creating procedures grant the same, so a new sheet is seen as these are.
        for (int r : {1, 2, 4, 5, 14, 15})
            rights.row({int(DocPellor), i, owner, r, true});
        if (!scaled) {
            const int section = m_sectionOf.value(owner - 1);
            bool first = true;
            for (int u = 2; u <= m_s.users; ++u) {
                if (m_sectionOf.value(u - 1) != section)
                    continue;
                const bool manager = first;
                first = false;
                if (u == owner)
                    continue;
                rights.row({int(DocPellor), i, u, 1, true});
                if (manager) {
                    rights.row({int(DocPellor), i, u, 2, true});
                    rights.row({int(DocPellor), i, u, 5, true});
                }
            }
        }
        // About 15% of sheets list an attached quotation file, and 40% of those list a photo file
        // as well.
        if (!scaled && m_r.chance(0.15)) {
            files.row({int(DocPellor), i, QStringLiteral("/srv/共享/询价/%1 工厂报价.xls").arg(quoteNo)});
            if (m_r.chance(0.4))
                files.row({int(DocPellor), i, QStringLiteral("/srv/共享/询价/%1 样品照片.pdf").arg(quoteNo)});
        }
    }
    m_s.sheets = n;

    // The benchmark knob: one user holds right 1 on the first K sheets.
    if (m_o.rightsUser > 0 && m_o.rightsSheets > 0) {
        // Sheets the user owns are skipped. Outside benchmark mode, sheets of the user's own
        // section are skipped too, since those already carry right 1 for them.
        const int k = qMin(m_o.rightsSheets, n);
        for (int i = 1; i <= k; ++i)
            if (m_sheets[i - 1].owner != m_o.rightsUser && (scaled || m_sectionOf.value(m_o.rightsUser - 1)
                                                                          != m_sectionOf.value(m_sheets[i - 1].owner - 1)))
                rights.row({int(DocPellor), i, m_o.rightsUser, 1, true});
    }
}

void Generator::samples()
{
    Inserter head(m_c, QStringLiteral("Sample"),
                  {QStringLiteral("Sample"), QStringLiteral("SampleNo"), QStringLiteral("SendDate"),
                   QStringLiteral("Nfirm"), QStringLiteral("Contacter"), QStringLiteral("QuoteNo"),
                   QStringLiteral("Pellor"), QStringLiteral("Users"), QStringLiteral("CurrentTime")});
    Inserter line(m_c, QStringLiteral("SampleGoods"),
                  {QStringLiteral("Sample"), QStringLiteral("IndexNo"), QStringLiteral("Goods"),
                   QStringLiteral("GoodsNo"), QStringLiteral("GoodsCName"), QStringLiteral("GoodsEName"),
                   QStringLiteral("Quantity")});
    int key = 0;
    QHash<int, int> perYear;
    for (const SheetInfo &s : m_sheets) {
        // Only sheets with sampled lines qualify, and half of those get a dispatch. Keys run
        // without gaps.
        if (s.sampled.isEmpty() || !m_r.chance(0.5))
            continue;
        const int id = ++key;
        const QDate d = m_today.addDays(-m_r.range(1, 300));
        // Dispatch dates are drawn freely, so numbering per year follows the order of the sheets,
        // not of the dates.
        head.row({id, QStringLiteral("YP%1-%2").arg(d.year()).arg(++perYear[d.year()], 4, 10, QLatin1Char('0')),
                  QDateTime(d, QTime(0, 0)), s.supplier ? QVariant(s.supplier) : QVariant(),
                  s.supplier ? m_supplierContact[s.supplier - 1] : QString(), s.quoteNo, s.id, s.owner,
                  QDateTime(d, QTime(9, 30))});
        int index = 0;
        for (const auto &l : s.sampled) {
            // Goods ids index m_goods at id - 1. A 0 marks a line typed by hand, written with no
            // goods key as TMP.
            const GoodsRow *g = l.second > 0 ? &m_goods[l.second - 1] : nullptr;
            line.row({id, ++index, g ? QVariant(g->id) : QVariant(), g ? g->goodsNo : QStringLiteral("TMP"),
                      g ? g->cname : QStringLiteral("客户来样"), g ? g->ename : QStringLiteral("CUSTOMER SAMPLE"),
                      m_r.range(1, 3)});
        }
    }
    m_s.samples = key;
}

// A buyer sometimes asks for a quantity that does not fill its last carton: on
// the twenty newest sheets the second line asks for half a carton more.
void Generator::partCartons()
{
    // With 1152 pieces per carton, a second line of 5760 pieces becomes 6336, that is 5.5 cartons.
    // Lines typed by hand have a NULL OutterQty and are left alone. With 20 sheets or fewer, every
    // sheet qualifies.
    detail::execute(m_c, QStringLiteral("UPDATE PellorGoods SET Quantity = Quantity + OutterQty / 2"
                                        " WHERE IndexNo = 2 AND OutterQty > 1 AND Quantity > 0"
                                        " AND Pellor > (SELECT MAX(Pellor) - 20 FROM Pellor)"));
}

DemoSummary Generator::run(db::Connection *master)
{
    QElapsedTimer timer;
    timer.start();
    QString enciphered;
    if (master) {
        // A key of 0 in the options selects the library's default number.
        const quint32 modulus = m_o.keyA ? m_o.keyA : cifrex::kDefaultModulus;
        enciphered = cifrex::encipher(m_o.adminPassword, modulus);
        if (enciphered.isNull())
            throw db::DbError(QStringLiteral("the cipher key number cannot encipher the administrator password"));
        // The module deciphers with the key pair of the machine store: a pair that
        // does not match would lock every deletion out, so it is checked first.
        const quint32 exponent = m_o.keyB ? m_o.keyB : cifrex::kDefaultPrivateExponent;
        // The round trip is checked before any data is written, so a wrong pair fails the run with
        // nothing stored.
        if (cifrex::decipher(enciphered, modulus, exponent) != std::optional<QString>(m_o.adminPassword))
            throw db::DbError(QStringLiteral("the cipher key numbers do not make a pair"));
    }
    // The transaction is opened and ended here only when the caller has none. Inside a caller's
    // transaction, commit and rollback are left to the caller.
    const bool own = !m_c.inTransaction();
    if (own)
        m_c.beginTrans();
    try {
        // The order is fixed by data flow. Lookup names and sections, supplier trades and category
        // leaves must exist before goods; goods before prices, purchases, quotations and sheets;
        // sheets before samples and part cartons.
        fixedTables();
        people();
        suppliers();
        categories();
        goods();
        supplierPrices();
        purchases();
        quotations();
        sheets();
        samples();
        galleryThirds();
        partCartons();
        // Runs inside the transaction, after every row has been written with explicit keys.
        syncIdentityKeys(m_c);
        if (own)
            m_c.commitTrans();
    } catch (...) {
        // Any failure rolls back only a transaction this call opened, and the exception passes on
        // unchanged.
        if (own && m_c.inTransaction())
            m_c.rollbackTrans();
        throw;
    }

    // The master store is written only after the demo data has committed. Its table is emptied
    // first, so it ends with exactly one enciphered password.
    if (master) {
        detail::execute(*master, QStringLiteral("DELETE FROM SYSKEYROOM"));
        detail::execute(*master, QStringLiteral("INSERT INTO SYSKEYROOM (SAPASSWORD) VALUES (:p)"),
                        {{QStringLiteral("p"), enciphered}});
    }
    m_s.seconds = timer.elapsed() / 1000.0;
    return m_s;
}

} // namespace

// Benchmark options: sheets are clamped to 0..100000 and lines to 0..1000. Equal minimum and
// maximum lines, without pictures, put sheets() in benchmark mode once there are more than 1000
// sheets.
DemoOptions scaledOptions(int sheets, int linesPerSheet)
{
    DemoOptions o;
    o.sheets = qBound(0, sheets, 100000);
    o.minLines = o.maxLines = qBound(0, linesPerSheet, 1000);
    o.pictures = false;
    return o;
}

// Rejects an inverted or negative lines range before anything is written. A null master skips the
// password check and the master store.
DemoSummary fillDemo(db::Connection &trade, db::Connection *master, const DemoOptions &o)
{
    if (o.minLines > o.maxLines || o.minLines < 0)
        throw db::DbError(QStringLiteral("demo data: the lines per sheet range is empty"));
    Generator g(trade, o);
    DemoSummary s = g.run(master);
    s.connectionString = trade.connectionString();
    return s;
}

// Existing::Replace means an existing database in the folder is replaced. The master store is a
// SQLite database named master in the same folder, and the summary reports the folder's connection
// string.
DemoSummary createDemo(const QString &folder, const DemoOptions &o)
{
    const QString trade = createDatabaseFolder(folder, Existing::Replace);
    db::Connection t;
    t.setConnectionString(trade);
    t.open();
    db::Connection m;
    m.setConnectionString(sqliteConnectionString(folder, QStringLiteral("master")));
    m.open();
    DemoSummary s = fillDemo(t, &m, o);
    s.connectionString = trade;
    return s;
}

// The counts come straight from the summary, and the time is shown with one decimal.
QString describe(const DemoSummary &s)
{
    return QStringLiteral("用户 %1，供应商 %2，产品 %3，询价单 %4（%5 行），报价单 %6，采购单 %7，送样单 %8，图片 %9；"
                          "用时 %10 秒")
        .arg(s.users).arg(s.suppliers).arg(s.goods).arg(s.sheets).arg(s.lines).arg(s.equotes)
        .arg(s.purchases).arg(s.samples).arg(s.pictures).arg(s.seconds, 0, 'f', 1);
}

} // namespace pellor::suite
