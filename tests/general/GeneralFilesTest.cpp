#include "general/GeneralFiles.h"
#include "common/Seams.h"

#include "common/TestSupport.h"
#include "platform/osui/Desktop.h"
#include "platform/osui/Prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using bd::test::writeFile;

TEST(GeneralFiles, BorrarArchivoDeletesFilesAndPatternsQuietly) {
    QTemporaryDir dir;
    for (const char* n : {"a.html", "b.html", "c.xml", "keep.htm"})
        writeFile(dir.filePath(n), "x");
    QDir().mkpath(dir.filePath("d.html"));
    bd::test::ScopedPrompter p;
    General::BorrarArchivo(dir.filePath("*.html"));
    General::BorrarArchivo(dir.filePath("none.txt"));
    General::BorrarArchivo(dir.filePath("*.nothing"));
    General::BorrarArchivo(dir.filePath("nofolder/*.x"));
    QString windowsStyle = dir.filePath("c.xml");
    windowsStyle.replace('/', '\\');
    General::BorrarArchivo(windowsStyle);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"d.html", "keep.htm"}));
    EXPECT_TRUE(p->prompts.isEmpty());
}

// Working folders are the user's own, one per request; each goes by itself or with the process's
// sweep, and the sweep leaves the shared program folder alone.
TEST(GeneralFiles, WorkFoldersArePrivateAndTheSweepTakesOnlyThisProcesssOwn) {
    bd::test::TempHome home(false);
    writeFile(home.path("Charts/Data.xml"), "another process's");
    const QString a = General::NewWorkFolder(), b = General::NewWorkFolder();
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith(QDir::tempPath() + '/'));
    EXPECT_EQ(QFileInfo(a).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    writeFile(a + "/Charts/Data.xml", "x");
    writeFile(b + "/data.html", "x");
    General::RemoveWorkFolder(a);
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_TRUE(QFileInfo::exists(b + "/data.html"));
    General::RemoveWorkFolder(home.home()); // not one of ours
    General::BorrarGraficosTemporales();
    EXPECT_FALSE(QFileInfo::exists(b));
    EXPECT_TRUE(QFile::exists(home.path("Charts/Data.xml")));
}

TEST(GeneralFiles, ExisteArchivoFindsNormalFilesOnly) {
    QTemporaryDir dir;
    writeFile(dir.filePath("mails.txt"), "x");
    writeFile(dir.filePath(".hidden"), "x");
    QDir().mkpath(dir.filePath("folder"));
    EXPECT_TRUE(General::ExisteArchivo(dir.filePath("mails.txt")));
    EXPECT_TRUE(General::ExisteArchivo(dir.filePath("*.txt")));
    EXPECT_FALSE(General::ExisteArchivo(dir.filePath("folder")));
    EXPECT_FALSE(General::ExisteArchivo(dir.filePath(".hidden")));
    EXPECT_FALSE(General::ExisteArchivo(dir.filePath("none.txt")));
    EXPECT_FALSE(General::ExisteArchivo(""));
}

TEST(GeneralFiles, AbrirArchivoAndAbrirURLGoToTheDesktop) {
    bd::test::RecordingDesktop d;
    bd::test::Scoped<bd::test::DesktopSeam> desktopSeam(&d);
    General::AbrirArchivo("/tmp/export.xls");
    General::AbrirURL("https://example.invalid/view.html");
    desktopSeam.restore();
    EXPECT_EQ(d.opened, QStringList({"/tmp/export.xls"}));
    EXPECT_EQ(d.urls, QStringList({"https://example.invalid/view.html"}));
}

TEST(GeneralFiles, CompressionReportsSuccessAndShowsFailuresOnce) {
    QTemporaryDir dir;
    writeFile(dir.filePath("m/temp.cub"), "layout");
    bd::test::ScopedPrompter p;
    const QString cube = dir.filePath("c.cub");
    EXPECT_TRUE(General::ComprimirArchivos({dir.filePath("m/temp.cub")}, cube));
    EXPECT_TRUE(General::DescomprimirArchivo(cube, dir.filePath("open")));
    EXPECT_EQ(bd::test::readFile(dir.filePath("open/temp.cub")), "layout");
    EXPECT_TRUE(p->prompts.isEmpty());

    const QByteArray before = bd::test::readFile(cube);
    EXPECT_FALSE(General::ComprimirArchivos({dir.filePath("m/missing")}, cube));
    EXPECT_EQ(bd::test::readFile(cube), before);
    writeFile(dir.filePath("broken.cub"), "no zip");
    EXPECT_FALSE(General::DescomprimirArchivo(dir.filePath("broken.cub"), dir.filePath("open2")));
    ASSERT_EQ(p->prompts.size(), 2);
    for (const auto& pr : p->prompts) {
        EXPECT_TRUE(pr.title.isEmpty());
        EXPECT_EQ(pr.buttons, bd::os::Buttons::Ok);
        EXPECT_FALSE(pr.text.isEmpty());
    }
}
