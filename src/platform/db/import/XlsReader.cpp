#include "platform/db/import/XlsReader.h"

#include "platform/db/import/NumberFormats.h"
#include "platform/db/import/SheetTable.h"
#include "platform/db/import/SourceFile.h"
#include "platform/db/import/TextEncoding.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>
#include <mutex>
#include <optional>

namespace bd::db::import {
namespace {

// Record types of the binary workbook format (BIFF5 and BIFF8).
enum : uint16_t {
    kFormula = 0x0006,
    kEof = 0x000A,
    kDateMode = 0x0022,
    kFilePass = 0x002F,
    kContinue = 0x003C,
    kCodePage = 0x0042,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kRString = 0x00D6,
    kXf = 0x00E0,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kRk = 0x027E,
    kFormat = 0x041E,
    kBof = 0x0809,
};
constexpr uint16_t kBiff8 = 0x0600;
constexpr uint16_t kBiff5 = 0x0500;
constexpr uint16_t kGlobalsStream = 0x0005;
constexpr uint16_t kWorksheetStream = 0x0010;
constexpr uint8_t kWorksheetKind = 0;
// A sheet of the format has this many columns; a cell past them is damage.
constexpr uint16_t kMaxColumns = 256;
// Texts of BIFF8 are UTF-16 whatever the code page says; BIFF5 writes them in the code page.
constexpr int kUtf16CodePage = 1200;
constexpr int kWindows1252 = 1252;
constexpr int kAsciiCodePage = 367;
// The formula result that is no number: its kind in the first byte, these in the last two.
constexpr uint16_t kNonNumberResult = 0xFFFF;
enum : uint8_t { kTextResult = 0, kBooleanResult = 1, kErrorResult = 2, kEmptyTextResult = 3 };
// Bytes read from the container at a time.
constexpr size_t kReadPiece = size_t(1) << 20;

uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
double leDouble(const uint8_t* p) {
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | p[i];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// A number in the packed RK form: 30 bits of a double's top or of an integer, perhaps over 100.
double rkValue(uint32_t rk) {
    double v;
    if (rk & 2) {
        v = double(int32_t(rk) >> 2);
    } else {
        const uint64_t bits = uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return rk & 1 ? v / 100 : v;
}

// ---- the container ------------------------------------------------------------------------------

void initGsf() {
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

template <class T> struct Unref {
    T* p = nullptr;
    ~Unref() {
        if (p) g_object_unref(p);
    }
};

// The workbook stream of the compound file ("Workbook", or "Book" for the older format).
bool readWorkbookStream(const QString& path, int64_t fileSize, std::vector<uint8_t>& out, QString* why) {
    initGsf();
    GError* err = nullptr;
    Unref<GsfInput> file{gsf_input_stdio_new(QFile::encodeName(path).constData(), &err)};
    if (err) g_error_free(err), err = nullptr;
    if (!file.p) return *why = QStringLiteral("the file cannot be opened."), false;
    Unref<GsfInfile> ole{gsf_infile_msole_new(file.p, &err)};
    if (err) g_error_free(err), err = nullptr;
    if (!ole.p) return *why = QStringLiteral("not a readable .xls file."), false;
    Unref<GsfInput> stream;
    for (const char* name : {"Workbook", "Book"}) {
        const int n = gsf_infile_num_children(ole.p);
        for (int i = 0; i < n && !stream.p; ++i) {
            const char* child = gsf_infile_name_by_index(ole.p, i);
            if (child && g_ascii_strcasecmp(child, name) == 0) stream.p = gsf_infile_child_by_index(ole.p, i);
        }
        if (stream.p) break;
    }
    if (!stream.p) return *why = QStringLiteral("the file holds no workbook."), false;
    const gsf_off_t size = gsf_input_size(stream.p);
    // A stream cannot be larger than the file that holds it.
    if (size < 0 || size > fileSize) return *why = QStringLiteral("the workbook's stream is damaged."), false;
    out.resize(size_t(size));
    for (size_t at = 0; at < out.size();) {
        const size_t n = std::min(kReadPiece, out.size() - at);
        if (!gsf_input_read(stream.p, n, out.data() + at))
            return *why = QStringLiteral("the workbook's stream is damaged."), false;
        at += n;
    }
    return true;
}

// ---- records ------------------------------------------------------------------------------------

struct Record {
    uint16_t type = 0;
    const uint8_t* body = nullptr;
    size_t size = 0;
    size_t next = 0; // offset of the record after it
};

bool recordAt(const std::vector<uint8_t>& s, size_t pos, Record& r) {
    if (pos > s.size() || s.size() - pos < 4) return false;
    r.type = le16(&s[pos]);
    r.size = le16(&s[pos + 2]);
    if (s.size() - pos - 4 < r.size) return false;
    r.body = &s[pos + 4];
    r.next = pos + 4 + r.size;
    return true;
}

// A record's body and the CONTINUE records after it, read as one: a text's characters that run over
// into the next piece start it with a new flags byte.
class Pieces {
public:
    Pieces(const std::vector<uint8_t>& s, const Record& first) {
        parts_.push_back({first.body, first.size});
        Record r;
        for (size_t pos = first.next; recordAt(s, pos, r) && r.type == kContinue; pos = r.next)
            parts_.push_back({r.body, r.size});
    }

    bool bytes(uint8_t* out, size_t n) {
        while (n > 0) {
            if (part_ >= parts_.size()) return false;
            const size_t take = std::min(n, parts_[part_].second - at_);
            if (out) {
                std::memcpy(out, parts_[part_].first + at_, take);
                out += take;
            }
            at_ += take, n -= take;
            if (at_ == parts_[part_].second) ++part_, at_ = 0;
        }
        return true;
    }
    bool skip(size_t n) { return bytes(nullptr, n); }
    bool u8(uint8_t& v) { return bytes(&v, 1); }
    bool u16(uint16_t& v) {
        uint8_t b[2];
        if (!bytes(b, 2)) return false;
        v = le16(b);
        return true;
    }
    bool u32(uint32_t& v) {
        uint8_t b[4];
        if (!bytes(b, 4)) return false;
        v = le32(b);
        return true;
    }

    // count characters of one or two bytes each (BIFF8), as UTF-8.
    bool chars(size_t count, bool wide, std::string& out) {
        while (count > 0) {
            if (part_ >= parts_.size()) return false;
            const size_t width = wide ? 2 : 1;
            const size_t take = std::min(count, (parts_[part_].second - at_) / width);
            if (take == 0) {
                // The next piece goes on with the characters, its first byte saying their width.
                ++part_, at_ = 0;
                if (part_ >= parts_.size() || parts_[part_].second == 0) return false;
                wide = parts_[part_].first[0] & 1;
                at_ = 1;
                continue;
            }
            const char* p = reinterpret_cast<const char*>(parts_[part_].first + at_);
            if (wide)
                appendUtf16AsUtf8(p, take, false, out);
            else
                appendLatin1AsUtf8(p, take, out);
            at_ += take * width, count -= take;
            if (at_ == parts_[part_].second && count > 0) continue;
        }
        return true;
    }

    bool atEnd() const { return part_ >= parts_.size(); }

private:
    std::vector<std::pair<const uint8_t*, size_t>> parts_;
    size_t part_ = 0, at_ = 0;
};

// ---- the workbook -------------------------------------------------------------------------------

struct SheetEntry {
    QString name;
    uint32_t offset = 0;
};

struct Workbook {
    uint16_t version = kBiff8;
    bool date1904 = false;
    int codePage = kWindows1252;
    std::vector<uint16_t> xfFormat;  // number format of each cell style
    QHash<int, QString> formatCodes; // the workbook's own number formats
    std::vector<DateFormat> xfDates;
    std::vector<std::string> shared; // the shared texts, as UTF-8
    std::vector<SheetEntry> sheets;
    std::optional<QStringDecoder> codePageDecoder;

    bool biff8() const { return version == kBiff8; }
};

// A BIFF5 text of n bytes in the workbook's code page, as UTF-8.
void appendCodePageText(Workbook& wb, const char* p, size_t n, std::string& out) {
    if (wb.codePage == kWindows1252 || wb.codePage == kAsciiCodePage || !wb.codePageDecoder) {
        appendAsUtf8(TextEncoding::Windows1252, p, n, out);
        return;
    }
    out += QString((*wb.codePageDecoder)(QByteArrayView(p, qsizetype(n)))).toUtf8().toStdString();
}

// A text with a 16-bit (or 8-bit) character count: BIFF8's flags and characters, BIFF5's bytes.
bool readText(Workbook& wb, Pieces& in, bool shortCount, std::string& out) {
    uint16_t count = 0;
    if (shortCount) {
        uint8_t c;
        if (!in.u8(c)) return false;
        count = c;
    } else if (!in.u16(count)) {
        return false;
    }
    if (!wb.biff8()) {
        std::string raw(count, '\0');
        if (!in.bytes(reinterpret_cast<uint8_t*>(raw.data()), count)) return false;
        appendCodePageText(wb, raw.data(), raw.size(), out);
        return true;
    }
    uint8_t flags;
    if (!in.u8(flags)) return false;
    uint16_t runs = 0;
    uint32_t phonetic = 0;
    if ((flags & 0x08) && !in.u16(runs)) return false;
    if ((flags & 0x04) && !in.u32(phonetic)) return false;
    if (!in.chars(count, flags & 0x01, out)) return false;
    // Formatting runs and phonetic data follow the characters; a damaged size ends the text here.
    in.skip(size_t(runs) * 4 + phonetic);
    return true;
}

QString textOf(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

void readSharedTexts(Workbook& wb, const std::vector<uint8_t>& s, const Record& r) {
    Pieces in(s, r);
    uint32_t total = 0, unique = 0;
    if (!in.u32(total) || !in.u32(unique)) return;
    // The count is the file's word: room only for what the stream can hold.
    wb.shared.reserve(std::min<size_t>(unique, s.size() / 3));
    for (uint32_t i = 0; i < unique && !in.atEnd(); ++i) {
        std::string t;
        if (!readText(wb, in, false, t)) break;
        wb.shared.push_back(std::move(t));
    }
}

bool readGlobals(const std::vector<uint8_t>& s, Workbook& wb, QString* why) {
    Record r;
    if (!recordAt(s, 0, r) || r.type != kBof || r.size < 4 || le16(r.body + 2) != kGlobalsStream)
        return *why = QStringLiteral("not a readable .xls file."), false;
    wb.version = le16(r.body);
    if (wb.version != kBiff8 && wb.version != kBiff5)
        return *why = QStringLiteral("workbooks older than the Excel 5 format cannot be read."), false;
    for (size_t pos = r.next; recordAt(s, pos, r) && r.type != kEof; pos = r.next) {
        switch (r.type) {
        case kFilePass:
            return *why = QStringLiteral("the workbook is protected by a password."), false;
        case kDateMode:
            if (r.size >= 2) wb.date1904 = le16(r.body) == 1;
            break;
        case kCodePage:
            if (r.size >= 2) wb.codePage = le16(r.body);
            break;
        case kXf:
            if (r.size >= 4) wb.xfFormat.push_back(le16(r.body + 2));
            break;
        case kFormat: {
            if (r.size < 3) break;
            Pieces in(s, r);
            uint16_t id = 0;
            std::string code;
            if (in.u16(id) && readText(wb, in, !wb.biff8(), code)) wb.formatCodes.insert(id, textOf(code));
            break;
        }
        case kBoundSheet: {
            if (r.size < 7) break;
            Pieces in(s, r);
            uint32_t offset = 0;
            uint8_t hidden = 0, kind = 0;
            std::string name;
            if (in.u32(offset) && in.u8(hidden) && in.u8(kind) && kind == kWorksheetKind &&
                readText(wb, in, true, name))
                wb.sheets.push_back({textOf(name), offset});
            break;
        }
        case kSst:
            readSharedTexts(wb, s, r);
            break;
        default:
            break;
        }
    }
    if (!wb.biff8() && wb.codePage != kWindows1252 && wb.codePage != kAsciiCodePage &&
        wb.codePage != kUtf16CodePage) {
        wb.codePageDecoder.emplace(QStringLiteral("windows-%1").arg(wb.codePage).toLatin1().constData());
        if (!wb.codePageDecoder->isValid())
            return *why = QStringLiteral("its code page %1 is not known here.").arg(wb.codePage), false;
    }
    for (const uint16_t f : wb.xfFormat) {
        const auto custom = wb.formatCodes.constFind(f);
        wb.xfDates.push_back(custom != wb.formatCodes.constEnd() ? dateFormatOfCode(*custom)
                                                                 : dateFormatOfBuiltin(f));
    }
    return true;
}

// ---- a sheet ------------------------------------------------------------------------------------

// The cells of a sheet as the records give them; put in row order before they go to the table.
struct Cell {
    enum Kind : uint8_t { Number, Date, Boolean, Text, Shared } kind = Number;
    uint16_t col = 0;
    uint32_t row = 0;
    uint32_t length = 0; // Text: bytes; Shared: the index
    union {
        double value = 0;
        uint64_t offset; // Text: in texts
    };
};

class SheetReader {
public:
    SheetReader(Workbook& wb, const std::vector<uint8_t>& s) : wb_(wb), s_(s) {}

    // The cells of the sheet whose first record is at offset; false when it is none.
    bool read(uint32_t offset) {
        Record r;
        if (!recordAt(s_, offset, r) || r.type != kBof || r.size < 4 || le16(r.body + 2) != kWorksheetStream)
            return false;
        // Embedded charts bring their own BOF .. EOF inside the sheet's.
        int depth = 1;
        for (size_t pos = r.next; depth > 0 && recordAt(s_, pos, r); pos = r.next) {
            if (r.type == kBof) {
                ++depth;
                continue;
            }
            if (r.type == kEof) {
                --depth;
                continue;
            }
            if (depth == 1) cell(r);
        }
        return !damaged_;
    }

    // Into the table in row order; a later record for the same cell wins.
    void fill(SheetTable& table) {
        std::stable_sort(cells_.begin(), cells_.end(), [](const Cell& a, const Cell& b) {
            return a.row != b.row ? a.row < b.row : a.col < b.col;
        });
        table.setSharedTexts(&wb_.shared);
        for (const Cell& c : cells_) {
            table.startRow(c.row);
            switch (c.kind) {
            case Cell::Number:
                table.number(c.col, c.value);
                break;
            case Cell::Date:
                table.date(c.col, c.value);
                break;
            case Cell::Boolean:
                table.boolean(c.col, c.value != 0);
                break;
            case Cell::Text:
                table.text(c.col, texts_.data() + c.offset, c.length);
                break;
            case Cell::Shared:
                table.sharedText(c.col, c.length);
                break;
            }
        }
        table.dropTrailingEmptyRows();
    }

private:
    Cell& add(const uint8_t* body, Cell::Kind kind, uint16_t col) {
        if (col >= kMaxColumns) {
            damaged_ = true;
            return spare_;
        }
        Cell& c = cells_.emplace_back();
        c.row = le16(body);
        c.col = col;
        c.kind = kind;
        return c;
    }
    Cell& add(const uint8_t* body, Cell::Kind kind) { return add(body, kind, le16(body + 2)); }

    void number(const uint8_t* body, uint16_t col, uint16_t xf, double v) {
        const DateFormat format = xf < wb_.xfDates.size() ? wb_.xfDates[xf] : DateFormat::None;
        Cell& c = add(body, format != DateFormat::None ? Cell::Date : Cell::Number, col);
        c.value = fromDateSystem(v, format, wb_.date1904);
    }

    void text(const uint8_t* body, const std::string& t) {
        if (t.empty()) return;
        Cell& c = add(body, Cell::Text);
        c.offset = texts_.size();
        c.length = uint32_t(t.size());
        texts_ += t;
    }

    void cell(const Record& r) {
        const uint8_t* b = r.body;
        switch (r.type) {
        case kNumber:
        case kRk:
        case kMulRk:
        case kLabelSst:
        case kLabel:
        case kRString:
        case kBoolErr:
        case kFormula:
            // The text of a formula comes in the STRING record after the formula's own records (shared
            // and array formulas, data tables); another cell first means it has none.
            awaitingText_ = false;
            break;
        default:
            break;
        }
        switch (r.type) {
        case kNumber:
            if (r.size >= 14) number(b, le16(b + 2), le16(b + 4), leDouble(b + 6));
            break;
        case kRk:
            if (r.size >= 10) number(b, le16(b + 2), le16(b + 4), rkValue(le32(b + 6)));
            break;
        case kMulRk: {
            if (r.size < 6) break;
            const uint16_t first = le16(b + 2);
            const size_t count = (r.size - 6) / 6;
            for (size_t i = 0; i < count; ++i)
                number(b, uint16_t(first + i), le16(b + 4 + 6 * i), rkValue(le32(b + 6 + 6 * i)));
            break;
        }
        case kLabelSst:
            if (r.size >= 10) add(b, Cell::Shared).length = le32(b + 6);
            break;
        case kLabel:
        case kRString: {
            if (r.size < 8) break;
            Pieces in(s_, r);
            std::string t;
            if (in.skip(6) && readText(wb_, in, false, t)) text(b, t);
            break;
        }
        case kBoolErr:
            // An error value is no value.
            if (r.size >= 8 && b[7] == 0) add(b, Cell::Boolean).value = b[6] != 0;
            break;
        case kFormula: {
            if (r.size < 14) break;
            const uint8_t* result = b + 6;
            if (le16(result + 6) != kNonNumberResult) {
                number(b, le16(b + 2), le16(b + 4), leDouble(result));
            } else if (result[0] == kBooleanResult) {
                add(b, Cell::Boolean).value = result[2] != 0;
            } else if (result[0] == kTextResult) {
                std::memcpy(awaitingAt_, b, 4);
                awaitingText_ = true;
            }
            // An error value, and an empty text, are no value.
            break;
        }
        case kString: {
            if (!awaitingText_) break;
            awaitingText_ = false;
            Pieces in(s_, r);
            std::string t;
            if (readText(wb_, in, false, t)) text(awaitingAt_, t);
            break;
        }
        default:
            break;
        }
    }

    Workbook& wb_;
    const std::vector<uint8_t>& s_;
    std::vector<Cell> cells_;
    std::string texts_;
    bool damaged_ = false; // a cell past the last column
    Cell spare_;           // where such a cell goes
    bool awaitingText_ = false;
    uint8_t awaitingAt_[4] = {};
};

} // namespace

bool importXls(const QString& path, bool header, ImportWriter& writer, QString* error) {
    const QString shown = QDir::toNativeSeparators(path);
    auto fail = [&](const QString& why) {
        if (error) *error = QStringLiteral("The workbook \"%1\" cannot be read: %2").arg(shown, why);
        return false;
    };
    SourceFile source;
    if (!source.open(path, error)) return false;
    std::vector<uint8_t> stream;
    QString why;
    if (!readWorkbookStream(path, source.size(), stream, &why)) return fail(why);
    Workbook wb;
    if (!readGlobals(stream, wb, &why)) return fail(why);
    for (const SheetEntry& sheet : wb.sheets) {
        const QString table = sheet.name + '$';
        if (writer.hasTable(table)) continue;
        SheetReader reader(wb, stream);
        if (!reader.read(sheet.offset)) {
            writer.addUnavailable(table, sheetMessage(sheet.name, shown, QStringLiteral("it is damaged.")));
            continue;
        }
        SheetTable cells;
        reader.fill(cells);
        const QString unavailable = cells.unavailableReason(writer.maxColumns());
        if (!unavailable.isEmpty())
            writer.addUnavailable(table, sheetMessage(sheet.name, shown, unavailable));
        else if (!cells.write(table, header, writer, error))
            return false;
    }
    return true;
}

} // namespace bd::db::import
