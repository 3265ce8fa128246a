#include "screen/answers.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/codepage.h"
#include "platform/console.h"

namespace {

// No number we accept is longer; a longer word is kept only as far as to refuse it.
constexpr size_t longest_word = 256;

constexpr auto no_more_input = cp866("\nВвод закончился раньше, чем были даны все ответы.\n");
constexpr auto not_a_real = cp866("Ошибка: нужно конечное действительное число, например 0.5.\n");

bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

[[noreturn]] void end_of_input() {
    console_print(stderr, no_more_input.c_str());
    std::exit(1);
}

std::string next_word() {
    int c;
    while ((c = std::getchar()) != EOF && is_space(c)) {}
    if (c == EOF) end_of_input();
    std::string word;
    for (; c != EOF && !is_space(c); c = std::getchar())
        if (word.size() <= longest_word) word += char(c);
    if (c != EOF) std::ungetc(c, stdin);  // the line break stays, for refuse_answer
    return word;
}

}  // namespace

bool parse_integer(std::string_view word, int16_t& value) {
    size_t i = word.empty() || (word[0] != '-' && word[0] != '+') ? 0 : 1;
    const bool negative = i == 1 && word[0] == '-';
    if (i == word.size() || word.size() > longest_word) return false;
    long magnitude = 0;
    for (; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9') return false;
        magnitude = magnitude * 10 + (word[i] - '0');
        if (magnitude > 32768) return false;
    }
    if (magnitude > (negative ? 32768 : 32767)) return false;
    value = int16_t(negative ? -magnitude : magnitude);
    return true;
}

bool parse_real(std::string_view word, float& value) {
    if (word.empty() || word.size() > longest_word) return false;
    const std::string text(word);  // strtof needs the terminating NUL; a NUL inside fails
    char* end;
    errno = 0;
    const float v = std::strtof(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

int16_t ask_integer(const char* question, int16_t least, int16_t most) {
    for (;;) {
        console_print(stdout, question);
        int16_t value;
        if (parse_integer(next_word(), value) && value >= least && value <= most) return value;
        char complaint[96];
        std::snprintf(complaint, sizeof complaint, cp866("Ошибка: нужно целое число от %d до %d.\n").c_str(),
                      least, most);
        refuse_answer(complaint);
    }
}

float ask_real(const char* question) {
    for (;;) {
        console_print(stdout, question);
        float value;
        if (parse_real(next_word(), value)) return value;
        refuse_answer(not_a_real.c_str());
    }
}

void ask_point(const char* retry, float& x, float& y) {
    for (;;) {
        if (parse_real(next_word(), x) && parse_real(next_word(), y)) return;
        refuse_answer(not_a_real.c_str());
        console_print(stdout, retry);
    }
}

void refuse_answer(const char* complaint) {
    console_print(stdout, complaint);
    int c;
    while ((c = std::getchar()) != EOF && c != '\n') {}
}
