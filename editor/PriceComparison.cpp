#include "editor/PriceComparison.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include "platform/db/Field.h"

#include <QTimer>

#include <cmath>

namespace pellor {

namespace {

// The latest priced line of another sheet and of a live purchase order are found
// by their keys first (one walk of a covering index per goods number each), their
// price and date read by key afterwards. The keys are worked out once for each
// goods number (MATERIALIZED: a planner that folded them into the outer query
// would work each out as often as it is used). A reference without a date is older
// than any dated one; ties on the date go to the later sheet or order, then the
// later line.
const char *const kFiguresSql =
    "WITH S AS MATERIALIZED (SELECT G.GoodsNo,"
    "  (SELECT A.PLGoods FROM PellorGoods A JOIN Pellor B ON B.Pellor = A.Pellor"
    "    WHERE A.GoodsNo = G.GoodsNo AND A.Pellor <> :Pellor AND A.UnitCost > 0"
    "    ORDER BY B.QuoteDate DESC NULLS LAST, A.Pellor DESC, A.IndexNo DESC LIMIT 1) AS InquiryLine,"
    "  (SELECT A.PurchaseGoods FROM PurchaseGoods A JOIN Purchase B ON B.Purchase = A.Purchase"
    "    WHERE A.GoodsNo = G.GoodsNo AND B.Deleted = FALSE AND A.UnitCost > 0"
    "    ORDER BY B.PurchaseDate DESC NULLS LAST, A.Purchase DESC, A.PurchaseGoods DESC LIMIT 1) AS PurchaseLine"
    "  FROM (%1) G)"
    " SELECT S.GoodsNo,"
    "  (SELECT A.UnitCost FROM PellorGoods A WHERE A.PLGoods = S.InquiryLine),"
    "  (SELECT %2 FROM PellorGoods A JOIN Pellor B ON B.Pellor = A.Pellor WHERE A.PLGoods = S.InquiryLine),"
    "  (SELECT A.UnitCost FROM PurchaseGoods A WHERE A.PurchaseGoods = S.PurchaseLine),"
    "  (SELECT %3 FROM PurchaseGoods A JOIN Purchase B ON B.Purchase = A.Purchase"
    "    WHERE A.PurchaseGoods = S.PurchaseLine),"
    "  (SELECT MIN(N.UnitCost) FROM GNfirm N JOIN Goods D ON D.Goods = N.Goods"
    "    WHERE D.GoodsNo = S.GoodsNo AND N.UnitCost > 0),"
    "  (SELECT %4 FROM GNfirm N JOIN Goods D ON D.Goods = N.Goods"
    "    WHERE D.GoodsNo = S.GoodsNo AND N.UnitCost > 0)"
    " FROM S";

// The same figures read in one pass over the history, for many goods numbers on
// PostgreSQL: the lines of all of them are joined to their sheets' dates at once
// (a hash of the sheets instead of an index probe for every line), sorted, and the
// first of each goods number kept, in the order of the statement above.
// The plan must not hang on how long the planner thinks the sheet is: the prepared
// statement is planned for no sheet in particular after a few runs (as if the sheet
// had a handful of lines), and a plan made for the sheet's own statistics can
// differ from run to run. So the sheet's goods numbers are read with the key from a
// subquery (%1: the planner then always assumes a sheet of a few lines, from the
// first run on), and "B.Pellor + 0" and "B.Purchase + 0" leave the joins no index
// to probe, which such a plan would otherwise do for every one of a long sheet's
// lines. Goods numbers are sorted and grouped bytewise (COLLATE "C"): the same
// groups, without the cost of the database's collation for every comparison.
const char *const kFiguresInOnePassSql =
    "WITH G AS NOT MATERIALIZED (%1),"
    " I AS (SELECT DISTINCT ON (A.GoodsNo COLLATE \"C\") A.GoodsNo COLLATE \"C\" AS GoodsNo, A.UnitCost, B.QuoteDate"
    "  FROM G JOIN PellorGoods A ON A.GoodsNo = G.GoodsNo JOIN Pellor B ON B.Pellor + 0 = A.Pellor"
    "  WHERE A.Pellor <> :Pellor AND A.UnitCost > 0"
    "  ORDER BY A.GoodsNo COLLATE \"C\", B.QuoteDate DESC NULLS LAST, A.Pellor DESC, A.IndexNo DESC),"
    " P AS (SELECT DISTINCT ON (A.GoodsNo COLLATE \"C\") A.GoodsNo COLLATE \"C\" AS GoodsNo, A.UnitCost, B.PurchaseDate"
    "  FROM G JOIN PurchaseGoods A ON A.GoodsNo = G.GoodsNo JOIN Purchase B ON B.Purchase + 0 = A.Purchase"
    "  WHERE B.Deleted = FALSE AND A.UnitCost > 0"
    "  ORDER BY A.GoodsNo COLLATE \"C\", B.PurchaseDate DESC NULLS LAST, A.Purchase DESC, A.PurchaseGoods DESC),"
    " N AS (SELECT D.GoodsNo COLLATE \"C\" AS GoodsNo, MIN(N.UnitCost) AS UnitCost, MAX(N.CDate) AS CDate"
    "  FROM G JOIN Goods D ON D.GoodsNo = G.GoodsNo JOIN GNfirm N ON N.Goods = D.Goods"
    "  WHERE N.UnitCost > 0 GROUP BY D.GoodsNo COLLATE \"C\")"
    " SELECT G.GoodsNo, I.UnitCost, %2, P.UnitCost, %3, N.UnitCost, %4"
    " FROM G LEFT JOIN I ON I.GoodsNo = G.GoodsNo COLLATE \"C\" LEFT JOIN P ON P.GoodsNo = G.GoodsNo COLLATE \"C\""
    "  LEFT JOIN N ON N.GoodsNo = G.GoodsNo COLLATE \"C\"";

const char *const kSheetGoodsSql =
    "SELECT DISTINCT GoodsNo FROM PellorGoods WHERE Pellor = :Pellor AND GoodsNo IS NOT NULL";
const char *const kSheetGoodsKeyUnseenSql =
    "SELECT DISTINCT GoodsNo FROM PellorGoods WHERE Pellor = (SELECT CAST(:Pellor AS INTEGER))"
    " AND GoodsNo IS NOT NULL";

// From this many goods numbers on, a sheet is read in one pass on PostgreSQL. Below
// it, probing per goods number is quicker than hashing every sheet of the history;
// on the history of the benchmark the two meet at roughly this many.
constexpr int kOnePassFrom = 200;

// Goods numbers fetched together are bound in groups of this many (the last group
// repeats its last number), so that only two statement texts are ever prepared.
constexpr int kGroup = 64;

QString figuresSql(db::Provider p, const QString &goodsSet)
{
    return QString::fromLatin1(kFiguresSql)
        .arg(goodsSet, db::Dialect::formatDate(p, QStringLiteral("B.QuoteDate")),
             db::Dialect::formatDate(p, QStringLiteral("B.PurchaseDate")),
             db::Dialect::formatDate(p, QStringLiteral("MAX(N.CDate)")));
}

QString figuresInOnePassSql(db::Provider p, const QString &goodsSet)
{
    return QString::fromLatin1(kFiguresInOnePassSql)
        .arg(goodsSet, db::Dialect::formatDate(p, QStringLiteral("I.QuoteDate")),
             db::Dialect::formatDate(p, QStringLiteral("P.PurchaseDate")),
             db::Dialect::formatDate(p, QStringLiteral("N.CDate")));
}

double priceOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return qQNaN();
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && d > 0 ? d : qQNaN();
}

QDate dateOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

QString percentText(double p)
{
    // "-0.0%" reads as a change where there is none.
    if (std::fabs(p) < 0.05)
        return QStringLiteral("0.0%");
    return (p > 0 ? QStringLiteral("+") : QString()) + QString::number(p, 'f', 1) + QLatin1Char('%');
}

enum Column { InquiryPrice, InquiryDate, PurchasePrice, PurchaseDate, SupplierPrice, Change, ColumnCount };

} // namespace

