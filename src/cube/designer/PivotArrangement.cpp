#include "cube/designer/PivotArrangement.h"

#include "platform/pivot/PivotTable.h"

#include <algorithm>

using bd::pivot::DataArea;
using bd::pivot::PivotField;
using bd::pivot::PivotTable;

PivotArrangement PivotArrangement::of(const PivotTable& dc) {
    PivotArrangement a;
    const bd::pivot::PivotFieldList data = dc.dataFields();
    for (PivotField* f : dc.fields()) {
        Field k;
        k.name = f->name();
        k.data = f->orientation() == DataArea;
        k.orientation = f->orientation();
        k.position = f->position();
        k.labelOrder = f->labelOrder();
        k.sortMode = f->sortByDataMode();
        if (PivotField* by = data.item(f->sortByDataField())) k.sortData = by->name();
        const QStringList hidden = f->hiddenMembers();
        k.hidden = QSet<QString>(hidden.begin(), hidden.end());
        k.caption = f->caption();
        k.format = f->numberFormat();
        a.fields_.push_back(k);
    }
    return a;
}

const PivotArrangement::Field* PivotArrangement::find(const QString& name, bool data) const {
    for (const Field& f : fields_)
        if (f.data == data && f.name.compare(name, Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

QStringList PivotArrangement::sharedDataOrder(const PivotArrangement& other) const {
    std::vector<const Field*> data;
    for (const Field& f : fields_)
        if (f.data && other.find(f.name, true)) data.push_back(&f);
    std::stable_sort(data.begin(), data.end(),
                     [](const Field* a, const Field* b) { return a->position < b->position; });
    QStringList names;
    for (const Field* f : data)
        names << f->name.toUpper();
    return names;
}

void PivotArrangement::restoreOnto(PivotTable& dc, const PivotArrangement& loaded,
                                   const PivotArrangement& defined) const {
    if (fields_.empty()) return;
    // A setting the definition changed since the last load is the definition's.
    auto unchanged = [&](const Field& now, auto setting) {
        const Field* then = loaded.find(now.name, now.data);
        return then && then->*setting == now.*setting;
    };
    for (PivotField* f : dc.fields()) {
        const bool data = f->orientation() == DataArea;
        const Field* user = find(f->name(), data);
        const Field* now = defined.find(f->name(), data);
        if (!user || !now) continue;
        if (unchanged(*now, &Field::caption)) f->setCaption(user->caption);
        if (unchanged(*now, &Field::format)) f->setNumberFormat(user->format);
        if (data) continue;
        f->setOrientation(user->orientation);
        f->setLabelOrder(user->labelOrder);
        f->setHiddenMembers(user->hidden);
    }
    // Kept fields in the user's order, then the new ones where the definition put them. The data
    // fields keep the user's order unless the definition reordered them.
    const bool dataOrderKept =
        !loaded.empty() && loaded.sharedDataOrder(defined) == defined.sharedDataOrder(loaded);
    for (int area = bd::pivot::Hidden; area <= bd::pivot::PageArea; ++area) {
        if (area == DataArea && !dataOrderKept) continue;
        std::vector<PivotField*> fields;
        for (PivotField* f : dc.fields())
            if (f->orientation() == area) fields.push_back(f);
        auto key = [&](PivotField* f) {
            const Field* user = find(f->name(), area == DataArea);
            return user ? std::pair(0, user->position) : std::pair(1, f->position());
        };
        std::stable_sort(fields.begin(), fields.end(),
                         [&](PivotField* a, PivotField* b) { return key(a) < key(b); });
        for (int i = 0; i < int(fields.size()); ++i)
            fields[size_t(i)]->setPosition(i);
    }
    // Sorting by a data field follows that field to its new place; without it, by label.
    const bd::pivot::PivotFieldList data = dc.dataFields();
    for (PivotField* f : dc.fields()) {
        if (f->orientation() == DataArea) continue;
        const Field* user = find(f->name(), false);
        if (!user || user->sortMode == 0) continue;
        int index = -1;
        for (int d = 0; d < data.count() && index < 0; ++d)
            if (data.item(d)->name().compare(user->sortData, Qt::CaseInsensitive) == 0) index = d;
        f->setSortByDataMode(index < 0 ? 0 : user->sortMode);
        if (index >= 0) f->setSortByDataField(index);
    }
}
