#include "screen/answers_seams.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/dialogue.h"

FILE* answer_input = stdin;
FILE* answer_output = stdout;

namespace {

// No number we accept is longer; a longer word is read only as far as to refuse it.
constexpr size_t longest_word = 256;
// A line longer than this is not a user's answers (standard input from /dev/zero, say):
// reading it to its end could take for ever, so the dialogue ends there.
constexpr long longest_line = 1 << 24;

constexpr auto no_more_input = cp866("\nВвод закончился раньше, чем были даны все ответы.\n");
constexpr auto not_a_real = cp866("Ошибка: нужно конечное действительное число, например 0.5 или 0,5.\n");
constexpr auto endless_line = cp866("\nВвод не похож на ответы: строка длиннее 16777216 знаков.\n");
constexpr auto too_large = cp866("Ошибка: слишком большое число; наибольшее по модулю около 3.4e38.\n");

// Where reading stands in the input: inside a line, which the terminal echoed whole when
// it was typed; and whether no line has begun since the last question was written, so
// that its answer, if read there, was typed ahead, its echo before the question.
bool mid_line = false;
bool typed_ahead = false;

bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

[[noreturn]] void end_of_input() {
    console_print(stderr, no_more_input.c_str());
    end_program(1);
}

// A stream that cannot be read (a folder, one open only for writing, a closed one) is no
// end of input: the reason is told.
[[noreturn]] void cannot_read(int error) {
    const std::string line = say("\nстандартный ввод: не удаётся прочитать ответы: ") + error_text(error) + "\n";
    std::fputs(line.c_str(), stderr);
    end_program(1);
}

// The next character of the answers, or EOF at their end; a read that a signal cut short
// is tried again.
int next_char() {
    for (;;) {
        const int c = std::getc(answer_input);
        if (c != EOF || !std::ferror(answer_input)) return c;
        if (errno != EINTR) cannot_read(errno);
        std::clearerr(answer_input);
    }
}

// Reads characters while `skipped` holds for them and returns the first other one, read
// too, or EOF; ends the program where a line goes on past longest_line.
template <typename which>
int skip(which skipped) {
    long in_line = 0;
    int c;
    while ((c = next_char()) != EOF && skipped(c))
        if (c == '\n') {
            in_line = 0;
            mid_line = typed_ahead = false;
        } else if (++in_line > longest_line) {
            console_print(stderr, endless_line.c_str());
            end_program(1);
        }
    return c;
}

// false at the end of input, when no word is left. A word longer than any answer is read
// only to longest_word + 1 characters, enough to refuse it; its rest goes with its line.
bool next_word(std::string& word) {
    int c = skip(is_space);
    if (c == EOF) return false;
    mid_line = true;
    word.clear();
    for (; c != EOF && !is_space(c) && word.size() <= longest_word; c = next_char()) word += char(c);
    if (c != EOF) std::ungetc(c, answer_input);  // the line break stays, for refuse_answer
    return true;
}

answer refused(const char* complaint) {
    refuse_answer(complaint);
    return answer::refused;
}

enum class real_word { number, not_a_number, too_large };

// The word as a float; a decimal comma is taken for the point, as a Russian user types it.
real_word read_float(std::string_view word, float& value) {
    if (word.empty() || word.size() > longest_word) return real_word::not_a_number;
    std::string text(word);  // strtof needs the terminating NUL; a NUL inside fails
    for (char& c : text)
        if (c == ',') c = '.';
    char* end;
    errno = 0;
    const float v = std::strtof(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return real_word::not_a_number;
    if (std::isinf(v) && errno == ERANGE) return real_word::too_large;
    if (!std::isfinite(v)) return real_word::not_a_number;
    value = v;
    return real_word::number;
}

// Reads one real into `value`; a refused word has had its complaint.
answer judge_real(const std::string& word, float& value) {
    switch (read_float(word, value)) {
    case real_word::number:
        return answer::accepted;
    case real_word::too_large:
        return refused(too_large.c_str());
    default:
        return refused(not_a_real.c_str());
    }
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

bool parse_real(std::string_view word, float& value) { return read_float(word, value) == real_word::number; }

answer read_integer(int16_t least, int16_t most, int16_t& value) {
    std::string word;
    if (!next_word(word)) return answer::ended;
    int16_t v;
    if (parse_integer(word, v) && v >= least && v <= most) {
        value = v;
        return answer::accepted;
    }
    char complaint[96];
    std::snprintf(complaint, sizeof complaint, cp866("Ошибка: нужно целое число от %d до %d.\n").c_str(), least, most);
    return refused(complaint);
}

answer read_real(float& value) {
    std::string word;
    if (!next_word(word)) return answer::ended;
    return judge_real(word, value);
}

answer read_point(float& x, float& y) {
    std::string word;
    float px, py;
    if (!next_word(word)) return answer::ended;
    if (const answer a = judge_real(word, px); a != answer::accepted) return a;
    if (!next_word(word)) return answer::ended;
    if (const answer a = judge_real(word, py); a != answer::accepted) return a;
    x = px;
    y = py;
    return answer::accepted;
}

// The question, then what the user typed for it, typed ahead or not.
void ask(const char* question) {
    console_print(answer_output, question);
    typed_ahead = mid_line;
}

void answered() {
    if (answer_input == stdin) note_answer_typed_ahead(typed_ahead);
}

int16_t ask_integer(const char* question, int16_t least, int16_t most) {
    int16_t value;
    answer a;
    do ask(question);
    while ((a = read_integer(least, most, value)) == answer::refused);
    if (a == answer::ended) end_of_input();
    answered();
    return value;
}

float ask_real(const char* question) {
    float value;
    answer a;
    do ask(question);
    while ((a = read_real(value)) == answer::refused);
    if (a == answer::ended) end_of_input();
    answered();
    return value;
}

void ask_point(const char* retry, float& x, float& y) {
    answer a;
    while ((a = read_point(x, y)) == answer::refused) ask(retry);
    if (a == answer::ended) end_of_input();
    answered();
}

void refuse_answer(const char* complaint) {
    note_answer_refused();
    console_print(answer_output, complaint);
    skip([](int c) { return c != '\n'; });  // the line break too
    mid_line = false;
}
