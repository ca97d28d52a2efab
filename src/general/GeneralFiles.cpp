#include "general/GeneralFiles.h"

#include "platform/osui/Desktop.h"
#include "platform/osui/Prompter.h"
#include "platform/zip/Zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <mutex>

namespace General {

namespace {
bool isPattern(const QString& name) {
    return name.contains('*') || name.contains('?');
}

// The normal files a path names: the file itself, or those matching a pattern in its last part.
QStringList matches(QString path) {
    path.replace('\\', '/');
    const QFileInfo fi(path);
    if (!isPattern(fi.fileName())) {
        if (fi.isFile() && !fi.isHidden()) return {fi.absoluteFilePath()};
        return {};
    }
    QStringList out;
    const QDir dir(fi.path());
    for (const QString& n : dir.entryList({fi.fileName()}, QDir::Files))
        out << dir.filePath(n);
    return out;
}
// The working folders of this process not yet removed; those still there go when the process ends.
// A watchdog thread may sweep them as the process is stopped, hence the lock.
struct WorkFolders {
    std::mutex m;
    QStringList folders;
    ~WorkFolders() {
        for (const QString& f : folders)
            QDir(f).removeRecursively();
    }
};
WorkFolders& workFolders() {
    static WorkFolders w;
    return w;
}
} // namespace

bool ComprimirArchivos(const QStringList& files, const QString& archive) {
    QString error;
    if (bd::zip::pack(files, archive, &error)) return true;
    bd::os::MsgBox(error, bd::os::Buttons::Ok);
    return false;
}

bool DescomprimirArchivo(const QString& archive, const QString& folder) {
    QString error;
    if (bd::zip::unpack(archive, folder, &error)) return true;
    bd::os::MsgBox(error, bd::os::Buttons::Ok);
    return false;
}

void BorrarArchivo(const QString& path) {
    for (const QString& f : matches(path))
        QFile::remove(f);
}

void BorrarGraficosTemporales() {
    QStringList folders;
    {
        std::lock_guard<std::mutex> lock(workFolders().m);
        folders.swap(workFolders().folders);
    }
    for (const QString& f : folders)
        QDir(f).removeRecursively();
}

QString NewWorkFolder() {
    QTemporaryDir dir(QDir::tempPath() + "/brintova-deridoro-XXXXXX");
    if (!dir.isValid()) return QString();
    dir.setAutoRemove(false);
    std::lock_guard<std::mutex> lock(workFolders().m);
    workFolders().folders << dir.path();
    return dir.path();
}

void RemoveWorkFolder(const QString& folder) {
    {
        std::lock_guard<std::mutex> lock(workFolders().m);
        if (!workFolders().folders.removeOne(folder)) return;
    }
    QDir(folder).removeRecursively();
}

bool ExisteArchivo(const QString& path) {
    return !path.isEmpty() && !matches(path).isEmpty();
}

void AbrirArchivo(const QString& path) {
    bd::os::desktop().openFile(path);
}

bool AbrirURL(const QString& url) {
    return bd::os::desktop().openUrl(url);
}

} // namespace General
