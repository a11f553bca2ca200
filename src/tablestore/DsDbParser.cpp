/*
 * Parses and evaluates filter expressions against one record. The Lexer turns the text into
 * tokens. The Parser builds a tree of Node values: literals, field references resolved to indexes
 * at parse time through FieldIndex, function calls, Chain runs of binary operators, and Not.
 * TExprEvaluator walks that tree into a TExprValue, reading fields through FieldType and
 * FieldValue. TDsDbParser supplies those from a dbf file and a record pointer that is set only for
 * the length of one EvaluateRecord call. Check parses and evaluates once with m_checking set, so
 * record values that fail to convert stand in as placeholders instead of voiding the expression.
 */
#include "tablestore/DsDbParser.h"

#include "platform/CzechLocale.h"
#include "platform/EmptyDate.h"
#include "tablestore/DsDbfApi.h"
#include "tablestore/Wildcard.h"

#include <cmath>
#include <limits>
#include <vector>

namespace kvor {

// ---------------------------------------------------------------------------------------------
// Values

TExprValue TExprValue::string(const QString& text) {
    TExprValue v;
    v.kind = String;
    // Every string value, whether a literal, a field's text or the result of + or a function, is
    // cut to kExprMaxString characters here.
    v.text = text.size() > kExprMaxString ? text.left(kExprMaxString) : text;
    return v;
}

TExprValue TExprValue::ofInteger(qint32 value) {
    TExprValue v;
    v.kind = Integer;
    v.integer = value;
    return v;
}

TExprValue TExprValue::ofFloat(double value) {
    TExprValue v;
    v.kind = Float;
    v.number = value;
    return v;
}

TExprValue TExprValue::ofBoolean(bool value) {
    TExprValue v;
    v.kind = Boolean;
    v.boolean = value;
    return v;
}

// Serves dates, times and date-times, whose number is a count of days with the time as its
// fraction, and also the zero placeholders dataFault makes for Float.
TExprValue TExprValue::ofDays(Kind kind, double days) {
    TExprValue v;
    v.kind = kind;
    v.number = days;
    return v;
}

namespace {

// A date becomes a whole day count as emptyDateDays gives it; a time adds only a fraction, for
// example 18:00 gives 0.75.
double daysOf(const QDate& d) {
    return double(emptyDateDays(d));
}
double daysOf(const QTime& t) {
    return t.msecsSinceStartOfDay() / 86400000.0;
}
double daysOf(const QDateTime& dt) {
    return daysOf(dt.date()) + daysOf(dt.time());
}

// An integer result that stays an integer only while it fits 32 bits.
TExprValue integerOrFloat(qint64 value) {
    // Integer arithmetic is done in 64 bits and brought back here. For example 2147483647 + 1
    // gives 2147483648, which is past the qint32 maximum and so comes back as a Float instead of
    // wrapping to a negative number.
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return TExprValue::ofFloat(double(value));
    return TExprValue::ofInteger(qint32(value));
}

// ---------------------------------------------------------------------------------------------
// Tokens

enum class Tok {
    End,
    String,
    Integer,
    Float,
    Name,
    True,
    False,
    Null,
    And,
    Or,
    Xor,
    Not,
    LParen,
    RParen,
    Comma,
    Eq,
    Ne,
    Gt,
    Lt,
    Ge,
    Le,
    Plus,
    Minus,
    Star,
    Slash,
    Bad
};

// Only the member that matches kind is meaningful: text for String and Name, integer for Integer,
// number for Float.
struct Token {
    Token(Tok k = Tok::End) : kind(k) {}
    Tok kind;
    QString text;
    qint32 integer = 0;
    double number = 0;
};

bool nameStart(QChar c) {
    return c.isLetter() || c == u'_' || c == u'$';
}
bool namePart(QChar c) {
    return nameStart(c) || c.isDigit();
}
bool digit(QChar c) {
    return c >= u'0' && c <= u'9';
}

class Lexer {
public:
    explicit Lexer(const QString& text) : m_text(text) {}

    // Called once per token by the Parser. Tok::End at the end of the text is the parser's signal
    // that the whole input was consumed.
    Token next() {
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos];
            if (c == u'\'') return stringLiteral();
            if (digit(c)) return number(false);
            // Only the character right before counts. In "A>-5" the sign is part of the number -5,
            // while in "A-5" or "A = -5" the '-' becomes the Minus operator.
            if (c == u'-' && m_pos + 1 < m_text.size() && digit(m_text[m_pos + 1]) && signMayStart())
                return number(true);
            if (nameStart(c)) return name();
            // operatorAt reports Tok::End for a character that starts no operator. Such
            // characters, for example spaces and a lone '.', fall through to the skip below.
            if (Tok op = operatorAt(); op != Tok::End) return {op};
            // Anything else is no part of a token and is passed over.
            ++m_pos;
        }
        return {Tok::End};
    }

private:
    // A sign belongs to a number only at the very start or right after '<', '=' or '>'.
    bool signMayStart() const {
        if (m_pos == 0) return true;
        const QChar before = m_text[m_pos - 1];
        return before == u'<' || before == u'=' || before == u'>';
    }

