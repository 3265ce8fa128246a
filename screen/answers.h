#pragma once
#include <cstdint>
#include <cstdio>
#include <string_view>

// The user's answers, read one word at a time: a word ends at white space (space, tab,
// line break, carriage return, vertical tab, form feed), so answers may share a line or
// stand on lines of their own. A word that is not wholly a number of the kind asked, or
// is out of range, is refused: a message, the rest of its line dropped, the question
// again. At the end of input the program ends with a message on standard error and
// status 1; so it does where the input cannot be read, the message telling why.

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

// The question, then answers until one is accepted. The question and the texts below are
// in code page 866.
int16_t ask_integer(const char* question, int16_t least, int16_t most);
float ask_real(const char* question);
// Reads a pair "x y" after no question; a refused pair gets the complaint and `retry`.
void ask_point(const char* retry, float& x, float& y);
// Writes the complaint and drops the rest of the input line; the caller asks again.
void refuse_answer(const char* complaint);
