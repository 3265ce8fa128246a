/*
 * Converts code page 866 text to the terminal's codeset, by table for UTF-8 and through iconv for
 * the rest.
 */
#include "platform/base/codepage.h"

#include <iconv.h>

#include <cerrno>

// The names are compared exactly, case included, so "UTF8" would go through iconv.
bool is_utf8_or_ascii(const std::string& codeset) {
    return codeset == "UTF-8" || codeset == "utf8" || codeset == "ANSI_X3.4-1968" || codeset == "ASCII" ||
           codeset.empty();
}

namespace {

// Three bytes are enough because the table holds 16-bit code points: U+0410 becomes D0 90, U+2500
// becomes E2 94 80.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xc0 | (c >> 6));
        out += char(0x80 | (c & 0x3f));
    } else {
        out += char(0xe0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    }
}

std::string through_iconv(std::string_view text, const std::string& codeset) {
    const iconv_t cd = iconv_open(codeset.c_str(), "CP866");
    // An unknown codeset falls back to UTF-8; that name takes the direct branch of `cp866_to`, so
    // the two functions cannot call each other endlessly.
    if (cd == iconv_t(-1)) return cp866_to(text, "UTF-8");
    std::string out;
    char buffer[256];
    char* in = const_cast<char*>(text.data());
    size_t in_left = text.size();
    // A full buffer also makes iconv return -1, but with another errno: what was converted is
    // appended and the next pass goes on with an empty buffer.
    while (in_left > 0) {
        char* o = buffer;
        size_t o_left = sizeof buffer;
        if (iconv(cd, &in, &in_left, &o, &o_left) == size_t(-1) && errno == EILSEQ) {
            ++in;  // not in the terminal's codeset
            --in_left;
            *o++ = '?';
        }
        out.append(buffer, size_t(o - buffer));
    }
    iconv_close(cd);
    return out;
}

}  // namespace

std::string cp866_to(std::string_view text, const std::string& codeset) {
    if (!is_utf8_or_ascii(codeset)) return through_iconv(text, codeset);
    std::string out;
    out.reserve(text.size() * 2);
    for (const char ch : text) {
        // Without the unsigned step a byte from 0x80 up could be negative and index before the
        // table.
        const unsigned char b = static_cast<unsigned char>(ch);
        append_utf8(out, b < 0x80 ? char32_t(b) : char32_t(cp866_high[b - 0x80]));
    }
    return out;
}
