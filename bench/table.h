#pragma once
#include <string>
#include <utility>
#include <vector>

#include "bench/medians.h"

// A peer's case beside ours, and the least ratio (our rate / the peer's) we aim for. The
// floor of a whole program is measured in our case's own repetitions, as its counter.
struct peer_case {
    peer_case(std::string column, std::string benchmark, double least_ratio = 0, std::string counter = "")
        : column(std::move(column)),
          benchmark(std::move(benchmark)),
          least_ratio(least_ratio),
          counter(std::move(counter)) {}
    std::string column, benchmark;
    double least_ratio;  // 0: no target
    std::string counter;  // the peer's seconds in our case's repetitions, if not empty
};

// One line of the table: a workload, our case and the peers' cases on it.
struct table_row {
    std::string label, unit;
    double items;  // lines or pixels an iteration; rates are in millions a second
    std::string ours;
    std::vector<peer_case> peers;
    double most_ms = 0;  // a bound on our median time
    // Whole programs: the most time that drawing adds to the floor, or the window to a run
    // with no screen, as a share; the most floor time a line; the latest first frame.
    double most_added = 0;
    double most_floor_ns = 0;
    double most_first_frame_ms = 0;
};

// The columns, in order. "floor" is a whole program's recursion and mapping over a line
// that does nothing; "none" the program with no screen, beside the same in a window.
extern const std::vector<std::string> peer_columns;

// Prints the table to standard output: rates, ratios, and each row's target met or missed.
void print_table(const median_collector& medians, const std::vector<table_row>& rows);
