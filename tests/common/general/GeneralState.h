#pragma once
// The General module's process-wide globals, as one value a test can keep and put back.
#include "general/KeyedCollection.h"

#include <QString>

namespace bd::test {

struct GeneralGlobals {
    KeyedCollection colIdioma, colNombreGrafico, colIdGrafico, colGraficoMS;
    QString sIdioma, sSepDecimal, sGraficoDefNombre, sGraficoDefId, sTamFuenteHTML, sArchivoVista,
        sArchivoDatos, sArchivoImagen, sColorFondo, sColorTexto, sUltimoError;
    double dHDNumber = 0;

    static GeneralGlobals read();
    void write() const;
    bool operator==(const GeneralGlobals& o) const;
};

// Keeps the General globals of its start and puts them back at its end: for a test that starts the
// program's start-up procedures (they settle the globals for the process).
class ScopedGeneralGlobals {
public:
    ScopedGeneralGlobals() : saved_(GeneralGlobals::read()) {}
    ~ScopedGeneralGlobals() { saved_.write(); }
    ScopedGeneralGlobals(const ScopedGeneralGlobals&) = delete;
    ScopedGeneralGlobals& operator=(const ScopedGeneralGlobals&) = delete;

private:
    GeneralGlobals saved_;
};

} // namespace bd::test
