#pragma once
// Calculated data fields: a formula over other data fields with + - * / ^, unary minus, parentheses,
// numbers and field names. A number is digits with an optional decimal part and exponent ("12",
// "0.5", "1e-3"); a name is any other text between operators (it may hold blanks), and [name] quotes
// any name, "]]" standing for a "]" in it: [2024], [Net-Sales], [Sales (EUR)]. "nan" and "inf" are
// names, not numbers. Evaluated per cell on the aggregated values; division by zero, an empty operand
// or a non-finite result give an empty cell.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bd::pivot::engine {

class Formula {
public:
    // resolve: a name -> data field index, or -1 when no data field has that name. decimalComma: a
    // "," also separates the decimals of a number (where the user's locale writes them so).
    // Returns nullptr and a readable message in error for a formula that cannot be used.
    static std::shared_ptr<Formula> parse(const std::string& text,
                                          const std::function<int(const std::string&)>& resolve,
                                          std::string* error, bool decimalComma = false);
    // A name as a formula writes it: as it is when it is a plain word (a letter or "_" first, then
    // letters, digits and "_"; UTF-8 letters count), else in [ ].
    static std::string quoteName(const std::string& name);
    std::optional<double> eval(const std::function<std::optional<double>(int)>& value) const;
    const std::vector<int>& references() const { return refs_; }

    struct Op {
        enum Kind { Num, Ref, Neg, Add, Sub, Mul, Div, Pow } kind;
        double num = 0;
        int ref = -1;
    };

private:
    std::vector<Op> code_; // postfix
    std::vector<int> refs_;
};

} // namespace bd::pivot::engine
