/*
 * Compiles a filter text such as "Code like 'AB%' and Qty > 3" into a tree of FilterNode objects
 * that test a row of values by field index. It also supplies the value comparisons that the nodes
 * share with other callers. compileFilter hands the text to Parser, which lexes all of it into
 * tokens first and then descends through or, and, unary and comparison. Each field name is
 * resolved to an index and a type through the caller's resolver. A node's test returns 1 for true,
 * 0 for false and -1 for unknown (null), and errors are thrown as FilterError with a 1-based
 * position.
 */
#include "platform/db/ClientFilter.h"

#include <cstring>
#include "platform/db/DbError.h"
#include "platform/db/SqlText.h"

#include <QDateTime>
#include <cmath>
#include <vector>

namespace pellor::db::detail {

// A value is null when it holds no type at all or holds a null of its type; everything below
// treats both cases alike.
bool isNullValue(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

namespace {

// Bool counts as a number, so true and false compare as 1 and 0.
bool isNumberType(int t)
{
    switch (t) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isTimeType(int t)
{
    return t == QMetaType::QDateTime || t == QMetaType::QDate;
}

// Fills out and returns true for numeric types, and for text when parseNumber accepts it. Any
// other type returns false without touching out.
bool toNumber(const QVariant &v, double *out)
{
    const int t = v.typeId();
    if (t == QMetaType::Bool) {
        *out = v.toBool() ? 1 : 0;
        return true;
    }
    if (isNumberType(t)) {
        *out = v.toDouble();
        return true;
    }
    if (t == QMetaType::QString)
        return parseNumber(*static_cast<const QString *>(v.constData()), out);
    return false;
}

// An invalid QDateTime means the value is not a time. A date becomes midnight of its day so that
// it can compare with date-times.
QDateTime toTime(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QString:
        return parseDateTime(v.toString());
    default:
        return QDateTime();
    }
}

inline const QString *stringOf(const QVariant &v)
{
    // Read from the value itself: asked for on every row of a pass.
    static const QtPrivate::QMetaTypeInterface *const textType = QMetaType::fromType<QString>().iface();
    // Comparing type interfaces avoids a metatype lookup. A null QString still matches here, so
    // callers check nullness themselves.
    return v.data_ptr().typeInterface() == textType ? static_cast<const QString *>(v.constData()) : nullptr;
}

template <typename T>
int cmp3(const T &a, const T &b)
{
    // Uses only operator<, so it works for both double and QDateTime. With a NaN both tests fail
    // and the result is 0.
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

// Nulls sort first and are equal to each other. A numeric compare is tried when either side is a
// number, then a time compare when either side is a date, and text comes last. Example: int 10
// against "9" gives 1 when parseNumber reads "9", where a text compare would give -1.
int compareValues(const QVariant &a, const QVariant &b, bool caseInsensitive)
{
    const bool an = isNullValue(a), bn = isNullValue(b);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    const int ta = a.typeId(), tb = b.typeId();
    if (isNumberType(ta) || isNumberType(tb)) {
        double x, y;
        // A side that does not convert (text that is not a number or a date) falls through to the
        // next kind of compare instead of failing.
        if (toNumber(a, &x) && toNumber(b, &y))
            return cmp3(x, y);
    }
    if (isTimeType(ta) || isTimeType(tb)) {
        const QDateTime x = toTime(a), y = toTime(b);
        if (x.isValid() && y.isValid())
            return cmp3(x, y);
    }
    const QString *sa = stringOf(a), *sb = stringOf(b);
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // When the two sides are not both QString values, both are converted with toString, so a
    // number that did not parse compares as its text.
    const int r = (sa && sb) ? QString::compare(*sa, *sb, cs) : QString::compare(a.toString(), b.toString(), cs);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    // A value copied unchanged (a row's values against their originals) is the same
    // bits: the same type, nullness and value, or the same shared data.
    if (std::memcmp(&a.data_ptr(), &b.data_ptr(), sizeof(QVariant::Private)) == 0)
        return true;
    const bool an = isNullValue(a), bn = isNullValue(b);
    if (an || bn)
        return an == bn;
    // Values of the same type use QVariant's own ==. Mixed types go through compareValues, so int
    // 1 and double 1.0 count as the same.
    if (a.typeId() == b.typeId())
        return a == b;
    return compareValues(a, b, false) == 0;
}

namespace {

enum class Op { Eq, Ne, Lt, Gt, Le, Ge };

// Turns a three-way result (-1, 0, 1) into the truth of the operator.
bool applyOp(Op op, int c)
{
    switch (op) {
    case Op::Eq: return c == 0;
    case Op::Ne: return c != 0;
    case Op::Lt: return c < 0;
    case Op::Gt: return c > 0;
    case Op::Le: return c <= 0;
    case Op::Ge: return c >= 0;
    }
    return false;
}

// Operands of a run of "and" (or of "or") side by side, so that a long run is no
// deeper to walk than a short one.
struct AndNode : FilterNode {
    std::vector<std::shared_ptr<FilterNode>> parts;
    void readFields(QVector<int> &out) const override
    {
        for (const auto &p : parts)
            p->readFields(out);
    }
    // Three-valued and: any false part ends the walk with 0; otherwise any unknown part makes the
    // result -1. Example: parts giving 1, -1, 0 return 0, while 1, -1, 1 return -1.
    int test(const QVector<QVariant> &row) const override
    {
        int out = 1;
        for (const auto &p : parts) {
            const int t = p->test(row);
            if (t == 0)
                return 0;
            if (t < 0)
                out = -1;
        }
        return out;
    }
};
struct OrNode : FilterNode {
    std::vector<std::shared_ptr<FilterNode>> parts;
    void readFields(QVector<int> &out) const override
    {
        for (const auto &p : parts)
            p->readFields(out);
    }
    // Three-valued or: a true part returns 1 at once; otherwise any unknown part gives -1, and all
    // false parts give 0.
    int test(const QVector<QVariant> &row) const override
    {
        int out = 0;
        for (const auto &p : parts) {
            const int t = p->test(row);
            if (t == 1)
                return 1;
            if (t < 0)
                out = -1;
        }
        return out;
    }
};
struct NotNode : FilterNode {
    std::shared_ptr<FilterNode> a;
    void readFields(QVector<int> &out) const override
    {
        if (a)
            a->readFields(out);
    }
    int test(const QVector<QVariant> &row) const override
    {
        const int t = a->test(row);
        // Unknown stays unknown, while 1 and 0 swap.
        return t < 0 ? -1 : 1 - t;
    }
};

struct NullNode : FilterNode {
    int field = 0;
    // Each readFields lists a field once, in the order the tree first reads it.
    void readFields(QVector<int> &out) const override
    {
        if (!out.contains(field))
            out.append(field);
    }
    bool wantNull = true;
    // Never unknown, because a null is exactly what this node asks about.
    int test(const QVector<QVariant> &row) const override { return isNullValue(row.at(field)) == wantNull ? 1 : 0; }
};

struct NumberCompare : FilterNode {
    int field = 0;
    void readFields(QVector<int> &out) const override
    {
        if (!out.contains(field))
            out.append(field);
    }
    Op op = Op::Eq;
    double value = 0;
    int test(const QVector<QVariant> &row) const override
    {
        const QVariant &v = row.at(field);
        if (isNullValue(v))
            return -1;
        double x;
        // A null field is unknown. A value that is not a number satisfies only <>, so "Qty <> 5"
        // keeps a row holding 'abc' while "Qty = 5" drops it.
        if (!toNumber(v, &x))
            return op == Op::Ne;
        return applyOp(op, cmp3(x, value));
    }
};

struct TimeCompare : FilterNode {
    int field = 0;
    void readFields(QVector<int> &out) const override
    {
        if (!out.contains(field))
            out.append(field);
    }
    Op op = Op::Eq;
    QDateTime value;
    int test(const QVector<QVariant> &row) const override
    {
        const QVariant &v = row.at(field);
        if (isNullValue(v))
            return -1;
        const QDateTime x = toTime(v);
        // The same rule as for numbers: text that is no readable time satisfies only <>.
        if (!x.isValid())
            return op == Op::Ne;
        return applyOp(op, cmp3(x, value));
    }
};

struct TextCompare : FilterNode {
    int field = 0;
    void readFields(QVector<int> &out) const override
    {
        if (!out.contains(field))
            out.append(field);
    }
    Op op = Op::Eq;
    QString value;
    int test(const QVector<QVariant> &row) const override
    {
        const QVariant &v = row.at(field);
        if (isNullValue(v))
            return -1;
        const QString *s = stringOf(v);
        // Always case-insensitive whatever the field, so "Name = 'abc'" matches ABC.
        const int c = s ? QString::compare(*s, value, Qt::CaseInsensitive)
                        : QString::compare(v.toString(), value, Qt::CaseInsensitive);
        return applyOp(op, c);
    }
};

// '%' (or '*') any run, '_' (or '?') one character; over case-folded text.
bool globMatch(QStringView s, QStringView p)
{
    // A greedy match with one backtrack point: star is the last run wildcard seen, and mark is
    // where its run began. On a mismatch the run takes one more character and matching resumes
    // after the wildcard. Example: for "abxc" against "a%c", '%' sets mark to 1; 'b' and 'x' miss
    // 'c', so mark grows to 2 and then 3; then 'c' matches.
    int si = 0, pi = 0, star = -1, mark = 0;
    while (si < s.size()) {
        if (pi < p.size() && (p.at(pi) == QLatin1Char('_') || p.at(pi) == QLatin1Char('?') || p.at(pi) == s.at(si))) {
            ++si;
            ++pi;
        } else if (pi < p.size() && (p.at(pi) == QLatin1Char('%') || p.at(pi) == QLatin1Char('*'))) {
            star = pi++;
            mark = si;
        } else if (star >= 0) {
            pi = star + 1;
            si = ++mark;
        } else {
            return false;
        }
    }
    // Trailing run wildcards match an empty rest, so "ab%" matches "ab".
    while (pi < p.size() && (p.at(pi) == QLatin1Char('%') || p.at(pi) == QLatin1Char('*')))
        ++pi;
    return pi == p.size();
}

inline char16_t foldChar(char16_t c)
{
    // ASCII takes a fast path that lowers only A to Z; other code units use Qt's case folding of
    // the single character.
    if (c < 128)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    return QChar(c).toCaseFolded().unicode();
}

// The common "Code like 'AB%'": a hand-rolled compare against the folded prefix.
inline bool startsWithFolded(QStringView s, const QString &folded)
{
    // Only s is folded, one code unit at a time, against the prefix that was folded beforehand;
    // the loop stops at the first difference.
    const qsizetype n = folded.size();
    if (s.size() < n)
        return false;
    const QChar *a = s.data();
    const QChar *b = folded.constData();
    for (qsizetype i = 0; i < n; ++i)
        if (foldChar(a[i].unicode()) != b[i].unicode())
            return false;
    return true;
}

struct LikeNode : FilterNode {
    enum Kind { Exact, Prefix, Suffix, Contains, General } kind = General;
    int field = 0;
    void readFields(QVector<int> &out) const override
    {
        if (!out.contains(field))
            out.append(field);
    }
    bool negate = false;
    QString text;       // the literal part (Exact/Prefix/Suffix/Contains) or the folded pattern
    QString folded;     // Prefix: the folded literal
    bool match(QStringView s) const
    {
        // Exact, Suffix and Contains use Qt's case-insensitive compares, Prefix uses the hand
        // folding above, and General folds the whole value and matches it against the pattern
        // folded beforehand.
        switch (kind) {
        case Exact: return s.compare(text, Qt::CaseInsensitive) == 0;
        case Prefix: return startsWithFolded(s, folded);
        case Suffix: return s.endsWith(text, Qt::CaseInsensitive);
        case Contains: return s.contains(text, Qt::CaseInsensitive);
        case General: return globMatch(s.toString().toCaseFolded(), text);
        }
        return false;
    }
    int test(const QVector<QVariant> &row) const override
    {
        const QVariant &v = row.at(field);
        if (const QString *s = stringOf(v)) {
            if (s->isEmpty() && isNullValue(v))   // a null text holds an empty string
                return -1;
            // Comparing with negate flips the result for "not like"; an unknown value stays -1
            // either way.
            return match(*s) != negate;
        }
        if (isNullValue(v))
            return -1;
        return match(v.toString()) != negate;
    }
};

bool isWild(QChar c)
{
    return c == QLatin1Char('%') || c == QLatin1Char('*') || c == QLatin1Char('_') || c == QLatin1Char('?');
}

// Picks the cheapest matcher from how many wildcards there are and where they sit. Example: 'AB%'
// becomes Prefix "AB", '%AB' becomes Suffix, '%AB%' becomes Contains "AB", 'AB' becomes Exact, and
// 'A_B' or '%A%B' becomes General. A lone '%' is a Prefix of nothing and matches every non-null
// value.
std::shared_ptr<FilterNode> makeLike(int field, const QString &pattern, bool negate)
{
    auto n = std::make_shared<LikeNode>();
    n->field = field;
    n->negate = negate;
    auto isRun = [](QChar c) { return c == QLatin1Char('%') || c == QLatin1Char('*'); };
    int wild = 0;
    for (QChar c : pattern)
        wild += isWild(c) ? 1 : 0;
    const int len = pattern.size();
    if (wild == 0) {
        n->kind = LikeNode::Exact;
        n->text = pattern;
    } else if (wild == 1 && len >= 1 && isRun(pattern.at(len - 1))) {
        n->kind = LikeNode::Prefix;
        n->text = pattern.left(len - 1);
        for (QChar c : n->text)
            n->folded += QChar(foldChar(c.unicode()));
    } else if (wild == 1 && isRun(pattern.at(0))) {
        n->kind = LikeNode::Suffix;
        n->text = pattern.mid(1);
    } else if (wild == 2 && len >= 2 && isRun(pattern.at(0)) && isRun(pattern.at(len - 1))) {
        n->kind = LikeNode::Contains;
        n->text = pattern.mid(1, len - 2);
    } else {
        n->kind = LikeNode::General;
        n->text = pattern.toCaseFolded();
    }
    return n;
}

// ---- tokens and parser ----

enum class Tok { Ident, Number, String, Date, Op, LParen, RParen, And, Or, Not, Like, Is, Null, End };

struct Token {
    Tok kind = Tok::End;
    QString text;
    double number = 0;
    int pos = 0;
};

class Parser {
public:
    // Lexing runs in the constructor, so a lexing error throws before parse starts.
    Parser(const QString &text, const FieldResolver &resolve) : m_text(text), m_resolve(resolve) { lex(); }

    std::shared_ptr<FilterNode> parse()
    {
        auto e = parseOr();
        if (cur().kind != Tok::End)
            fail(QStringLiteral("unexpected \"%1\"").arg(cur().text));
        return e;
    }

private:
    // Positions are shown 1-based: a failure at index 0 reads "position 1".
    [[noreturn]] void fail(const QString &why, int pos = -1) const
    {
        const int at = pos >= 0 ? pos : cur().pos;
        // Filled in one pass: a '%1' the user typed stays as typed.
        throw FilterError(QStringLiteral("malformed filter \"%1\": %2 at position %3").arg(m_text, why, QString::number(at + 1)));
    }
    // The End token that lex appends gives every rule a token to see at the end of the text
    // instead of running off the list.
    const Token &cur() const { return m_tokens.at(m_i); }
    Token take() { return m_tokens.at(m_i++); }

    void lex()
    {
        const QString &s = m_text;
        int i = 0;
        const int n = s.size();
        // Decides whether a sign starts a number. In "Qty > -3" the '-' follows an operator and
        // lexes as -3. After a field name or a value the '-' is not a number, and lexing fails at
        // it.
        auto prevIsOperand = [this]() {
            if (m_tokens.isEmpty())
                return false;
            const Tok k = m_tokens.last().kind;
            return k == Tok::Ident || k == Tok::Number || k == Tok::String || k == Tok::Date || k == Tok::RParen
                || k == Tok::Null;
        };
        while (i < n) {
            const QChar c = s.at(i);
            if (c.isSpace()) {
                ++i;
                continue;
            }
            Token t;
            t.pos = i;
            // Either quote opens a text, and the same quote doubled inside stands for one, so
            // 'it''s' gives it's.
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                const QChar q = c;
                int j = i + 1;
                QString v;
                bool closed = false;
                while (j < n) {
                    if (s.at(j) == q) {
                        if (j + 1 < n && s.at(j + 1) == q) {
                            v += q;
                            j += 2;
                            continue;
                        }
                        closed = true;
                        ++j;
                        break;
                    }
                    v += s.at(j++);
                }
                if (!closed)
                    fail(QStringLiteral("the quoted text has no closing quote"), i);
                t.kind = Tok::String;
                t.text = v;
                i = j;
            } else if (c == QLatin1Char('#')) {
                const int end = s.indexOf(QLatin1Char('#'), i + 1);
                if (end < 0)
                    fail(QStringLiteral("the date has no closing '#'"), i);
                t.kind = Tok::Date;
                t.text = s.mid(i + 1, end - i - 1).trimmed();
                i = end + 1;
            } else if (c == QLatin1Char('[')) {
                const int end = s.indexOf(QLatin1Char(']'), i + 1);
                if (end < 0)
                    fail(QStringLiteral("the field name has no closing ']'"), i);
                t.kind = Tok::Ident;
                t.text = s.mid(i + 1, end - i - 1).trimmed();
                i = end + 1;
            } else if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
                t.kind = c == QLatin1Char('(') ? Tok::LParen : Tok::RParen;
                t.text = c;
                ++i;
            } else if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('!')) {
                // One more '=' (or a '>' after '<') joins the operator. "<=", ">=", "<>", "!=" and
                // "==" are single tokens, and the parser later refuses "==". A lone '!' is refused
                // here.
                int j = i + 1;
                if (j < n && (s.at(j) == QLatin1Char('=') || (c == QLatin1Char('<') && s.at(j) == QLatin1Char('>'))))
                    ++j;
                t.kind = Tok::Op;
                t.text = s.mid(i, j - i);
                if (t.text == QLatin1String("!"))
                    fail(QStringLiteral("unknown operator \"!\""), i);
                i = j;
            } else if (c.isDigit() || c == QLatin1Char('.')
                       || ((c == QLatin1Char('-') || c == QLatin1Char('+')) && !prevIsOperand() && i + 1 < n
                           && (s.at(i + 1).isDigit() || s.at(i + 1) == QLatin1Char('.')))) {
                int j = i + 1;
                while (j < n && (s.at(j).isDigit() || s.at(j) == QLatin1Char('.')))
                    ++j;
                if (j < n && (s.at(j) == QLatin1Char('e') || s.at(j) == QLatin1Char('E'))) {
                    int k = j + 1;
                    if (k < n && (s.at(k) == QLatin1Char('-') || s.at(k) == QLatin1Char('+')))
                        ++k;
                    if (k < n && s.at(k).isDigit()) {
                        j = k;
                        while (j < n && s.at(j).isDigit())
                            ++j;
                    }
                }
                bool ok = false;
                t.kind = Tok::Number;
                t.text = s.mid(i, j - i);
                t.number = t.text.toDouble(&ok);
                if (!ok)
                    fail(QStringLiteral("\"%1\" is not a number").arg(t.text), i);
                i = j;
            } else if (c.isLetter() || c == QLatin1Char('_') || c.unicode() > 0x7f) {
                int j = i + 1;
                while (j < n && (s.at(j).isLetterOrNumber() || s.at(j) == QLatin1Char('_') || s.at(j).unicode() > 0x7f))
                    ++j;
                t.text = s.mid(i, j - i);
                const QString w = t.text.toLower();
                t.kind = w == QLatin1String("and")    ? Tok::And
                         : w == QLatin1String("or")   ? Tok::Or
                         : w == QLatin1String("not")  ? Tok::Not
                         : w == QLatin1String("like") ? Tok::Like
                         : w == QLatin1String("is")   ? Tok::Is
                         : w == QLatin1String("null") ? Tok::Null
                                                      : Tok::Ident;
                // true and false become the numbers 1 and 0, the same values toNumber gives a Bool
                // field.
                if (t.kind == Tok::Ident && (w == QLatin1String("true") || w == QLatin1String("false"))) {
                    t.kind = Tok::Number;
                    t.number = w == QLatin1String("true") ? 1 : 0;
                }
                i = j;
            } else {
                fail(QStringLiteral("unexpected character \"%1\"").arg(c), i);
            }
            m_tokens << t;
        }
        Token end;
        end.pos = n;
        end.text = QStringLiteral("end of text");
        m_tokens << end;
    }

    // "and" binds tighter than "or": "a=1 or b=2 and c=3" groups as a=1 or (b=2 and c=3). A run of
    // the same operator collects into one flat node.
    std::shared_ptr<FilterNode> parseOr()
    {
        auto first = parseAnd();
        if (cur().kind != Tok::Or)
            return first;
        auto n = std::make_shared<OrNode>();
        n->parts.push_back(first);
        while (cur().kind == Tok::Or) {
            take();
            n->parts.push_back(parseAnd());
        }
        return n;
    }

    std::shared_ptr<FilterNode> parseAnd()
    {
        auto first = parseUnary();
        if (cur().kind != Tok::And)
            return first;
        auto n = std::make_shared<AndNode>();
        n->parts.push_back(first);
        while (cur().kind == Tok::And) {
            take();
            n->parts.push_back(parseUnary());
        }
        return n;
    }

    // Parentheses and "not" nest; a text nested deeper than any real condition is
    // refused before it can exhaust the stack.
    struct DepthGuard {
        int &depth;
        explicit DepthGuard(int &d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    };
    static constexpr int kMaxDepth = 100;

    std::shared_ptr<FilterNode> parseUnary()
    {
        // The outermost call counts as depth 1, so the 101st nested call fails. For example, 99
        // leading "not" are accepted and 100 are refused.
        DepthGuard guard(m_depth);
        if (m_depth > kMaxDepth)
            fail(QStringLiteral("parentheses and \"not\" are nested more than %1 deep").arg(kMaxDepth));
        if (cur().kind == Tok::Not) {
            take();
            auto n = std::make_shared<NotNode>();
            n->a = parseUnary();
            return n;
        }
        if (cur().kind == Tok::LParen) {
            // The '(' position is kept so that the failure names where the parenthesis opened, not
            // where the text ended.
            const int at = cur().pos;
            take();
            auto e = parseOr();
            if (cur().kind != Tok::RParen)
                fail(QStringLiteral("the '(' at position %1 is not closed").arg(at + 1));
            take();
            return e;
        }
        return parseComparison();
    }

    std::shared_ptr<FilterNode> parseComparison()
    {
        if (cur().kind != Tok::Ident)
            fail(QStringLiteral("a field name is expected, not \"%1\"").arg(cur().text));
        const Token name = take();
        QMetaType type;
        // The resolver returns the field's index, or a negative value when there is no such field.
        // It also fills type, which decides how a quoted literal is read below.
        const int field = m_resolve(name.text, &type);
        if (field < 0)
            fail(QStringLiteral("there is no field \"%1\"").arg(name.text), name.pos);

        bool negate = false;
        if (cur().kind == Tok::Not) {
            take();
            negate = true;
            if (cur().kind != Tok::Like)
                fail(QStringLiteral("\"like\" is expected after \"not\""));
        }
        if (cur().kind == Tok::Like) {
            take();
            if (cur().kind != Tok::String)
                fail(QStringLiteral("a quoted pattern is expected after \"like\""));
            return makeLike(field, take().text, negate);
        }
        if (cur().kind == Tok::Is) {
            take();
            bool isNot = false;
            if (cur().kind == Tok::Not) {
                take();
                isNot = true;
            }
            if (cur().kind != Tok::Null)
                fail(QStringLiteral("\"null\" is expected after \"is\""));
            take();
            auto n = std::make_shared<NullNode>();
            n->field = field;
            n->wantNull = !isNot;
            return n;
        }
        if (cur().kind != Tok::Op)
            fail(QStringLiteral("an operator is expected after \"%1\"").arg(name.text));
        const Token opTok = take();
        Op op;
        if (opTok.text == QLatin1String("="))
            op = Op::Eq;
        else if (opTok.text == QLatin1String("<>") || opTok.text == QLatin1String("!="))
            op = Op::Ne;
        else if (opTok.text == QLatin1String("<"))
            op = Op::Lt;
        else if (opTok.text == QLatin1String(">"))
            op = Op::Gt;
        else if (opTok.text == QLatin1String("<="))
            op = Op::Le;
        else if (opTok.text == QLatin1String(">="))
            op = Op::Ge;
        else
            fail(QStringLiteral("unknown operator \"%1\"").arg(opTok.text), opTok.pos);

        // Whatever follows the operator is taken. Anything but null, a number, a date or a quoted
        // text fails at its position.
        const Token lit = take();
        const int t = type.id();
        switch (lit.kind) {
        case Tok::Null: {
            // "= null" and "<> null" act as "is null" and "is not null" rather than giving
            // unknown.
            if (op != Op::Eq && op != Op::Ne)
                fail(QStringLiteral("null can only be compared with = or <>"), lit.pos);
            auto n = std::make_shared<NullNode>();
            n->field = field;
            n->wantNull = op == Op::Eq;
            return n;
        }
        // A bare number is compared as a number whatever the field's type.
        case Tok::Number: {
            auto n = std::make_shared<NumberCompare>();
            n->field = field;
            n->op = op;
            n->value = lit.number;
            return n;
        }
        case Tok::Date: {
            const QDateTime dt = parseDateTime(lit.text);
            if (!dt.isValid())
                fail(QStringLiteral("\"%1\" is not a date (yyyy-mm-dd or yyyy/mm/dd)").arg(lit.text), lit.pos);
            auto n = std::make_shared<TimeCompare>();
            n->field = field;
            n->op = op;
            n->value = dt;
            return n;
        }
        case Tok::String: {
            // Quoted text follows the field's type: on a numeric field "Qty = '5'" becomes a
            // number compare when parseNumber reads it, and on a date field readable date text
            // becomes a time compare. Anything else compares as case-insensitive text.
            if (isNumberType(t)) {
                double d = 0;
                if (parseNumber(lit.text, &d)) {
                    auto n = std::make_shared<NumberCompare>();
                    n->field = field;
                    n->op = op;
                    n->value = d;
                    return n;
                }
            }
            if (isTimeType(t)) {
                const QDateTime dt = parseDateTime(lit.text);
                if (dt.isValid()) {
                    auto n = std::make_shared<TimeCompare>();
                    n->field = field;
                    n->op = op;
                    n->value = dt;
                    return n;
                }
            }
            auto n = std::make_shared<TextCompare>();
            n->field = field;
            n->op = op;
            n->value = lit.text;
            return n;
        }
        default:
            fail(QStringLiteral("a value is expected after \"%1\", not \"%2\"").arg(opTok.text, lit.text), lit.pos);
        }
    }

    QString m_text;
    // Held by reference: the resolver must outlive the parser, and compileFilter's own scope keeps
    // it alive.
    const FieldResolver &m_resolve;
    QVector<Token> m_tokens;
    // The index of the current token in m_tokens.
    int m_i = 0;
    int m_depth = 0;
};

} // namespace

std::shared_ptr<FilterNode> compileFilter(const QString &text, const FieldResolver &resolve)
{
    // Blank or whitespace-only text gives nullptr instead of a tree; any other text gives a tree
    // or throws FilterError.
    if (text.trimmed().isEmpty())
        return nullptr;
    Parser p(text, resolve);
    return p.parse();
}

} // namespace pellor::db::detail
