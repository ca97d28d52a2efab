#pragma once
// Handing a file or an address to the desktop's program, and the common file dialog.
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace bd::os {

class Desktop {
public:
    virtual ~Desktop() = default;
    virtual bool openFile(const QString& path) = 0;
    virtual bool openUrl(const QString& url) = 0;
};

Desktop& desktop();
// Installs d (nullptr restores the desktop's own); returns the one it replaces. Not owned.
Desktop* setDesktop(Desktop* d);

// The common dialog's settings as the windows use them.
struct FileDialogRequest {
    bool save = false;
    QString title;
    QString filter;     // "Cube files (*.cub)|*.cub|All|*.*" style: pairs separated by "|"
    QString defaultExt; // without dot
    QString fileName;   // initial name
    QString initialDir;
    QWidget* owner = nullptr;
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The chosen path, or nullopt when the user cancelled.
    virtual std::optional<QString> choose(const FileDialogRequest& r) = 0;
};

FileDialogs& fileDialogs();
// Installs f (nullptr restores Qt's dialogs); returns the one it replaces. Not owned.
FileDialogs* setFileDialogs(FileDialogs* f);

// Converts a "desc|pattern|desc|pattern" filter into Qt's "desc (pattern);;..." form.
QString qtFilter(const QString& pipeFilter);

} // namespace bd::os