    Token stringLiteral() {
        // No escape exists for a quote inside a literal: the first following quote closes it. An
        // unclosed literal runs to the end of the text.
        const qsizetype from = ++m_pos;
        const qsizetype close = m_text.indexOf(u'\'', from);
        const qsizetype to = close < 0 ? m_text.size() : close;
        m_pos = close < 0 ? m_text.size() : close + 1;
        Token t{Tok::String};
        t.text = m_text.mid(from, to - from).left(kExprMaxString);
        return t;
    }

    // Takes digits and at most one '.'. "12.5.3" yields 12.5, a skipped '.', and 3, and the parser
    // then rejects the extra token.
    Token number(bool negative) {
        const qsizetype from = m_pos;
        if (negative) ++m_pos;
        bool point = false;
        while (m_pos < m_text.size() && (digit(m_text[m_pos]) || (!point && m_text[m_pos] == u'.'))) {
            if (m_text[m_pos] == u'.') point = true;
            ++m_pos;
        }
        const QString text = m_text.mid(from, m_pos - from);
        Token t;
        bool ok = false;
        // "3000000000" fails toInt and therefore becomes a Float token rather than a Bad one.
        if (!point) {
            t.integer = text.toInt(&ok);
            if (ok) {
                t.kind = Tok::Integer;
                return t;
            }
        }
        // A whole number beyond 32 bits is read as a float rather than wrapped around.
        t.number = text.toDouble(&ok);
        t.kind = ok ? Tok::Float : Tok::Bad;
        return t;
    }

    Token name() {
        const qsizetype from = m_pos;
        while (m_pos < m_text.size() && namePart(m_text[m_pos]))
            ++m_pos;
        Token t{Tok::Name};
        t.text = m_text.mid(from, m_pos - from);
        static const std::pair<const char*, Tok> words[] = {
            {"TRUE", Tok::True}, {"FALSE", Tok::False}, {"NULL", Tok::Null}, {"AND", Tok::And},
            {"OR", Tok::Or},     {"XOR", Tok::Xor},     {"NOT", Tok::Not}};
        // Keywords are recognised here before any field lookup. A field whose name equals a
        // keyword can therefore only be reached through FIELD('name').
        for (const auto& [word, kind] : words)
            if (t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) t.kind = kind;
        return t;
    }

    Tok operatorAt() {
        const QChar c = m_text[m_pos];
        const QChar n = m_pos + 1 < m_text.size() ? m_text[m_pos + 1] : QChar();
        // Advances past the operator's characters and returns its kind, so each case both
        // classifies and consumes.
        auto take = [this](int length, Tok kind) {
            m_pos += length;
            return kind;
        };
        switch (c.unicode()) {
        case '(':
            return take(1, Tok::LParen);
        case ')':
            return take(1, Tok::RParen);
        case ',':
            return take(1, Tok::Comma);
        case '=':
            return take(1, Tok::Eq);
        case '+':
            return take(1, Tok::Plus);
        case '-':
            return take(1, Tok::Minus);
        case '*':
            return take(1, Tok::Star);
        case '/':
            return take(1, Tok::Slash);
        case '<':
            if (n == u'>') return take(2, Tok::Ne);
            if (n == u'=') return take(2, Tok::Le);
            return take(1, Tok::Lt);
        case '>':
            if (n == u'=') return take(2, Tok::Ge);
            return take(1, Tok::Gt);
        case '!':
            // '!' means nothing on its own; taken as a fault rather than passed over, so that
            // "A ! B" is not silently read as "A B".
            if (n == u'=') return take(2, Tok::Ne);
            return take(1, Tok::Bad);
        default:
            return Tok::End;
        }
    }

    // A reference only: the text passed to the constructor must outlive the lexer, which holds for
    // the Parser built inside Parse.
    const QString& m_text;
    qsizetype m_pos = 0;
};

// ---------------------------------------------------------------------------------------------
// Functions

enum class Fn {
    Trunc,
    Round,
    Frac,
    StrToInt,
    StrToFloat,
    IntToStr,
    FloatToStr,
    Upper,
    Lower,
    Field,
    Pos,
    PosStr,
    PosText,
    Copy,
    Trim
};

struct FunctionDef {
    const char* name;
    Fn id;
    int arguments;
};

