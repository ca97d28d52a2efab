#pragma once
// The cube file: a zip of six members, the pivot layout (with or without the query result) and five
// grids. Reading checks every member against the same caps that writing enforces, so a cube that
// saves also opens; writing goes to a temporary file that replaces the target only when complete.
#include "platform/db/ColumnarResult.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>

namespace bd::cubefile {

enum Member { Layout, SpCal, SpCam, SpSave, SpFil, SpUsrFil, MemberCount };
constexpr int kGridCount = MemberCount - 1;

// The member names, keys "1" to "6" in this order.
const QStringList& memberNames();

// What one cube file may hold, checked by open before anything large is allocated and by save, so
// that a cube that saves also opens. Opening holds the saved result twice for a moment, as read from
// the file and decoded: the largest cube takes about maxLayoutMember + maxDecodedBytes (6.1 GiB)
// and its grids besides the pivot's own work on its rows. A compressed layout member holds at most
// maxCompressedData of coded data, so that a small file cannot decode to gigabytes.
struct Limits {
    // A grid member is a small JSON file (the largest real ones are well under a megabyte).
    static constexpr qint64 maxGridMember = 96ll * 1024 * 1024;
    static constexpr qint64 maxGridMembers = 128ll * 1024 * 1024; // the five together
    // The layout as JSON: the fields and their settings and member selections. The data has a form
    // of its own; older cubes that kept it inside the JSON, as text, open up to this size.
    static constexpr qint64 maxLayoutJson = 64ll * 1024 * 1024;
    // The query result saved with the cube, coded...
    static constexpr qint64 maxDataBytes = 2048ll * 1024 * 1024;
    // ...and what it takes in memory once decoded (decodedColumnBytes): up to eight times its coded
    // size, as a value coded in one byte decodes to eight.
    static constexpr qint64 maxDecodedBytes = 4096ll * 1024 * 1024;
    // Coded results up to this size are compressed in the file; larger ones are stored as they are
    // (the zip's pass would cost more time than it saves room).
    static constexpr qint64 maxCompressedData = 8ll * 1024 * 1024;
    // The layout member whole: a short header, the JSON and the data; compressed, and stored.
    static constexpr qint64 maxLayoutMember = 64 + maxLayoutJson + maxDataBytes;
    static constexpr qint64 maxCompressedLayoutMember = 64 + maxLayoutJson + maxCompressedData;
};

struct CubeContents {
    QByteArray layout;                              // the pivot layout, JSON
    std::shared_ptr<const db::ColumnarResult> data; // the saved query result; null without one
    std::array<QByteArray, kGridCount> grids;       // spCal, spCam, spSave, spFil, spUsrFil
};

// Writes the cube to path. False with a message a user can act on (too large, cannot write) and the
// file at path as it was.
bool write(const QString& path, const CubeContents& cube, QString* error);

// Reads the six members, within the caps, and decodes the data. False with the reason when a member
// is missing, too large or damaged; out is then left empty. The grids and the layout JSON are
// returned as stored: their readers check them.
bool read(const QString& path, CubeContents& out, QString* error);

} // namespace bd::cubefile
