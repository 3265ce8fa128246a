#pragma once
#include <cstdint>

// The user's answers, read one word at a time: a word ends at white space (space, tab,
// line break, carriage return, vertical tab, form feed), so answers may share a line or
// stand on lines of their own. A word that is not wholly a number of the kind asked, or
// is out of range, is refused: a message, the rest of its line dropped, the question
// again. At the end of input the program ends with a message on standard error and
// status 1; so it does where the input cannot be read, the message telling why.

// The question, then answers until one is accepted. The question and the texts below are
// in code page 866.
int16_t ask_integer(const char* question, int16_t least, int16_t most);
float ask_real(const char* question);
// Reads a pair "x y" after no question; a refused pair gets the complaint and `retry`.
void ask_point(const char* retry, float& x, float& y);
// Writes the complaint and drops the rest of the input line; the caller asks again.
void refuse_answer(const char* complaint);
