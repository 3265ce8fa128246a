#include "screen/depth_bound.h"

#include <cstdio>

#include "platform/console/codepage.h"
#include "screen/answers.h"

namespace {

bool fits(int64_t (*lines)(int16_t), int16_t depth) { return lines(depth) <= most_lines; }

}  // namespace

int64_t lines_power(int base, int16_t exponent) {
    int64_t power = 1;
    for (int i = 0; i < exponent && power <= most_lines; ++i) power *= base;
    return power;
}

int16_t bounded_depth(int16_t depth, const char* question, int16_t least, int64_t (*lines)(int16_t)) {
    while (!fits(lines, depth)) {
        int16_t largest = least > 0 ? least : 0;
        while (largest < INT16_MAX && fits(lines, int16_t(largest + 1))) ++largest;
        char complaint[192];
        std::snprintf(complaint, sizeof complaint,
                      cp866("Ошибка: фигура больше чем из 1000000000 линий; наибольшая глубина "
                            "при этих ответах: %d.\n")
                          .c_str(),
                      largest);
        refuse_answer(complaint);
        depth = ask_integer(question, least, largest);
    }
    return depth;
}
