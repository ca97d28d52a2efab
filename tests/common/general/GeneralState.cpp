#include "common/general/GeneralState.h"

#include "common/StateWatch.h"
#include "general/General.h"
#include "general/GeneralDb.h"

namespace bd::test {
namespace {
bool same(const KeyedCollection& a, const KeyedCollection& b) {
    return a.keys() == b.keys() && a.values() == b.values();
}
} // namespace

GeneralGlobals GeneralGlobals::read() {
    GeneralGlobals g;
    g.colIdioma = General::colIdioma;
    g.colNombreGrafico = General::colNombreGrafico;
    g.colIdGrafico = General::colIdGrafico;
    g.colGraficoMS = General::colGraficoMS;
    g.sIdioma = General::sIdioma;
    g.sSepDecimal = General::sSepDecimal;
    g.sGraficoDefNombre = General::sGraficoDefNombre;
    g.sGraficoDefId = General::sGraficoDefId;
    g.sTamFuenteHTML = General::sTamFuenteHTML;
    g.sArchivoVista = General::sArchivoVista;
    g.sArchivoDatos = General::sArchivoDatos;
    g.sArchivoImagen = General::sArchivoImagen;
    g.sColorFondo = General::sColorFondo;
    g.sColorTexto = General::sColorTexto;
    g.sUltimoError = General::sUltimoError;
    g.dHDNumber = General::dHDNumber;
    return g;
}

void GeneralGlobals::write() const {
    General::colIdioma = colIdioma;
    General::colNombreGrafico = colNombreGrafico;
    General::colIdGrafico = colIdGrafico;
    General::colGraficoMS = colGraficoMS;
    General::sIdioma = sIdioma;
    General::sSepDecimal = sSepDecimal;
    General::sGraficoDefNombre = sGraficoDefNombre;
    General::sGraficoDefId = sGraficoDefId;
    General::sTamFuenteHTML = sTamFuenteHTML;
    General::sArchivoVista = sArchivoVista;
    General::sArchivoDatos = sArchivoDatos;
    General::sArchivoImagen = sArchivoImagen;
    General::sColorFondo = sColorFondo;
    General::sColorTexto = sColorTexto;
    General::sUltimoError = sUltimoError;
    General::dHDNumber = dHDNumber;
}

bool GeneralGlobals::operator==(const GeneralGlobals& o) const {
    return same(colIdioma, o.colIdioma) && same(colNombreGrafico, o.colNombreGrafico) &&
           same(colIdGrafico, o.colIdGrafico) && same(colGraficoMS, o.colGraficoMS) && sIdioma == o.sIdioma &&
           sSepDecimal == o.sSepDecimal && sGraficoDefNombre == o.sGraficoDefNombre &&
           sGraficoDefId == o.sGraficoDefId && sTamFuenteHTML == o.sTamFuenteHTML &&
           sArchivoVista == o.sArchivoVista && sArchivoDatos == o.sArchivoDatos &&
           sArchivoImagen == o.sArchivoImagen && sColorFondo == o.sColorFondo &&
           sColorTexto == o.sColorTexto && sUltimoError == o.sUltimoError && dHDNumber == o.dHDNumber;
}

namespace {
// Linked into every test program of the General module and above (an object library): registers
// each global with TestMain's leak check.
template <class T> void watchGlobal(const char* name, T& global) {
    watchState<T>(
        name, [&global] { return global; }, [&global](const T& v) { global = v; });
}

struct SameKeyed {
    KeyedCollection c;
    bool operator==(const SameKeyed& o) const { return same(c, o.c); }
};

void watchCollection(const char* name, KeyedCollection& global) {
    watchState<SameKeyed>(
        name, [&global] { return SameKeyed{global}; }, [&global](const SameKeyed& v) { global = v.c; });
}

const bool watched = [] {
    watchCollection("General::colIdioma", General::colIdioma);
    watchCollection("General::colNombreGrafico", General::colNombreGrafico);
    watchCollection("General::colIdGrafico", General::colIdGrafico);
    watchCollection("General::colGraficoMS", General::colGraficoMS);
    watchGlobal("General::sIdioma", General::sIdioma);
    watchGlobal("General::sSepDecimal", General::sSepDecimal);
    watchGlobal("General::sGraficoDefNombre", General::sGraficoDefNombre);
    watchGlobal("General::sGraficoDefId", General::sGraficoDefId);
    watchGlobal("General::sTamFuenteHTML", General::sTamFuenteHTML);
    watchGlobal("General::sArchivoVista", General::sArchivoVista);
    watchGlobal("General::sArchivoDatos", General::sArchivoDatos);
    watchGlobal("General::sArchivoImagen", General::sArchivoImagen);
    watchGlobal("General::sColorFondo", General::sColorFondo);
    watchGlobal("General::sColorTexto", General::sColorTexto);
    watchGlobal("General::sUltimoError", General::sUltimoError);
    watchGlobal("General::dHDNumber", General::dHDNumber);
    return true;
}();
} // namespace

} // namespace bd::test