// ---------------------------------------------------------------------------

QDate PriceReference::latestDate() const
{
    QDate latest;
    for (const QDate &d : {inquiryDate, purchaseDate, supplierDate})
        if (d.isValid() && (!latest.isValid() || d > latest))
            latest = d;
    return latest;
}

QString PriceVerdict::reason(const frame::CompareLimits &limits) const
{
    QStringList why;
    if (tooHigh)
        why << QStringLiteral("单价比上次采购价高 %1%（上限 %2%）")
                   .arg(QString::number(rise, 'f', 1), QString::number(limits.risePercent, 'g', 6));
    if (tooOld)
        why << QStringLiteral("最近的参考价已是 %1 天前（上限 %2 天）").arg(age).arg(limits.ageDays);
    return why.join(QLatin1Char('\n'));
}

PriceVerdict judgePrice(const QVariant &unitCost, const PriceReference &ref, const frame::CompareLimits &limits,
                        const QDate &today)
{
    PriceVerdict v;
    const double cost = priceOf(unitCost);
    if (!std::isnan(cost)) {
        if (!std::isnan(ref.inquiryPrice))
            v.change = (cost - ref.inquiryPrice) / ref.inquiryPrice * 100.0;
        if (!std::isnan(ref.purchasePrice)) {
            v.rise = (cost - ref.purchasePrice) / ref.purchasePrice * 100.0;
            // 1.1 against 1.0 is 10 % to the user, not the 10.000000000000009 of the
            // binary quotient.
            v.tooHigh = v.rise > limits.risePercent + 1e-9;
        }
    }
    const QDate latest = ref.latestDate();
    if (latest.isValid() && today.isValid()) {
        v.age = int(latest.daysTo(today));
        v.tooOld = v.age > limits.ageDays;
    }
    return v;
}

