#pragma once
// Text files of other systems: UTF-8 when they say so (a byte-order mark) or when every byte sequence
// is valid UTF-8, Windows-1252 otherwise; UTF-16 when its byte-order mark says so. Also the texts of
// binary workbooks (UTF-16 and Latin-1 characters).
#include <cstddef>
#include <string>

namespace bd::db::import {

enum class TextEncoding { Utf8, Windows1252 };

bool hasUtf8Bom(const char* p, size_t n);
bool isValidUtf8(const char* p, size_t n);
bool isAscii(const char* p, size_t n);
// Characters in valid UTF-8 text.
size_t utf8Length(const char* p, size_t n);
// Appends the text as UTF-8: Windows-1252 converted, or UTF-8 with every invalid sequence replaced
// by U+FFFD.
void appendAsUtf8(TextEncoding from, const char* p, size_t n, std::string& out);

// The byte order of UTF-16 text that starts with a byte-order mark: 0 none, 1 little-endian, 2 big-endian.
int utf16Bom(const char* p, size_t n);
// Appends units 16-bit code units (little- or big-endian) as UTF-8; an unpaired surrogate becomes U+FFFD.
// A high surrogate at the end is left for the next call: the return is the number of units consumed.
size_t appendUtf16AsUtf8(const char* p, size_t units, bool bigEndian, std::string& out);
// Appends n Latin-1 bytes (U+0000..U+00FF) as UTF-8.
void appendLatin1AsUtf8(const char* p, size_t n, std::string& out);

} // namespace bd::db::import
