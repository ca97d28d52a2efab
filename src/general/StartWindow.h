#pragma once
// What the cube windows ask of the program's start window (FrmMain). They reach it through
// InsCube::Vparent; the start window belongs to the program above them, so they see only this.
#include <QString>
#include <QVariant>
#include <QWidget>

namespace bd::general {

class StartWindow : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Opens a cube in a viewer of its own.
    virtual void NuevoCubo(const QString& IdCube, const QString& Conexion, const QString& Query,
                           bool Abrir = false, bool CuboEjemplo = false, const QString& PathCubo = {},
                           const QString& PathMSFile = {}, const QString& Tipo = {}) = 0;
    // Brings the start window back, centred, when a viewer closes.
    virtual void Terminar() = 0;
    // "Open Last" follows the recorded last cube.
    virtual void updateOpenLast() = 0;
    // Ends the program (see FrmMain).
    virtual void MatarApp() = 0;
    // The language text of an object name.
    virtual QString GLV(const QString& ObjectName) = 0;
    // One mail through the web mail relay; True when the relay confirmed it, else the reason goes
    // to *error.
    virtual bool vEnviarMail(const QVariant& De, const QVariant& Para, const QVariant& Asunto,
                             const QVariant& Texto, const QVariant& nombreArchivo,
                             const QVariant& DatosArchivo, QString* error = nullptr) = 0;
};

} // namespace bd::general
