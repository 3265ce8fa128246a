#include "bench/table.h"

#include <cmath>
#include <cstdio>

const std::vector<std::string> peer_columns = {"textbook", "cairo", "sdl2", "floor", "none"};

namespace {

std::string format(const char* f, double a, double b = 0) {
    char text[96];
    std::snprintf(text, sizeof text, f, a, b);
    return text;
}

std::string rate(double r) { return format(r < 10 ? "%.2f" : "%.0f", r); }

}  // namespace

void print_table(const median_collector& m, const std::vector<table_row>& rows) {
    std::printf("%-38s %-9s %8s", "case", "unit", "selfsim");
    for (const std::string& c : peer_columns) std::printf(" %16s", c.c_str());
    std::printf("  target\n");
    for (const table_row& r : rows) {
        const double ours = m.median_seconds(r.ours);
        std::printf("%-38s %-9s %8s", r.label.c_str(), r.unit.c_str(),
                    std::isnan(ours) ? "failed" : rate(r.items / ours / 1e6).c_str());
        std::string target;
        bool met = !std::isnan(ours);
        const auto aim = [&](bool ok, const std::string& what) {
            met &= ok;
            target += (target.empty() ? "" : ", ") + what;
        };
        for (const std::string& c : peer_columns) {
            std::string cell;
            for (const peer_case& p : r.peers) {
                if (p.column != c) continue;
                const double s =
                    p.counter.empty() ? m.median_seconds(p.benchmark) : m.median_counter(p.benchmark, p.counter);
                if (std::isnan(s)) {
                    cell = "failed";
                    met = false;
                    continue;
                }
                if (c == "floor" || c == "none") {
                    const double added = (p.counter.empty() ? ours / s : m.median_ratio(p.benchmark, p.counter)) - 1;
                    cell = rate(r.items / s / 1e6) + format(" %+5.0f%%", added * 100);
                    if (r.most_added > 0)
                        aim(added <= r.most_added, std::string(c == "floor" ? "drawing" : "window") +
                                                       format(" %+.0f%% <= +%.0f%%", added * 100, r.most_added * 100));
                    if (r.most_floor_ns > 0) {
                        const double ns = s / r.items * 1e9;
                        aim(ns <= r.most_floor_ns, format("floor %.1f ns/line <= %.0f", ns, r.most_floor_ns));
                    }
                } else {
                    const double ratio = s / ours;
                    cell = rate(r.items / s / 1e6) + format(ratio < 100 ? " %5.1fx" : " %5.0fx", ratio);
                    if (p.least_ratio > 0) aim(ratio >= p.least_ratio, format(">= %.1fx ", p.least_ratio) + c);
                }
            }
            std::printf(" %16s", cell.c_str());
        }
        if (r.most_ms > 0) aim(ours * 1e3 <= r.most_ms, format("%.1f ms <= %.0f ms", ours * 1e3, r.most_ms));
        if (r.most_first_frame_ms > 0) {
            const double ms = m.median_counter(r.ours, "first_frame_seconds") * 1e3;
            aim(ms <= r.most_first_frame_ms, format("first frame %.0f ms <= %.0f ms", ms, r.most_first_frame_ms));
        }
        std::printf("  %s%s\n", target.empty() ? "" : (met ? "met: " : "MISSED: "), target.c_str());
        for (const std::string& name : [&] {
                 std::vector<std::string> names = {r.ours};
                 for (const peer_case& p : r.peers) names.push_back(p.benchmark);
                 return names;
             }())
            if (!m.error(name).empty()) std::printf("    %s: %s\n", name.c_str(), m.error(name).c_str());
    }
}
