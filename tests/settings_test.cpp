/*
 * Checks how a picture size and the SELFSIM_OUTPUT variable are read, and how Russian literals are
 * held in code page 866 and converted for a terminal.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/base/codepage.h"
#include "platform/base/settings.h"

namespace {

// Each side must lie in 2 to 32767 and the whole text must match, so a leading space or a third
// number is refused.
TEST(parse_size, takes_w_x_h_within_16_bit_coordinates) {
    const struct { const char* text; bool ok; int w, h; } cases[] = {
        {"640x480", true, 640, 480}, {"1920X1080", true, 1920, 1080}, {"2x2", true, 2, 2},
        {"32767x32767", true, 32767, 32767}, {"32768x10", false, 0, 0}, {"1x480", false, 0, 0},
        {"0x0", false, 0, 0}, {"-640x480", false, 0, 0}, {"640x", false, 0, 0}, {"640*480", false, 0, 0},
        {"640x480x3", false, 0, 0}, {" 640x480", false, 0, 0}, {"99999999999999999999x1", false, 0, 0},
    };
    for (const auto& c : cases) {
        int w = 0, h = 0;
        EXPECT_EQ(parse_size(c.text, w, h), c.ok) << c.text;
        // After a refusal the values left in w and h are not checked.
        if (c.ok) {
            EXPECT_EQ(w, c.w);
            EXPECT_EQ(h, c.h);
        }
    }
}

// The format is the extension of the file's name, which may be the whole name.
TEST(read_settings, takes_the_format_from_the_names_extension) {
    const struct { const char* output; output_format format; bool refused; } cases[] = {
        {".png", output_format::png, false},   {"./.png", output_format::png, false},
        {"a/.svg", output_format::svg, false}, {"figure.PNG", output_format::png, false},
        {"png", output_format::none, true},    {"a.png/", output_format::none, true},
        {"a.png.txt", output_format::none, true},
    };
    for (const auto& c : cases) {
        // The 1 overwrites the value of the case before; read_settings must come after it.
        setenv("SELFSIM_OUTPUT", c.output, 1);
        const platform_settings s = read_settings();
        EXPECT_EQ(s.format, c.format) << c.output;
        EXPECT_EQ(!s.error.empty(), c.refused) << c.output << ": " << s.error;
    }
    // The environment is shared by the whole process, so the last name would otherwise reach later
    // tests.
    unsetenv("SELFSIM_OUTPUT");
}

TEST(codepage, literals_become_code_page_866_at_compile_time) {
    constexpr auto text = cp866("Аа Пп Рр Яя Ёё №");
    // The pairs sit at the edges of the letter ranges: small letters break off at 0xaf (п) and
    // resume at 0xe0 (р).
    EXPECT_EQ(std::string(text.c_str()), "\x80\xa0 \x8f\xaf \x90\xe0 \x9f\xef \xf0\xf1 \xfc");
}

TEST(codepage, converts_for_the_terminals_codeset) {
    constexpr auto text = cp866("Глубина: 5");
    EXPECT_EQ(cp866_to(text.c_str(), "UTF-8"), "Глубина: 5");
    EXPECT_EQ(cp866_to(text.c_str(), "ANSI_X3.4-1968"), "Глубина: 5");  // the C locale
    EXPECT_EQ(cp866_to(text.c_str(), "KOI8-R"), "\xe7\xcc\xd5\xc2\xc9\xce\xc1: 5");
    // Latin-1 has neither character, so each becomes one question mark while the space stays.
    EXPECT_EQ(cp866_to(cp866("░ Я").c_str(), "ISO-8859-1"), "? ?");
}

}  // namespace
