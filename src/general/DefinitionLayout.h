#pragma once
// The row and column numbers of the grids that hold a cube's definition and settings, as every
// reader and writer of those grids agrees on them. No widgets here: publishing reads a definition
// through this without the designer, which inherits these numbers.
#include <QString>
#include <optional>

namespace bd::general {

// The definition grids: spCam (the query's fields), spCal (measures, alert rows, chart settings) and
// spFil (the filters offered to the viewer's user).
struct DefinitionColumns {
    // spCam
    static constexpr int ColCampo = 1;
    static constexpr int ColDimension = 2;
    static constexpr int ColTipoCampo = 3;

    // spCal
    static constexpr int ColMedida = 1;
    static constexpr int ColVisible = 2;
    static constexpr int ColAgregado = 3;
    static constexpr int ColLimiteInferior = 4;
    static constexpr int ColLimiteSuperior = 5;
    static constexpr int ColIncluirTotales = 6;
    static constexpr int ColColorAlerta = 7;
    static constexpr int ColResultadoAlerta = 8;
    static constexpr int ColDestinatarios = 9;
    static constexpr int ColAgregarRango = 10;
    static constexpr int ColQuitarFila = 11;
    static constexpr int ColTipoGrafico = 12;
    static constexpr int ColTituloGrafico = 13;
    static constexpr int ColSubtituloGrafico = 14;
    static constexpr int ColEjeX = 15;
    static constexpr int ColEjeY = 16;
    static constexpr int ColMaxCaracteres = 17;
    static constexpr int ColOcultarEtiquetas = 18;
    static constexpr int ColLimiteResultados = 19;
    static constexpr int ColDibujarTotales = 20;

    // spFil
    static constexpr int ColFiltroCampo = 1;
    static constexpr int ColFiltroUsuario = 2;
    static constexpr int ColOperador = 3;
    static constexpr int ColLimiteDesde = 4;
    static constexpr int ColValorDesde = 5;
    static constexpr int ColValorHasta = 6;
    static constexpr int ColLimiteHasta = 7;
    static constexpr int ColQuitarFiltro = 8;
    static constexpr int ColTablaValores = 9;
    static constexpr int ColCampoValores = 10;
    static constexpr int ColWhereValores = 11;
    static constexpr int ColSQLValores = 12;

    // Tag roles: the column whose cell tag holds the value, in any row.
    static constexpr int TagCaption = 1; // display caption (empty: the field name is shown)
    static constexpr int TagFormato = 2; // display format (a number mask)
    static constexpr int TagFormula = 3; // spCal: formula of a calculated measure

    static constexpr int DefinitionRows = 300;
    static constexpr int SpCamColumns = 3;
    static constexpr int SpCalColumns = 21;
    static constexpr int SpFilColumns = 12;

    // The pivot's function code for an aggregate cell text ("DC" + text, exact and case-sensitive);
    // nothing when the text matches none and the pivot keeps its own default.
    static std::optional<int> AggregateCodeOf(const QString& text);
};

// The cube property sheet spSave: one setting per row in column 1. Rows 2 and 3 keep their value in
// the cell tag; the query builder's state is the tag of cell (0,0).
struct PropertySheetRows {
    static constexpr int ColProperty = 1;
    static constexpr int FilaNombreCubo = 1;
    static constexpr int FilaConexion = 2;
    static constexpr int FilaConsultaSQL = 3;
    static constexpr int FilaRefrescarCopia = 4;
    static constexpr int FilaDescripcion = 5;
    static constexpr int FilaPasswordCubo = 6;
    static constexpr int FilaProtegerConexion = 7;
    static constexpr int FilaProtegerSQL = 8;
    static constexpr int FilaPedirPassword = 9;
    static constexpr int FilaRefrescarAlAbrir = 10;
    static constexpr int FilaEnviarAlertas = 11;
    static constexpr int FilaMinutosRefresco = 12;
    static constexpr int FilaTareaNombre = 13;
    static constexpr int FilaTareaHora = 14;
    static constexpr int FilaTareaMinuto = 15;
    static constexpr int FilasTareaDias = 16; // 16..22, Monday..Sunday
    static constexpr int FilaMinutosCierre = 23;
    static constexpr int FilaGuardarConDatos = 24;
    static constexpr int FilaSeparadorLike = 25;
    static constexpr int FilaFormatoFecha = 26;
    static constexpr int FilaIndicadorFecha = 27;
    static constexpr int FilaFormatoHora = 28;
    static constexpr int FilaFuncionFecha = 29;
    static constexpr int FilaMotorDB = 30;
    static constexpr int FilaPanelFiltros = 31;
    static constexpr int FilaSinGrafico = 32;
    static constexpr int FilaMedidaGrafico = 34;
    static constexpr int FilaPosicionSplitFil = 35;
    static constexpr int FilaPosicionSplit = 36;
    static constexpr int FilaIdExportacion = 37;
    static constexpr int FilaSubirAlSalir = 38;
    static constexpr int FilaMailsSubida = 40;
    static constexpr int FilaPixelesFuente = 41;
    static constexpr int FilaProtegerConfiguracion = 42;
    static constexpr int PropertyRows = 42;
    static constexpr int RowQueryState = 0; // with column 0: CeldaEstadoConsulta
};

} // namespace bd::general
