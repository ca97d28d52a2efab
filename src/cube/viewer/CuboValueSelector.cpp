// The value buttons of the user-filter grid: the row's picker is loaded with the row's values and
// limits, shown, and what the user accepts goes into the row and re-runs the query.
#include "cube/designer/Campos.h"
#include "cube/viewer/Cubo.h"
#include "cube/viewer/FieldRange.h"
#include "cube/viewer/ValuePicker.h"
#include "cube/viewer/frmSelectDate.h"
#include "cube/viewer/frmSelectNum.h"
#include "cube/viewer/frmSelectText.h"
#include "general/GeneralGrid.h"
#include "general/InsCube.h"
#include "platform/os/Alive.h"
#include "platform/os/Clock.h"

#include <QPointer>
#include <cmath>
#include <optional>

using bd::grid::Grid;

namespace {
struct Picked {
    bool accepted = false;
    QString from, to;
};

// Without a value the picker opens on the limit the designer set, else on the data's end of that side.
Picked pickNumber(const Cubo::SelectorValues& s, const QString& field, Campos* fields,
                  std::optional<bd::FieldRange::Span> data) {
    frmSelectNum* f = frmSelectNum::instance();
    const int decimals = fields ? fields->getDecimals(field) : -1;
    f->CantDecimals = decimals == -1 ? 2 : decimals;
    f->Formato = fields ? fields->getFormat(field) : QString();
    f->InitializeNumericFields();
    double v = 0;
    if (frmSelectNum::ReadNumber(s.fromLimit, &v)) {
        f->TimeRange->setMin(frmSelectNum::WholeNumber(v));
        if (s.from.isEmpty()) {
            f->TimeRange->setLowerValue(frmSelectNum::WholeNumber(v));
            f->FText->setText(s.fromLimit);
        }
    } else if (data) {
        f->TimeRange->setMin(frmSelectNum::WholeNumber(std::floor(data->low)));
        if (s.from.isEmpty()) {
            f->TimeRange->setLowerValue(frmSelectNum::WholeNumber(std::floor(data->low)));
            f->FText->setText(f->NumberText(bd::FieldRange::RoundOutwards(data->low, f->CantDecimals, true)));
        }
    }
    if (frmSelectNum::ReadNumber(s.toLimit, &v)) {
        f->TimeRange->setMax(frmSelectNum::WholeNumber(v));
        if (s.to.isEmpty()) {
            f->TimeRange->setUpperValue(frmSelectNum::WholeNumber(v));
            f->TText->setText(s.toLimit);
        }
    } else if (data) {
        f->TimeRange->setMax(frmSelectNum::WholeNumber(std::ceil(data->high)));
        if (s.to.isEmpty()) {
            f->TimeRange->setUpperValue(frmSelectNum::WholeNumber(std::ceil(data->high)));
            f->TText->setText(
                f->NumberText(bd::FieldRange::RoundOutwards(data->high, f->CantDecimals, false)));
        }
    }
    if (!s.from.isEmpty()) f->FText->setText(s.from);
    if (!s.to.isEmpty()) f->TText->setText(s.to);
    f->NoRange = !s.between;
    f->GetRange();
    Picked r;
    r.accepted = runValuePicker(f, [&](frmSelectNum& d) {
        r.from = d.FText->text();
        r.to = d.TText->text();
    });
    return r;
}

Picked pickText(const Cubo::SelectorValues& s, const QString& query, InsCube* cube) {
    frmSelectText* f = frmSelectText::instance();
    f->FTSql = query;
    if (!query.isEmpty() && cube) f->FillValueLists(*cube, query);
    if (!s.fromLimit.isEmpty()) f->MinRange = s.fromLimit;
    if (!s.toLimit.isEmpty()) f->MaxRange = s.toLimit;
    if (!s.from.isEmpty())
        f->FText->setEditText(s.from);
    else if (!s.fromLimit.isEmpty())
        f->FText->setEditText(s.fromLimit);
    if (!s.to.isEmpty())
        f->TText->setEditText(s.to);
    else if (!s.toLimit.isEmpty())
        f->TText->setEditText(s.toLimit);
    f->NoRange = !s.between;
    f->GetRange();
    Picked r;
    r.accepted = runValuePicker(f, [&](frmSelectText& d) {
        r.from = d.FText->currentText();
        r.to = d.TText->currentText();
    });
    return r;
}

// The From (or To) side of the date picker: the value with its time of day; without one the limit,
// else the data's end of that side with its time of day, else now.
void setDateSide(const QString& value, const QDateTime& limit, const QDateTime& dataEnd,
                 QDateTimeEdit* pickDate, QTimeEdit* time, QDateTime& fallback) {
    const QDateTime v = frmSelectDate::ReadDate(value);
    if (v.isValid()) {
        General::FijarHora(v, time);
        fallback = v;
        return;
    }
    if (limit.isValid()) {
        fallback = limit;
    } else if (dataEnd.isValid()) {
        fallback = dataEnd;
        General::FijarHora(dataEnd, time);
    } else {
        fallback = bd::os::Now();
    }
    pickDate->setDateTime(fallback);
}

// The slider spans the designer's limits, else the data's range; without limits it also takes in
// the values set, and without data it is the span between them.
Picked pickDate(const Cubo::SelectorValues& s, std::optional<bd::FieldRange::Span> data) {
    frmSelectDate* f = frmSelectDate::instance();
    const QDateTime fromLimit = frmSelectDate::ReadDate(s.fromLimit);
    const QDateTime toLimit = frmSelectDate::ReadDate(s.toLimit);
    const QDateTime dataLow = data ? bd::FieldRange::AsDateTime(data->low) : QDateTime();
    const QDateTime dataHigh = data ? bd::FieldRange::AsDateTime(data->high) : QDateTime();
    const QDateTime from = frmSelectDate::ReadDate(s.from), to = frmSelectDate::ReadDate(s.to);
    QDateTime low = fromLimit.isValid() ? fromLimit : dataLow;
    QDateTime high = toLimit.isValid() ? toLimit : dataHigh;
    if (!fromLimit.isValid() && !toLimit.isValid() && from.isValid() && to.isValid()) {
        low = low.isValid() ? std::min({low, from, to}) : std::min(from, to);
        high = high.isValid() ? std::max({high, from, to}) : std::max(from, to);
    }
    if (low.isValid()) f->MinDate = low;
    if (high.isValid()) f->MaxDate = high;
    setDateSide(s.from, fromLimit, dataLow, f->FDate, f->FHour, f->DefMinDate);
    setDateSide(s.to, toLimit, dataHigh, f->TDate, f->THour, f->DefMaxDate);
    f->NoRange = !s.between;
    f->GetRange();
    Picked r;
    r.accepted = runValuePicker(f, [&](frmSelectDate& d) {
        r.from = frmSelectDate::IsoText(d.FDate->dateTime());
        r.to = frmSelectDate::IsoText(d.TDate->dateTime());
    });
    return r;
}
} // namespace