// ---------------------------------------------------------------------------

const QStringList &PriceComparison::columnKeys()
{
    static const QStringList keys = {QStringLiteral("CmpInquiryPrice"), QStringLiteral("CmpInquiryDate"),
                                     QStringLiteral("CmpPurchasePrice"), QStringLiteral("CmpPurchaseDate"),
                                     QStringLiteral("CmpSupplierPrice"), QStringLiteral("CmpChange")};
    return keys;
}

QString PriceComparison::columnLabel(const QString &key)
{
    static const char *const labels[ColumnCount] = {"上次询价", "询价日期", "上次采购价",
                                                    "采购日期", "最低供应商价", "较上次询价"};
    const int i = int(columnKeys().indexOf(key));
    return i >= 0 ? QString::fromUtf8(labels[i]) : QString();
}

QString PriceComparison::usualContent(const QString &key)
{
    const int i = int(columnKeys().indexOf(key));
    if (i == InquiryDate || i == PurchaseDate)
        return QStringLiteral("2026-12-31");
    if (i == Change)
        return QStringLiteral("+123.4%");
    return i >= 0 ? QStringLiteral("12,345.67") : QString();
}

QString PriceComparison::sheetStatement(db::Provider provider, int goodsCount)
{
    if (provider == db::Provider::PostgreSQL && goodsCount >= kOnePassFrom)
        return figuresInOnePassSql(provider, QString::fromLatin1(kSheetGoodsKeyUnseenSql));
    return figuresSql(provider, QString::fromLatin1(kSheetGoodsSql));
}

QString PriceComparison::goodsStatement(db::Provider provider, int count)
{
    QStringList set;
    for (int i = 0; i < qMax(1, count); ++i)
        set << QStringLiteral("SELECT CAST(:g%1 AS VARCHAR(50)) AS GoodsNo").arg(i);
    return figuresSql(provider, set.join(QStringLiteral(" UNION ")));
}

PriceComparison::PriceComparison(db::Connection *connection, db::DataSet *lines, QObject *parent)
    : QObject(parent), m_connection(connection), m_lines(lines)
{
}

void PriceComparison::setLimits(const frame::CompareLimits &limits)
{
    m_limits = limits;
    if (m_model && m_model->rowCount() > 0)
        emit m_model->dataChanged(m_model->index(0, 0),
                                  m_model->index(m_model->rowCount() - 1, m_model->columnCount() - 1));
}

void PriceComparison::setEnabled(bool on)
{
    m_enabled = on;
    if (!on)
        clear();
}

void PriceComparison::clear()
{
    m_figures.clear();
    m_pending.clear();
    m_queue.clear();
}

void PriceComparison::load(int pellorId)
{
    clear();
    m_pellor = pellorId;
    m_goodsNoIndex = m_unitCostIndex = -1;
    if (!m_enabled || !m_connection || !m_lines || !m_lines->isActive())
        return;
    if (const db::Field *f = m_lines->findField(QStringLiteral("GoodsNo")))
        m_goodsNoIndex = f->index();
    if (const db::Field *f = m_lines->findField(QStringLiteral("UnitCost")))
        m_unitCostIndex = f->index();
    QSet<QString> goods;
    if (m_goodsNoIndex >= 0)
        for (int row = 0; row < m_lines->recordCount(); ++row)
            if (const QString g = goodsNoAt(row); !g.isEmpty())
                goods.insert(g);
    try {
        ++m_statements;
        storeRows(m_connection->selectRows(sheetStatement(m_connection->provider(), int(goods.size())),
                                           {{QStringLiteral("Pellor"), pellorId}}));
    } catch (const db::DbError &e) {
        // The comparison is an aid: a database without the history tables still
        // opens its sheets.
        qWarning("price comparison: %s", qPrintable(e.message()));
    }
}

