#pragma once
// What the user arranged on the pivot (areas, positions, label order, sort by a data field, member
// selections, captions and number formats), taken before the definition rebuilds the pivot's fields
// and laid back onto the fields that are still there, so that a rebuild loses no work.
#include <QSet>
#include <QString>
#include <vector>

namespace bd::pivot {
class PivotTable;
}

class PivotArrangement {
public:
    static PivotArrangement of(const bd::pivot::PivotTable& dc);
    bool empty() const { return fields_.empty(); }

    // Lays this arrangement (the user's, before the rebuild) onto dc's fields, which the definition
    // has just made. loaded is what the definition gave at the previous load, defined what it gives
    // now (dc as just built): a caption, a number format or the order of the data fields that the
    // definition changed since then comes from the definition; everything else the user set stays.
    // Fields new to the pivot keep the places the definition gave them, after the kept ones.
    void restoreOnto(bd::pivot::PivotTable& dc, const PivotArrangement& loaded,
                     const PivotArrangement& defined) const;

private:
    struct Field {
        QString name;
        bool data = false; // a data field (a dimension of the same name is another field)
        int orientation = 0;
        int position = 0; // within its area
        int labelOrder = 0;
        int sortMode = 0;
        QString sortData; // the name of the data field that ranks it
        QSet<QString> hidden;
        QString caption, format;
    };
    const Field* find(const QString& name, bool data) const;
    // The names of the data fields that both arrangements hold, in this one's order.
    QStringList sharedDataOrder(const PivotArrangement& other) const;
    std::vector<Field> fields_;
};
