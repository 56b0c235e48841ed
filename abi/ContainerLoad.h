#pragma once
// The container-load estimate of an inquiry sheet: how many cartons its lines
// make, their volume and gross weight, and how full they would make the
// containers a buyer books. The editor shows it under the goods grid and the
// print library prints it under the table; both take the rule and the texts
// from here, so the screen and the paper never disagree.
//
// A line ships Quantity / OutterQty cartons, a part carton counting as a whole
// one; each carton takes PackVolume (in the sheet's volume unit, normally m³)
// and weighs PackGross (in the sheet's carton weight unit, normally kg).
#include <QLocale>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace pellor::cargo {

// ---- containers and their capacities --------------------------------------

enum Container { GP20, GP40, HQ40, ContainerCount };

// What a loader gets into the box (not its inside measure): m³ and tonnes.
struct Capacity {
    double volume = 0;
    double payload = 0;
};

inline QString containerName(int c)
{
    static const char *const names[ContainerCount] = {"20'GP", "40'GP", "40'HQ"};
    return c >= 0 && c < ContainerCount ? QString::fromLatin1(names[c]) : QString();
}

// The capacities are local preferences of the workstation, in a section of
// their own of the host's ini file (section "Pellor" keeps the keys the
// preferences window has always written, and only those).
inline constexpr const char *PreferenceSection = "ContainerLoad";
inline QString volumeKey(int c)
{
    static const char *const keys[ContainerCount] = {"20GPVolume", "40GPVolume", "40HQVolume"};
    return QString::fromLatin1(keys[c]);
}
inline QString payloadKey(int c)
{
    static const char *const keys[ContainerCount] = {"20GPPayload", "40GPPayload", "40HQPayload"};
    return QString::fromLatin1(keys[c]);
}

struct Capacities {
    Capacity of[ContainerCount] = {{28, 21.7}, {58, 26.5}, {68, 26.5}};

    // stored(key, default) gives the stored number or the default.
    template <class Stored>
    static Capacities read(Stored &&stored)
    {
        Capacities c;
        for (int i = 0; i < ContainerCount; ++i) {
            c.of[i].volume = stored(volumeKey(i), c.of[i].volume);
            c.of[i].payload = stored(payloadKey(i), c.of[i].payload);
        }
        return c;
    }
    bool operator==(const Capacities &o) const
    {
        for (int i = 0; i < ContainerCount; ++i)
            if (of[i].volume != o.of[i].volume || of[i].payload != o.of[i].payload)
                return false;
        return true;
    }
};

// ---- units ----------------------------------------------------------------

// The sheet names its volume unit (VolUnit) and carton weight unit (PackWgtUnit)
// by the unit master's names or codes. An empty name is the usual m³ and kg; a
// name not known here is taken as those as well, and said so.
struct Units {
    double toCubicMetre = 1;
    double toKilogram = 1;
    QString unknownVolume;   // the name, when not known
    QString unknownWeight;
};

inline Units unitsOf(const QString &volumeUnit, const QString &weightUnit)
{
    Units u;
    const QString v = volumeUnit.trimmed().toUpper();
    if (v.isEmpty() || v == QStringLiteral("立方米") || v == QStringLiteral("CBM") || v == QStringLiteral("M3")
        || v == QStringLiteral("M³") || v == QStringLiteral("立方"))
        u.toCubicMetre = 1;
    else if (v == QStringLiteral("立方英尺") || v == QStringLiteral("CUFT") || v == QStringLiteral("CFT")
             || v == QStringLiteral("FT3") || v == QStringLiteral("FT³"))
        u.toCubicMetre = 0.028316846592;
    else if (v == QStringLiteral("立方厘米") || v == QStringLiteral("CM3") || v == QStringLiteral("CM³")
             || v == QStringLiteral("CC"))
        u.toCubicMetre = 1e-6;
    else
        u.unknownVolume = volumeUnit.trimmed();
    const QString w = weightUnit.trimmed().toUpper();
    if (w.isEmpty() || w == QStringLiteral("千克") || w == QStringLiteral("公斤") || w == QStringLiteral("KG")
        || w == QStringLiteral("KGS"))
        u.toKilogram = 1;
    else if (w == QStringLiteral("克") || w == QStringLiteral("G") || w == QStringLiteral("GRAM"))
        u.toKilogram = 0.001;
    else if (w == QStringLiteral("磅") || w == QStringLiteral("LB") || w == QStringLiteral("LBS"))
        u.toKilogram = 0.45359237;
    else if (w == QStringLiteral("吨") || w == QStringLiteral("T") || w == QStringLiteral("TON"))
        u.toKilogram = 1000;
    else
        u.unknownWeight = weightUnit.trimmed();
    return u;
}

