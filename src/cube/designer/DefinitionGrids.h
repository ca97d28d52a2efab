#pragma once
// The three grids that hold a cube's definition on the designer: spCam (the query's fields), spCal
// (measures, alert rows, chart settings) and spFil (the filters offered to the viewer's user), with
// the column numbers, tag roles, type classes, aggregates, operators and engines every reader and
// writer of those grids agrees on. The designer window inherits this class; the grids are children
// of the widget given to the constructor.
#include "general/DefinitionLayout.h"
#include "platform/grid/Grid.h"

#include <QPointer>
#include <QStringList>
#include <optional>

class DefinitionGrids : public bd::general::DefinitionColumns {
public:
    // Picture id of the add-field arrow on spCam's buttons.
    static inline const QString picFlecha = QStringLiteral("picFlecha");

    static inline const QString ISNUMERIC = QStringLiteral("ISNUMERIC");
    static inline const QString ISTEXT = QStringLiteral("ISTEXT");
    static inline const QString ISMEMO = QStringLiteral("ISMEMO");
    static inline const QString ISDATE = QStringLiteral("ISDATE");

    // In the order of their lists.
    static const QStringList& Aggregates(); // "Sum", "Max", ... ; default "Sum"
    static const QStringList& Operators();  // "=", "Between", "Like", ">", "<"; default "Between"
    static const QStringList& Engines();    // "ACCESS", "EXCEL", "MSSQL", "MYSQL", "ORACLE", "OTHER"

    // Type class of a recordset field type number; empty for 205 (binary), which gets no row.
    static QString TypeClassOf(int adoType);
    static bool IsAdoNumber(int adoType);

    // The first row of a definition grid as stored whose number format (TagFormato) is longer than a
    // format may be (kMaxNumberFormatChars); 0 when there is none.
    static int RowWithLongFormat(const bd::grid::GridStore& g);

    explicit DefinitionGrids(QWidget* parent);
    virtual ~DefinitionGrids() = default;

    // True when some row 1..row count of the grid has a non-empty column 1.
    static bool HayCampos(const bd::grid::Grid& Grilla);
    // Moves spCal's named rows up over the empty ones, in one pass, keeping every used row.
    void RemoverFilasVacias();
    // Row count back to 300, or to the last row holding data when that is further down.
    static void BackToDefinitionRows(bd::grid::Grid& Grilla);

    QPointer<bd::grid::Grid> spCam;
    QPointer<bd::grid::Grid> spCal;
    QPointer<bd::grid::Grid> spFil;

private:
    void prepareSpCam();
    void prepareSpCal();
    void prepareSpFil();
};
