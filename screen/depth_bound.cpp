/*
 * Holds a figure's depth to two limits, its count of lines and the levels of recursion the stack
 * takes. One path judges a depth already given and asks again on refusal; the other finds the
 * largest depth first and lets the question's range refuse the rest.
 */
#include "screen/depth_bound.h"

#include <cstdio>

#include "platform/dialogue.h"
#include "platform/graphics.h"
#include "screen/answers.h"
#include "screen/drawing_threads.h"

namespace {

// A figure deeper than the stack holds is refused as one of too many lines is.
bool fits(int64_t (*lines)(int16_t), int16_t depth) { return lines(depth) <= most_lines && depth <= deepest_figure(); }

int16_t largest_fitting(int16_t least, int64_t (*lines)(int16_t)) {
    // The start is taken as fitting, unchecked; the climb, one level at a time, relies on sizes
    // that never fall with depth.
    int16_t largest = least > 0 ? least : 0;
    while (largest < INT16_MAX && fits(lines, int16_t(largest + 1))) ++largest;
    return largest;
}

int16_t accepted(int16_t depth, int64_t (*lines)(int16_t)) {
    expect_lines(double(lines(depth)));
    return depth;
}

}  // namespace

int64_t lines_power(int base, int16_t exponent) {
    int64_t power = 1;
    // The bound is tested before each multiplication, so base 4 stops at 4^15 = 1 073 741 824 for
    // any greater exponent, long before overflow.
    for (int i = 0; i < exponent && power <= most_lines; ++i) power *= base;
    return power;
}

int16_t bounded_depth(int16_t depth, const char* question, int16_t least, int64_t (*lines)(int16_t)) {
    while (!fits(lines, depth)) {
        const int16_t largest = largest_fitting(least, lines);
        char complaint[192];
        // Lines are tested first: a depth beyond both limits gets this complaint.
        if (lines(depth) > most_lines)
            std::snprintf(complaint, sizeof complaint,
                          cp866("Ошибка: в фигуре было бы больше 1 000 000 000 линий; наибольшая глубина "
                                "при этих ответах: %d.\n")
                              .c_str(),
                          largest);
        else
            std::snprintf(complaint, sizeof complaint,
                          cp866("Ошибка: стек здесь вмещает не больше %d уровней рекурсии; наибольшая глубина "
                                "при этих ответах: %d.\n")
                              .c_str(),
                          deepest_figure(), largest);
        refuse_answer(complaint);
        depth = ask_integer(question, least, largest);
    }
    return accepted(depth, lines);
}

int16_t ask_depth(const char* question, int16_t least, int64_t (*lines)(int16_t)) {
    return accepted(ask_integer(question, least, largest_fitting(least, lines)), lines);
}
