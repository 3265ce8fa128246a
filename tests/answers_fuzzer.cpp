// libFuzzer target for the answer reader. The input is typed into a dialogue that asks,
// in turn, integers of several ranges, a point and a real, over and over until the input
// ends, and every verdict is held to the reader's promises:
//   accepted  the word is a number of the kind asked, in range; the input stops after it
//   refused   the word is not; the input goes on after the line break that ends its line
//   ended     nothing but white space was left (for a point: after its x)
// Integers are checked against a reference reading of the word, plain decimal reals
// against std::from_chars; any other accepted real must be finite and made of the
// characters that numbers are written with.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "screen/answers_seams.h"

namespace {

constexpr size_t longest_word = 256;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void check(bool promise) {
    if (!promise) std::abort();
}

struct word_at {
    size_t begin, end;  // end == begin when only white space is left
};

word_at next_word(std::string_view text, size_t from) {
    size_t b = from;
    while (b < text.size() && is_space(text[b])) ++b;
    size_t e = b;
    while (e < text.size() && !is_space(text[e])) ++e;
    return {b, e};
}

size_t after_line(std::string_view text, size_t from) {
    const size_t nl = text.find('\n', from);
    return nl == std::string_view::npos ? text.size() : nl + 1;
}

// [+-]digits, at most longest_word characters, with its value; false otherwise.
bool reference_integer(std::string_view w, long& value) {
    if (w.empty() || w.size() > longest_word) return false;
    const bool negative = w[0] == '-';
    if (w[0] == '-' || w[0] == '+') w.remove_prefix(1);
    if (w.empty()) return false;
    value = 0;
    for (const char c : w) {
        if (c < '0' || c > '9') return false;
        if (value < 100000) value = value * 10 + (c - '0');
    }
    if (negative) value = -value;
    return true;
}

// [+-]digits[.digits], short enough to be a finite float, with its value; false otherwise.
bool plain_decimal(std::string_view w, float& value) {
    std::string_view digits = w;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    if (!w.empty() && w[0] == '+') w.remove_prefix(1);  // from_chars takes no '+'
    const size_t point = digits.find('.');
    const size_t whole = std::min(point, digits.size());
    if (whole == 0 || whole > 20 || digits.size() - whole > 21) return false;
    for (size_t i = 0; i < digits.size(); ++i)
        if (i != point && (digits[i] < '0' || digits[i] > '9')) return false;
    const auto [end, error] = std::from_chars(w.data(), w.data() + w.size(), value);
    return error == std::errc() && end == w.data() + w.size();
}

bool written_like_a_number(std::string_view w) {
    for (const char c : w)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' || c == '-' ||
              c == '.' || c == ','))
            return false;
    return true;
}

void check_real(std::string_view w, bool accepted, float value) {
    float expected;
    if (plain_decimal(w, expected)) check(accepted && value == expected);
    if (accepted) check(std::isfinite(value) && w.size() <= longest_word && written_like_a_number(w));
}

struct integer_range {
    int16_t least, most;
};
constexpr integer_range ranges[] = {{INT16_MIN, INT16_MAX}, {0, INT16_MAX}, {0, 28}, {0, 13}};

// One question of each kind in turn; false once the input has ended.
bool ask_each(std::string_view text, long& at) {
    for (const integer_range r : ranges) {
        const word_at w = next_word(text, size_t(at));
        int16_t v = 7;
        const answer a = read_integer(r.least, r.most, v);
        const long now = std::ftell(answer_input);
        long expected;
        const bool fits = reference_integer(text.substr(w.begin, w.end - w.begin), expected) &&
                          expected >= r.least && expected <= r.most;
        if (a == answer::ended) {
            check(w.begin == text.size() && v == 7);
            return false;
        }
        check(a == (fits ? answer::accepted : answer::refused));
        check(fits ? v == expected && size_t(now) == w.end : v == 7 && size_t(now) == after_line(text, w.end));
        at = now;
    }

    const word_at wx = next_word(text, size_t(at));
    const word_at wy = next_word(text, wx.end);
    float x = 7, y = 7;
    answer a = read_point(x, y);
    long now = std::ftell(answer_input);
    if (a == answer::ended) {
        float v;
        check(wy.begin == text.size() && x == 7 && y == 7);
        check(wx.begin == text.size() || parse_real(text.substr(wx.begin, wx.end - wx.begin), v));
        return false;
    }
    if (a == answer::accepted) {
        check(size_t(now) == wy.end);
        check_real(text.substr(wx.begin, wx.end - wx.begin), true, x);
        check_real(text.substr(wy.begin, wy.end - wy.begin), true, y);
    } else {
        check(x == 7 && y == 7);
        check(size_t(now) == after_line(text, wx.end) || size_t(now) == after_line(text, wy.end));
    }
    at = now;

    const word_at w = next_word(text, size_t(at));
    float r = 7;
    a = read_real(r);
    now = std::ftell(answer_input);
    if (a == answer::ended) {
        check(w.begin == text.size() && r == 7);
        return false;
    }
    check_real(text.substr(w.begin, w.end - w.begin), a == answer::accepted, r);
    check(size_t(now) == (a == answer::accepted ? w.end : after_line(text, w.end)));
    at = now;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FILE* const sink = std::fopen("/dev/null", "wb");
    std::vector<char> text(data, data + size);
    answer_input = size ? fmemopen(text.data(), size, "rb") : std::fopen("/dev/null", "rb");
    answer_output = sink;
    long at = 0;
    while (ask_each(std::string_view(text.data(), size), at)) {}
    std::fclose(answer_input);
    return 0;
}
