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
const QStringList kSections = {QStringLiteral("业务一部"), QStringLiteral("业务二部"),
                               QStringLiteral("采购部")};
const QStringList kGroups = {QStringLiteral("一组"), QStringLiteral("二组")};

const QStringList kFactoryCities = {
    QStringLiteral("宁波"), QStringLiteral("义乌"), QStringLiteral("温州"), QStringLiteral("台州"),
    QStringLiteral("东莞"), QStringLiteral("佛山"), QStringLiteral("深圳"), QStringLiteral("汕头"),
    QStringLiteral("泉州"), QStringLiteral("厦门"), QStringLiteral("苏州"), QStringLiteral("慈溪"),
    QStringLiteral("余姚"), QStringLiteral("永康"), QStringLiteral("金华"), QStringLiteral("绍兴")};
const QStringList kFactoryWords = {
    QStringLiteral("华盛"), QStringLiteral("永兴"), QStringLiteral("恒达"), QStringLiteral("金辉"),
    QStringLiteral("宏源"), QStringLiteral("鑫达"), QStringLiteral("瑞丰"), QStringLiteral("天成"),
    QStringLiteral("嘉禾"), QStringLiteral("盛泰"), QStringLiteral("新宇"), QStringLiteral("博远"),
    QStringLiteral("福星"), QStringLiteral("佳美"), QStringLiteral("利达"), QStringLiteral("万通"),
    QStringLiteral("海丰"), QStringLiteral("信诚"), QStringLiteral("明辉"), QStringLiteral("联发")};
const QStringList kFactoryTrades = {
    QStringLiteral("塑料制品"), QStringLiteral("五金制品"), QStringLiteral("玩具"),
    QStringLiteral("工艺品"), QStringLiteral("家居用品"), QStringLiteral("电器"),
    QStringLiteral("文具"), QStringLiteral("纺织品"), QStringLiteral("陶瓷"),
    QStringLiteral("玻璃制品"), QStringLiteral("礼品"), QStringLiteral("灯饰")};
const QStringList kPayTerms = {
    QStringLiteral("月结30天"), QStringLiteral("月结60天"), QStringLiteral("预付30%定金，出货前付清余款"),
    QStringLiteral("货到验收合格后15天内付款"), QStringLiteral("款到发货"), QStringLiteral("月结45天，银行转账")};
const QStringList kPositions = {QStringLiteral("业务经理"), QStringLiteral("业务员"), QStringLiteral("厂长"),
                                QStringLiteral("跟单"), QStringLiteral("财务"), QStringLiteral("总经理")};

struct NameCity { const char *name; const char *country; const char *en; bool port; };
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

const QStringList kPriceTerms = {
    QStringLiteral("出厂价含税"), QStringLiteral("出厂价不含税"), QStringLiteral("送货到宁波仓库含税"),
    QStringLiteral("FOB 宁波"), QStringLiteral("FOB 上海"), QStringLiteral("FOB 深圳"),
    QStringLiteral("EXW 工厂"), QStringLiteral("CIF 汉堡"), QStringLiteral("CFR 鹿特丹"),
    QStringLiteral("DDP 洛杉矶")};

struct Curr { const char *code; const char *name; double rate; };
const Curr kCurrencies[] = {{"RMB", "人民币", 1.0},   {"USD", "美元", 7.12}, {"EUR", "欧元", 7.78},
                            {"GBP", "英镑", 9.05},    {"JPY", "日元", 0.048}, {"HKD", "港币", 0.91}};

struct Unit { const char *cn; const char *en; int usys; int kind; };
const Unit kUnits[] = {
    {"厘米", "CM", 0, 3},   {"毫米", "MM", 0, 3},   {"米", "M", 0, 3},     {"英寸", "INCH", 0, 3},
    {"千克", "KG", 0, 1},   {"克", "G", 0, 1},      {"磅", "LB", 0, 1},
    {"立方米", "CBM", 0, 2}, {"立方英尺", "CUFT", 0, 2},
    {"个", "PC", 0, 4},     {"套", "SET", 0, 4},    {"打", "DOZ", 0, 4},   {"箱", "CTN", 0, 4},
    {"双", "PR", 0, 4},     {"只", "PCS", 0, 4},
    // The English unit system: the module lists only system 0.
    {"PCS", "PCS", 1, 4},   {"SETS", "SETS", 1, 4}, {"CTNS", "CTNS", 1, 4}};
const int kPieceUnit = 9, kSetUnit = 10, kOtherPieceUnit = 14;   // indexes into kUnits

