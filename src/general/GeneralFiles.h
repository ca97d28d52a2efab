#pragma once
// Shared procedures of the General module for the cube's member files and the desktop.
#include <QString>
#include <QStringList>

namespace General {

// Packs the files into the archive (each under its own name). False, after a message, on failure;
// an existing archive is then left as it was. No caller here: the cube file packs its members itself.
bool ComprimirArchivos(const QStringList& files, const QString& archive);
// Extracts the archive into the folder. False, after a message, on failure. No caller here.
bool DescomprimirArchivo(const QString& archive, const QString& folder);
// Deletes a file, or every file matching a name pattern ("*", "?"); errors are ignored.
void BorrarArchivo(const QString& path);
// Deletes this process's working files: the working folders still there (NewWorkFolder). The
// program folder, which other viewers and processes share, is left alone.
void BorrarGraficosTemporales();
// A new folder of one viewer's own for its working files (chart and publish files), under the
// temporary folder and private to the user; "" when none can be made. Two viewers, or two
// processes sharing a program folder, never see each other's files. One still there when the process
// ends is removed then.
QString NewWorkFolder();
// Removes a folder NewWorkFolder made, with all it holds.
void RemoveWorkFolder(const QString& folder);
// True when the path (a name pattern is allowed) names an existing normal file.
bool ExisteArchivo(const QString& path);
void AbrirArchivo(const QString& path);
// False when no program could be started for it (no browser).
bool AbrirURL(const QString& url);

} // namespace General