void Cubo::ShowValueSelector(int row) {
    Grid& g = *spUsrFil;
    const SelectorValues s = ReadSelectorValues(row);
    const bd::os::Alive alive(this);
    Picked r;
    QString field = g.cellTag(ColUsrCampo, row);
    if (field.isEmpty()) field = g.text(ColUsrCampo, row);
    if (s.typeClass == "ISNUMERIC") {
        r = pickNumber(s, field, Vcampos, bd::FieldRange::Of(DC->data().get(), field));
    } else if (s.typeClass == "ISTEXT" || s.typeClass == "ISMEMO") {
        r = pickText(s, ValuesQueryOf(row), VinsCube);
    } else if (s.typeClass == "ISDATE") {
        r = pickDate(s, bd::FieldRange::Of(DC->data().get(), field));
    } else {
        return;
    }
    if (!alive(spUsrFil) || !r.accepted || row > spUsrFil->maxRows()) return;
    spUsrFil->setTypeButtonText(ColUsrDesde, row, r.from);
    if (s.between) spUsrFil->setTypeButtonText(ColUsrHasta, row, r.to);
    userFiltersEdited();
}

namespace {
// The widest the From and To columns grow to fit their values, in characters; a longer value is cut
// with "…" and shown whole in its tooltip.
constexpr double kMaxValueChars = 40;
} // namespace

void Cubo::fitFilterValueColumns() {
    if (!spUsrFil) return;
    for (int col : {ColUsrDesde, ColUsrHasta})
        spUsrFil->fitColumnToButtonTexts(col, FilterColumnChars, kMaxValueChars);
}
