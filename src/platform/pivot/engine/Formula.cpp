#include "platform/pivot/engine/Formula.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

namespace bd::pivot::engine {
namespace {

struct Token {
    enum Kind { End, Num, Name, Op, LParen, RParen } kind = End;
    double num = 0;
    std::string text;
    char op = 0;
};

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

constexpr char kOperators[] = "+-*/^()[]";

bool isOperator(char c) {
    return std::strchr(kOperators, c) != nullptr && c != '\0';
}

// A number exactly as the formula language writes it: digits, an optional decimal part, an optional
// exponent. decimalComma: "," is a decimal point too.
bool isNumberText(const std::string& w, bool decimalComma) {
    size_t i = 0, digits = 0;
    auto isDigit = [&](size_t k) { return k < w.size() && w[k] >= '0' && w[k] <= '9'; };
    while (isDigit(i))
        ++i, ++digits;
    if (i < w.size() && (w[i] == '.' || (decimalComma && w[i] == ','))) {
        ++i;
        while (isDigit(i))
            ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < w.size() && (w[i] == 'e' || w[i] == 'E')) {
        ++i;
        if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
        if (!isDigit(i)) return false;
        while (isDigit(i))
            ++i;
    }
    return i == w.size();
}

// The word so far ends in the "e" of an exponent ("1e", "2.5E"): a sign that follows belongs to it.
bool endsInExponent(const std::string& w, bool decimalComma) {
    const std::string t = trim(w);
    return t.size() >= 2 && (t.back() == 'e' || t.back() == 'E') &&
           t.find_first_of(" \t\r\n") == std::string::npos && isNumberText(t + "0", decimalComma);
}

bool tokenize(const std::string& s, std::vector<Token>& out, std::string* error, bool decimalComma) {
    auto push = [&](Token::Kind kind) {
        Token tk;
        tk.kind = kind;
        out.push_back(tk);
        return &out.back();
    };
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (c == '+' || c == '-' || c == '*' || c == '/' || c == '^') {
            push(Token::Op)->op = c;
            ++i;
        } else if (c == '(') {
            push(Token::LParen);
            ++i;
        } else if (c == ')') {
            push(Token::RParen);
            ++i;
        } else if (c == '[') {
            std::string name;
            size_t e = i + 1;
            for (;; ++e) {
                if (e >= s.size()) {
                    if (error) *error = "Missing ']' in the formula.";
                    return false;
                }
                if (s[e] != ']') {
                    name += s[e];
                } else if (e + 1 < s.size() && s[e + 1] == ']') {
                    name += ']';
                    ++e;
                } else {
                    break;
                }
            }
            push(Token::Name)->text = trim(name);
            i = e + 1;
        } else if (c == ']') {
            if (error) *error = "Unexpected ']' in the formula.";
            return false;
        } else {
            size_t e = i;
            while (e < s.size() && (!isOperator(s[e]) || ((s[e] == '+' || s[e] == '-') &&
                                                          endsInExponent(s.substr(i, e - i), decimalComma))))
                ++e;
            const std::string word = trim(s.substr(i, e - i));
            if (isNumberText(word, decimalComma)) {
                std::string text = word;
                std::replace(text.begin(), text.end(), ',', '.');
                double v = 0;
                const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
                if (r.ec != std::errc() || !std::isfinite(v)) {
                    if (error) *error = "The number " + word + " is out of range.";
                    return false;
                }
                Token* tk = push(Token::Num);
                tk->num = v;
            } else {
                push(Token::Name)->text = word;
            }
            i = e;
        }
    }
    push(Token::End);
    return true;
}

struct Parser {
    const std::vector<Token>& t;
    const std::function<int(const std::string&)>& resolve;
    std::vector<Formula::Op>& code;
    std::vector<int>& refs;
    std::string err;
    size_t p = 0;
    int depth = 0;

