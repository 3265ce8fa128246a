#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "bench/medians.h"

// A peer's case beside ours. The floor of a whole program is measured in our case's own
// repetitions, as its counter.
struct peer_case {
    std::string column, benchmark;
    std::string counter = "";  // the peer's seconds in our case's repetitions, if not empty
};

// One line of a table: a workload, our case and the peers' cases on it.
struct table_row {
    std::string label, unit;
    double items;  // lines or pixels an iteration; rates are in millions a second
    std::string ours;
    std::vector<peer_case> peers;
};

// The columns, in order. "floor" is a whole program's recursion and mapping over a line
// that does nothing; "none" the program with no screen, beside the same in a window.
extern const std::vector<std::string> peer_columns;

// The rows as a Markdown table, with the peer columns that some row fills: our rate; a
// peer's rate and ours / its; the floor's or none's rate and the time that drawing, or the
// window, adds to it. A case that failed says so, with its reason under the table.
std::string markdown_table(const median_collector& medians, const std::vector<table_row>& rows);

// A Markdown table of cells given as text, the first row its heading.
std::string markdown_table(const std::vector<std::vector<std::string>>& cells);

// printf's formatting of numbers into a string.
template <class... numbers>
std::string format(const char* f, numbers... n) {
    char text[240];
    std::snprintf(text, sizeof text, f, n...);
    return text;
}
