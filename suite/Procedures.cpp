/*
 * Implements named stored procedures for inquiry sheets (table Pellor) over a database connection:
 * moving to the next or previous sheet, deleting, numbering, creating empty, copied or
 * quotation-derived sheets, and making sample sheets from marked lines. Each procedure reads its
 * inputs from a ProcContext. On a refusal it writes a user-facing text to its message output and
 * returns 1; on success it returns 0. Every path that creates a sheet goes through insertSheet,
 * which fills in the defaults, sets the Code and grants rights. That work runs inside
 * unlessNumberTaken, so a number taken meanwhile by someone else undoes the partial work.
 * registerProcedures must run before the catalogue can dispatch these names, and it registers them
 * only once.
 */
#include "suite/Procedures.h"

#include "platform/db/Connection.h"
#include "platform/db/StoredProc.h"
#include "suite/Schema.h"
#include "suite/SqlRunner.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QUuid>
#include <QVector>
#include <algorithm>
#include <functional>
#include <mutex>

namespace pellor::suite {

using db::Connection;
using db::ParamDirection;
using db::ProcContext;
using db::ProcParam;
using detail::Query;

namespace {

// ---- texts shown to the user as refusals ----
const QString kFirstSheet = QStringLiteral("已经是第一张询价单了！");
const QString kLastSheet = QStringLiteral("已经是最后一张询价单了！");
const QString kBadDirection = QStringLiteral("无效的查找方向！");
const QString kNoSheet = QStringLiteral("该询价单不存在！");
const QString kNoDeleteRight = QStringLiteral("对不起，您没有删除该询价单的权限！");
const QString kLockedSheet = QStringLiteral("该询价单已经被锁定，不能删除！");
const QString kBlankNumber = QStringLiteral("询价单号不能为空！");
const QString kDuplicateNumber = QStringLiteral("询价单号重复，请重新输入！");
// %1 is filled with the number that unlessNumberTaken reports as taken.
const QString kNumberJustTaken = QStringLiteral("询价单号%1刚被其他用户占用，请重新获取单号！");
// Goes with kMaxQuoteNo: checkNewNumber refuses numbers longer than 50 characters.
const QString kLongNumber = QStringLiteral("询价单号太长，不能超过50个字符！");
const QString kUnknownUser = QStringLiteral("无效的用户！");
const QString kNoSource = QStringLiteral("要复制的询价单不存在！");
const QString kNoQuoteGoods = QStringLiteral("报价单中没有产品资料！");
const QString kGoodsWithoutSupplier = QStringLiteral("报价单中有产品没有指定供应商！");
const QString kNoSampledLines = QStringLiteral("该询价单中没有需要送样的产品！");

// Rights on a sheet: its owners get them all (see, modify, access users, print,
// delete, lock); a section's manager may see, modify and print; its other
// members may see.
const int kOwnerRights[] = {1, 2, 4, 5, 14, 15};
// A section's manager is its lowest-numbered member, because grantNewSheetRights reads the members
// ordered by Users and treats the first row as the manager.
const int kManagerRights[] = {1, 2, 5};
const int kColleagueRights[] = {1};
const int kMaxQuoteNo = 50;   // width of Pellor.QuoteNo

// Columns of a sheet that a copy takes over from its source (the number, owner,
// salesperson, dates, stamps and the lock/delete/reply marks are the copy's own).
const QStringList kCopiedHeaderColumns = {
    QStringLiteral("Nfirm"), QStringLiteral("Contacter"), QStringLiteral("Terms"),
    QStringLiteral("Currency"), QStringLiteral("Port"), QStringLiteral("ToPort"),
    QStringLiteral("PayTerms"), QStringLiteral("Delivery"), QStringLiteral("Validity"),
    QStringLiteral("Summary"), QStringLiteral("GoodsName"), QStringLiteral("Packings"),
    QStringLiteral("Qualitys"), QStringLiteral("Remark"), QStringLiteral("LenUnit"),
    QStringLiteral("WgtUnit"), QStringLiteral("PackWgtUnit"), QStringLiteral("VolUnit")};

// Every column of a goods line but its key and its sheet.
const QStringList kLineColumns = {
    QStringLiteral("IndexNo"), QStringLiteral("Goods"), QStringLiteral("GoodsNo"),
    QStringLiteral("NGoodsNo"), QStringLiteral("FGoodsNo"), QStringLiteral("GoodsCName"),
    QStringLiteral("GoodsEName"), QStringLiteral("UnitCost"), QStringLiteral("Quantity"),
    QStringLiteral("MinQuantity"), QStringLiteral("Unit"), QStringLiteral("SetQty"),
    QStringLiteral("Measure"), QStringLiteral("Material"), QStringLiteral("GoodsMat"),
    QStringLiteral("Color"), QStringLiteral("GoodsL"), QStringLiteral("GoodsW"),
    QStringLiteral("GoodsH"), QStringLiteral("GoodsNet"), QStringLiteral("InnerMat"),
    QStringLiteral("InnerQty"), QStringLiteral("InnerL"), QStringLiteral("InnerW"),
    QStringLiteral("InnerH"), QStringLiteral("MiddleMat"), QStringLiteral("MiddleQty"),
    QStringLiteral("OutterMat"), QStringLiteral("OutterQty"), QStringLiteral("PackL"),
    QStringLiteral("PackW"), QStringLiteral("PackH"), QStringLiteral("PackNet"),
    QStringLiteral("PackGross"), QStringLiteral("PackVolume"), QStringLiteral("Package"),
    QStringLiteral("Remark"), QStringLiteral("NullField1"), QStringLiteral("NullField2"),
    QStringLiteral("NullField3"), QStringLiteral("NullField4"), QStringLiteral("Sampled"),
    QStringLiteral("Picture")};

// Columns an export-quotation line hands to a new sheet's line as they are; its
// unit, colour, material and packing materials are keys and become names.
const QStringList kQuoteLineColumns = {
    QStringLiteral("Goods"), QStringLiteral("GoodsNo"), QStringLiteral("NGoodsNo"),
    QStringLiteral("FGoodsNo"), QStringLiteral("GoodsCName"), QStringLiteral("GoodsEName"),
    QStringLiteral("UnitCost"), QStringLiteral("GoodsL"), QStringLiteral("GoodsW"),
    QStringLiteral("GoodsH"), QStringLiteral("GoodsNet"), QStringLiteral("InnerL"),
    QStringLiteral("InnerW"), QStringLiteral("InnerH"), QStringLiteral("PackL"),
    QStringLiteral("PackW"), QStringLiteral("PackH"), QStringLiteral("PackNet"),
    QStringLiteral("PackGross"), QStringLiteral("PackVolume"), QStringLiteral("Package"),
    QStringLiteral("InnerQty"), QStringLiteral("MiddleQty"), QStringLiteral("OutterQty"),
    QStringLiteral("SetQty"), QStringLiteral("MinQuantity"), QStringLiteral("Quantity"),
    QStringLiteral("Measure"), QStringLiteral("NullField1"), QStringLiteral("NullField2"),
    QStringLiteral("NullField3"), QStringLiteral("NullField4"), QStringLiteral("Remark")};

// Key of a new PellorGoods line: a random UUID, upper-case and in braces (38 characters), so each
// copied or generated line gets a fresh key rather than its source's.
QString newLineKey()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

// A user with no row gives an invalid value that toBool turns into false, so an unknown user is
// never treated as super.
bool isSuperUser(Connection &c, int user)
{
    return detail::scalar(c, QStringLiteral("SELECT IsSuper FROM Users WHERE Users = :Users"),
                          {{QStringLiteral("Users"), user}})
        .toBool();
}

// A user is taken to exist when the lookup yields any valid value; the creating procedures refuse
// owners that fail this.
bool userExists(Connection &c, int user)
{
    return detail::scalar(c, QStringLiteral("SELECT Users FROM Users WHERE Users = :Users"),
                          {{QStringLiteral("Users"), user}})
        .isValid();
}

// True only when a row for this sheet, user and right exists with Flag set; a missing row means no
// right. Right 1 lets a user see the sheet and 14 lets him delete it, following the order in
// kOwnerRights.
bool hasSheetRight(Connection &c, int user, int pellor, int right)
{
    return detail::scalar(c,
                          QStringLiteral("SELECT Flag FROM DocumentAURights"
                                         " WHERE Document = :Document AND DocumentID = :DocumentID"
                                         " AND Users = :Users AND Rights = :Rights"),
                          {{QStringLiteral("Document"), int(DocPellor)},
                           {QStringLiteral("DocumentID"), pellor},
                           {QStringLiteral("Users"), user},
                           {QStringLiteral("Rights"), right}})
        .toBool();
}

// A user's section (0: none).
int sectionOf(Connection &c, int user)
{
    // A user with no row or a null section converts to 0, and grantNewSheetRights skips section 0.
    return detail::scalar(c, QStringLiteral("SELECT Sections FROM Users WHERE Users = :Users"),
                          {{QStringLiteral("Users"), user}})
        .toInt();
}

// The rights every new sheet gets, however it was made. Its owners are the user
// who made it and the salesperson it was made for (when he is a user): they hold
// every right. The other members of their sections may look at it, and each
// section's manager (its first member) may also change and print it. So a sheet
// made for a colleague of another section is seen there too.
void grantNewSheetRights(Connection &c, int pellor, int user, const QString &projector)
{
    // The creator always owns the sheet. The projector text is matched against UserName and
    // becomes a second owner only if it names a different existing user.
    QVector<int> owners{user};
    if (!projector.isEmpty()) {
        const QVariant salesperson = detail::scalar(
            c, QStringLiteral("SELECT Users FROM Users WHERE UserName = :UserName"),
            {{QStringLiteral("UserName"), projector}});
        if (salesperson.isValid() && !owners.contains(salesperson.toInt()))
            owners << salesperson.toInt();
    }

    // QSet merges rights that a user gets twice, e.g. an owner who is also a section member. QMap
    // keeps users in ascending order, so the rows are inserted in a stable order.
    QMap<int, QSet<int>> rights;   // by user
    for (int owner : owners)
        for (int r : kOwnerRights)
            rights[owner].insert(r);
    QVector<int> sections;
    // Each section is collected once, so two owners in the same section do not add its rights
    // twice; section 0 (none) is skipped.
    for (int owner : owners) {
        const int section = sectionOf(c, owner);
        if (section > 0 && !sections.contains(section))
            sections << section;
    }
    Query members(c, QStringLiteral("SELECT Users FROM Users WHERE Sections = :Sections ORDER BY Users"));
    for (int section : sections) {
        // The one prepared query is rebound and run again for each section.
        members.bind(QStringLiteral("Sections"), section).exec();
        // The first row of each section is its manager. Example: section members 2, 3, 5 and owner
        // 3. User 2 gets {1,2,5}. User 3 keeps {1,2,4,5,14,15}, and the colleague right {1} merges
        // into it. User 5 gets {1}.
        bool manager = true;
        while (members.next()) {
            QSet<int> &held = rights[members.value(0).toInt()];
            if (manager)
                for (int r : kManagerRights)
                    held.insert(r);
            else
                for (int r : kColleagueRights)
                    held.insert(r);
            manager = false;
        }
    }

    // The sheet's existing rights are dropped first, so afterwards exactly the computed set is
    // stored, even for a sheet that already had rows.
    detail::execute(c,
                    QStringLiteral("DELETE FROM DocumentAURights WHERE Document = :Document"
                                   " AND DocumentID = :DocumentID"),
                    {{QStringLiteral("Document"), int(DocPellor)}, {QStringLiteral("DocumentID"), pellor}});
    Query ins(c, QStringLiteral("INSERT INTO DocumentAURights (Document, DocumentID, Users, Rights, Flag)"
                                " VALUES (:Document, :DocumentID, :Users, :Rights, :Flag)"));
    // Document, DocumentID and Flag are the same for every row, so they are bound once; only Users
    // and Rights change from one insert to the next.
    ins.bind(QStringLiteral("Document"), int(DocPellor))
        .bind(QStringLiteral("DocumentID"), pellor)
        .bind(QStringLiteral("Flag"), true);
    for (auto it = rights.cbegin(); it != rights.cend(); ++it) {
        // Sorted so each user's rights go in ascending order, since a QSet has no defined order.
        QList<int> held = it.value().values();
        std::sort(held.begin(), held.end());
        for (int r : held)
            ins.bind(QStringLiteral("Users"), it.key()).bind(QStringLiteral("Rights"), r).exec();
    }
}

bool quoteNoTaken(Connection &c, const QString &quoteNo)
{
    // Both sides are upper-cased, so "xj-1" counts as taken when "XJ-1" exists.
    return detail::scalar(c, QStringLiteral("SELECT Pellor FROM Pellor WHERE UPPER(QuoteNo) = UPPER(:QuoteNo)"),
                          {{QStringLiteral("QuoteNo"), quoteNo}})
        .isValid();
}

// Checks a number for a new sheet; returns the refusal text or an empty one.
QString checkNewNumber(Connection &c, const QString &quoteNo)
{
    // The checks run in this order: blank, then too long, then taken. Only the first refusal is
    // returned.
    if (quoteNo.isEmpty())
        return kBlankNumber;
    if (quoteNo.size() > kMaxQuoteNo)
        return kLongNumber;
    // The check and the later insert are separate statements. A number taken between them is
    // caught by the unique index in insertSheet instead.
    if (quoteNoTaken(c, quoteNo))
        return kDuplicateNumber;
    return QString();
}

// Adds one to a string of decimal digits, keeping its width and carrying to the left: "0041" ->
// "0042" and "0199" -> "0200". When every digit is 9, a 1 is put in front: "999" -> "1000".
QString incrementDigits(const QString &digits)
{
    QString out = digits;
    for (int i = out.size() - 1; i >= 0; --i) {
        if (out[i] != QLatin1Char('9')) {
            out[i] = QChar(out[i].unicode() + 1);
            return out;
        }
        out[i] = QLatin1Char('0');
    }
    // Reached only when every digit was 9 and has become 0.
    return QLatin1Char('1') + out;
}

// Accepts only 0-9, unlike QChar::isDigit, which also accepts decimal digits of other scripts.
bool isAsciiDigit(QChar ch)
{
    return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
}

// The successor of a document number; `first` when the number is blank.
QString nextNumber(const QString &current, const QString &first)
{
    // Surrounding blanks are ignored, so a number made only of spaces counts as blank and gets
    // `first`.
    const QString cur = current.trimmed();
    if (cur.isEmpty())
        return first;
    // start walks back over the trailing digits. For "XJ-0009" it stops at the dash, and the
    // digits "0009" become "0010", giving "XJ-0010".
    int start = cur.size();
    while (start > 0 && isAsciiDigit(cur.at(start - 1)))
        --start;
    if (start == cur.size()) {
        // No number to count on: start one, after a separator of its own unless
        // the text already ends in one ("XJ-" -> "XJ-0001").
        static const QString separators = QStringLiteral("-_/. ");
        return cur + (separators.contains(cur.back()) ? QString() : QStringLiteral("-"))
            + QStringLiteral("0001");
    }
    // Only the trailing digits are counted up, and earlier digits stay as they are: "A1B9" ->
    // "A1B10".
    return cur.left(start) + incrementDigits(cur.mid(start));
}

// The first free number after the highest one that begins with `prefix`
// (table and column are the suite's own names, never outside text).
QString nextFreeNumber(Connection &c, const QString &table, const QString &column,
                       const QString &prefix)
{
    // The highest number is found by text order of the upper-cased values, e.g. "XJ-0099" ranks
    // above "XJ-0042". When nothing matches, the NULL maximum becomes an empty string.
    const QString highest = detail::scalar(
        c,
        QStringLiteral("SELECT MAX(UPPER(%2)) FROM %1 WHERE UPPER(%2) LIKE :Prefix").arg(table, column),
        {{QStringLiteral("Prefix"), prefix.toUpper() + QLatin1Char('%')}}).toString();
    // This is the successor of the highest matching number, or prefix + "0001" when nothing
    // matches. It is in upper case, since MAX returned the upper-cased text.
    QString number = nextNumber(highest, prefix + QStringLiteral("0001"));
    Query taken(c, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE UPPER(%2) = UPPER(:No)").arg(table, column));
    // The successor can still be in use, so numbers are tried one after another until the count
    // comes back 0 or no row comes back.
    for (;;) {
        taken.bind(QStringLiteral("No"), number).exec();
        if (!taken.next() || taken.value(0).toInt() == 0)
            return number;
        // number is never blank here, so nextNumber counts it up and its second argument goes
        // unused.
        number = nextNumber(number, number);
    }
}

QString yearPrefix(const QString &letters)
{
    // The year comes from the machine clock at the time of the call; letters "XJ" give
    // "XJ<year>-".
    return letters + QString::number(QDate::currentDate().year()) + QLatin1Char('-');
}

// The number of a new sheet was taken by another workstation after it was checked:
// the unique index of the numbers refused the insert.
struct NumberTaken {
    // The number the unique index refused; unlessNumberTaken hands it to the refusal text.
    QString number;
};

// The defaults of new sheets (PellorCfg, first row); empty when there is none.
QVariantMap sheetDefaults(Connection &c)
{
    // Only the first configuration row by fID is read. PellorCfg's FromPort fills the sheet's Port
    // column.
    Query q(c, QStringLiteral("SELECT Currency, LenUnit, VolUnit, WgtUnit, PackWgtUnit,"
                              " FromPort, Terms, PayTerms FROM PellorCfg ORDER BY fID LIMIT 1"));
    q.exec();
    QVariantMap m;
    // With no configuration row the map stays empty, and the sheet gets only what extra and
    // insertSheet set.
    if (q.next()) {
        m[QStringLiteral("Currency")] = q.value(0);
        m[QStringLiteral("LenUnit")] = q.value(1);
        m[QStringLiteral("VolUnit")] = q.value(2);
        m[QStringLiteral("WgtUnit")] = q.value(3);
        m[QStringLiteral("PackWgtUnit")] = q.value(4);
        m[QStringLiteral("Port")] = q.value(5);
        m[QStringLiteral("Terms")] = q.value(6);
        m[QStringLiteral("PayTerms")] = q.value(7);
    }
    return m;
}

// Inserts a new sheet header with the defaults, the owner and the dates; `extra`
// sets further columns (and overrides defaults). Gives the owner his rights.
int insertSheet(Connection &c, const QString &quoteNo, int user, const QString &projector,
                const QVariantMap &extra)
{
    // Precedence, lowest first: configuration defaults, then `extra`, then the fixed values below,
    // which no caller can override.
    QVariantMap values = sheetDefaults(c);
    for (auto it = extra.begin(); it != extra.end(); ++it)
        values[it.key()] = it.value();
    const QDateTime now = QDateTime::currentDateTime();
    values[QStringLiteral("QuoteNo")] = quoteNo;
    // QuoteDate is today at midnight, while CurrentTime keeps the full moment of creation.
    values[QStringLiteral("QuoteDate")] = QDateTime(now.date(), QTime(0, 0));
    values[QStringLiteral("Users")] = user;
    values[QStringLiteral("Projector")] = projector;
    values[QStringLiteral("CurrentTime")] = now;
    values[QStringLiteral("Replied")] = false;
    values[QStringLiteral("Locked")] = false;
    values[QStringLiteral("Deleted")] = false;

    // The column list and placeholders follow the map's key order, so every key in values,
    // including those from `extra`, must be a real Pellor column.
    QStringList cols, marks;
    for (auto it = values.begin(); it != values.end(); ++it) {
        cols << it.key();
        marks << QLatin1Char(':') + it.key();
    }
    // RETURNING hands back the generated key within the same statement.
    Query ins(c, QStringLiteral("INSERT INTO Pellor (%1) VALUES (%2) RETURNING Pellor")
                     .arg(cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    try {
        ins.bind(values).exec();
    } catch (const db::DbError &e) {
        // A unique violation is read as the quote number having been taken meanwhile, and becomes
        // NumberTaken for unlessNumberTaken. Any other database error is rethrown unchanged.
        if (detail::isUniqueViolation(e))
            throw NumberTaken{quoteNo};
        throw;
    }
    // No row, or a key that is not positive, is a failure thrown as DbError, not a refusal.
    const int id = ins.next() ? ins.value(0).toInt() : 0;
    if (id <= 0)
        throw db::DbError(QStringLiteral("the new sheet got no key"));
    // The serial number shown in the header: the key, six digits at least.
    detail::execute(c, QStringLiteral("UPDATE Pellor SET Code = :Code WHERE Pellor = :Pellor"),
                    {{QStringLiteral("Code"), QStringLiteral("%1").arg(id, 6, 10, QLatin1Char('0'))},
                     {QStringLiteral("Pellor"), id}});
    // Rights are granted only now that the key exists, because they are stored under it.
    grantNewSheetRights(c, id, user, projector);
    return id;
}

// Runs `make` inside a savepoint of the procedure's transaction. A number taken
// meanwhile undoes all that `make` did (the sheets and lines made before it
// included) and comes back as false with the number; other failures go on up.
bool unlessNumberTaken(Connection &c, QString *takenNumber, const std::function<void()> &make)
{
    // The savepoint nests inside the procedure's transaction, so a rollback to it undoes only the
    // work of `make`, not what came before.
    detail::runDdl(c, QStringLiteral("SAVEPOINT NewSheet"));
    try {
        make();
    } catch (const NumberTaken &taken) {
        // Rolling back to a savepoint leaves it open, so it is released afterwards.
        detail::runDdl(c, QStringLiteral("ROLLBACK TO SAVEPOINT NewSheet"));
        detail::runDdl(c, QStringLiteral("RELEASE SAVEPOINT NewSheet"));
        c.clearErrors();   // answered as a refusal, not a failure of the connection
        *takenNumber = taken.number;
        return false;
    }
    // Released on success, so the work joins the surrounding transaction. Any exception other than
    // NumberTaken leaves this function before this point.
    detail::runDdl(c, QStringLiteral("RELEASE SAVEPOINT NewSheet"));
    return true;
}

// ---------------------------------------------------------------------------
// sp_Select_NextPellor

void selectNextPellor(ProcContext &ctx)
{
    Connection &c = ctx.connection;
    const int user = ctx.in(QStringLiteral("@Users")).toInt();
    const int direction = ctx.in(QStringLiteral("@SearchType")).toInt();
    const int current = ctx.in(QStringLiteral("@CurrentPellor")).toInt();
    // @NextPellor starts as the current key, so every refusal below hands back the sheet the user
    // is already on.
    ctx.out(QStringLiteral("@NextPellor"), current);
    // SearchType 1 means next and 0 means previous; any other value is refused.
    if (direction != 0 && direction != 1) {
        ctx.out(QStringLiteral("@ErrorMsg"), kBadDirection);
        ctx.setReturnValue(1);
        return;
    }
    const bool next = direction == 1;

    // The sheets the user may see: all for a super user, else those he holds
    // right 1 on. Order: the number without regard to case (unique that way).
    QString visible = QStringLiteral("Deleted = FALSE");
    // Users who are not super move only among sheets where they hold right 1 with Flag true.
    // Sheets marked Deleted are skipped for everyone.
    if (!isSuperUser(c, user))
        visible += QStringLiteral(" AND Pellor IN (SELECT DocumentID FROM DocumentAURights"
                                  " WHERE Users = :Users AND Document = :Document"
                                  " AND Rights = 1 AND Flag = TRUE)");

    // The current sheet's number is the position to move from. The lookup ignores the Deleted
    // mark; the sheet only has to exist.
    const QVariant currentNo = detail::scalar(
        c, QStringLiteral("SELECT QuoteNo FROM Pellor WHERE Pellor = :Pellor"),
        {{QStringLiteral("Pellor"), current}});
    QString sql = QStringLiteral("SELECT Pellor FROM Pellor WHERE ") + visible;
    // The comparisons are strict and ignore case, matching the case-blind uniqueness of numbers,
    // so the current sheet itself is never found again.
    if (currentNo.isValid())
        sql += next ? QStringLiteral(" AND UPPER(QuoteNo) > UPPER(:QuoteNo)")
                    : QStringLiteral(" AND UPPER(QuoteNo) < UPPER(:QuoteNo)");
    // A current sheet that no longer exists: next starts at the first, previous
    // at the last.
    sql += next ? QStringLiteral(" ORDER BY UPPER(QuoteNo) LIMIT 1")
                : QStringLiteral(" ORDER BY UPPER(QuoteNo) DESC LIMIT 1");
    // Example: numbers A-1, A-2 and A-3 are visible and the current sheet is A-2. Next gives A-3
    // and previous gives A-1. From A-3, next finds nothing and is refused as the last sheet.
    const QVariant found = detail::scalar(c, sql,
                                          {{QStringLiteral("Users"), user},
                                           {QStringLiteral("Document"), int(DocPellor)},
                                           {QStringLiteral("QuoteNo"), currentNo}});
    if (!found.isValid()) {
        ctx.out(QStringLiteral("@ErrorMsg"), next ? kLastSheet : kFirstSheet);
        ctx.setReturnValue(1);
        return;
    }
    ctx.out(QStringLiteral("@NextPellor"), found.toInt());
    ctx.out(QStringLiteral("@ErrorMsg"), QString());
    ctx.setReturnValue(0);
}

// ---------------------------------------------------------------------------
// sp_Delete_Pellor

void eraseSheet(Connection &c, int pellor)
{
    // Removes the sheet's lines, its linked files and its rights, and then the header row itself.
    const QVariantMap p{{QStringLiteral("Pellor"), pellor}, {QStringLiteral("Document"), int(DocPellor)}};
    detail::execute(c, QStringLiteral("DELETE FROM PellorGoods WHERE Pellor = :Pellor"), p);
    detail::execute(c, QStringLiteral("DELETE FROM FILELIST WHERE Document = :Document AND Rec_id = :Pellor"), p);
    detail::execute(c, QStringLiteral("DELETE FROM DocumentAURights WHERE Document = :Document AND DocumentID = :Pellor"), p);
    detail::execute(c, QStringLiteral("DELETE FROM Pellor WHERE Pellor = :Pellor"), p);
}

void deletePellor(ProcContext &ctx)
{
    Connection &c = ctx.connection;
    const int user = ctx.in(QStringLiteral("@Users")).toInt();
    const int pellor = ctx.in(QStringLiteral("@Pellor")).toInt();
    auto refuse = [&](const QString &text) {
        ctx.out(QStringLiteral("@ErrorMsg"), text);
        ctx.setReturnValue(1);
    };

    // A missing sheet is refused before any rights check, so the text says the sheet does not
    // exist rather than that rights are lacking.
    Query sheet(c, QStringLiteral("SELECT Locked, Deleted FROM Pellor WHERE Pellor = :Pellor"));
    sheet.bind(QStringLiteral("Pellor"), pellor).exec();
    if (!sheet.next())
        return refuse(kNoSheet);
    const bool locked = sheet.value(0).toBool();
    const bool deleted = sheet.value(1).toBool();

    // A super user may delete any sheet; others need right 14 on it. The lock is checked
    // afterwards, so not even a super user can delete a locked sheet.
    if (!isSuperUser(c, user) && !hasSheetRight(c, user, pellor, 14))
        return refuse(kNoDeleteRight);
    if (locked)
        return refuse(kLockedSheet);

    // Alert code 101 makes deletion erase at once. Otherwise the first delete only marks the sheet
    // Deleted, which hides it from navigation, and a second delete of a marked sheet erases it.
    const bool permanent = detail::scalar(c, QStringLiteral("SELECT Alert FROM Alert WHERE Code = 101")).toBool();
    if (deleted || permanent)
        eraseSheet(c, pellor);
    else
        detail::execute(c, QStringLiteral("UPDATE Pellor SET Deleted = :Deleted WHERE Pellor = :Pellor"),
                        {{QStringLiteral("Deleted"), true}, {QStringLiteral("Pellor"), pellor}});
    ctx.out(QStringLiteral("@ErrorMsg"), QString());
    ctx.setReturnValue(0);
}

// ---------------------------------------------------------------------------
// sp_GetNextSN

void getNextSN(ProcContext &ctx)
{
    // A blank current number gives "XJ<year>-0001"; otherwise its trailing digits are counted up,
    // as in nextNumber.
    ctx.out(QStringLiteral("@NEXTSN"), nextSerialNumber(ctx.in(QStringLiteral("@CURRENTSN")).toString()));
    ctx.setReturnValue(0);
}

// ---------------------------------------------------------------------------
// sp_Insert_Pellor_ByNull / ByCopy

void insertByNull(ProcContext &ctx)
{
    Connection &c = ctx.connection;
    // The number and projector are trimmed, so surrounding blanks neither pass the blank check nor
    // get stored.
    const QString quoteNo = ctx.in(QStringLiteral("@QuoteNo")).toString().trimmed();
    const int user = ctx.in(QStringLiteral("@Users")).toInt();
    const QString projector = ctx.in(QStringLiteral("@Projector")).toString().trimmed();
    ctx.out(QStringLiteral("@NewQuote"), 0);

    // Only the first refusal is reported: the number checks come before the user check.
    QString refusal = checkNewNumber(c, quoteNo);
    if (refusal.isEmpty() && !userExists(c, user))
        refusal = kUnknownUser;
    if (!refusal.isEmpty()) {
        ctx.out(QStringLiteral("@ERRORMSG"), refusal);
        ctx.setReturnValue(1);
        return;
    }
    int id = 0;
    QString taken;
    // The insert runs inside the savepoint. A unique violation on the number comes back here as
    // false, with the number in `taken`.
    if (!unlessNumberTaken(c, &taken, [&] { id = insertSheet(c, quoteNo, user, projector, {}); })) {
        ctx.out(QStringLiteral("@ERRORMSG"), kNumberJustTaken.arg(taken));
        ctx.setReturnValue(1);
        return;
    }
    ctx.out(QStringLiteral("@NewQuote"), id);
    ctx.out(QStringLiteral("@ERRORMSG"), QString());
    ctx.setReturnValue(0);
}

// The lines of a sheet, each under a new key, pictures included, and its linked
// files, into another sheet.
void copySheetContents(Connection &c, int source, int id)
{
    // The lines, each under a new key, pictures included.
    QStringList oldKeys;
    {
        // All keys are read before any line is inserted into the same table. They are read in
        // IndexNo order, so the copies are made in that order.
        Query lines(c, QStringLiteral("SELECT PLGoods FROM PellorGoods WHERE Pellor = :Pellor ORDER BY IndexNo"));
        lines.bind(QStringLiteral("Pellor"), source).exec();
        while (lines.next())
            oldKeys << lines.value(0).toString();
    }
    const QString cols = kLineColumns.join(QStringLiteral(", "));
    // Each copy is an INSERT ... SELECT of one source row, with a new key and the target sheet.
    // Every column in kLineColumns, IndexNo and Picture included, is taken over unchanged.
    Query copyLine(c, QStringLiteral("INSERT INTO PellorGoods (PLGoods, Pellor, %1)"
                                     " SELECT :NewKey, :Pellor, %1 FROM PellorGoods WHERE PLGoods = :OldKey")
                          .arg(cols));
    // The target sheet is bound once; only the old and new keys change per row.
    copyLine.bind(QStringLiteral("Pellor"), id);
    for (const QString &old : oldKeys)
        copyLine.bind(QStringLiteral("NewKey"), newLineKey()).bind(QStringLiteral("OldKey"), old).exec();

    // The linked files (their paths).
    detail::execute(c,
                    QStringLiteral("INSERT INTO FILELIST (Document, Rec_id, FileName)"
                                   " SELECT Document, :Dest, FileName FROM FILELIST"
                                   " WHERE Document = :Document AND Rec_id = :Source ORDER BY FileID"),
                    {{QStringLiteral("Dest"), id},
                     {QStringLiteral("Document"), int(DocPellor)},
                     {QStringLiteral("Source"), source}});
}

void insertByCopy(ProcContext &ctx)
{
    Connection &c = ctx.connection;
    // The number and projector are trimmed as in insertByNull. The source sheet is looked up only
    // after the number and user pass.
    const QString quoteNo = ctx.in(QStringLiteral("@QUOTENO")).toString().trimmed();
    const int user = ctx.in(QStringLiteral("@Users")).toInt();
    const QString projector = ctx.in(QStringLiteral("@Projector")).toString().trimmed();
    const int source = ctx.in(QStringLiteral("@SrcPellor")).toInt();
    ctx.out(QStringLiteral("@DESTQUOTE"), 0);

    QString refusal = checkNewNumber(c, quoteNo);
    if (refusal.isEmpty() && !userExists(c, user))
        refusal = kUnknownUser;
    QVariantMap header;
    if (refusal.isEmpty()) {
        // Only kCopiedHeaderColumns are read. They go in as `extra`, while the number, owner,
        // dates and marks come fresh from insertSheet.
        Query src(c, QStringLiteral("SELECT %1 FROM Pellor WHERE Pellor = :Pellor")
                         .arg(kCopiedHeaderColumns.join(QStringLiteral(", "))));
        src.bind(QStringLiteral("Pellor"), source).exec();
        if (!src.next()) {
            refusal = kNoSource;
        } else {
            // Values are stored under their column names in select order, so each value lines up
            // with its name.
            for (int i = 0; i < kCopiedHeaderColumns.size(); ++i)
                header[kCopiedHeaderColumns.at(i)] = src.value(i);
        }
    }
    if (!refusal.isEmpty()) {
        ctx.out(QStringLiteral("@ERRORMSG"), refusal);
        ctx.setReturnValue(1);
        return;
    }

    int id = 0;
    QString taken;
    // Both steps share one savepoint. When the number turns out taken, insertSheet throws before
    // any line is copied, and nothing of the new sheet remains.
    const bool made = unlessNumberTaken(c, &taken, [&] {
        id = insertSheet(c, quoteNo, user, projector, header);
        copySheetContents(c, source, id);
    });
    if (!made) {
        ctx.out(QStringLiteral("@ERRORMSG"), kNumberJustTaken.arg(taken));
        ctx.setReturnValue(1);
        return;
    }
    ctx.out(QStringLiteral("@DESTQUOTE"), id);
    ctx.out(QStringLiteral("@ERRORMSG"), QString());
    ctx.setReturnValue(0);
}

// ---------------------------------------------------------------------------
// sp_Insert_Pellor_ByAuto

struct QuoteLine {
    // Maps each column name, as the result reports it, to its value; this includes the looked-up
    // names, IndexNo and Supplier.
    QVariantMap values;      // line columns
    // The supplier of the line's goods; goods with no known supplier give 0.
    int supplier = 0;        // 0: none
};

void insertByAuto(ProcContext &ctx)
{
    Connection &c = ctx.connection;
    const int equote = ctx.in(QStringLiteral("@EQuote")).toInt();
    const int user = ctx.in(QStringLiteral("@Users")).toInt();
    const QString projector = ctx.in(QStringLiteral("@Projector")).toString().trimmed();
    ctx.out(QStringLiteral("@PellorSet"), QString());

    // Quotation line columns are taken as they are. The key columns added next are turned into
    // names by subqueries aliased to the same column names, so the values fit the PellorGoods
    // columns of those names.
    QStringList select;
    for (const QString &col : kQuoteLineColumns)
        select << QStringLiteral("a.") + col;
    // Unit names are taken only from rows with Usys = 0.
    select << QStringLiteral("(SELECT CName FROM Unit WHERE Usys = 0 AND Unit = a.Unit) AS Unit")
           << QStringLiteral("(SELECT Name FROM Color WHERE Color = a.Color) AS Color")
           << QStringLiteral("(SELECT CName FROM Material WHERE Material = a.Material) AS Material");
    for (const QString &mat : {QStringLiteral("GoodsMat"), QStringLiteral("InnerMat"),
                               QStringLiteral("MiddleMat"), QStringLiteral("OutterMat")})
        select << QStringLiteral("(SELECT CName FROM PackMaterial WHERE PackMaterial = a.%1) AS %1").arg(mat);
    // The supplier comes from the goods' Nfirm through LEFT JOINs, so lines with unknown goods or
    // an unknown supplier still appear, with a null Supplier.
    select << QStringLiteral("a.IndexNo") << QStringLiteral("n.Nfirm AS Supplier");
    Query goods(c, QStringLiteral("SELECT %1 FROM EquoteGoods a"
                                  " LEFT JOIN Goods g ON g.Goods = a.Goods"
                                  " LEFT JOIN Nfirm n ON n.Nfirm = g.Nfirm"
                                  " WHERE a.EQuote = :EQuote ORDER BY a.IndexNo, a.EquoteGoods")
                       .arg(select.join(QStringLiteral(", "))));
    goods.bind(QStringLiteral("EQuote"), equote).exec();
    // The result's own column names key the values, which field() later looks up without regard to
    // case.
    const QStringList names = goods.columns();
    QVector<QuoteLine> lines;
    while (goods.next()) {
        QuoteLine l;
        for (int i = 0; i < names.size(); ++i)
            l.values[names.at(i)] = goods.value(i);
        // A null Supplier converts to 0, which marks the line as having no supplier.
        l.supplier = goods.value(QStringLiteral("Supplier")).toInt();
        lines << l;
    }
    // Finds a value by name, ignoring case, so the names used below need not match the case the
    // result reports. An unknown name gives an invalid QVariant.
    auto field = [](const QuoteLine &l, const QString &name) {
        for (auto it = l.values.begin(); it != l.values.end(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return it.value();
        return QVariant();
    };

    // A quotation with no lines is refused with @NfirmOk 1, because the refusal is not about
    // suppliers.
    if (lines.isEmpty()) {
        ctx.out(QStringLiteral("@NfirmOk"), 1);
        ctx.out(QStringLiteral("@Msg"), kNoQuoteGoods);
        ctx.setReturnValue(1);
        return;
    }

    // Goods whose supplier is not known: nothing is created, they are listed.
    db::ProcResultSet &rows = ctx.resultSet();
    // The result set lists every line without a supplier: its index, goods numbers and English
    // name. It is filled only to go with this refusal.
    rows.columns = QStringList{QStringLiteral("INDEXNO"), QStringLiteral("GOODSNO"),
                               QStringLiteral("FGOODSNO"), QStringLiteral("GOODSENAME")};
    rows.rows.clear();
    for (const QuoteLine &l : lines)
        if (l.supplier <= 0)
            rows.rows << QVariantList{field(l, QStringLiteral("IndexNo")), field(l, QStringLiteral("GoodsNo")),
                                      field(l, QStringLiteral("FGoodsNo")), field(l, QStringLiteral("GoodsEName"))};
    // @NfirmOk 0 tells the caller that the refusal comes with this list; no sheet is made.
    if (!rows.rows.isEmpty()) {
        ctx.out(QStringLiteral("@NfirmOk"), 0);
        ctx.out(QStringLiteral("@Msg"), kGoodsWithoutSupplier);
        ctx.setReturnValue(1);
        return;
    }
    // When every line has a supplier, the result set is left with no columns.
    rows.columns.clear();

    // The user is checked only after the goods, so a problem with the quotation is reported first.
    if (!userExists(c, user)) {
        ctx.out(QStringLiteral("@NfirmOk"), 1);
        ctx.out(QStringLiteral("@Msg"), kUnknownUser);
        ctx.setReturnValue(1);
        return;
    }

    // One sheet per supplier, in the order the suppliers first appear.
    QVector<int> suppliers;
    QHash<int, QVector<const QuoteLine *>> bySupplier;
    // Example: lines with suppliers 7, 3, 7 give two sheets, first one for 7 with two lines, then
    // one for 3. The groups hold pointers into `lines`, which does not change after this.
    for (const QuoteLine &l : lines) {
        if (!bySupplier.contains(l.supplier))
            suppliers << l.supplier;
        bySupplier[l.supplier] << &l;
    }
    // The quotation's own number; it is used only in each sheet's Summary.
    const QString quoteNo = detail::scalar(c, QStringLiteral("SELECT QuoteNo FROM EQuote WHERE EQuote = :EQuote"),
                                           {{QStringLiteral("EQuote"), equote}}).toString().trimmed();

    // The first four columns are set for each line below. The rest are filled from the quotation
    // line by name, starting at index 4.
    QStringList lineCols{QStringLiteral("PLGoods"), QStringLiteral("Pellor"),
                         QStringLiteral("IndexNo"), QStringLiteral("Sampled")};
    lineCols << kQuoteLineColumns
             << QStringLiteral("Unit") << QStringLiteral("Color") << QStringLiteral("Material")
             << QStringLiteral("GoodsMat") << QStringLiteral("InnerMat") << QStringLiteral("MiddleMat")
             << QStringLiteral("OutterMat");
    QStringList marks;
    for (const QString &col : lineCols)
        marks << QLatin1Char(':') + col;
    Query insLine(c, QStringLiteral("INSERT INTO PellorGoods (%1) VALUES (%2)")
                         .arg(lineCols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));

    QStringList created;
    // Sheet numbers have the form XJ<year>-NNNN and are drawn for each sheet in turn.
    const QString prefix = yearPrefix(QStringLiteral("XJ"));
    QString taken;
    // All sheets are made in one savepoint. If any number turns out taken, every sheet and line
    // made before it in this call is undone.
    const bool made = unlessNumberTaken(c, &taken, [&] {
        for (int supplier : suppliers) {
            Query firm(c, QStringLiteral("SELECT Contacter, PayTerms FROM Nfirm WHERE Nfirm = :Nfirm"));
            firm.bind(QStringLiteral("Nfirm"), supplier).exec();
            // The supplier's contact is copied. Its payment terms are copied only when not blank,
            // so otherwise the configured default stays.
            QVariantMap header{{QStringLiteral("Nfirm"), supplier}};
            if (firm.next()) {
                header[QStringLiteral("Contacter")] = firm.value(0);
                if (!firm.value(1).toString().trimmed().isEmpty())
                    header[QStringLiteral("PayTerms")] = firm.value(1);
            }
            // A blank quotation number adds no Summary. Otherwise the Summary names the quotation
            // and is cut to 100 characters.
            if (!quoteNo.isEmpty())
                header[QStringLiteral("Summary")] = QStringLiteral("依据报价单 %1 生成").arg(quoteNo).left(100);
            // Asked anew for each supplier after the previous sheet was inserted, so the sheets
            // get successive free numbers.
            const QString number = nextFreeNumber(c, QStringLiteral("Pellor"), QStringLiteral("QuoteNo"), prefix);
            const int id = insertSheet(c, number, user, projector, header);
            // The new keys are collected for @PellorSet.
            created << QString::number(id);

            // Lines are renumbered 1, 2, ... within each new sheet instead of keeping the
            // quotation's IndexNo, and each starts unmarked for samples.
            int indexNo = 0;
            for (const QuoteLine *l : bySupplier.value(supplier)) {
                insLine.bind(QStringLiteral("PLGoods"), newLineKey())
                    .bind(QStringLiteral("Pellor"), id)
                    .bind(QStringLiteral("IndexNo"), ++indexNo)
                    .bind(QStringLiteral("Sampled"), false);
                for (int i = 4; i < lineCols.size(); ++i)
                    insLine.bind(lineCols.at(i), field(*l, lineCols.at(i)));
                insLine.exec();
            }
        }
    });
    if (!made) {
        ctx.out(QStringLiteral("@NfirmOk"), 1);
        ctx.out(QStringLiteral("@Msg"), kNumberJustTaken.arg(taken));
        ctx.setReturnValue(1);
        return;
    }

    // Returned as a comma list in parentheses, e.g. "(12,13)".
    ctx.out(QStringLiteral("@PellorSet"), QLatin1Char('(') + created.join(QLatin1Char(',')) + QLatin1Char(')'));
    ctx.out(QStringLiteral("@NfirmOk"), 1);
    ctx.out(QStringLiteral("@Msg"), QString());
    ctx.setReturnValue(0);
}

// ---------------------------------------------------------------------------
// sp_Create_Sample_ByPellor

void createSampleByPellor(ProcContext &ctx)
{
    Connection &c = ctx.connection;
    const int pellor = ctx.in(QStringLiteral("@Pellor")).toInt();
    const int user = ctx.in(QStringLiteral("@Users")).toInt();
    const bool deleteOld = ctx.in(QStringLiteral("@DeleteOld")).toBool();
    auto refuse = [&](const QString &text) {
        ctx.out(QStringLiteral("@ErrorMsg"), text);
        ctx.setReturnValue(1);
    };

    // The sheet's number links the samples to it, and its Nfirm is the fallback supplier.
    Query sheet(c, QStringLiteral("SELECT QuoteNo, Nfirm FROM Pellor WHERE Pellor = :Pellor"));
    sheet.bind(QStringLiteral("Pellor"), pellor).exec();
    if (!sheet.next())
        return refuse(kNoSheet);
    const QString quoteNo = sheet.value(0).toString();
    const int sheetSupplier = sheet.value(1).toInt();

    // The marked lines; a line's supplier is its goods' supplier, else the sheet's.
    const QStringList cols{QStringLiteral("PLGoods"), QStringLiteral("Goods"), QStringLiteral("GoodsNo"),
                           QStringLiteral("FGoodsNo"), QStringLiteral("GoodsCName"),
                           QStringLiteral("GoodsEName"), QStringLiteral("Measure"),
                           QStringLiteral("Color"), QStringLiteral("Material"), QStringLiteral("Unit"),
                           QStringLiteral("Remark")};
    QStringList select;
    for (const QString &col : cols)
        select << QStringLiteral("a.") + col;
    // Only lines marked Sampled are read, in IndexNo order. As in insertByAuto, the supplier comes
    // from the goods through LEFT JOINs.
    Query marked(c, QStringLiteral("SELECT %1, n.Nfirm AS Supplier FROM PellorGoods a"
                                   " LEFT JOIN Goods g ON g.Goods = a.Goods"
                                   " LEFT JOIN Nfirm n ON n.Nfirm = g.Nfirm"
                                   " WHERE a.Pellor = :Pellor AND a.Sampled = TRUE"
                                   " ORDER BY a.IndexNo, a.PLGoods")
                        .arg(select.join(QStringLiteral(", "))));
    marked.bind(QStringLiteral("Pellor"), pellor).exec();
    QVector<int> suppliers;
    QHash<int, QVector<QVariantList>> bySupplier;
    while (marked.next()) {
        QVariantList v;
        for (int i = 0; i < cols.size(); ++i)
            v << marked.value(i);
        // Lines whose goods have no supplier fall back to the sheet's. If the sheet has none
        // either, they gather under 0.
        int supplier = marked.value(cols.size()).toInt();
        if (supplier <= 0)
            supplier = sheetSupplier;
        if (!bySupplier.contains(supplier))
            suppliers << supplier;
        bySupplier[supplier] << v;
    }
    // Nothing has been deleted yet at this point, so old samples survive this refusal.
    if (suppliers.isEmpty())
        return refuse(kNoSampledLines);

    // DeleteOld removes the sample sheets that carry this quote number, their lines first and then
    // the sheets.
    if (deleteOld) {
        const QVariantMap p{{QStringLiteral("QuoteNo"), quoteNo}};
        detail::execute(c, QStringLiteral("DELETE FROM SampleGoods WHERE Sample IN"
                                          " (SELECT Sample FROM Sample WHERE QuoteNo = :QuoteNo)"), p);
        detail::execute(c, QStringLiteral("DELETE FROM Sample WHERE QuoteNo = :QuoteNo"), p);
    }

    // One timestamp serves every sample made in this call: SendDate is its day at midnight, and
    // CurrentTime is the moment itself.
    const QDateTime now = QDateTime::currentDateTime();
    Query insSample(c, QStringLiteral("INSERT INTO Sample (SampleNo, SendDate, Nfirm, Contacter, QuoteNo,"
                                      " Pellor, Users, CurrentTime)"
                                      " VALUES (:SampleNo, :SendDate, :Nfirm, :Contacter, :QuoteNo,"
                                      " :Pellor, :Users, :CurrentTime) RETURNING Sample"));
    // The sample key, a fresh IndexNo and Quantity 1 come first. The rest copy the line's columns
    // in the order of `cols`.
    QStringList lineCols{QStringLiteral("Sample"), QStringLiteral("IndexNo"), QStringLiteral("Quantity")};
    lineCols << cols;
    QStringList marks;
    for (const QString &col : lineCols)
        marks << QLatin1Char(':') + col;
    Query insLine(c, QStringLiteral("INSERT INTO SampleGoods (%1) VALUES (%2)")
                         .arg(lineCols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    // Sample numbers have the form YP<year>-NNNN.
    const QString prefix = yearPrefix(QStringLiteral("YP"));
    for (int supplier : suppliers) {
        // Group 0 gets no supplier and no contact; both are stored as null.
        const QVariant contacter = supplier > 0
            ? detail::scalar(c, QStringLiteral("SELECT Contacter FROM Nfirm WHERE Nfirm = :Nfirm"),
                             {{QStringLiteral("Nfirm"), supplier}})
            : QVariant();
        // Drawn after the previous sample sheet was inserted, so each group gets the next free
        // number.
        const QString number = nextFreeNumber(c, QStringLiteral("Sample"), QStringLiteral("SampleNo"), prefix);
        insSample.bind(QStringLiteral("SampleNo"), number)
            .bind(QStringLiteral("SendDate"), QDateTime(now.date(), QTime(0, 0)))
            .bind(QStringLiteral("Nfirm"), supplier > 0 ? QVariant(supplier) : QVariant())
            .bind(QStringLiteral("Contacter"), contacter)
            .bind(QStringLiteral("QuoteNo"), quoteNo)
            .bind(QStringLiteral("Pellor"), pellor)
            .bind(QStringLiteral("Users"), user)
            .bind(QStringLiteral("CurrentTime"), now)
            .exec();
        // RETURNING gives the new key; a missing key is thrown as a failure, not reported as a
        // refusal.
        const int sample = insSample.next() ? insSample.value(0).toInt() : 0;
        if (sample <= 0)
            throw db::DbError(QStringLiteral("the new sample sheet got no key"));
        // Numbering restarts at 1 for each sample sheet.
        int indexNo = 0;
        for (const QVariantList &v : bySupplier.value(supplier)) {
            insLine.bind(QStringLiteral("Sample"), sample)
                .bind(QStringLiteral("IndexNo"), ++indexNo)
                .bind(QStringLiteral("Quantity"), 1);
            for (int i = 0; i < cols.size(); ++i)
                insLine.bind(cols.at(i), v.at(i));
            insLine.exec();
        }
    }
    ctx.out(QStringLiteral("@ErrorMsg"), QString());
    ctx.setReturnValue(0);
}

// Builds one entry of a procedure's parameter list. Size 0 and an invalid initial value are the
// defaults.
ProcParam param(const char *name, ParamDirection dir, QMetaType::Type type, int size = 0,
                const QVariant &initial = QVariant())
{
    ProcParam p;
    p.name = QString::fromLatin1(name);
    p.direction = dir;
    p.type = type;
    p.size = size;
    p.value = initial;
    return p;
}

ProcParam returnValue()
{
    // Every registered list starts with this parameter, which carries the 0 or 1 passed to
    // setReturnValue.
    return param("@RETURN_VALUE", ParamDirection::ReturnValue, QMetaType::Int);
}

} // namespace

// A blank current number restarts at XJ<year>-0001 for the given day's year. Otherwise its
// trailing digits are counted up, e.g. "XJ-0009" -> "XJ-0010".
QString nextSerialNumber(const QString &current, const QDate &today)
{
    return nextNumber(current, QStringLiteral("XJ%1-0001").arg(today.year()));
}

void registerProcedures()
{
    // call_once makes repeated or concurrent calls register the procedures only once.
    static std::once_flag once;
    std::call_once(once, [] {
        using D = ParamDirection;
        const auto Int = QMetaType::Int;
        const auto Text = QMetaType::QString;
        const auto Bool = QMetaType::Bool;

        // Each entry gives the procedure's name, its parameters in order and the function that
        // runs it. Text outputs carry a width such as 50 or 200.
        db::ProcCatalogue::registerProc(
            {QStringLiteral("sp_Select_NextPellor"),
             {returnValue(), param("@Users", D::Input, Int), param("@SearchType", D::Input, Int),
              param("@CurrentPellor", D::Input, Int), param("@NextPellor", D::InputOutput, Int),
              param("@ErrorMsg", D::InputOutput, Text, 50)},
             selectNextPellor});
        db::ProcCatalogue::registerProc(
            {QStringLiteral("sp_Delete_Pellor"),
             {returnValue(), param("@Users", D::Input, Int), param("@Pellor", D::Input, Int),
              param("@ClientName", D::Input, Text, 50), param("@ErrorMsg", D::InputOutput, Text, 200)},
             deletePellor});
        db::ProcCatalogue::registerProc(
            {QStringLiteral("sp_GetNextSN"),
             {returnValue(), param("@CURRENTSN", D::Input, Text, 30),
              param("@NEXTSN", D::InputOutput, Text, 30)},
             getNextSN});
        db::ProcCatalogue::registerProc(
            {QStringLiteral("sp_Insert_Pellor_ByNull"),
             {returnValue(), param("@QuoteNo", D::Input, Text, 30), param("@Users", D::Input, Int),
              param("@Projector", D::Input, Text, 50), param("@NewQuote", D::InputOutput, Int),
              param("@ERRORMSG", D::InputOutput, Text, 50)},
             insertByNull});
        db::ProcCatalogue::registerProc(
            {QStringLiteral("sp_Insert_Pellor_ByCopy"),
             {returnValue(), param("@QUOTENO", D::Input, Text, 30), param("@Users", D::Input, Int),
              param("@Projector", D::Input, Text, 50), param("@SrcPellor", D::Input, Int),
              param("@DESTQUOTE", D::InputOutput, Int), param("@ERRORMSG", D::InputOutput, Text, 50)},
             insertByCopy});
        // @PellorSet is wider than the 500 characters of old: a quotation with many
        // suppliers would otherwise hand back a cut, unusable key list.
        db::ProcCatalogue::registerProc(
            {QStringLiteral("sp_Insert_Pellor_ByAuto"),
             {returnValue(), param("@EQuote", D::Input, Int), param("@Users", D::Input, Int),
              param("@Projector", D::Input, Text, 50), param("@NfirmOk", D::InputOutput, Int, 0, 1),
              param("@PellorSet", D::InputOutput, Text, 8000),
              param("@Msg", D::InputOutput, Text, 200, kNoQuoteGoods)},
             insertByAuto});
        // DeleteOld is a Bool input, and the message output here is 500 characters wide.
        db::ProcCatalogue::registerProc(
            {QStringLiteral("sp_Create_Sample_ByPellor"),
             {returnValue(), param("@Pellor", D::Input, Int), param("@Users", D::Input, Int),
              param("@DeleteOld", D::Input, Bool), param("@ErrorMsg", D::InputOutput, Text, 500)},
             createSampleByPellor});
    });
}

} // namespace pellor::suite