void PriceComparison::fieldChanged(db::Field &field)
{
    if (!m_enabled || field.index() != m_goodsNoIndex || m_goodsNoIndex < 0)
        return;
    const QString goodsNo = field.asString();
    if (goodsNo.isEmpty() || m_figures.contains(goodsNo))
        return;
    if (m_lines->controlsDisabled()) {
        m_pending.insert(goodsNo);
        return;
    }
    fetch({goodsNo});
}

void PriceComparison::fetchPending()
{
    if (m_pending.isEmpty() || (m_lines && m_lines->controlsDisabled()))
        return;
    QStringList goods;
    for (const QString &g : std::as_const(m_pending))
        if (!m_figures.contains(g))
            goods << g;
    m_pending.clear();
    goods.sort();
    // A long batch (an import of thousands of new goods numbers) is read a group at a
    // time between the event loop's turns: the lines are there at once, their figures
    // follow.
    if (goods.size() <= kGroup && m_queue.isEmpty()) {
        fetch(goods);
        return;
    }
    m_queue += goods;
    fetchLater();
}

void PriceComparison::fetchLater()
{
    if (m_fetchScheduled || m_queue.isEmpty())
        return;
    m_fetchScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_fetchScheduled = false;
        // Views held again: the batch's end asks for the rest (fetchPending).
        if (m_lines && m_lines->controlsDisabled())
            return;
        QStringList group;
        while (!m_queue.isEmpty() && group.size() < kGroup) {
            const QString g = m_queue.takeFirst();
            if (!m_figures.contains(g))
                group << g;
        }
        fetch(group);
        fetchLater();
    });
}

void PriceComparison::fetch(const QStringList &goodsNumbers)
{
    if (goodsNumbers.isEmpty() || !m_connection)
        return;
    QSet<QString> fetched;
    try {
        for (int at = 0; at < goodsNumbers.size(); at += kGroup) {
            const int n = int(qMin<qsizetype>(kGroup, goodsNumbers.size() - at));
            const int bound = n == 1 ? 1 : kGroup;
            QVariantMap params{{QStringLiteral("Pellor"), m_pellor}};
            for (int i = 0; i < bound; ++i)
                params.insert(QStringLiteral("g%1").arg(i), goodsNumbers.at(at + qMin(i, n - 1)));
            ++m_statements;
            storeRows(m_connection->selectRows(goodsStatement(m_connection->provider(), bound), params));
            for (int i = 0; i < n; ++i)
                fetched.insert(goodsNumbers.at(at + i));
        }
    } catch (const db::DbError &e) {
        qWarning("price comparison: %s", qPrintable(e.message()));
    }
    repaintGoods(fetched);
}

void PriceComparison::storeRows(const QVector<QVariantList> &rows)
{
    for (const QVariantList &r : rows) {
        if (r.size() < 7)
            continue;
        PriceReference ref;
        ref.inquiryPrice = priceOf(r.at(1));
        ref.inquiryDate = dateOf(r.at(2));
        ref.purchasePrice = priceOf(r.at(3));
        ref.purchaseDate = dateOf(r.at(4));
        ref.supplierPrice = priceOf(r.at(5));
        ref.supplierDate = dateOf(r.at(6));
        m_figures.insert(r.at(0).toString(), ref);
    }
}

void PriceComparison::repaintGoods(const QSet<QString> &goodsNumbers)
{
    if (!m_model || goodsNumbers.isEmpty() || m_model->columnCount() == 0)
        return;
    const int last = m_model->columnCount() - 1;
    // Many goods numbers: one notice for every row rather than a search for theirs.
    if (goodsNumbers.size() > 16) {
        if (m_model->rowCount() > 0)
            emit m_model->dataChanged(m_model->index(0, 0), m_model->index(m_model->rowCount() - 1, last));
        return;
    }
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (goodsNumbers.contains(goodsNoAt(row)))
            emit m_model->dataChanged(m_model->index(row, 0), m_model->index(row, last));
}

