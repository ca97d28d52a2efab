#include "platform/zip/Zip.h"
#include "platform/db/DbTestData.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

using namespace bd;

namespace {
QStringList tree(const QString& root) {
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}
} // namespace

TEST(Zip, PackAndUnpackKeepEachFileUnderItsName) {
    QTemporaryDir dir;
    ASSERT_TRUE(test::writeFile(dir.filePath("src/temp.cub"), "layout"));
    ASSERT_TRUE(test::writeFile(dir.filePath("other/spCam.grd"), QByteArray(100000, 'g')));
    QString error;
    const QString archive = dir.filePath("cube.cub");
    ASSERT_TRUE(zip::pack({dir.filePath("src/temp.cub"), dir.filePath("other/spCam.grd")}, archive, &error))
        << error.toStdString();
    EXPECT_EQ(zip::memberNames(archive, &error), QStringList({"temp.cub", "spCam.grd"}));
    ASSERT_TRUE(zip::unpack(archive, dir.filePath("out"), &error)) << error.toStdString();
    EXPECT_EQ(test::readFile(dir.filePath("out/temp.cub")), "layout");
    EXPECT_EQ(test::readFile(dir.filePath("out/spCam.grd")), QByteArray(100000, 'g'));
    QByteArray member;
    EXPECT_TRUE(zip::readMember(archive, "temp.cub", member, &error));
    EXPECT_EQ(member, "layout");
    EXPECT_FALSE(zip::readMember(archive, "temp.cub", member, &error, 3)); // over the cap
}

TEST(Zip, CraftedArchiveWritesNothingOutsideItsFolder) {
    QTemporaryDir dir;
    const QString archive = dir.filePath("evil.zip");
    ASSERT_TRUE(dbtest::writeZip(archive, {{"../x", "up"},
                                           {"/abs", "absolute"},
                                           {"a\\..\\b", "backslashes"},
                                           {"..\\y", "up again"},
                                           {"sub/deep.txt", "folder"},
                                           {"C:evil", "drive"},
                                           {"big.bin", QByteArray(5000, 'b')},
                                           {"ok.txt", "fine"},
                                           {"link.txt", "through a link"}}));
    // A link planted in the target folder must not carry a member outside.
    QDir().mkpath(dir.filePath("target"));
    ASSERT_TRUE(test::writeFile(dir.filePath("outside.txt"), "keep"));
    ASSERT_TRUE(QFile::link(dir.filePath("outside.txt"), dir.filePath("target/link.txt")));

    zip::UnpackLimits limits;
    limits.maxMemberBytes = 1000;
    QString error;
    EXPECT_FALSE(zip::unpack(archive, dir.filePath("target"), &error, limits));
    for (const char* refused : {"../x", "/abs", "a\\..\\b", "..\\y", "sub/deep.txt", "C:evil", "big.bin"})
        EXPECT_TRUE(error.contains(refused)) << refused << " in " << error.toStdString();
    EXPECT_EQ(tree(dir.path()),
              QStringList({"evil.zip", "outside.txt", "target", "target/link.txt", "target/ok.txt"}));
    EXPECT_EQ(test::readFile(dir.filePath("outside.txt")), "keep");
    EXPECT_FALSE(QFileInfo(dir.filePath("target/link.txt")).isSymLink());
    EXPECT_EQ(test::readFile(dir.filePath("target/link.txt")), "through a link");
    EXPECT_EQ(test::readFile(dir.filePath("target/ok.txt")), "fine");
}