const char *const kColors[][2] = {
    {"红色", "RED"}, {"蓝色", "BLUE"}, {"白色", "WHITE"}, {"黑色", "BLACK"}, {"黄色", "YELLOW"},
    {"绿色", "GREEN"}, {"粉红色", "PINK"}, {"紫色", "PURPLE"}, {"橙色", "ORANGE"}, {"灰色", "GREY"},
    {"银色", "SILVER"}, {"金色", "GOLD"}, {"咖啡色", "BROWN"}, {"透明", "CLEAR"}, {"混色", "ASSORTED"}};
const char *const kMaterials[][2] = {
    {"塑料", "PLASTIC"}, {"PP", "PP"}, {"PVC", "PVC"}, {"ABS", "ABS"}, {"不锈钢", "STAINLESS STEEL"},
    {"铁", "IRON"}, {"铝", "ALUMINIUM"}, {"木", "WOOD"}, {"竹", "BAMBOO"}, {"陶瓷", "CERAMIC"},
    {"玻璃", "GLASS"}, {"棉布", "COTTON"}, {"涤纶", "POLYESTER"}, {"纸", "PAPER"}, {"树脂", "RESIN"}};
const char *const kPackMaterials[][2] = {
    {"彩盒", "COLOR BOX"}, {"白盒", "WHITE BOX"}, {"吸塑", "BLISTER"}, {"PE袋", "PE BAG"},
    {"OPP袋", "OPP BAG"}, {"五层瓦楞纸箱", "5-PLY CARTON"}, {"三层瓦楞纸箱", "3-PLY CARTON"},
    {"泡沫", "FOAM"}, {"展示盒", "DISPLAY BOX"}, {"开窗盒", "WINDOW BOX"}, {"吊卡", "HEADER CARD"}};

