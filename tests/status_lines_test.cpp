// The progress and status lines fitted to the terminal's width: whole fields dropped, the
// least needed first, never one cut.
#include <gtest/gtest.h>

#include <string>

#include "platform/base/codepage.h"
#include "platform/progress/progress.h"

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
    // The most needed field alone where it fits, else nothing: never "любая" cut from its words.
    {12, "(1%)", "(4%)", ""},
    {34, "линий 12 345 678 (1%)", "(4%), Esc остановит", "любая клавиша завершает программу"},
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

// With the figure's size unknown the lines drawn are the most needed field; where it does
// not fit, it goes whole, its number with it.
TEST(status_lines, the_last_field_goes_whole_where_it_does_not_fit) {
    EXPECT_EQ(utf8(progress_text({12345678, 0}, 3, -1, 15)), "");
    EXPECT_EQ(utf8(progress_text({12345678, 0}, 3, -1, 16)), "линий 12 345 678");
}

}  // namespace
