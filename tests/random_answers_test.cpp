// Many streams piped into each whole program, with SVG output: hostile but plausible
// answers whose accepted values are known, the same after a prefix of random bytes, the
// same cut off before the last answer, and plain random bytes. Every run must end within
// the time bound with status 0 or 1 and no sanitizer report; 1 leaves no file, 0 leaves a
// valid SVG with as many segments as the accepted answers call for.
//
// The seed is fixed; SELFSIM_TEST_SEED sets another, SELFSIM_TEST_RUNS the runs of each
// kind. A failure names the seed, the run and the stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/run_program.h"

namespace {

using random_bits = std::mt19937_64;

constexpr unsigned long long default_seed = 20261222;
constexpr int run_time_limit_ms = 60000;
// Figures stay small, so that each run takes milliseconds.
constexpr long long most_lines_drawn = 3000;
constexpr long long most_recursion_calls = 200000;
constexpr long long most_lines_accepted = 1000000000;  // the programs' own bound

struct expected_run {
    std::string input;
    int status = 0;           // 0 or 1; -1: either
    long long segments = -1;  // for status 0; -1 when the stream does not tell
    std::string about;        // the accepted answers, for a failure message
    size_t last_question_at = 0;  // where the words for the last question begin
};

// Builds an answer stream and keeps the model's account of it.
class stream {
public:
    explicit stream(random_bits& rng) : rng_(rng) {}

