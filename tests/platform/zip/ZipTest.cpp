#include "platform/zip/Zip.h"
#include "platform/db/DbTestData.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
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

// A member whose entry states a size its data does not have, longer or shorter, compressed or stored
// (small, and large enough to be read in pieces): refused with what is wrong, not with "No error".
TEST(Zip, MemberWhoseStatedSizeIsFalseIsRefusedSayingSo) {
    QTemporaryDir dir;
    const QString archive = dir.filePath("false.cub");
    QByteArray big(qsizetype(40) * 1024 * 1024, Qt::Uninitialized);
    std::mt19937 random(11);
    for (char& b : big)
        b = char(random());
    struct Case {
        const char* what;
        QByteArray bytes;
        bool compress;
        qint64 change;
    } cases[] = {
        {"compressed, data longer", QByteArray(4000, 'a'), true, -1},
        {"compressed, data shorter", QByteArray(4000, 'a'), true, +1},
        {"stored, data longer", QByteArray(4000, 'a'), false, -1},
        {"stored in pieces, data longer", big, false, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        QString error;
        ASSERT_TRUE(zip::packMembers({{"temp.cub", k.bytes, k.compress}}, archive, &error))
            << error.toStdString();
        QByteArray file = test::readFile(archive);
        // The uncompressed size in the local header (offset 22) and the central directory (offset 24).
        const quint32 size = quint32(qint64(k.bytes.size()) + k.change);
        for (const auto& [signature, offset] :
             {std::pair{QByteArray("PK\x03\x04", 4), 22}, std::pair{QByteArray("PK\x01\x02", 4), 24}}) {
            const qsizetype at = file.indexOf(signature);
            ASSERT_GE(at, 0);
            std::memcpy(file.data() + at + offset, &size, 4);
        }
        ASSERT_TRUE(test::writeFile(archive, file));
        QByteArray back;
        EXPECT_FALSE(zip::readMember(archive, "temp.cub", back, &error));
        EXPECT_EQ(error,
                  "Cannot read the member \"temp.cub\": the member's stated size does not match its data.");
        EXPECT_TRUE(back.isEmpty());
    }
}

// A compressed member has a cap of its own (a few bytes inflate a thousandfold), whether its size is
// trusted or streamed; a stored member of the same size is read within the general cap. The reader
// tells which it was.
TEST(Zip, CompressedMemberIsHeldToItsOwnCap) {
    QTemporaryDir dir;
    const QString archive = dir.filePath("caps.cub");
    const QByteArray zeros(1 << 20, '\0');
    QString error;
    ASSERT_TRUE(zip::packMembers({{"packed", zeros, true}, {"stored", zeros, false}}, archive, &error));
    ASSERT_LT(QFileInfo(archive).size(), zeros.size() + 64 * 1024);
    for (const bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "size not trusted" : "size trusted");
        if (streamed) { // the central directory claims more than deflate could make of the member
            QByteArray file = test::readFile(archive);
            const quint32 claimed = 0x7FFFFFFF;
            std::memcpy(file.data() + file.indexOf(QByteArray("PK\x01\x02", 4)) + 24, &claimed, 4);
            ASSERT_TRUE(test::writeFile(archive, file));
        }
        for (const char* name : {"packed", "stored"}) {
            SCOPED_TRACE(name);
            QByteArray back;
            bool compressed = false;
            const bool ok = zip::readMemberInto(
                archive, name,
                [&](qint64 n) {
                    back.resize(n);
                    return back.data();
                },
                &error, 2 << 20, false, 64 * 1024, &compressed);
            EXPECT_EQ(compressed, QByteArray(name) == "packed");
            if (compressed) {
                EXPECT_FALSE(ok);
                EXPECT_EQ(error, "The member \"packed\" is too large.");
            } else {
                EXPECT_TRUE(ok) << error.toStdString();
                EXPECT_TRUE(back == zeros);
            }
        }
    }
}