const PriceReference *PriceComparison::reference(const QString &goodsNo) const
{
    const auto it = m_figures.constFind(goodsNo);
    return it == m_figures.cend() ? nullptr : &it.value();
}

QString PriceComparison::goodsNoAt(int row) const
{
    return m_goodsNoIndex >= 0 ? m_lines->valueAt(row, m_goodsNoIndex).toString() : QString();
}

QDate PriceComparison::today() const
{
    return m_today.isValid() ? m_today : QDate::currentDate();
}

PriceVerdict PriceComparison::verdict(int row) const
{
    const PriceReference *ref = reference(goodsNoAt(row));
    if (!ref || m_unitCostIndex < 0)
        return {};
    return judgePrice(m_lines->valueAt(row, m_unitCostIndex), *ref, m_limits, today());
}

// ---- the grid ----------------------------------------------------------------

void PriceComparison::attach(db::DataSetModel *model)
{
    m_model = model;
    m_firstColumn = model->columnOf(columnKeys().first());
    m_unitCostColumn = model->columnOf(QStringLiteral("UnitCost"));
    // The band's columns name no field: their captions are given here.
    QStringList labels = model->columnLabels();
    while (labels.size() < model->columnCount())
        labels << QString();
    for (const QString &key : columnKeys()) {
        const int c = model->columnOf(key);
        if (c >= 0)
            labels[c] = columnLabel(key);
    }
    model->setColumnLabels(labels);
}

QString PriceComparison::priceText(double price) const
{
    if (std::isnan(price))
        return {};
    // The prices read as the line's own price does.
    if (const db::Field *f = m_unitCostIndex >= 0 ? m_lines->field(m_unitCostIndex) : nullptr)
        return f->displayTextFor(price);
    return QString::number(price, 'f', 2);
}

QVariant PriceComparison::data(int row, int column, int role) const
{
    if (!m_enabled)
        return {};
    const int band = m_firstColumn >= 0 ? column - m_firstColumn : -1;
    const bool inBand = band >= 0 && band < ColumnCount;
    if (!inBand && column != m_unitCostColumn)
        return {};
    if (!inBand) {
        // The price cell carries the mark whether the band is shown or not.
        if (role != Qt::BackgroundRole && role != Qt::ToolTipRole && role != Qt::ForegroundRole)
            return {};
        const PriceVerdict v = verdict(row);
        if (!v.marked())
            return {};
        if (role == Qt::BackgroundRole)
            return markColor();
        if (role == Qt::ForegroundRole)
            return QColor(Qt::black);
        return v.reason(m_limits);
    }

    const PriceReference *ref = reference(goodsNoAt(row));
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        if (!ref)
            return role == Qt::EditRole ? QVariant() : QVariant(QString());
        const bool edit = role == Qt::EditRole;
        auto price = [&](double p) { return std::isnan(p) ? QVariant() : edit ? QVariant(p) : QVariant(priceText(p)); };
        auto date = [&](const QDate &d) {
            return !d.isValid() ? QVariant() : edit ? QVariant(d) : QVariant(d.toString(QStringLiteral("yyyy-MM-dd")));
        };
        switch (band) {
        case InquiryPrice: return price(ref->inquiryPrice);
        case InquiryDate: return date(ref->inquiryDate);
        case PurchasePrice: return price(ref->purchasePrice);
        case PurchaseDate: return date(ref->purchaseDate);
        case SupplierPrice: return price(ref->supplierPrice);
        default: {
            const double change = verdict(row).change;
            if (std::isnan(change))
                return {};
            return edit ? QVariant(change) : QVariant(percentText(change));
        }
        }
    }
    case Qt::TextAlignmentRole:
        return QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
    case Qt::BackgroundRole:
    case Qt::ToolTipRole: {
        const PriceVerdict v = verdict(row);
        if (!v.marked())
            return {};
        return role == Qt::BackgroundRole ? QVariant(markColor()) : QVariant(v.reason(m_limits));
    }
    case Qt::ForegroundRole: {
        if (verdict(row).marked())
            return QColor(Qt::black);
        if (band == Change) {
            // Dearer than last time in red, cheaper in green.
            const double change = verdict(row).change;
            if (change >= 0.05)
                return QColor(0xB0, 0x00, 0x00);
            if (change <= -0.05)
                return QColor(0x00, 0x70, 0x00);
        }
        return {};
    }
    default:
        return {};
    }
}

} // namespace pellor