// The category tree: top level, second level, and goods items of each second level
// (Chinese / English); the third level is a size grade of the items.
// Materials by index of kMaterials: 0 塑料, 1 PP, 2 PVC, 3 ABS, 4 不锈钢, 5 铁, 6 铝,
// 7 木, 8 竹, 9 陶瓷, 10 玻璃, 11 棉布, 12 涤纶, 13 纸, 14 树脂.
struct Item { const char *cn; const char *en; QVector<int> materials; };
struct Second { const char *cn; QVector<Item> items; };
struct Top { const char *cn; QVector<Second> seconds; };
const QVector<Top> &categoryTree()
{
    static const QVector<Top> tree = {
        {"家居用品", {{"收纳整理", {{"收纳盒", "STORAGE BOX", {0, 1, 8}}, {"收纳篮", "STORAGE BASKET", {0, 8, 11}},
                                   {"衣架", "HANGER", {0, 7, 6}}}},
                      {"浴室用品", {{"皂盒", "SOAP DISH", {9, 0, 4}}, {"牙刷架", "TOOTHBRUSH HOLDER", {9, 0, 8}},
                                   {"浴帘", "SHOWER CURTAIN", {2, 12}}}},
                      {"家居装饰", {{"相框", "PHOTO FRAME", {7, 14, 10}}, {"花瓶", "VASE", {9, 10}},
                                   {"挂钟", "WALL CLOCK", {0, 7, 5}}}}}},
        {"厨房用品", {{"餐具", {{"餐盘", "PLATE", {9, 4, 8}}, {"汤碗", "SOUP BOWL", {9, 4}},
                               {"筷子", "CHOPSTICKS", {8, 7, 4}}}},
                      {"厨具", {{"砧板", "CUTTING BOARD", {8, 7, 1}}, {"锅铲", "TURNER", {4, 7, 0}},
                               {"打蛋器", "WHISK", {4}}}},
                      {"杯壶", {{"保温杯", "VACUUM CUP", {4}}, {"马克杯", "MUG", {9, 10}},
                               {"水壶", "KETTLE", {4, 10, 6}}}}}},
        {"五金工具", {{"手动工具", {{"螺丝刀", "SCREWDRIVER", {5, 4}}, {"扳手", "WRENCH", {5, 4}},
                                   {"钳子", "PLIERS", {5}}}},
                      {"园艺工具", {{"花铲", "TROWEL", {5, 6, 0}}, {"修枝剪", "PRUNER", {4, 5}},
                                   {"喷壶", "WATERING CAN", {0, 1, 6}}}}}},
        {"玩具礼品", {{"益智玩具", {{"积木", "BUILDING BLOCKS", {7, 3}}, {"拼图", "PUZZLE", {13, 7}},
                                   {"魔方", "MAGIC CUBE", {3}}}},
                      {"节日礼品", {{"圣诞摆件", "CHRISTMAS ORNAMENT", {14, 10, 7}}, {"礼品盒", "GIFT BOX", {13, 5}},
                                   {"彩灯", "STRING LIGHTS", {0, 2}}}}}},
        {"文具办公", {{"书写工具", {{"中性笔", "GEL PEN", {0, 3}}, {"铅笔", "PENCIL", {7}},
                                   {"荧光笔", "HIGHLIGHTER", {0, 1}}}},
                      {"桌面文具", {{"笔筒", "PEN HOLDER", {8, 5, 0}}, {"文件架", "FILE RACK", {5, 0, 8}},
                                   {"订书机", "STAPLER", {5, 3}}}}}},
        {"户外运动", {{"露营用品", {{"折叠椅", "FOLDING CHAIR", {6, 12, 5}}, {"野餐垫", "PICNIC MAT", {12, 11}},
                                   {"帐篷灯", "TENT LAMP", {3, 6}}}},
                      {"健身器材", {{"跳绳", "JUMP ROPE", {2, 0}}, {"瑜伽垫", "YOGA MAT", {2, 11}},
                                   {"哑铃", "DUMBBELL", {5, 2}}}}}}};
    return tree;
}
const char *const kGrades[][2] = {{"小号", "SMALL"}, {"中号", "MEDIUM"}, {"大号", "LARGE"}};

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
    explicit Rng(quint32 seed) : m_gen(seed) {}
    int range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_gen); }   // inclusive
    double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(m_gen); }
    bool chance(double p) { return real(0, 1) < p; }
    template <typename C> const auto &pick(const C &c) { return c[range(0, int(std::size(c)) - 1)]; }
    quint32 raw() { return m_gen(); }
    // A GUID in the braced upper-case text form, drawn from the seed.
    QString guid()
    {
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

double round2(double v) { return std::round(v * 100.0) / 100.0; }
double round3(double v) { return std::round(v * 1000.0) / 1000.0; }

QString personName(Rng &r)
{
    return r.pick(kSurnames) + r.pick(kGivenNames);
}

QString phone(Rng &r, const QString &area)
{
    return QStringLiteral("%1-%2").arg(area).arg(r.range(81000000, 89999999));
}

// A small picture of a goods: a gradient, a coloured shape and its number.
QByteArray drawPicture(Rng &r, const QString &label, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    const QColor base = QColor::fromHsv(r.range(0, 359), r.range(20, 80), r.range(200, 255));
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, base.lighter(115));
    g.setColorAt(1, base.darker(115));
    p.fillRect(img.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor shape = QColor::fromHsv(r.range(0, 359), r.range(120, 255), r.range(120, 230));
    p.setBrush(shape);
    p.setPen(QPen(shape.darker(140), 2));
    const QRectF box(w * 0.18, h * 0.12, w * 0.64, h * 0.58);
    switch (r.range(0, 3)) {
    case 0: p.drawEllipse(box); break;
    case 1: p.drawRoundedRect(box, w * 0.08, h * 0.08); break;
    case 2: {
        QPolygonF tri;
        tri << QPointF(box.center().x(), box.top()) << box.bottomRight() << box.bottomLeft();
        p.drawPolygon(tri);
        break;
    }
    default: {
        QPainterPath path;
        path.addRect(box.adjusted(0, box.height() * 0.3, 0, 0));
        path.addEllipse(QRectF(box.left() + box.width() * 0.25, box.top(), box.width() * 0.5, box.height() * 0.6));
        p.drawPath(path.simplified());
        break;
    }
    }
    QFont f = p.font();
    f.setPixelSize(qMax(8, h / 9));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRectF(0, h * 0.74, w, h * 0.24), Qt::AlignCenter, label);
    p.end();

    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, "jpeg");
    writer.setQuality(80);
    if (!writer.write(img))
        throw db::DbError(QStringLiteral("demo picture: ") + writer.errorString());
    return bytes;
}

// What the generator keeps of a goods to build the documents.
struct GoodsRow {
    int id = 0;
    int supplier = 0;            // 0: none
    QString goodsNo, nGoodsNo, fGoodsNo, cname, ename, setQty, measure, package, remark;
    double unitCost = 0, minQty = 0;
    double l = 0, w = 0, h = 0, net = 0, innerL = 0, innerW = 0, innerH = 0;
    double packL = 0, packW = 0, packH = 0, packNet = 0, packGross = 0, packVolume = 0;
    int innerQty = 0, middleQty = 0, outterQty = 0;
    int unit = 0, color = 0, material = 0, goodsMat = 0, innerMat = 0, middleMat = 0, outterMat = 0;
    QByteArray picture;
};

