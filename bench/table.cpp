/*
 * Turns the medians of the bench's cases into Markdown text. The row form first finds which peer
 * columns are in use, then fills a grid of text cells row by row and hands it to the cell form,
 * which adds the pipes and the rule under the heading. A NaN median marks a failed case; its
 * reason is gathered aside while the cells are filled and follows the finished table.
 */
#include "bench/table.h"

#include <cmath>

const std::vector<std::string> peer_columns = {"textbook", "cairo", "sdl2", "floor", "none"};

namespace {

// May return a pointer into `column` itself, so the result is good only as long as the argument
// lives.
const char* column_heading(const std::string& column) {
    if (column == "cairo") return "Cairo";
    if (column == "sdl2") return "SDL2";
    if (column == "none") return "no screen";
    return column.c_str();
}

// Small rates keep two decimals: 3.14159 gives "3.14", 42.7 gives "43".
std::string rate(double r) { return format(r < 10 ? "%.2f" : "%.0f", r); }

}  // namespace

std::string markdown_table(const std::vector<std::vector<std::string>>& cells) {
    std::string text;
    for (size_t row = 0; row < cells.size(); ++row) {
        for (const std::string& cell : cells[row]) text += "| " + cell + " ";
        text += "|\n";
        // The rule takes its width from the heading row; shorter rows are not padded.
        if (row == 0) {
            for (size_t i = 0; i < cells[0].size(); ++i) text += "|---";
            text += "|\n";
        }
    }
    return text;
}

std::string markdown_table(const median_collector& m, const std::vector<table_row>& rows) {
    // Equal names are pushed one after another, so comparing with the last column is enough to
    // keep duplicates out.
    std::vector<std::string> columns;
    for (const std::string& c : peer_columns)
        for (const table_row& r : rows)
            for (const peer_case& p : r.peers)
                if (p.column == c && (columns.empty() || columns.back() != c)) columns.push_back(c);
    std::vector<std::vector<std::string>> cells = {{"workload", "unit", "selfsim"}};
    for (const std::string& c : columns) cells[0].push_back(column_heading(c));
    std::string failures;
    // Notes the reason as a side effect and returns the cell's text, so it must be called once for
    // each cell that shows a failure.
    const auto failed = [&](const std::string& name) {
        failures += "\n" + name + " failed: " + m.error(name) + "\n";
        return std::string("failed");
    };
    for (const table_row& r : rows) {
        const double ours = m.median_seconds(r.ours);
        // 2,000,000 items in 0.5 s give 2e6 / 0.5 / 1e6 = "4.00".
        cells.push_back({r.label, r.unit, std::isnan(ours) ? failed(r.ours) : rate(r.items / ours / 1e6)});
        for (const std::string& c : columns) {
            std::string cell;
            for (const peer_case& p : r.peers) {
                if (p.column != c) continue;
                const double s =
                    p.counter.empty() ? m.median_seconds(p.benchmark) : m.median_counter(p.benchmark, p.counter);
                // When our own case failed there is nothing to compare with, so the peer's cell
                // stays empty unless the peer failed too.
                if (std::isnan(s) || std::isnan(ours)) {
                    cell = std::isnan(s) ? failed(p.benchmark) : "";
                } else if (c == "floor" || c == "none") {
                    // The share of time added: ours 0.3 s over a floor of 0.2 s is a ratio of 1.5,
                    // shown as "+50 %".
                    const double added = (p.counter.empty() ? ours / s : m.median_ratio(p.benchmark, p.counter)) - 1;
                    cell = rate(r.items / s / 1e6) + format(", %+.0f %%", added * 100);
                } else {
                    // A peer that takes 0.6 s to our 0.2 s shows "3.0x": above 1, ours is faster.
                    const double ratio = s / ours;
                    cell = rate(r.items / s / 1e6) + format(ratio < 100 ? ", %.1fx" : ", %.0fx", ratio);
                }
            }
            cells.back().push_back(cell);
        }
    }
    return markdown_table(cells) + failures;
}
