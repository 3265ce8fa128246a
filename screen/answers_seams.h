#pragma once
// What the tests and the fuzzer reach of the answer reader (answers.cpp) beside the
// questions of answers.h: its streams, the parsers of a word, and one answer read.
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "screen/answers.h"

// Where the answers come from and where the questions and complaints go: standard input
// and output, unless a test sets other streams.
extern FILE* answer_input;
extern FILE* answer_output;

// A whole number that fits 16 bits: an optional sign and decimal digits, nothing else.
bool parse_integer(std::string_view word, int16_t& value);
// A finite real that fits a float, in any form strtof reads ("0.4", "-1e-3", "0x1p-2"),
// a decimal comma taken for the point ("0,4"); "nan", "inf" and overflowing words such
// as "1e39" are refused, the last with a complaint of their own.
bool parse_real(std::string_view word, float& value);

// One answer read and judged. A refused word has had its complaint written and the rest
// of its line dropped; at the end of input nothing is written and nothing is stored.
enum class answer { accepted, refused, ended };
answer read_integer(int16_t least, int16_t most, int16_t& value);
answer read_real(float& value);
// Two reals; a refused x or y refuses the pair.
answer read_point(float& x, float& y);
