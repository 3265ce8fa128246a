// The progress and status lines fitted to the terminal's width: whole fields dropped, the
// least needed first, never one cut inside a word or a number.
#include <gtest/gtest.h>

#include <string>

#include "platform/base/codepage.h"
#include "platform/display/progress.h"

namespace {

struct width_case {
    size_t columns;  // the terminal's, one of which the line leaves free
    const char* progress;  // an SVG's progress line
    const char* drawing;  // the status row while the figure is drawn
    const char* finished;  // and once it is complete
};

// Named after the test program, which the lines begin with.
const width_case width_cases[] = {
    {100,
     "platform_tests: линий 12 345 678 из 805 306 368 (1%), прошло 1 мин 03 с, осталось около 67 мин 26 с",
     "platform_tests: линий 12 345 678 из 268 435 456 (4%), Esc остановит",
     "platform_tests: фигура готова, любая клавиша завершает программу"},
    {80, "platform_tests: линий 12 345 678 из 805 306 368 (1%), прошло 1 мин 03 с",
     "platform_tests: линий 12 345 678 из 268 435 456 (4%), Esc остановит",
     "platform_tests: фигура готова, любая клавиша завершает программу"},
    {60, "platform_tests: линий 12 345 678 из 805 306 368 (1%)", "platform_tests: линий 12 345 678 (4%), Esc остановит",
     "фигура готова, любая клавиша завершает программу"},
    {40, "platform_tests: линий 12 345 678 (1%)", "линий 12 345 678 (4%), Esc остановит",
     "любая клавиша завершает программу"},
    // Narrower than any field: the most needed one, cut after a whole word.
    {12, "(1%)", "(4%)", "любая"},
};

std::string utf8(const std::string& text) { return cp866_to(text, "UTF-8"); }

TEST(status_lines, drop_whole_fields_the_least_needed_first) {
    for (const width_case& c : width_cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " columns");
        const size_t fit = c.columns - 1;
        EXPECT_EQ(utf8(progress_text({12345678, 805306368}, 63, 98765432, fit)), c.progress);
        EXPECT_EQ(utf8(drawing_status({12345678, 268435456}, fit)), c.drawing);
        EXPECT_EQ(utf8(finished_status(fit)), c.finished);
    }
}

TEST(status_lines, without_a_width_keep_every_field) {
    EXPECT_EQ(utf8(progress_text({12345678, 805306368}, 63, 98765432, 0)),
              "platform_tests: линий 12 345 678 из 805 306 368 (1%), прошло 1 мин 03 с, осталось около 67 мин 26 с, "
              "записано 98 765 432 байт");
    EXPECT_EQ(utf8(progress_text({999, 1000}, 5, -1, 0)),
              "platform_tests: линий 999 из 1 000 (99%), прошло 5 с, осталось меньше секунды");
    EXPECT_EQ(utf8(drawing_status({5, 0})), "platform_tests: линий 5, Esc остановит");
}

// With the figure's size unknown the lines drawn are the most needed field; cut short, the
// number goes whole.
TEST(status_lines, never_cut_a_number_inside_its_groups) {
    EXPECT_EQ(utf8(progress_text({12345678, 0}, 3, -1, 15)), "линий");
    EXPECT_EQ(utf8(progress_text({12345678, 0}, 3, -1, 16)), "линий 12 345 678");
}

}  // namespace