// Function names are matched without regard to case, and each takes exactly the number of
// arguments given here. A call with more or fewer arguments fails the parse.
const FunctionDef kFunctions[] = {
    {"TRUNC", Fn::Trunc, 1},
    {"ROUND", Fn::Round, 1},
    {"FRAC", Fn::Frac, 1},
    {"STRTOINT", Fn::StrToInt, 1},
    {"STRTOFLOAT", Fn::StrToFloat, 1},
    {"INTTOSTR", Fn::IntToStr, 1},
    {"FLOATTOSTR", Fn::FloatToStr, 1},
    {"UPPER", Fn::Upper, 1},
    {"LOWER", Fn::Lower, 1},
    {"FIELD", Fn::Field, 1},
    {"POS", Fn::Pos, 2},
    {"POSSTR", Fn::PosStr, 2},
    {"POSTEXT", Fn::PosText, 2},
    {"COPY", Fn::Copy, 3},
    {"TRIM", Fn::Trim, 1},
};

const FunctionDef* findFunction(const QString& name) {
    for (const FunctionDef& f : kFunctions)
        if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The tree

// A run of left-associative binary operators of one level (A + B - C ...) is one Chain node that
// holds its operands side by side and ops[i] between children[i] and children[i + 1], so that
// neither evaluating nor freeing a chain of any length recurses once per term. The depth of the
// tree is then bounded by the nesting that the parser bounds (brackets, NOT, calls).
struct TDsExpression::Node {
    // value is used only by Literal, field only by FieldRef, and function only by Function.
    // children holds a Function's arguments, a Chain's operands or the single operand of Not.
    enum Kind { Literal, FieldRef, Function, Chain, Not } kind = Literal;
    TExprValue value; // Literal
    int field = -1;   // FieldRef
    Fn function = Fn::Trunc;
    std::vector<Tok> ops; // Chain: children.size() - 1 operators
    std::vector<std::unique_ptr<Node>> children;
};

namespace {

using NodePtr = std::unique_ptr<TDsExpression::Node>;

// Comparisons, AND, OR, XOR, + and - all share this one level and are applied strictly left to
// right. Only * and / bind tighter, so "A + B = C" reads as "(A + B) = C"; brackets are the way to
// group otherwise.
bool lowLevel(Tok t) {
    switch (t) {
    case Tok::Eq:
    case Tok::Ne:
    case Tok::Gt:
    case Tok::Lt:
    case Tok::Ge:
    case Tok::Le:
    case Tok::And:
    case Tok::Or:
    case Tok::Xor:
    case Tok::Plus:
    case Tok::Minus:
        return true;
    default:
        return false;
    }
}

// Recursive descent over the two levels of binary operators. Nesting is bounded so that a text of
// thousands of '(' cannot exhaust the stack.
class Parser {
public:
    using FieldLookup = std::function<int(const QString&)>;
    // Reads the first token at once, so m_token always holds the token not yet consumed.
    Parser(const QString& text, FieldLookup lookup) : m_lexer(text), m_lookup(std::move(lookup)) {
        advance();
    }

    NodePtr parseAll() {
        NodePtr root = expression();
        // Rejects input that leaves tokens over, such as "A B" or a ')' with no partner. A null
        // root makes Parse report failure.
        if (!root || m_token.kind != Tok::End) return nullptr;
        return root;
    }

private:
    static constexpr int kMaxDepth = 200;

    void advance() { m_token = m_lexer.next(); }

    // operand { op operand } for the operators of one level; a single operand stands for itself.
    template <typename IsOperator, typename Operand> NodePtr chain(IsOperator isOperator, Operand operand) {
        // For a lone operand no Chain node is made, which keeps single values and nested brackets
        // from adding levels.
        NodePtr first = operand();
        if (!first || !isOperator(m_token.kind)) return first;
        auto n = std::make_unique<TDsExpression::Node>();
        n->kind = TDsExpression::Node::Chain;
        n->children.push_back(std::move(first));
        while (isOperator(m_token.kind)) {
            n->ops.push_back(m_token.kind);
            advance();
            NodePtr next = operand();
            // A missing operand after an operator, as in "A +", fails the whole chain. The partly
            // built node is freed with its unique_ptr.
            if (!next) return nullptr;
            n->children.push_back(std::move(next));
        }
        return n;
    }

    NodePtr expression() {
        // Counts nested expressions, meaning brackets and function arguments, and NOT operators.
        // More than kMaxDepth of them together fail the parse instead of recursing further.
        if (++m_depth > kMaxDepth) return nullptr;
        NodePtr n = chain(lowLevel, [this] { return term(); });
        --m_depth;
        return n;
    }

    NodePtr term() {
        return chain([](Tok t) { return t == Tok::Star || t == Tok::Slash; }, [this] { return primary(); });
    }

    // Consumes the literal's token after taking its value, so the caller sees the next token.
    NodePtr literal(TExprValue value) {
        auto n = std::make_unique<TDsExpression::Node>();
        n->value = std::move(value);
        advance();
        return n;
    }

    // Any token that cannot begin an operand yields null: an operator, a comma, ')', Tok::Bad or
    // the end of the text. That null fails the parse from here up.
    NodePtr primary() {
        switch (m_token.kind) {
        case Tok::String:
            return literal(TExprValue::string(m_token.text));
        case Tok::Integer:
            return literal(TExprValue::ofInteger(m_token.integer));
        case Tok::Float:
            return literal(TExprValue::ofFloat(m_token.number));
        case Tok::True:
            return literal(TExprValue::ofBoolean(true));
        case Tok::False:
            return literal(TExprValue::ofBoolean(false));
        case Tok::Null:
            return literal(TExprValue::null());
        case Tok::Not: {
            if (++m_depth > kMaxDepth) return nullptr;
            advance();
            NodePtr operand = primary();
            --m_depth;
            if (!operand) return nullptr;
            auto n = std::make_unique<TDsExpression::Node>();
            n->kind = TDsExpression::Node::Not;
            n->children.push_back(std::move(operand));
            return n;
        }
        // The bracketed expression is returned itself; brackets leave no node of their own in the
        // tree.
        case Tok::LParen: {
            advance();
            NodePtr inner = expression();
            if (!inner || m_token.kind != Tok::RParen) return nullptr;
            advance();
            return inner;
        }
        case Tok::Name:
            return name();
        default:
            return nullptr;
        }
    }

    NodePtr name() {
        const QString text = m_token.text;
        advance();
        auto n = std::make_unique<TDsExpression::Node>();
        // A known field wins over a function of the same name. A field name followed by '(' then
        // fails the parse at the parenthesis.
        if (int index = m_lookup(text); index >= 0) {
            n->kind = TDsExpression::Node::FieldRef;
            n->field = index;
            return n;
        }
        const FunctionDef* f = findFunction(text);
        // A name that is neither a field nor a function followed by '(' is an error, so a misspelt
        // field name fails the parse rather than reading as null.
        if (!f || m_token.kind != Tok::LParen) return nullptr;
        advance();
        n->kind = TDsExpression::Node::Function;
        n->function = f->id;
        for (int i = 0; i < f->arguments; ++i) {
            if (i > 0) {
                if (m_token.kind != Tok::Comma) return nullptr;
                advance();
            }
            NodePtr argument = expression();
            if (!argument) return nullptr;
            n->children.push_back(std::move(argument));
        }
        // Also catches surplus arguments: after the expected count, anything other than ')' fails
        // the call.
        if (m_token.kind != Tok::RParen) return nullptr;
        advance();
        return n;
    }

    Lexer m_lexer;
    FieldLookup m_lookup;
    Token m_token;
    int m_depth = 0;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Evaluation

struct TExprEvaluator {
    const TDsExpression& e;

    TExprValue eval(const TDsExpression::Node& n) const {
        switch (n.kind) {
        case TDsExpression::Node::Literal:
            return n.value;
        case TDsExpression::Node::FieldRef:
            return field(n.field);
        case TDsExpression::Node::Function:
            return function(n);
        case TDsExpression::Node::Chain: {
            // Folds the chain from the left: each step combines the running value with the next
            // operand under ops[i]. For example 10 - 3 - 2 gives (10 - 3) - 2 = 5.
            TExprValue l = eval(*n.children[0]);
            for (std::size_t i = 0; i < n.ops.size(); ++i) {
                const TExprValue r = eval(*n.children[i + 1]);
                TExprValue v = binary(n.ops[i], l, r);
                // fromRecord marks any value that depends on a field, directly or through an
                // operand. dataFault uses this to tell record data from constants written in the
                // expression.
                v.fromRecord = l.fromRecord || r.fromRecord;
                l = std::move(v);
            }
            return l;
        }
        case TDsExpression::Node::Not:
            return TExprValue::none();
        }
        return TExprValue::none();
    }

    // A value read from the record could not be converted: no value, except in the check when a
    // filter is set, where it stands for a value of the kind asked for.
    TExprValue dataFault(TExprValue::Kind kind, const TExprValue& source) const {
        // Outside Check, or for a constant, a failed conversion voids the expression. During Check
        // a record-based value becomes a zero of the wanted kind, because the check has no real
        // record and empty fields would otherwise fail conversions that real data passes.
        if (!e.m_checking || !source.fromRecord) return TExprValue::none();
        TExprValue v = TExprValue::ofDays(kind, 0);
        v.fromRecord = true;
        return v;
    }

    TExprValue field(int index) const {
        TExprValue v = fieldValue(index);
        v.fromRecord = true;
        return v;
    }

    TExprValue fieldValue(int index) const {
        const TFieldType type = e.FieldType(index);
        const QVariant v = e.FieldValue(index);
        // A null field is read as the type's empty value and not as the Null kind. An empty
        // integer field therefore compares as 0, an empty string as '', and an empty boolean as
        // false.
        const bool empty = !v.isValid() || v.isNull();
        switch (type) {
        case ftString:
        case ftFixedChar:
        case ftWideString:
            // With the empty reading above, "Name = NULL" is true for an empty string field. For
            // an empty integer field, "Count = NULL" yields no value, since the left side is 0 and
            // not Null.
            return TExprValue::string(empty ? QString() : v.toString());
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc:
            return TExprValue::ofInteger(empty ? 0 : qint32(v.toInt()));
        case ftLargeint:
            return integerOrFloat(empty ? 0 : v.toLongLong());
        case ftBoolean:
            return TExprValue::ofBoolean(!empty && v.toBool());
        case ftFloat:
        case ftCurrency:
        case ftBCD:
            return TExprValue::ofFloat(empty ? 0.0 : v.toDouble());
        case ftDate:
            return TExprValue::ofDays(TExprValue::Date, empty ? 0.0 : daysOf(v.toDate()));
        case ftTime:
            return TExprValue::ofDays(TExprValue::Time, empty ? 0.0 : daysOf(v.toTime()));
        case ftDateTime:
            return TExprValue::ofDays(TExprValue::DateTime, empty ? 0.0 : daysOf(v.toDateTime()));
        default:
            return TExprValue::none();
        }
    }

    // Serves FIELD('name'): the name is resolved at evaluation time, and an unknown name gives no
    // value.
    TExprValue fieldByName(const QString& name) const {
        const int index = e.FieldIndex(name);
        return index < 0 ? TExprValue::none() : field(index);
    }

    // Text read as a float with '.' as the decimal point.
    TExprValue textAsNumber(const TExprValue& text) const {
        bool ok = false;
        const double d = text.text.trimmed().toDouble(&ok);
        if (!ok) return dataFault(TExprValue::Float, text);
        return TExprValue::ofFloat(d);
    }

    // Text read by the Czech settings as a value of the moment's kind.
    TExprValue textAsMoment(TExprValue::Kind kind, const TExprValue& source) const {
        const QString& text = source.text;
        std::optional<double> days;
        // Only the parser for the moment's own kind is tried. A date-time text compared with a
        // Date value fails unless czech::parseDate accepts it.
        if (kind == TExprValue::Date) {
            if (auto d = czech::parseDate(text)) days = daysOf(*d);
        } else if (kind == TExprValue::Time) {
            if (auto t = czech::parseTime(text)) days = daysOf(*t);
        } else if (auto dt = czech::parseDateTime(text)) {
            days = daysOf(*dt);
        }
        if (!days) return dataFault(kind, source);
        return TExprValue::ofDays(kind, *days);
    }

    // Turns a three-way result (negative, zero or positive) into the Boolean for a comparison
    // operator. Any other operator, such as + reaching here from the string or boolean branch,
    // yields no value.
    static TExprValue compared(Tok op, int c) {
        switch (op) {
        case Tok::Eq:
            return TExprValue::ofBoolean(c == 0);
        case Tok::Ne:
            return TExprValue::ofBoolean(c != 0);
        case Tok::Gt:
            return TExprValue::ofBoolean(c > 0);
        case Tok::Lt:
            return TExprValue::ofBoolean(c < 0);
        case Tok::Ge:
            return TExprValue::ofBoolean(c >= 0);
        case Tok::Le:
            return TExprValue::ofBoolean(c <= 0);
        default:
            return TExprValue::none();
        }
    }

    template <typename T> static int order(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

    // Case-insensitive matching upper-cases both sides with the Czech rules before comparing.
    QString folded(const QString& s) const { return e.CaseInsensitive ? czech::upper(s) : s; }

    TExprValue strings(Tok op, const TExprValue& l, const TExprValue& r) const {
        switch (op) {
        case Tok::Eq:
            // With WholeValue the two texts must be equal after folding. Without it, the
            // right-hand text is the pattern that matchesPattern applies to the left-hand one.
            if (e.WholeValue) return TExprValue::ofBoolean(folded(l.text) == folded(r.text));
            return TExprValue::ofBoolean(matchesPattern(folded(l.text), folded(r.text)));
        case Tok::Plus:
            return TExprValue::string(l.text + r.text);
        default:
            // '<', '>' and the other ordering operators use Czech collation. '-', '*', '/' and the
            // logical operators on two strings reach compared's default and give no value.
            return compared(op, czech::compare(l.text, r.text, e.CaseInsensitive));
        }
    }

    TExprValue numbers(Tok op, const TExprValue& l, const TExprValue& r) const {
        // Integer arithmetic applies only when both sides are Integer. A single Float operand, or
        // a number from a string, moves the whole operation to doubles.
        const bool integers = l.kind == TExprValue::Integer && r.kind == TExprValue::Integer;
        switch (op) {
        case Tok::Plus:
            return integers ? integerOrFloat(qint64(l.integer) + r.integer)
                            : TExprValue::ofFloat(l.asDouble() + r.asDouble());
        case Tok::Minus:
            return integers ? integerOrFloat(qint64(l.integer) - r.integer)
                            : TExprValue::ofFloat(l.asDouble() - r.asDouble());
        case Tok::Star:
            return integers ? integerOrFloat(qint64(l.integer) * r.integer)
                            : TExprValue::ofFloat(l.asDouble() * r.asDouble());
        case Tok::Slash:
            // Division by zero has no value rather than an infinity that every comparison misreads.
            if (r.asDouble() == 0.0) return dataFault(TExprValue::Float, r);
            // Always a Float, even for two integers: 7 / 2 gives 3.5.
            return TExprValue::ofFloat(l.asDouble() / r.asDouble());
        default:
            if (integers) return compared(op, order(l.integer, r.integer));
            // A NaN operand has no ordering, so the comparison gives no value rather than false.
            if (std::isnan(l.asDouble()) || std::isnan(r.asDouble())) return TExprValue::none();
            return compared(op, order(l.asDouble(), r.asDouble()));
        }
    }

    static TExprValue booleans(Tok op, const TExprValue& l, const TExprValue& r) {
        switch (op) {
        case Tok::And:
            return TExprValue::ofBoolean(l.boolean && r.boolean);
        case Tok::Or:
            return TExprValue::ofBoolean(l.boolean || r.boolean);
        case Tok::Xor:
            return TExprValue::ofBoolean(l.boolean != r.boolean);
        default:
            // Booleans order false before true, so TRUE > FALSE holds.
            return compared(op, order(int(l.boolean), int(r.boolean)));
        }
    }

    static TExprValue moments(Tok op, const TExprValue& l, const TExprValue& r) {
        // Mixing a Date with a DateTime gives a DateTime. Otherwise the left kind is kept, which
        // pairOk has already made equal to the right kind.
        const TExprValue::Kind kind =
            l.kind == TExprValue::DateTime || r.kind == TExprValue::DateTime ? TExprValue::DateTime : l.kind;
        switch (op) {
        case Tok::Plus:
        case Tok::Minus: {
            // Adding or subtracting works on day numbers. For two times, 0.75 + 0.5 gives 1.25,
            // and the wrap below reduces it to 0.25, that is 06:00.
            double days = op == Tok::Plus ? l.number + r.number : l.number - r.number;
            // A time is a part of one day.
            if (kind == TExprValue::Time) days -= std::floor(days);
            return TExprValue::ofDays(kind, days);
        }
        default:
            return compared(op, order(l.number, r.number));
        }
    }

    // The checks run in order and the first that applies decides. A missing value voids the
    // result, Null is handled next, and then strings, numbers, booleans and moments. A pair that
    // fits no rule, such as a boolean with a number, gives no value.
    TExprValue binary(Tok op, const TExprValue& l, const TExprValue& r) const {
        using K = TExprValue;
        if (l.kind == K::None || r.kind == K::None) return K::none();
        // A literal NULL on the left can only be tested for equality or inequality; NULL = NULL is
        // true.
        if (l.kind == K::Null) {
            if (op == Tok::Eq) return K::ofBoolean(r.kind == K::Null);
            if (op == Tok::Ne) return K::ofBoolean(r.kind != K::Null);
            return K::none();
        }
        // Against NULL on the right an empty string counts as null. Any non-string value is always
        // unequal to NULL, and "= NULL" on a non-string gives no value.
        if (r.kind == K::Null) {
            if (l.kind == K::String && op == Tok::Eq) return K::ofBoolean(l.text.isEmpty());
            if (l.kind == K::String && op == Tok::Ne) return K::ofBoolean(!l.text.isEmpty());
            if (l.kind != K::String && op == Tok::Ne) return K::ofBoolean(true);
            return K::none();
        }
        if (l.kind == K::String && r.kind == K::String) return strings(op, l, r);
        // A number compared with text converts the text and tries again, so the mixed pair ends in
        // numbers.
        if (l.kind == K::String && r.isNumber()) return binary(op, textAsNumber(l), r);
        if (l.isNumber() && r.kind == K::String) return binary(op, l, textAsNumber(r));
        if (l.isNumber() && r.isNumber()) return numbers(op, l, r);
        // Logical operators accept only two booleans. "1 AND TRUE" gives no value rather than a
        // truth.
        if (op == Tok::And || op == Tok::Or || op == Tok::Xor)
            return l.kind == K::Boolean && r.kind == K::Boolean ? booleans(op, l, r) : K::none();
        if (l.kind == K::Boolean && r.kind == K::Boolean) return booleans(op, l, r);
        // Only a moment on the left converts a string, with the moment's kind. 'some date' <
        // Birth, with the text first, reaches pairOk unmatched and gives no value.
        if (l.isMoment() && r.kind == K::String) return binary(op, l, textAsMoment(l.kind, r));
        // Accepted pairs: Date with Date, Date or DateTime with DateTime, and Time with Time. A
        // DateTime with a Date on the right is refused, as are multiplication and division of
        // moments.
        const bool pairOk = (l.kind == K::Date && r.kind == K::Date) ||
                            ((l.kind == K::Date || l.kind == K::DateTime) && r.kind == K::DateTime) ||
                            (l.kind == K::Time && r.kind == K::Time);
        if (!pairOk || op == Tok::Star || op == Tok::Slash) return K::none();
        return moments(op, l, r);
    }

    static bool isAt(const TExprValue& v, TExprValue::Kind kind) { return v.kind == kind; }

    // Evaluates every argument before the call; no function skips an argument.
    TExprValue function(const TDsExpression::Node& n) const {
        std::vector<TExprValue> a;
        bool fromRecord = false;
        for (const auto& child : n.children) {
            a.push_back(eval(*child));
            fromRecord = fromRecord || a.back().fromRecord;
        }
        TExprValue v = call(n.function, a, fromRecord);
        v.fromRecord = v.fromRecord || fromRecord;
        return v;
    }

    TExprValue call(Fn function, const std::vector<TExprValue>& a, bool fromRecord) const {
        using K = TExprValue;
        // Any argument without a value voids the call, so faults inside arguments spread outward.
        for (const TExprValue& v : a)
            if (v.kind == K::None) return K::none();
        // Like dataFault: during Check, a failed text conversion inside a record-based call gives
        // a zero instead of voiding the check.
        const bool placeholder = e.m_checking && fromRecord;
        // Gives a 1-based position, with 0 when the needle is absent (indexOf's -1 plus 1) or
        // empty. The first argument is the needle: POS('b', 'abc') gives 2.
        auto position = [](const QString& needle, const QString& hay) {
            return K::ofInteger(needle.isEmpty() ? 0 : qint32(hay.indexOf(needle) + 1));
        };
        switch (function) {
        case Fn::Trunc:
            return a[0].isNumber() ? K::ofFloat(std::trunc(a[0].asDouble())) : K::none();
        case Fn::Round:
            // Halves go to the even neighbour (the default rounding mode of the processor).
            return a[0].isNumber() ? K::ofFloat(std::nearbyint(a[0].asDouble())) : K::none();
        case Fn::Frac:
            // An integer has no fraction.
            if (isAt(a[0], K::Integer)) return K::ofFloat(0.0);
            // The sign is kept: FRAC(-2.75) gives -0.75.
            return isAt(a[0], K::Float) ? K::ofFloat(a[0].number - std::trunc(a[0].number)) : K::none();
        case Fn::StrToInt: {
            if (!isAt(a[0], K::String)) return K::none();
            bool ok = false;
            // Surrounding white space is allowed, but the text must otherwise be a whole number in
            // 32 bits: ' 42 ' gives 42, while '4.2' fails.
            const qint32 v = a[0].text.trimmed().toInt(&ok);
            if (!ok) return placeholder ? K::ofInteger(0) : K::none();
            return K::ofInteger(v);
        }
        case Fn::StrToFloat: {
            if (!isAt(a[0], K::String)) return K::none();
            if (auto d = czech::parseFloat(a[0].text)) return K::ofFloat(*d);
            return placeholder ? K::ofFloat(0) : K::none();
        }
        case Fn::IntToStr:
            // Accepts only the Integer kind. A whole-valued Float, for example the result of
            // TRUNC, gives no value here.
            return isAt(a[0], K::Integer) ? K::string(QString::number(a[0].integer)) : K::none();
        case Fn::FloatToStr:
            return isAt(a[0], K::Float) ? K::string(czech::formatFloat(a[0].number)) : K::none();
        case Fn::Upper:
            return isAt(a[0], K::String) ? K::string(czech::upper(a[0].text)) : K::none();
        case Fn::Lower:
            return isAt(a[0], K::String) ? K::string(czech::lower(a[0].text)) : K::none();
        case Fn::Field:
            return isAt(a[0], K::String) ? fieldByName(a[0].text) : K::none();
        case Fn::Pos:
        case Fn::PosStr:
            if (!isAt(a[0], K::String) || !isAt(a[1], K::String)) return K::none();
            return position(a[0].text, a[1].text);
        case Fn::PosText:
            if (!isAt(a[0], K::String) || !isAt(a[1], K::String)) return K::none();
            // POSTEXT ignores letter case by upper-casing both texts with the Czech rules before
            // the search.
            return position(czech::upper(a[0].text), czech::upper(a[1].text));
        case Fn::Copy: {
            if (!isAt(a[0], K::String) || !isAt(a[1], K::Integer) || !isAt(a[2], K::Integer))
                return K::none();
            // Positions count from 1; a start before the text starts at its beginning.
            const qint64 from = std::max<qint64>(a[1].integer, 1) - 1;
            // For example COPY('abcdef', 0, 3) starts at index 0 and gives 'abc'. COPY('abcdef',
            // 5, 10) starts at index 4 and takes the 2 characters left, 'ef'. A start past the
            // end, or a count of 0 or less, gives ''.
            const qint64 count = a[2].integer;
            if (count <= 0 || from >= a[0].text.size()) return K::string(QString());
            return K::string(a[0].text.mid(from, std::min<qint64>(count, a[0].text.size() - from)));
        }
        case Fn::Trim: {
            if (!isAt(a[0], K::String)) return K::none();
            const QString& s = a[0].text;
            qsizetype from = 0, to = s.size();
            // Strips every character with a code up to that of the space, meaning control
            // characters as well as spaces, from both ends.
            while (from < to && s[from].unicode() <= ' ')
                ++from;
            while (to > from && s[to - 1].unicode() <= ' ')
                --to;
            return K::string(s.mid(from, to - from));
        }
        }
        return K::none();
    }
};

// ---------------------------------------------------------------------------------------------
// TDsExpression

TDsExpression::TDsExpression() = default;
TDsExpression::~TDsExpression() = default;

bool TDsExpression::Parse(const QString& text) {
    // The lookup is virtual through FieldIndex, so field names are bound to the concrete dataset's
    // indexes once, when the text is parsed.
    Parser parser(text, [this](const QString& name) { return FieldIndex(name); });
    // Replaces any earlier tree. After a failed parse the tree is null, and Evaluate then gives no
    // value.
    m_root = parser.parseAll();
    return m_root != nullptr;
}

TExprValue TDsExpression::Evaluate() const {
    // No value without a tree, whether no parse has happened, the parse failed or Check dropped
    // the tree.
    if (!m_root) return TExprValue::none();
    return TExprEvaluator{*this}.eval(*m_root);
}

bool TDsExpression::Passes() const {
    const TExprValue v = Evaluate();
    // Anything but a Boolean true fails, including no value and non-boolean results. "A + 1"
    // passes Check yet lets no record through.
    return v.kind == TExprValue::Boolean && v.boolean;
}

bool TDsExpression::Check(const QString& text) {
    if (!Parse(text)) return false;
    // The guard clears m_checking on every way out of this function, including an exception thrown
    // during evaluation.
    struct Checking {
        bool& flag;
        ~Checking() { flag = false; }
    } checking{m_checking};
    m_checking = true;
    // Any value counts as a successful check, not only a Boolean. Only an expression that yields
    // no value even with placeholders is refused.
    if (Evaluate().kind != TExprValue::None) return true;
    // Dropping the tree makes a refused expression inert until the next successful Parse.
    m_root.reset();
    return false;
}

// ---------------------------------------------------------------------------------------------
// TDsDbParser

int TDsDbParser::FieldIndex(const QString& name) const {
    // The first field whose name matches without regard to case wins, and -1 means no such field.
    const auto& fields = m_file->Fields();
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].Name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

TFieldType TDsDbParser::FieldType(int index) const {
    return dbfFieldType(m_file->Fields().at(index));
}

QVariant TDsDbParser::FieldValue(int index) const {
    // Outside EvaluateRecord there is no record, so every field reads as null, and fieldValue
    // turns that into the type's empty value. Check runs under this condition.
    if (!m_record) return QVariant();
    return m_file->ReadField(m_record, index);
}

TExprValue TDsDbParser::EvaluateRecord(const char* record) const {
    // The record pointer is held only for this one evaluation and cleared afterwards, so no later
    // call reads a record the caller may have freed.
    m_record = record;
    TExprValue v = Evaluate();
    m_record = nullptr;
    return v;
}

bool TDsDbParser::PassesRecord(const char* record) const {
    const TExprValue v = EvaluateRecord(record);
    // The same acceptance rule as Passes, applied to the given record.
    return v.kind == TExprValue::Boolean && v.boolean;
}

} // namespace kvor