// ---- one line -------------------------------------------------------------

// What the line's values are, as numbers; an empty value is 0.
struct LineValues {
    double quantity = 0;
    double outerQty = 0;      // pieces per carton
    double packVolume = 0;
    double packGross = 0;
    double minQuantity = 0;
};

struct LineLoad {
    enum Flag {
        NoCartons = 1,      // a quantity but no pieces per carton: left out of the estimate
        PartCarton = 2,     // the quantity does not fill whole cartons
        BelowMinimum = 4,   // the quantity is below the minimum order quantity
        NoVolume = 8,       // cartons without a carton volume
        NoGross = 16,       // cartons without a carton gross weight
    };
    double cartons = 0;       // whole cartons, a part carton counted
    double volume = 0;        // m³
    double gross = 0;         // kg
    double lastCarton = 0;    // pieces in the part carton
    int flags = 0;
    bool has(Flag f) const { return (flags & f) != 0; }
    // Marked in the grid: what the buyer should look at before sending the sheet.
    bool marked() const { return (flags & (NoCartons | PartCarton | BelowMinimum)) != 0; }
};

// A quantity typed as 1000 may be held as 999.9999999: a part of a carton smaller
// than this share of a piece is none.
inline constexpr double PieceTolerance = 1e-6;

inline LineLoad lineLoad(const LineValues &l, const Units &u = {})
{
    LineLoad out;
    if (!(l.quantity > 0))
        return out;   // nothing asked for on this line
    if (l.minQuantity > 0 && l.quantity < l.minQuantity - PieceTolerance)
        out.flags |= LineLoad::BelowMinimum;
    if (!(l.outerQty > 0)) {
        out.flags |= LineLoad::NoCartons;
        return out;
    }
    const double whole = std::floor(l.quantity / l.outerQty + PieceTolerance / l.outerQty);
    const double rest = l.quantity - whole * l.outerQty;
    out.cartons = whole;
    if (rest > PieceTolerance) {
        out.flags |= LineLoad::PartCarton;
        out.cartons += 1;
        out.lastCarton = rest;
    }
    if (l.packVolume > 0)
        out.volume = out.cartons * l.packVolume * u.toCubicMetre;
    else
        out.flags |= LineLoad::NoVolume;
    if (l.packGross > 0)
        out.gross = out.cartons * l.packGross * u.toKilogram;
    else
        out.flags |= LineLoad::NoGross;
    return out;
}

// ---- the sheet ------------------------------------------------------------

struct Totals {
    double cartons = 0;
    double volume = 0;    // m³
    double gross = 0;     // kg
    int noCartons = 0;    // lines left out: no pieces per carton
    int noVolume = 0;     // lines whose cartons have no volume
    int noGross = 0;      // lines whose cartons have no gross weight
    int partCartons = 0;
    int belowMinimum = 0;

    void add(const LineLoad &l)
    {
        cartons += l.cartons;
        volume += l.volume;
        gross += l.gross;
        noCartons += l.has(LineLoad::NoCartons);
        noVolume += l.has(LineLoad::NoVolume);
        noGross += l.has(LineLoad::NoGross);
        partCartons += l.has(LineLoad::PartCarton);
        belowMinimum += l.has(LineLoad::BelowMinimum);
    }
    bool empty() const { return !(volume > 0) && !(gross > 0); }
};

// Share of a container's capacity the load takes, in per cent; a capacity of 0
// (not in use at this site) gives -1.
inline double volumeFill(const Totals &t, const Capacity &c)
{
    return c.volume > 0 ? t.volume / c.volume * 100 : -1;
}
inline double weightFill(const Totals &t, const Capacity &c)
{
    return c.payload > 0 ? t.gross / (c.payload * 1000) * 100 : -1;
}

// The tightest booking: the smallest container that holds the whole load, or,
// when none does, that many of the largest. container -1: nothing to load (or no
// container has a capacity).
struct Choice {
    int container = -1;
    int count = 0;
};