struct Lookups {
    QVector<QString> unitNames;          // by key - 1
    QVector<QString> colorNames, materialNames, packNames;
    QVariant name(const QVector<QString> &v, int key) const { return key > 0 && key <= v.size() ? QVariant(v[key - 1]) : QVariant(); }
};

class Generator {
public:
    Generator(db::Connection &c, const DemoOptions &o)
        : m_c(c), m_o(o), m_r(o.seed), m_today(o.today.isValid() ? o.today : QDate::currentDate()) {}

    DemoSummary run(db::Connection *master);

private:
    QDateTime at(int daysAgo, int minutes) const
    {
        return QDateTime(m_today.addDays(-daysAgo), QTime(8, 0)).addSecs(qint64(minutes) * 60);
    }
    void fixedTables();
    void people();
    void suppliers();
    void categories();
    void goods();
    void supplierPrices();
    void purchases();
    void quotations();
    void sheets();
    void samples();
    void enlistLine(Inserter &ins, int pellor, int indexNo, const GoodsRow *g, bool sampled);

    db::Connection &m_c;
    DemoOptions m_o;
    Rng m_r;
    QDate m_today;
    DemoSummary m_s;
    Lookups m_lk;
    QVector<int> m_sectionOf;            // by user - 1
    QVector<QString> m_supplierCabb, m_supplierContact, m_supplierPay;
    QVector<int> m_leafKinds;            // third-level category keys
    QVector<Item> m_leafItems;           // the item of each leaf
    QVector<QString> m_leafGrades;
    QVector<GoodsRow> m_goods;
    QHash<int, QVector<int>> m_goodsBySupplier;   // supplier -> goods indexes
    struct SheetInfo { int id; int owner; QString quoteNo; int supplier; QVector<QPair<int, int>> sampled; };
    QVector<SheetInfo> m_sheets;
};