    int pick(int least, int most) { return std::uniform_int_distribution<int>(least, most)(rng_); }
    double real(double least, double most) { return std::uniform_real_distribution<double>(least, most)(rng_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    template <typename T>
    const T& one_of(const std::vector<T>& v) { return v[size_t(pick(0, int(v.size()) - 1))]; }

    // White space after an accepted word; it may hold line breaks.
    void separator() {
        static const std::vector<std::string> spaces = {" ", "\n", "\r\n", "\t", "  \n\n", "\v", "\f", " \r\n "};
        if (chance(0.01)) {
            text += std::string(size_t(pick(1, 1 << 20)), chance(0.5) ? ' ' : '\n');
            return;
        }
        text += one_of(spaces);
    }

    void line_end() { text += chance(0.3) ? "\r\n" : "\n"; }

    // A word that the question refuses; it takes the rest of its line along.
    void refused(const std::string& word) {
        text += word;
        if (chance(0.3)) text += " 4 4 3 0.5 junk on the line";
        if (chance(0.01)) text.append(" ").append(size_t(pick(1, 1 << 20)), 'x');
        line_end();
    }

    // After the last answer: nothing, a line break, or lines the program never reads.
    void end() {
        switch (pick(0, 4)) {
        case 0: break;  // the input ends right after the last number
        case 1: text += "\r\n"; break;
        case 2: text.append("\n").append(size_t(pick(1, 1 << 20)), 'z'); break;
        default: text += "\n";
        }
    }

    void accepted(const std::string& word, const std::string& what) {
        text += word;
        about += what + ' ';
    }

    std::string text, about;

private:
    random_bits& rng_;
};

const std::string megabyte_word(1 << 20, '7');

// Neither an integer nor a finite float, whatever the range.
const std::vector<std::string> never_numbers = {
    "nan", "NaN", "-nan", "inf", "-inf", "+infinity", "1e39", "-1e39", "3.5e38", "0x1p200", "1,5,0", "1.0,0", "1.0.0",
    "--1", "+-1", "1e", "e5", ".", "-", "+", "0x", "nan(7)", "abc", "5x", "четыре", "\x8f\xe0\xae",
    std::string("4\0", 2), std::string(1, '\0'), "٣", "４", std::string(3000, '1'),
    "0." + std::string(300, '0') + "1", "1" + std::string(40, '0'), megabyte_word,
};
// Finite floats, so refused where a whole number is asked.
const std::vector<std::string> reals_only = {"4.5", "1e3", "0x10", ".5", "5.", "-0.0", "1e-45", "0x1p-2", "+.5", "1,5"};

std::string spelled(int v, stream& s) {
    const std::string digits = std::to_string(v < 0 ? -long(v) : long(v));
    switch (s.pick(0, 5)) {
    case 0: return (v < 0 ? "-" : "+") + digits;
    case 1: return (v < 0 ? "-" : "") + std::string(size_t(s.pick(1, 255 - int(digits.size()))), '0') + digits;
    case 2: return v == 0 ? "-0" : std::to_string(v);
    default: return std::to_string(v);
    }
}

// Refusals, then the accepted integer v of [least, most].
void integer_answer(stream& s, int least, int most, int v, const char* name) {
    for (int n = s.pick(0, 3) * s.chance(0.6); n > 0; --n) {
        switch (s.pick(0, 2)) {
        case 0: s.refused(s.one_of(never_numbers)); break;
        case 1: s.refused(s.one_of(reals_only)); break;
        default: {
            const std::vector<std::string> outside = {std::to_string(least - 1), std::to_string(most + 1), "99999",
                                                      "-32769", std::string(200, '9')};
            s.refused(s.one_of(outside));
        }
        }
    }
    s.accepted(spelled(v, s), std::string(name) + "=" + std::to_string(v));
}

std::string accepted_real(stream& s) {
    static const std::vector<std::string> forms = {
        "-0", "0", "+.5", "5.", "0x1p-2", "1e-45", "1e-50", "3.4e38", "-3.4e38", "00001.5", "1E2",
        "0." + std::string(200, '0') + "1", "0.45", "1.0", "-1", "0,45", "-1,5e-3",
    };
    if (s.chance(0.4)) return s.one_of(forms);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", s.real(-1.5, 2.5));
    return buffer;
}

void real_refusals(stream& s) {
    for (int n = s.pick(0, 3) * s.chance(0.5); n > 0; --n) s.refused(s.one_of(never_numbers));
}

long long lines_of(long long edges, long long pieces, int depth) {
    long long lines = edges;
    for (int i = 0; i < depth && lines <= most_lines_accepted; ++i) lines *= pieces;
    return lines;
}

// gencurve: base k, depth, point count, the points, size; a figure of over 10^9 lines
// has its depth asked again.
expected_run gencurve_answers(random_bits& rng) {
    stream s(rng);
    int k;
    switch (s.pick(0, 9)) {
    case 0: k = s.pick(1, 2); break;
    case 1: k = s.pick(-32768, 0); break;
    case 2: k = s.pick(9, 200); break;
    case 3: k = s.pick(1000, 32767); break;
    default: k = s.pick(3, 8);
    }
    const long long edges = k < 3 ? 1 : k;
    const int count = edges > 1000 || s.chance(0.3) ? 0 : s.pick(1, 28);
    const long long pieces = count + 1;
    int deepest = 0;
    if (pieces == 1)
        deepest = int(std::min<long long>(32767, most_recursion_calls / edges - 1));
    else
        while (lines_of(edges, pieces, deepest + 1) <= most_lines_drawn) ++deepest;
    const int depth = s.chance(0.2) ? deepest : s.pick(0, deepest);
    const bool too_deep_first = pieces > 1 && s.chance(0.25);

    integer_answer(s, -32768, 32767, k, "k");
    s.separator();
    if (too_deep_first) {
        int over = 0;
        while (lines_of(edges, pieces, over) <= most_lines_accepted) ++over;
        integer_answer(s, 0, 32767, s.pick(over, std::min(32767, over + (s.chance(0.5) ? 3 : 32767))), "too_deep");
    } else {
        integer_answer(s, 0, 32767, depth, "depth");
    }
    s.separator();
    integer_answer(s, 0, 28, count, "count");
    if (too_deep_first) {
        s.line_end();  // the complaint about the figure drops the rest of this line
        int largest = 0;
        while (lines_of(edges, pieces, largest + 1) <= most_lines_accepted) ++largest;
        integer_answer(s, 0, largest, depth, "depth");
    }
    s.separator();
    for (int i = 0; i < count; ++i) {
        for (int n = s.pick(0, 2) * s.chance(0.3); n > 0; --n) {
            const std::string bad = s.one_of(never_numbers);
            s.refused(s.chance(0.5) ? bad : accepted_real(s) + " " + bad);
        }
        s.accepted(accepted_real(s) + (s.chance(0.8) ? " " : "\n") + accepted_real(s), "point");
        s.separator();
    }
    const size_t last_question_at = s.text.size();
    real_refusals(s);
    s.accepted(accepted_real(s), "size");
    s.end();
    return {s.text, 0, lines_of(edges, pieces, depth), s.about, last_question_at};
}

long long power_of_3(int exponent) {
    long long p = 1;
    while (exponent-- > 0) p *= 3;
    return p;
}

// sqcurve: depth from 1, over 16 asked again (that complaint drops the rest of the line);
// then q, asked again where the square would have no size.
expected_run sqcurve_answers(random_bits& rng) {
    stream s(rng);
    const int depth = s.pick(1, 5);
    if (s.chance(0.25)) {
        integer_answer(s, 1, 32767, s.pick(17, s.chance(0.5) ? 20 : 32767), "too_deep");
        s.line_end();
        integer_answer(s, 1, 16, depth, "depth");
    } else {
        integer_answer(s, 1, 32767, depth, "depth");
    }
    s.separator();
    const size_t last_question_at = s.text.size();
    std::vector<std::string> no_size = {"1", "-1", "1.0", "+1", "-1e0", "0x1p0"};
    if (depth >= 2) no_size.emplace_back("1e30");  // q^depth overflows
    for (int n = s.pick(0, 3) * s.chance(0.6); n > 0; --n) s.refused(s.one_of(s.chance(0.5) ? no_size : never_numbers));
    static const std::vector<std::string> ratios = {"0", "-0", "0.4", "+.5", "2", "-3", "0x1p-2", "1e-45", "00000.3", "-.7"};
    if (s.chance(0.5)) {
        s.accepted(s.one_of(ratios), "q");
    } else {
        char q[32];
        std::snprintf(q, sizeof q, "%.9g", s.real(-0.95, 0.95));
        s.accepted(q, std::string("q=") + q);
    }
    s.end();
    return {s.text, 0, 4 * (2 * power_of_3(depth) - 1), s.about, last_question_at};
}

// triangle: one depth, any 16-bit value; 0 or less draws the outer triangle alone, over
// 18 is asked again. A cut anywhere in the answer may leave a number that is accepted, so
// only a stream cut before it is sure to end with status 1.
expected_run triangle_answers(random_bits& rng) {
    stream s(rng);
    const int depth = s.chance(0.3) ? s.pick(-32768, 0) : s.pick(1, 6);
    if (s.chance(0.25)) {
        integer_answer(s, -32768, 32767, s.pick(19, s.chance(0.5) ? 22 : 32767), "too_deep");
        s.line_end();
        integer_answer(s, -32768, 18, depth, "depth");
    } else {
        integer_answer(s, -32768, 32767, depth, "depth");
    }
    s.end();
    return {s.text, 0, depth <= 0 ? 3 : 3 + 3 * (power_of_3(depth) - 1) / 2, s.about, 0};
}

struct program_model {
    const char* name;
    expected_run (*answers)(random_bits&);
};
const program_model programs[] = {
    {"gencurve", gencurve_answers}, {"sqcurve", sqcurve_answers}, {"triangle", triangle_answers}};

std::string random_bytes(random_bits& rng, size_t size) {
    static const std::string white = " \n\t\r\v\f";
    static const std::string numberish = "0123456789+-.eExXpPnNaAiIfF";
    std::string bytes;
    for (size_t i = 0; i < size; ++i) {
        const int kind = int(rng() % 4);
        bytes += kind == 0 ? white[rng() % white.size()] : kind == 1 ? numberish[rng() % numberish.size()] : char(rng());
    }
    return bytes;
}

bool is_white(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
// Never in a number that strtof reads, nor white space.
bool is_poison(char c) {
    const unsigned char b = static_cast<unsigned char>(c);
    return !is_white(c) && !std::isalnum(b) && std::string_view("+-._(),").find(c) == std::string_view::npos;
}

char poison_byte(random_bits& rng) {
    char poison;
    do poison = char(rng());
    while (!is_poison(poison));
    return poison;
}

// The words of `bytes`, each changed by `change` in place.
std::string each_word(const std::string& bytes, const std::function<void(std::string&)>& change) {
    std::string out;
    for (size_t i = 0; i < bytes.size();) {
        size_t end = i;
        while (end < bytes.size() && is_white(bytes[end]) == is_white(bytes[i])) ++end;
        std::string run = bytes.substr(i, end - i);
        if (!is_white(bytes[i])) change(run);
        out += run;
        i = end;
    }
    return out;
}

// Random bytes in which every word holds a byte that no number has, so that each word is
// refused and takes its line along.
std::string refused_junk(random_bits& rng) {
    return each_word(random_bytes(rng, rng() % 50 == 0 ? 200000 : rng() % 2000), [&](std::string& word) {
               if (std::none_of(word.begin(), word.end(), is_poison))
                   word.insert(size_t(rng() % (word.size() + 1)), 1, poison_byte(rng));
           }) +
           "\n";
}

// Random bytes whose whole numbers are kept within 6, so that a stream that happens to
// answer every question draws a small figure.
std::string small_random_bytes(random_bits& rng) {
    return each_word(random_bytes(rng, rng() % 4096), [&](std::string& word) {
        const size_t digits = word[0] == '+' || word[0] == '-' ? 1 : 0;
        const bool whole = digits < word.size() && std::all_of(word.begin() + long(digits), word.end(), [](char c) {
            return c >= '0' && c <= '9';
        });
        if (whole && (word.size() - digits > 1 || word.back() > '6')) word.back() = poison_byte(rng);
    });
}

enum class stream_kind { hostile_answers, after_random_junk, cut_before_the_last_answer, random_bytes };
const char* const kind_names[] = {"hostile_answers", "after_random_junk", "cut_before_the_last_answer",
                                  "random_bytes"};
// The answer reader's own verdicts on any bytes are the fuzzer's (answers_fuzzer): here the
// streams that only the reader sees run fewer times than those whose figures are known, and
// the sanitized build, which runs the fuzzer, takes the first quarter of each kind.
#ifdef SELFSIM_SANITIZED
constexpr int default_runs[] = {50, 10, 25, 8};
#else
constexpr int default_runs[] = {200, 40, 100, 30};
#endif

expected_run make_stream(const program_model& program, stream_kind kind, random_bits& rng) {
    if (kind == stream_kind::random_bytes) return {small_random_bytes(rng), -1, -1, "random bytes"};
    if (kind == stream_kind::after_random_junk) {
        const std::string junk = refused_junk(rng);
        expected_run run = program.answers(rng);
        run.input = junk + run.input;
        run.about = "after " + std::to_string(junk.size()) + " junk bytes: " + run.about;
        return run;
    }
    expected_run run = program.answers(rng);
    if (kind == stream_kind::cut_before_the_last_answer) {
        run.input.resize(size_t(rng() % (run.last_question_at + 1)));
        run.status = 1;
        run.about = "cut at " + std::to_string(run.input.size()) + ": " + run.about;
    }
    return run;
}

std::string shown(const std::string& bytes) {
    std::string out;
    for (const char c : bytes.substr(0, 400)) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7f && c != '\\') {
            out += c;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", b);
            out += escape;
        }
    }
    return bytes.size() > 400 ? out + "... (" + std::to_string(bytes.size()) + " bytes)" : out;
}

unsigned long long seed() {
    const char* text = std::getenv("SELFSIM_TEST_SEED");
    return text ? std::strtoull(text, nullptr, 10) : default_seed;
}

int runs(stream_kind kind) {
    const char* text = std::getenv("SELFSIM_TEST_RUNS");
    return text ? std::atoi(text) : default_runs[int(kind)];
}

struct random_case {
    const program_model* program;
    stream_kind kind;
};

void PrintTo(const random_case& c, std::ostream* os) { *os << c.program->name << ' ' << kind_names[int(c.kind)]; }

class random_streams : public testing::TestWithParam<random_case> {};

TEST_P(random_streams, end_with_0_and_the_figure_or_1_and_no_file) {
    const program_model& program = *GetParam().program;
    const stream_kind kind = GetParam().kind;
    const std::string folder = scratch_folder();
    const std::string svg = folder + "/figure.svg";
    for (int i = 0; i < runs(kind); ++i) {
        random_bits rng(seed() ^ std::hash<std::string>()(std::string(program.name) + kind_names[int(kind)]) ^
                        (0x9e3779b97f4a7c15ull * unsigned(i + 1)));
        const expected_run e = make_stream(program, kind, rng);
        const program_run run = run_program(
            program.name, e.input, run_options{.env = {"SELFSIM_OUTPUT=" + svg}, .time_limit_ms = run_time_limit_ms, .folder = folder});
        const std::string figure = read_file(svg);
        const std::vector<std::string>& left = run.left;
        std::remove(svg.c_str());
        SCOPED_TRACE("SELFSIM_TEST_SEED=" + std::to_string(seed()) + ", run " + std::to_string(i) + ": " + e.about +
                     "\ninput: " + shown(e.input) + "\nstderr: " + shown(run.err));
        ASSERT_TRUE(run.status == 0 || run.status == 1) << "status " << run.status;
        if (e.status >= 0) {
            ASSERT_EQ(run.status, e.status);
        }
        if (run.status == 1) {
            ASSERT_TRUE(left.empty()) << left.front();
            continue;
        }
        ASSERT_EQ(left, std::vector<std::string>{"figure.svg"});
        ASSERT_TRUE(figure.starts_with("<?xml") && figure.ends_with("</g>\n</svg>\n")) << shown(figure);
        if (e.segments >= 0) {
            ASSERT_EQ(svg_segments(figure).size(), size_t(e.segments));
        }
    }
}

std::vector<random_case> all_cases() {
    std::vector<random_case> cases;
    for (const program_model& p : programs)
        for (int k = 0; k < 4; ++k) cases.push_back({&p, stream_kind(k)});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(each_program, random_streams, testing::ValuesIn(all_cases()),
                         [](const testing::TestParamInfo<random_case>& info) {
                             return std::string(info.param.program->name) + "_" + kind_names[int(info.param.kind)];
                         });

}  // namespace