inline Choice choose(const Totals &t, const Capacities &caps)
{
    Choice out;
    if (t.empty())
        return out;
    // Smallest first: by volume, then by payload; a container without both
    // capacities is not booked.
    int order[ContainerCount] = {GP20, GP40, HQ40};
    std::stable_sort(order, order + ContainerCount, [&](int a, int b) {
        if (caps.of[a].volume != caps.of[b].volume)
            return caps.of[a].volume < caps.of[b].volume;
        return caps.of[a].payload < caps.of[b].payload;
    });
    const double slack = 1e-9;
    int largest = -1;
    for (int c : order) {
        const Capacity &cap = caps.of[c];
        if (!(cap.volume > 0) || !(cap.payload > 0))
            continue;
        largest = c;
        if (t.volume <= cap.volume + slack && t.gross <= cap.payload * 1000 + slack) {
            out.container = c;
            out.count = 1;
            return out;
        }
    }
    if (largest < 0)
        return out;
    const Capacity &cap = caps.of[largest];
    const double byVolume = std::ceil(t.volume / cap.volume - slack);
    const double byWeight = std::ceil(t.gross / (cap.payload * 1000) - slack);
    out.container = largest;
    out.count = int(std::max(byVolume, byWeight));
    return out;
}

// ---- texts ----------------------------------------------------------------

inline QString number(double v, int decimals)
{
    // Grouped thousands, as the sheet's other figures show them.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(v, 'f', decimals);
}

inline QString percent(double v)
{
    return v < 0 ? QStringLiteral("—") : number(v, 1) + QLatin1Char('%');
}

// "84 箱，10.080 m³，毛重 1,234.5 kg"
inline QString totalsText(const Totals &t)
{
    return QStringLiteral("%1 箱，%2 m³，毛重 %3 kg")
        .arg(number(t.cartons, 0), number(t.volume, 3), number(t.gross, 1));
}

// "20'GP 体积 36.0% 重量 5.7%" for each container.
inline QStringList fillTexts(const Totals &t, const Capacities &caps)
{
    QStringList out;
    for (int c = 0; c < ContainerCount; ++c)
        out << QStringLiteral("%1 体积 %2 重量 %3")
                   .arg(containerName(c), percent(volumeFill(t, caps.of[c])), percent(weightFill(t, caps.of[c])));
    return out;
}

// "20'GP", "3 × 40'HQ", or "—" when there is nothing to load.
inline QString choiceText(const Choice &c)
{
    if (c.container < 0)
        return QStringLiteral("—");
    if (c.count <= 1)
        return containerName(c.container);
    return QStringLiteral("%1 × %2").arg(c.count).arg(containerName(c.container));
}

// What the estimate leaves out, or "" when nothing: "2 行未填装箱率，未计入".
inline QString gapsText(const Totals &t, const Units &u = {})
{
    QStringList parts;
    if (t.noCartons)
        parts << QStringLiteral("%1 行未填装箱率，未计入").arg(t.noCartons);
    if (t.noVolume)
        parts << QStringLiteral("%1 行未填材积").arg(t.noVolume);
    if (t.noGross)
        parts << QStringLiteral("%1 行未填箱毛重").arg(t.noGross);
    if (!u.unknownVolume.isEmpty())
        parts << QStringLiteral("体积单位“%1”未识别，按立方米计").arg(u.unknownVolume);
    if (!u.unknownWeight.isEmpty())
        parts << QStringLiteral("箱重量单位“%1”未识别，按千克计").arg(u.unknownWeight);
    return parts.join(QStringLiteral("；"));
}

// Why a line is marked, one reason a line; "" when it is not.
inline QString lineNote(const LineValues &v, const LineLoad &l)
{
    QStringList why;
    if (l.has(LineLoad::PartCarton))
        why << QStringLiteral("数量 %1 不是整箱：装箱率 %2，共 %3 箱，最后一箱只有 %4 件")
                   .arg(number(v.quantity, v.quantity == std::floor(v.quantity) ? 0 : 2),
                        number(v.outerQty, 0), number(l.cartons, 0),
                        number(l.lastCarton, l.lastCarton == std::floor(l.lastCarton) ? 0 : 2));
    if (l.has(LineLoad::BelowMinimum))
        why << QStringLiteral("数量 %1 低于最低订量 %2")
                   .arg(number(v.quantity, v.quantity == std::floor(v.quantity) ? 0 : 2),
                        number(v.minQuantity, v.minQuantity == std::floor(v.minQuantity) ? 0 : 2));
    if (l.has(LineLoad::NoCartons))
        why << QStringLiteral("未填装箱率，装箱估算未计入此行");
    return why.join(QLatin1Char('\n'));
}

} // namespace pellor::cargo
