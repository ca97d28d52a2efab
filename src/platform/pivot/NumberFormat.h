#pragma once
// Number masks as the measure grid stores them ("0,00", "#,##0.00", "0%"): digit placeholders 0 and #,
// a decimal separator, an optional thousands separator, percent, and literal text around the number.
// The mask is written in the user's locale: a single kind of separator that equals the locale's
// decimal separator is the decimal point; with both '.' and ',' present the later one is. The output
// uses the locale's separators.
#include <QLocale>
#include <QString>

namespace bd::pivot {

// The longest number format taken anywhere it is read (a cube's layout and grids, the field
// properties): real formats are a few dozen characters. A longer one is refused where it is read and
// never reaches a formatter, where its digits would become labels of that length.
constexpr qsizetype kMaxNumberFormatChars = 255;

// An empty mask is the general number: the shortest text that reads back as the same double, at most
// kGeneralDigits significant digits, grouped and with the locale's separators.
QString formatNumber(double v, const QString& mask, const QLocale& locale = QLocale());
constexpr int kGeneralDigits = 15;
// The general number without the locale: "." as decimal point, no grouping, "1e+20" beyond
// kGeneralDigits integer digits and below 0.0001. maxDigits 17 gives every double its own text.
// "" for a value that is not finite.
QString numberText(double v, int maxDigits = kGeneralDigits);
// Decimals the mask shows (2 for an empty mask, as the chart and alert code expects).
int maskDecimals(const QString& mask, const QLocale& locale = QLocale());
// The count of "0" from the decimal separator on; 0 for an empty mask or one without the separator.
int ContarDecimales(const QString& mask, const QString& decimalSeparator);

} // namespace bd::pivot