    bool fail(const std::string& m) {
        if (err.empty()) err = m;
        return false;
    }
    bool isOp(char c) const { return t[p].kind == Token::Op && t[p].op == c; }
    bool expr() {
        if (++depth > 200) return fail("The formula is nested too deeply.");
        if (!term()) return false;
        while (isOp('+') || isOp('-')) {
            const char o = t[p++].op;
            if (!term()) return false;
            code.push_back({o == '+' ? Formula::Op::Add : Formula::Op::Sub});
        }
        --depth;
        return true;
    }
    bool term() {
        if (!unary()) return false;
        while (isOp('*') || isOp('/')) {
            const char o = t[p++].op;
            if (!unary()) return false;
            code.push_back({o == '*' ? Formula::Op::Mul : Formula::Op::Div});
        }
        return true;
    }
    bool unary() {
        if (++depth > 200) return fail("The formula is nested too deeply.");
        bool ok;
        if (isOp('-')) {
            ++p;
            ok = unary();
            if (ok) code.push_back({Formula::Op::Neg});
        } else if (isOp('+')) {
            ++p;
            ok = unary();
        } else {
            ok = power();
        }
        --depth;
        return ok;
    }
    bool power() {
        if (!primary()) return false;
        if (isOp('^')) {
            ++p;
            if (!unary()) return false; // right-associative
            code.push_back({Formula::Op::Pow});
        }
        return true;
    }
    bool primary() {
        const Token& k = t[p];
        switch (k.kind) {
        case Token::Num:
            code.push_back({Formula::Op::Num, k.num});
            ++p;
            return true;
        case Token::Name: {
            if (k.text.empty()) return fail("Empty field name in the formula.");
            const int r = resolve(k.text);
            if (r < 0) return fail("Unknown field '" + k.text + "' in the formula.");
            code.push_back({Formula::Op::Ref, 0, r});
            refs.push_back(r);
            ++p;
            return true;
        }
        case Token::LParen:
            ++p;
            if (!expr()) return false;
            if (t[p].kind != Token::RParen) return fail("Missing ')' in the formula.");
            ++p;
            return true;
        case Token::RParen:
            return fail("Unexpected ')' in the formula.");
        case Token::Op:
            return fail(std::string("Unexpected '") + k.op + "' in the formula.");
        case Token::End:
            return fail("The formula ends too early.");
        }
        return fail("Bad formula.");
    }
};

} // namespace

std::string Formula::quoteName(const std::string& name) {
    bool plain = !name.empty();
    for (size_t i = 0; i < name.size() && plain; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool letter = std::isalpha(c) || c == '_' || c >= 0x80; // UTF-8 letters
        plain = letter || (i > 0 && std::isdigit(c));
    }
    if (plain) return name;
    std::string quoted = "[";
    for (char c : name) {
        quoted += c;
        if (c == ']') quoted += ']';
    }
    return quoted + "]";
}

std::shared_ptr<Formula> Formula::parse(const std::string& text,
                                        const std::function<int(const std::string&)>& resolve,
                                        std::string* error, bool decimalComma) {
    std::vector<Token> toks;
    if (!tokenize(text, toks, error, decimalComma)) return nullptr;
    auto f = std::make_shared<Formula>();
    Parser ps{toks, resolve, f->code_, f->refs_, {}, 0, 0};
    if (toks.size() == 1)
        ps.fail("The formula is empty.");
    else if (ps.expr() && toks[ps.p].kind != Token::End)
        ps.fail("Unexpected text after the end of the formula.");
    if (!ps.err.empty()) {
        if (error) *error = ps.err;
        return nullptr;
    }
    return f;
}

std::optional<double> Formula::eval(const std::function<std::optional<double>(int)>& value) const {
    double st[64];
    std::vector<double> big;
    double* s = st;
    if (code_.size() > 64) {
        big.resize(code_.size());
        s = big.data();
    }
    int n = 0;
    for (const Op& o : code_) {
        switch (o.kind) {
        case Op::Num:
            s[n++] = o.num;
            break;
        case Op::Ref: {
            const auto v = value(o.ref);
            if (!v) return std::nullopt;
            s[n++] = *v;
            break;
        }
        case Op::Neg:
            s[n - 1] = -s[n - 1];
            break;
        default: {
            const double b = s[--n], a = s[n - 1];
            double r = 0;
            switch (o.kind) {
            case Op::Add:
                r = a + b;
                break;
            case Op::Sub:
                r = a - b;
                break;
            case Op::Mul:
                r = a * b;
                break;
            case Op::Div:
                if (b == 0) return std::nullopt;
                r = a / b;
                break;
            case Op::Pow:
                r = std::pow(a, b);
                break;
            default:
                break;
            }
            s[n - 1] = r;
        }
        }
    }
    if (n != 1 || !std::isfinite(s[0])) return std::nullopt;
    return s[0];
}

} // namespace bd::pivot::engine