void Generator::fixedTables()
{
    Inserter alert(m_c, QStringLiteral("Alert"), {QStringLiteral("Code"), QStringLiteral("Alert"),
                                                 QStringLiteral("Name"), QStringLiteral("BeforeDays")});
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
    int key = 0;
    for (const Unit &u : kUnits) {
        unit.row({++key, QString::fromUtf8(u.cn), QString::fromUtf8(u.en), u.usys, u.kind});
        m_lk.unitNames << QString::fromUtf8(u.cn);
    }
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
    cfg.row({m_r.guid(), QStringLiteral("RMB"), QStringLiteral("厘米"), QStringLiteral("立方米"),
             QStringLiteral("千克"), QStringLiteral("千克"), QStringLiteral("宁波"),
             QStringLiteral("出厂价含税"), QStringLiteral("月结30天"), QStringLiteral("admin"),
             QDateTime(m_today.addDays(-200), QTime(0, 0))});

    Inserter ffirm(m_c, QStringLiteral("Ffirm"), {QStringLiteral("Ffirm"), QStringLiteral("Abbr"),
                                                 QStringLiteral("Name"), QStringLiteral("Country")});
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
    const int n = qMax(1, m_o.users);
    for (int u = 1; u <= n; ++u) {
        const QString name = u <= kStaff.size() ? kStaff[u - 1] : QStringLiteral("用户%1").arg(u);
        const int section = u == 1 ? 0 : 1 + (u - 2) % kSections.size();
        m_sectionOf << section;
        users.row({u, name, u == 1, u == 1 ? QVariant() : QVariant(kGroups[(u / 3) % 2]),
                   section ? QVariant(section) : QVariant()});
    }
    m_s.users = n;

    // Module-level rights. The last four staff only look (right 1 on inquiry
    // sheets, nothing on goods, suppliers masked); the purchasing section may not
    // delete; everyone else works fully.
    Inserter rights(m_c, QStringLiteral("UsersRights"), {QStringLiteral("Users"), QStringLiteral("Document"),
                                                        QStringLiteral("Rights"), QStringLiteral("Flag")});
    for (int u = 2; u <= n; ++u) {
        const bool viewer = u > n - 4;
        const bool purchasing = m_sectionOf[u - 1] == 3;
        QVector<QPair<int, int>> granted;
        if (viewer) {
            granted = {{DocPellor, 1}, {DocEquote, 1}};
        } else {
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
    QSet<QString> used;
    for (int i = 1; i <= n; ++i) {
        QString word, trade, city;
        do {
            word = m_r.pick(kFactoryWords);
            trade = m_r.pick(kFactoryTrades);
            city = m_r.pick(kFactoryCities);
        } while (used.contains(word + trade) && used.size() < kFactoryWords.size() * kFactoryTrades.size());
        used.insert(word + trade);
        const QString cabb = word + trade.left(2);
        const QString contact = personName(m_r);
        const QString pay = m_r.pick(kPayTerms);
        const QString area = QStringLiteral("0%1").arg(m_r.range(570, 599));
        firm.row({i, cabb, QStringLiteral("N%1").arg(i, 3, 10, QLatin1Char('0')),
                  city + QStringLiteral("市") + word + trade + QStringLiteral("有限公司"), contact, pay,
                  phone(m_r, area), phone(m_r, area),
                  city + QStringLiteral("市工业区") + QString::number(m_r.range(1, 300)) + QStringLiteral("号"),
                  city});
        m_supplierCabb << cabb;
        m_supplierContact << contact;
        m_supplierPay << pay;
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
        const QString topCode = QStringLiteral("%1").arg(t + 1, 2, 10, QLatin1Char('0'));
        kinds.row({++key, topCode, QString::fromUtf8(tree[t].cn), QVariant()});
        tops << key;
        for (int s = 0; s < tree[t].seconds.size(); ++s) {
            const Second &second = tree[t].seconds[s];
            const QString code2 = topCode + QStringLiteral("%1").arg(s + 1, 2, 10, QLatin1Char('0'));
            kinds.row({++key, code2, QString::fromUtf8(second.cn), QVariant()});
            for (int i = 0; i < second.items.size(); ++i) {
                const QString code3 = code2 + QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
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
    for (int i = 1; i <= n; ++i) {
        GoodsRow g;
        g.id = i;
        const int leaf = m_r.range(0, int(m_leafKinds.size()) - 1);
        const Item &item = m_leafItems[leaf];
        const int grade = m_r.range(0, 2);
        g.material = item.materials[m_r.range(0, int(item.materials.size()) - 1)] + 1;   // keys count from 1
        g.color = m_r.range(1, int(std::size(kColors)));
        g.goodsNo = QStringLiteral("JT%1").arg(10000 + i);
        // Most goods have a supplier; a few were never assigned one.
        g.supplier = m_r.chance(0.96) ? m_r.range(1, m_s.suppliers) : 0;
        // The factory's own article number: its letters and a number.
        g.nGoodsNo = g.supplier ? QStringLiteral("%1%2-%3")
                                      .arg(QChar(QLatin1Char('A' + g.supplier % 26)))
                                      .arg(QChar(QLatin1Char('A' + (g.supplier * 7) % 26)))
                                      .arg(m_r.range(100, 9999))
                                : QString();
        g.fGoodsNo = m_r.chance(0.6) ? QStringLiteral("C%1").arg(m_r.range(100000, 999999)) : QString();
        g.cname = m_lk.materialNames[g.material - 1] + QString::fromUtf8(item.cn)
            + QString::fromUtf8(kGrades[grade][0]);
        g.ename = QStringLiteral("%1 %2, %3").arg(QString::fromUtf8(kMaterials[g.material - 1][1]),
                                                  QString::fromUtf8(item.en),
                                                  QString::fromUtf8(kGrades[grade][1]));
        const double scale = 1.0 + grade * 0.5;
        g.l = std::round(m_r.real(5, 30) * scale);
        g.w = std::round(m_r.real(4, 20) * scale);
        g.h = std::round(m_r.real(2, 25) * scale);
        g.net = round2(m_r.real(0.05, 2.5) * scale);
        g.innerQty = m_r.pick(std::array<int, 4>{0, 6, 12, 24});
        g.middleQty = g.innerQty ? 0 : m_r.pick(std::array<int, 3>{0, 6, 12});
        g.outterQty = m_r.pick(std::array<int, 6>{12, 24, 36, 48, 72, 96});
        g.innerL = g.innerQty ? g.l * 2 + 1 : 0;
        g.innerW = g.innerQty ? g.w * 2 + 1 : 0;
        g.innerH = g.innerQty ? g.h * 3 + 1 : 0;
        g.packL = std::round(m_r.real(35, 70));
        g.packW = std::round(m_r.real(30, 55));
        g.packH = std::round(m_r.real(25, 60));
        g.packVolume = round3(g.packL * g.packW * g.packH * 0.000001);
        g.packNet = round2(g.net * g.outterQty);
        g.packGross = round2(g.packNet + m_r.real(0.8, 2.5));
        g.unitCost = round2(m_r.real(1.2, 80) * scale);
        g.minQty = m_r.pick(std::array<int, 5>{300, 500, 1000, 2000, 5000});
        g.setQty = m_r.chance(0.15) ? QStringLiteral("%1PCS/SET").arg(m_r.range(2, 6)) : QStringLiteral("1");
        g.measure = QStringLiteral("%1x%2x%3CM").arg(g.l).arg(g.w).arg(g.h);
        // Sets are counted in 套, single pieces mostly in 个 (keys count from 1).
        g.unit = (g.setQty != QLatin1String("1") ? kSetUnit : m_r.chance(0.8) ? kPieceUnit : kOtherPieceUnit) + 1;
        g.goodsMat = m_r.range(1, 5);
        g.innerMat = g.innerQty ? m_r.range(1, 2) : 0;
        g.middleMat = g.middleQty ? 2 : 0;
        g.outterMat = m_r.range(6, 7);
        g.package = QStringLiteral("%1包装，%2个入一外箱").arg(m_lk.packNames[g.goodsMat - 1]).arg(g.outterQty);
        g.remark = m_r.chance(0.1) ? QStringLiteral("新款") : QString();
        if (m_o.pictures) {
            g.picture = drawPicture(m_r, g.goodsNo, m_r.range(64, 160), m_r.range(64, 160));
            ++m_s.pictures;
        }
        ins.row({g.id, g.goodsNo, g.nGoodsNo, g.fGoodsNo, g.cname, g.ename, g.unitCost, g.l, g.w, g.h,
                 g.net, g.innerL, g.innerW, g.innerH, g.packL, g.packW, g.packH, g.packNet, g.packGross,
                 g.packVolume, g.package, g.innerQty, g.middleQty, g.outterQty, g.setQty, g.minQty,
                 g.measure, QVariant(), g.remark, g.unit, g.color, g.material, g.goodsMat,
                 g.innerMat ? QVariant(g.innerMat) : QVariant(), g.middleMat ? QVariant(g.middleMat) : QVariant(),
                 g.outterMat, g.supplier ? QVariant(g.supplier) : QVariant(), m_leafKinds[leaf],
                 g.picture.isEmpty() ? QVariant() : QVariant(g.picture)});
        if (m_o.pictures && m_o.galleryPerGoods > 0 && i % 5 == 0) {
            static const QStringList views = {QStringLiteral("正面"), QStringLiteral("侧面"),
                                              QStringLiteral("包装"), QStringLiteral("细节")};
            for (int k = 0; k < m_o.galleryPerGoods; ++k) {
                gallery.row({g.id, views[k % views.size()],
                             drawPicture(m_r, g.goodsNo + QLatin1Char('/') + QString::number(k + 1),
                                         m_r.range(96, 160), m_r.range(96, 160))});
                ++m_s.pictures;
            }
        }
        if (g.supplier)
            m_goodsBySupplier[g.supplier] << int(m_goods.size());
        m_goods << g;
    }
    m_s.goods = n;
}

void Generator::supplierPrices()
{
    Inserter ins(m_c, QStringLiteral("GNfirm"), {QStringLiteral("Goods"), QStringLiteral("Nfirm"),
                                                QStringLiteral("UnitCost"), QStringLiteral("MinQty"),
                                                QStringLiteral("CDate"), QStringLiteral("Remark")});
    for (const GoodsRow &g : m_goods) {
        if (!m_r.chance(0.5))
            continue;
        const int rows = m_r.range(1, 3);
        for (int k = 0; k < rows; ++k) {
            const int firm = k == 0 && g.supplier ? g.supplier : m_r.range(1, m_s.suppliers);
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
    for (int p = 1; p <= m_o.purchases; ++p) {
        const int firm = m_r.range(1, m_s.suppliers);
        const int daysAgo = m_r.range(5, 600);
        const QDate d = m_today.addDays(-daysAgo);
        head.row({p, QStringLiteral("CG%1-%2").arg(d.year()).arg(p, 4, 10, QLatin1Char('0')), firm,
                  QDateTime(d, QTime(0, 0)), m_r.range(2, m_s.users), m_r.chance(0.05)});
        const QVector<int> own = m_goodsBySupplier.value(firm);
        const int lines = m_r.range(3, 15);
        for (int i = 1; i <= lines; ++i) {
            const GoodsRow &g = own.isEmpty() ? m_goods[m_r.range(0, int(m_goods.size()) - 1)]
                                              : m_goods[own[m_r.range(0, int(own.size()) - 1)]];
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
    for (int u = 2; u <= m_s.users; ++u)
        if (m_sectionOf[u - 1] != 3)
            sales << u;
    if (sales.isEmpty())
        sales << 1;
    for (int q = 1; q <= m_o.equotes; ++q) {
        const int daysAgo = m_r.range(3, 500);
        const QDate d = m_today.addDays(-daysAgo);
        const int owner = sales[m_r.range(0, int(sales.size()) - 1)];
        const NameCity &dest = kCities[m_r.range(12, int(std::size(kCities)) - 1)];
        head.row({q, QStringLiteral("BJ%1-%2").arg(d.year()).arg(q, 4, 10, QLatin1Char('0')),
                  QDateTime(d, QTime(0, 0)), m_r.range(1, int(kCustomers.size())),
                  QStringLiteral("FOB 宁波"), QStringLiteral("USD"), QStringLiteral("宁波"),
                  QString::fromUtf8(dest.name), kStaff.value(owner - 1), owner, at(daysAgo, m_r.range(0, 600)),
                  false});
        // The sales staff see each other's quotations, so any of them can raise
        // inquiry sheets from one.
        for (int u : sales)
            rights.row({int(DocEquote), q, u, 1, true});
        const int lines = m_r.range(5, 30);
        for (int i = 1; i <= lines; ++i) {
            const GoodsRow &g = m_goods[m_r.range(0, int(m_goods.size()) - 1)];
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
        v[12] = m_lk.unitNames.value(9);
        v[13] = QStringLiteral("1");
        v[14] = QStringLiteral("按客户来样");
        v[38] = QStringLiteral("请报价");
        v[43] = sampled;
        ins.row(v);
        return;
    }
    const bool ownPicture = m_o.pictures && m_r.chance(0.05);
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
    const bool scaled = m_o.minLines == m_o.maxLines && n > 1000;
    for (int i = 1; i <= n; ++i) {
        const int daysAgo = span - int(qint64(span) * i / qMax(1, n));
        const QDate d = m_today.addDays(-daysAgo);
        const int seq = ++perYear[d.year()];
        const QString quoteNo = QStringLiteral("XJ%1-%2").arg(d.year()).arg(seq, scaled ? 6 : 4, 10, QLatin1Char('0'));
        const int owner = makers[m_r.range(0, int(makers.size()) - 1)];
        const int projector = m_r.chance(0.8) ? owner : makers[m_r.range(0, int(makers.size()) - 1)];
        const int supplier = m_s.suppliers > 0 ? m_r.range(1, m_s.suppliers) : 0;
        const bool recent = daysAgo < 60;
        const bool deleted = m_r.chance(0.03);
        const bool locked = !recent && m_r.chance(0.15);
        const bool replied = !recent && m_r.chance(0.6);
        const NameCity &to = kCities[m_r.range(0, 7)];
        const bool edited = m_r.chance(0.7);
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

        // Lines: mostly the supplier's own goods, some from elsewhere, a few
        // temporary goods typed by hand.
        const int count = m_o.minLines >= m_o.maxLines ? m_o.minLines : m_r.range(m_o.minLines, m_o.maxLines);
        const QVector<int> own = m_goodsBySupplier.value(supplier);
        SheetInfo info{i, owner, quoteNo, supplier, {}};
        for (int k = 1; k <= count; ++k) {
            const GoodsRow *g = nullptr;
            if (!m_goods.isEmpty() && (scaled || !m_r.chance(0.03))) {
                const bool fromOwn = !own.isEmpty() && m_r.chance(0.8);
                g = fromOwn ? &m_goods[own[m_r.range(0, int(own.size()) - 1)]]
                            : &m_goods[m_r.range(0, int(m_goods.size()) - 1)];
            }
            const bool sampled = !scaled && m_r.chance(0.08);
            if (sampled)
                info.sampled << qMakePair(k, g ? g->id : 0);
            enlistLine(lines, i, k, g, sampled);
            ++m_s.lines;
        }
        m_sheets << info;

        // Rights: the owner has all; the others of his section may look; the
        // section's first member (its manager) may also change and print.
        for (int r : {1, 2, 4, 5, 14, 15})
            rights.row({int(DocPellor), i, owner, r, true});
        if (!scaled) {
            const int section = m_sectionOf.value(owner - 1);
            bool manager = true;
            for (int u = 2; u <= m_s.users; ++u) {
                if (u == owner || m_sectionOf.value(u - 1) != section)
                    continue;
                rights.row({int(DocPellor), i, u, 1, true});
                if (manager) {
                    rights.row({int(DocPellor), i, u, 2, true});
                    rights.row({int(DocPellor), i, u, 5, true});
                    manager = false;
                }
            }
        }
        if (!scaled && m_r.chance(0.15)) {
            files.row({int(DocPellor), i, QStringLiteral("/srv/共享/询价/%1 工厂报价.xls").arg(quoteNo)});
            if (m_r.chance(0.4))
                files.row({int(DocPellor), i, QStringLiteral("/srv/共享/询价/%1 样品照片.pdf").arg(quoteNo)});
        }
    }
    m_s.sheets = n;

    // The benchmark knob: one user holds right 1 on the first K sheets.
    if (m_o.rightsUser > 0 && m_o.rightsSheets > 0) {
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
        if (s.sampled.isEmpty() || !m_r.chance(0.5))
            continue;
        const int id = ++key;
        const QDate d = m_today.addDays(-m_r.range(1, 300));
        head.row({id, QStringLiteral("YP%1-%2").arg(d.year()).arg(++perYear[d.year()], 4, 10, QLatin1Char('0')),
                  QDateTime(d, QTime(0, 0)), s.supplier ? QVariant(s.supplier) : QVariant(),
                  s.supplier ? m_supplierContact[s.supplier - 1] : QString(), s.quoteNo, s.id, s.owner,
                  QDateTime(d, QTime(9, 30))});
        int index = 0;
        for (const auto &l : s.sampled) {
            const GoodsRow *g = l.second > 0 ? &m_goods[l.second - 1] : nullptr;
            line.row({id, ++index, g ? QVariant(g->id) : QVariant(), g ? g->goodsNo : QStringLiteral("TMP"),
                      g ? g->cname : QStringLiteral("客户来样"), g ? g->ename : QStringLiteral("CUSTOMER SAMPLE"),
                      m_r.range(1, 3)});
        }
    }
    m_s.samples = key;
}

DemoSummary Generator::run(db::Connection *master)
{
    QElapsedTimer timer;
    timer.start();
    QString enciphered;
    if (master) {
        const quint32 modulus = m_o.keyA ? m_o.keyA : cifrex::kDefaultModulus;
        enciphered = cifrex::encipher(m_o.adminPassword, modulus);
        if (enciphered.isNull())
            throw db::DbError(QStringLiteral("the cipher key number cannot encipher the administrator password"));
        // The module deciphers with the key pair of the machine store: a pair that
        // does not match would lock every deletion out, so it is checked first.
        const quint32 exponent = m_o.keyB ? m_o.keyB : cifrex::kDefaultPrivateExponent;
        if (cifrex::decipher(enciphered, modulus, exponent) != std::optional<QString>(m_o.adminPassword))
            throw db::DbError(QStringLiteral("the cipher key numbers do not make a pair"));
    }
    const bool own = !m_c.inTransaction();
    if (own)
        m_c.beginTrans();
    try {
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
        syncIdentityKeys(m_c);
        if (own)
            m_c.commitTrans();
    } catch (...) {
        if (own && m_c.inTransaction())
            m_c.rollbackTrans();
        throw;
    }

    if (master) {
        detail::execute(*master, QStringLiteral("DELETE FROM SYSKEYROOM"));
        detail::execute(*master, QStringLiteral("INSERT INTO SYSKEYROOM (SAPASSWORD) VALUES (:p)"),
                        {{QStringLiteral("p"), enciphered}});
    }
    m_s.seconds = timer.elapsed() / 1000.0;
    return m_s;
}

} // namespace

DemoOptions scaledOptions(int sheets, int linesPerSheet)
{
    DemoOptions o;
    o.sheets = qBound(0, sheets, 100000);
    o.minLines = o.maxLines = qBound(0, linesPerSheet, 1000);
    o.pictures = false;
    return o;
}

DemoSummary fillDemo(db::Connection &trade, db::Connection *master, const DemoOptions &o)
{
    if (o.minLines > o.maxLines || o.minLines < 0)
        throw db::DbError(QStringLiteral("demo data: the lines per sheet range is empty"));
    Generator g(trade, o);
    DemoSummary s = g.run(master);
    s.connectionString = trade.connectionString();
    return s;
}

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

QString describe(const DemoSummary &s)
{
    return QStringLiteral("用户 %1，供应商 %2，产品 %3，询价单 %4（%5 行），报价单 %6，采购单 %7，送样单 %8，图片 %9；"
                          "用时 %10 秒")
        .arg(s.users).arg(s.suppliers).arg(s.goods).arg(s.sheets).arg(s.lines).arg(s.equotes)
        .arg(s.purchases).arg(s.samples).arg(s.pictures).arg(s.seconds, 0, 'f', 1);
}

} // namespace pellor::suite