TEST(Zip, FailedPackLeavesTheOldArchiveByteIdentical) {
    QTemporaryDir dir;
    ASSERT_TRUE(test::writeFile(dir.filePath("a.txt"), "a"));
    const QString archive = dir.filePath("cube.cub");
    QString error;
    ASSERT_TRUE(zip::pack({dir.filePath("a.txt")}, archive, &error));
    const QByteArray before = test::readFile(archive);

    const QStringList bad[] = {{dir.filePath("a.txt"), dir.filePath("missing.txt")},
                               {dir.filePath("a.txt"), dir.filePath("a.txt")},
                               {}};
    for (const auto& files : bad) {
        error.clear();
        EXPECT_FALSE(zip::pack(files, archive, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(test::readFile(archive), before);
    }
    EXPECT_EQ(tree(dir.path()), QStringList({"a.txt", "cube.cub"})); // no temporary file left behind
}

TEST(Zip, UnreadableArchiveFails) {
    QTemporaryDir dir;
    ASSERT_TRUE(test::writeFile(dir.filePath("bad.cub"), "not a zip"));
    QString error;
    EXPECT_FALSE(zip::unpack(dir.filePath("bad.cub"), dir.filePath("out"), &error));
    EXPECT_TRUE(error.contains("bad.cub")) << error.toStdString();
    EXPECT_FALSE(zip::unpack(dir.filePath("none.cub"), dir.filePath("out"), &error));
}

// A stored member large enough to be read in pieces on several threads: the pieces join up exactly,
// and a changed byte anywhere fails the member's check sum instead of passing unseen.
TEST(Zip, LargeStoredMemberIsReadInPiecesAndChecked) {
    QTemporaryDir dir;
    const QString archive = dir.filePath("big.cub");
    QByteArray bytes(qsizetype(40) * 1024 * 1024 + 3, Qt::Uninitialized);
    std::mt19937 random(7);
    for (char& b : bytes)
        b = char(random());
    QString error;
    ASSERT_TRUE(zip::packMembers({{"data", bytes, false}, {"small", "x", true}}, archive, &error))
        << error.toStdString();
    QByteArray back;
    ASSERT_TRUE(zip::readMember(archive, "data", back, &error)) << error.toStdString();
    EXPECT_TRUE(back == bytes);

    QByteArray file = test::readFile(archive);
    const qsizetype start = file.indexOf(bytes.left(64));
    ASSERT_GT(start, 0);
    for (const qsizetype offset : {qsizetype(0), bytes.size() / 2 - 17, bytes.size() - 1}) {
        QByteArray damaged = file;
        damaged[start + offset] = char(damaged[start + offset] ^ 0x5a);
        ASSERT_TRUE(test::writeFile(archive, damaged));
        EXPECT_FALSE(zip::readMember(archive, "data", back, &error));
        EXPECT_TRUE(error.contains("CRC")) << error.toStdString();
        EXPECT_TRUE(back.isEmpty());
    }
}

// A member whose stated size cannot be true (more than deflate could make of its compressed bytes) is
// not trusted for an allocation: it is streamed within the cap instead.
TEST(Zip, MemberWithAnImpossibleStatedSizeIsStreamedWithinTheCap) {
    QTemporaryDir dir;
    const QString archive = dir.filePath("lying.cub");
    const QByteArray text(4000, 'a');
    QString error;
    ASSERT_TRUE(zip::packMembers({{"m", text, true}}, archive, &error)) << error.toStdString();
    QByteArray file = test::readFile(archive);
    // The central directory's uncompressed size (offset 24 of its entry) claims 10 MB, within the cap.
    const qsizetype central = file.indexOf(QByteArray("PK\x01\x02", 4));
    ASSERT_GT(central, 0);
    const quint32 claimed = 10u << 20;
    std::memcpy(file.data() + central + 24, &claimed, 4);
    ASSERT_TRUE(test::writeFile(archive, file));

    QByteArray back;
    ASSERT_TRUE(zip::readMember(archive, "m", back, &error)) << error.toStdString();
    EXPECT_TRUE(back == text);
    EXPECT_FALSE(zip::readMember(archive, "m", back, &error, 100)); // past the cap while streaming
    EXPECT_TRUE(error.contains("too large")) << error.toStdString();
    EXPECT_TRUE(back.isEmpty());
}
