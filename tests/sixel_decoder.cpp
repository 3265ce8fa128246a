/*
 * Decodes a sixel string in one pass, keeping a pen position, a current colour and a table of
 * colour registers. Raster attributes size the image and must precede any painting, since until
 * then every set bit lies outside it. The first error ends the pass, and the image comes back with
 * its message.
 */
#include "tests/sixel_decoder.h"

namespace {

// Leaves `at` on the first non-digit; with no digits it returns 0 and does not move.
long number_at(const std::string& s, size_t& at) {
    long n = 0;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') n = n * 10 + (s[at++] - '0');
    return n;
}

sixel_image failed(sixel_image& image, const std::string& error) {
    image.error = error;
    return image;
}

}  // namespace

sixel_image decode_sixel(const std::string& s) {
    sixel_image image;
    size_t at = s.find('q');
    if (s.rfind("\x1bP", 0) != 0 || at == std::string::npos) return failed(image, "no sixel introducer");
    // Registers start black; bits painted before any selection store -1 and so count as unpainted.
    int64_t registers[256] = {};
    int64_t colour = -1;
    int x = 0, y = 0;
    for (++at; at < s.size();) {
        const char c = s[at++];
        if (c == '"') {  // "pan;pad;width;height
            number_at(s, at), ++at, number_at(s, at), ++at;
            image.width = int(number_at(s, at));
            ++at;
            image.height = int(number_at(s, at));
            image.pixels.assign(size_t(image.width) * size_t(image.height), -1);
        } else if (c == '#') {  // #n selects, #n;2;r;g;b defines in percent
            const long n = number_at(s, at) & 255;
            if (at < s.size() && s[at] == ';') {
                long p[4];
                for (long& v : p) ++at, v = number_at(s, at);
                if (p[0] != 2) return failed(image, "not an RGB colour");
                // Rounds to the nearest level: 50 percent gives 12800 / 100 = 128.
                auto channel = [](long percent) { return int64_t((percent * 255 + 50) / 100); };
                registers[n] = channel(p[1]) << 16 | channel(p[2]) << 8 | channel(p[3]);
            } else {
                // The value is copied, so redefining the register later does not change the
                // current colour.
                colour = registers[n];
            }
        } else if (c == '$') {
            // Stays in the same band, so another colour can be laid over it.
            x = 0;
        } else if (c == '-') {
            x = 0, y += 6;
        } else if (c == '\x1b') {
            if (at + 1 != s.size() || s[at] != '\\') return failed(image, "bad string terminator");
            return image;
        } else if (c == '!' || (c >= '?' && c <= '~')) {
            long count = 1;
            char sixel = c;
            if (c == '!') count = number_at(s, at), sixel = s[at++];
            for (; count > 0; --count, ++x)
                for (int k = 0; k < 6; ++k) {
                    // Bit 0 is the top row: 'A' is 2 above '?', so it paints only the second.
                    if (!((sixel - '?') >> k & 1)) continue;
                    // Only set bits are checked, so the last band may overhang the height with
                    // clear ones.
                    if (x >= image.width || y + k >= image.height) return failed(image, "paints outside the image");
                    image.pixels[size_t(y + k) * size_t(image.width) + size_t(x)] = colour;
                }
        } else {
            return failed(image, std::string("unexpected byte ") + c);
        }
    }
    return failed(image, "no string terminator");
}
