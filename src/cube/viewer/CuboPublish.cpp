// The viewer's export and web-view publishing: the export dialog it opens, and the upload of the
// current view (the table page, one picture per chart and the frame page) to the web-view service.
#include "cube/designer/Campos.h"
#include "cube/viewer/Cubo.h"
#include "general/General.h"
#include "general/GeneralFiles.h"
#include "general/GeneralGrid.h"
#include "general/GeneralHtml.h"
#include "general/GeneralWeb.h"
#include "general/InsCube.h"
#include "platform/os/Alive.h"
#include "platform/os/AppPath.h"
#include "platform/osui/Prompter.h"
#include "publishing/Export.h"
#include "publishing/WebView.h"

#include <QImage>
#include <QPointer>
#include <QSaveFile>

namespace {

bool writeLines(const QString& path, const QStringList& lines, QString* error) {
    QSaveFile f(path);
    const QByteArray bytes = (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit()) return true;
    *error = QStringLiteral("The file %1 cannot be written: %2").arg(path, f.errorString());
    return false;
}

// The captured bitmap as a JPEG file under the same name.
bool aJpeg(const QString& path, QString* error) {
    QImage img;
    if (img.load(path, "BMP") && img.save(path, "JPG")) return true;
    *error = QStringLiteral("The chart picture %1 cannot be converted to JPEG.").arg(path);
    return false;
}

} // namespace

void Cubo::ExportarCubo() {
    Export* e = Export::instance();
    e->Serve(DC, Vcampos ? Vcampos->txtIdCubo->text() : QString());
    e->show();
    e->raise();
    e->activateWindow();
}

bool Cubo::PublishCharts(const QString& address, QVector<bd::publishing::ChartEntry>& charts,
                         QString* error) {
    const bd::os::Alive alive(this);
    QList<QPointer<bd::toolbar::Tool>> tools;
    for (bd::toolbar::Tool* t : ABGraph->tools())
        tools << t;
    for (const QPointer<bd::toolbar::Tool>& t : tools) {
        if (!t) continue; // the chart band was rebuilt meanwhile
        const QString measure = t->identifier();
        if (measure.isEmpty() || !t->visible()) continue;
        ToolChekBar(t, ABGraph);
        bGraficoDibujado = false;
        Graph(measure);
        if (!alive()) return false;
        // A chart that was not drawn has no picture to show.
        if (!bGraficoDibujado) continue;
        const QString name = QStringLiteral("img%1.jpg").arg(charts.size() + 1);
        General::sArchivoImagen = name;
        const QString path = workFile(name);
        getChartImg(path);
        if (!alive() || !aJpeg(path, error)) return false;
        if (!General::SubirArchivo(address, path, error) || !alive()) return false;
        General::BorrarArchivo(path);
        charts << bd::publishing::ChartEntry{name, measure};
    }
    return true;
}

void Cubo::showPublishedView(const QString& address) {
    // Nobody would look at it.
    if (bd::os::unattended()) return;
    if (General::AbrirURL(address)) return;
    // The wait is over: nothing stands over the viewer while the user reads the address.
    General::MostrarEspera(false);
    bd::os::MsgBox("The view has been published, but no web browser could be opened to show it. Its "
                   "address is:\n" +
                       address,
                   bd::os::Buttons::Ok, bd::os::Icon::Information, "Web View");
}

bool Cubo::PublishView(QString* error) {
    using namespace General;
    const bd::os::Alive alive(this);
    const QString dataPage = workFile(sArchivoDatos), viewPage = workFile(sArchivoVista);
    if (dataPage.isEmpty()) {
        *error = QStringLiteral("No working folder could be made for the upload's files.");
        return false;
    }
    if (!DC->exportHtml(dataPage, true, true, true, true, error) || !AjustarHTML(dataPage, QString(), error))
        return false;
    const QString address = UploadAddress(VinsCube->IdExportCube, dHDNumber, VinsCube->CubeId);

    QVector<bd::publishing::ChartEntry> charts;
    if (CHA->isVisible() && !PublishCharts(address, charts, error)) return false;
    if (!alive()) return false;

    if (!Vcampos || !VinsCube) {
        *error = QStringLiteral("The cube's designer was closed during the upload.");
        return false;
    }
    const QString description = Vcampos->txtDescripcion->toPlainText();
    bd::publishing::ViewPage page;
    page.title = description.isEmpty() ? Vcampos->txtIdCubo->text() : description;
    page.iconUrl = ShortcutIcon();
    page.scriptUrl = ViewsBase() + "script/viewscript.js";
    page.menuLine = bd::publishing::MenuLine(ViewsBase(), sArchivoDatos, charts);
    page.dataPage = sArchivoDatos;
    page.fontPixels = sTamFuenteHTML.toInt();
    if (!writeLines(viewPage, bd::publishing::ViewLines(page), error)) return false;

    if (!SubirArchivo(address, viewPage, error) || !alive()) return false;
    if (!SubirArchivo(address, dataPage, error) || !alive()) return false;
    BorrarArchivo(dataPage);
    BorrarArchivo(viewPage);
    showPublishedView(bd::publishing::ViewAddress(ViewsBase(), VinsCube->IdExportCube, sArchivoVista));
    if (!alive()) return false;
    EnviarMailsAfterUpload();
    return true;
}

void Cubo::UpLoadToWeb() {
    using namespace General;
    if (publishing_ || !VinsCube || !Vcampos) return;
    const bool nobody = IsUnattended();
    if (VinsCube->PathOpenCube.isEmpty() && !nobody) Guardar(Vcampos->chkSaveWData->isChecked(), true);
    if (!VinsCube || !Vcampos) return;
    if (VinsCube->PathOpenCube.isEmpty()) {
        bd::os::MsgBox("You must save file.", bd::os::Buttons::Ok, bd::os::Icon::Information, "Save");
        return;
    }

    const bd::os::Alive alive(this);
    // A viewer deleted during a wait leaves only the process-wide state to restore.
    auto giveUp = [] {
        PunteroNormal();
        MostrarEspera(false);
    };
    publishing_ = true;
    MostrarEspera(true, WaitPage::Publishing);
    if (!alive()) return giveUp();
    if (!Vcampos || !VinsCube) {
        publishing_ = false;
        return giveUp();
    }
    sTamFuenteHTML =
        bd::publishing::PublishingFontPixels(Vcampos->Property(Campos::FilaPixelesFuente), sTamFuenteHTML);
    AsignarIdExport(*VinsCube);
    PunteroEspera();
    AB->setEnabled(false);
    // A chart chosen meanwhile would be drawn over the one being captured.
    const bool chartBar = ABGraph->isEnabled();
    ABGraph->setEnabled(false);
    const QString legend = cmdConectado->text();
    cmdConectado->setText("Uploading...");

    QString error;
    bool done = true;
    const qint64 cells =
        bd::publishing::CellCount(DC->resultColumns(), DC->rowFields().count(), DC->resultRows());
    if (bd::publishing::ConfirmCells(cells, nobody)) done = PublishView(&error);
    if (!alive()) return giveUp();
    if (!done) {
        MostrarEspera(false);
        bd::os::MsgBox(error, bd::os::Buttons::Ok, bd::os::Icon::Critical, "Upload error");
        if (!alive()) return giveUp();
    }
    AB->setEnabled(true);
    ABGraph->setEnabled(chartBar);
    PunteroNormal();
    MostrarEspera(false);
    cmdConectado->setText(legend);
    EnfocarControl(this);
    publishing_ = false;
}
