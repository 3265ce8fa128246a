#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Code page 866 (DOS Cyrillic): bytes 0 to 127 are ASCII, 128 to 255 these code points.
inline constexpr char16_t cp866_high[128] = {
    u'А', u'Б', u'В', u'Г', u'Д', u'Е', u'Ж', u'З', u'И', u'Й', u'К', u'Л', u'М', u'Н', u'О', u'П',
    u'Р', u'С', u'Т', u'У', u'Ф', u'Х', u'Ц', u'Ч', u'Ш', u'Щ', u'Ъ', u'Ы', u'Ь', u'Э', u'Ю', u'Я',
    u'а', u'б', u'в', u'г', u'д', u'е', u'ж', u'з', u'и', u'й', u'к', u'л', u'м', u'н', u'о', u'п',
    u'░', u'▒', u'▓', u'│', u'┤', u'╡', u'╢', u'╖', u'╕', u'╣', u'║', u'╗', u'╝', u'╜', u'╛', u'┐',
    u'└', u'┴', u'┬', u'├', u'─', u'┼', u'╞', u'╟', u'╚', u'╔', u'╩', u'╦', u'╠', u'═', u'╬', u'╧',
    u'╨', u'╤', u'╥', u'╙', u'╘', u'╒', u'╓', u'╫', u'╪', u'┘', u'┌', u'█', u'▄', u'▌', u'▐', u'▀',
    u'р', u'с', u'т', u'у', u'ф', u'х', u'ц', u'ч', u'ш', u'щ', u'ъ', u'ы', u'ь', u'э', u'ю', u'я',
    u'Ё', u'ё', u'Є', u'є', u'Ї', u'ї', u'Ў', u'ў', u'°', u'∙', u'·', u'√', u'№', u'¤', u'■', u'\u00a0',
};

// A text in code page 866, made from a UTF-8 literal at compile time so that the sources
// stay readable: constexpr auto prompt = cp866("Глубина: ");  prompt.c_str()
template <size_t N>
struct cp866_text {
    char bytes[N] = {};  // NUL-terminated; never longer than the UTF-8 literal
    constexpr const char* c_str() const { return bytes; }
};

// The `size` bytes of UTF-8 at `utf8` in code page 866 at `out`, as many bytes as
// characters; at compile time, where a character outside the code page stops the build.
constexpr void utf8_to_cp866(const char* utf8, size_t size, char* out) {
    for (size_t i = 0; i < size;) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        char32_t c;
        if (b < 0x80) {
            c = b;
            i += 1;
        } else if ((b & 0xe0) == 0xc0) {
            c = char32_t(b & 0x1f) << 6 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3f);
            i += 2;
        } else if ((b & 0xf0) == 0xe0) {
            c = char32_t(b & 0x0f) << 12 | char32_t(static_cast<unsigned char>(utf8[i + 1]) & 0x3f) << 6 |
                (static_cast<unsigned char>(utf8[i + 2]) & 0x3f);
            i += 3;
        } else {
            throw "character outside code page 866";
        }
        if (c < 0x80) {
            *out++ = char(c);
            continue;
        }
        size_t k = 0;
        while (k < 128 && cp866_high[k] != c) ++k;
        if (k == 128) throw "character outside code page 866";
        *out++ = char(0x80 + k);
    }
}

template <size_t N>
consteval cp866_text<N> cp866(const char (&utf8)[N]) {
    cp866_text<N> text;
    utf8_to_cp866(utf8, N - 1, text.bytes);
    return text;
}

// The code page 866 text converted for a terminal whose codeset is `codeset`
// (as nl_langinfo(CODESET) names it). UTF-8 is made directly, also for the C locale's
// ASCII, since terminals show it; any other codeset goes through iconv, with '?' for
// what it cannot show.
std::string cp866_to(std::string_view text, const std::string& codeset);
// The codesets that cp866_to writes as UTF-8.
bool is_utf8_or_ascii(const std::string& codeset);
