#pragma once
// The crontab lines of scheduled tasks: one line per task, tagged with its name at the end, that starts
// the program unattended on the task's cube.
#include <QString>
#include <QStringList>
#include <optional>

namespace bd::schtasks {

// The switch that starts the program unattended.
inline const QString kUnattendedSwitch = QStringLiteral("--unattended");
// The environment variable that names the program folder when it is not the program's own.
inline const QString kHomeVariable = QStringLiteral("BRINTOVA_HOME");

struct Task {
    QString name;
    QStringList days; // weekday codes "MON".."SUN", Monday first
    int hour = 0, minute = 0;
    QString cube; // full path of the cube file
};

// The weekday codes of a "/D" list ("MON,FRI", any case); nothing when a code is unknown or the list
// is empty. The codes come back Monday first, each once.
std::optional<QStringList> parseDays(const QString& list);
// "hh:mm" with an hour 0-23 and a minute 0-59.
bool parseTime(const QString& text, int* hour, int* minute);
// Why a name, a cube path or the program and its folder cannot go into a crontab line; empty when
// they can. Any other text can: the line hands it to the program exactly as written.
QString refusedName(const QString& name);
QString refusedCube(const QString& path);
QString refusedProgram(const QString& program, const QString& home);

// The line that runs program unattended on the task's cube at its days and time; with home, the
// program folder it is given (BRINTOVA_HOME).
QString cronLine(const Task& t, const QString& program, const QString& home = {});
// A task line of ours, read back; nothing for any other line.
std::optional<Task> readLine(const QString& line);
// Whether a line is the one of the task named so.
bool isTaskLine(const QString& line, const QString& name);

} // namespace bd::schtasks
