/*
 * Gathers the repetitions that the benchmark library reports and reduces them to medians on
 * request. ReportRuns fills two maps keyed by function name, one of results and one of error
 * messages. The median queries read both through one template and differ only in the figure they
 * take from a repetition.
 */
#include "bench/medians.h"

#include <algorithm>
#include <cmath>

void median_collector::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        // Aggregate rows, such as a mean, would otherwise count as further repetitions.
        if (run.run_type != Run::RT_Iteration) continue;
        const std::string& name = run.run_name.function_name;
        if (run.error_occurred) {
            errors_[name] = run.error_message;
            continue;
        }
        const bool manual = run.run_name.time_type == "manual_time";
        // The accumulated time spans all iterations: 2 s over 1000 iterations is kept as 0.002.
        repetition r{(manual ? run.real_accumulated_time : run.cpu_accumulated_time) / double(run.iterations), {}};
        for (const auto& [counter, c] : run.counters) r.counters[counter] = c.value;
        runs_[name].push_back(r);
    }
}

template <class value>
double median_collector::median_of(const std::string& name, value v) const {
    const auto found = runs_.find(name);
    // One failed repetition voids the whole benchmark, even if others succeeded. A found entry
    // holds at least one repetition, so s is not empty below.
    if (found == runs_.end() || errors_.count(name)) return NAN;
    std::vector<double> s;
    for (const repetition& r : found->second) s.push_back(v(r));
    std::sort(s.begin(), s.end());
    const size_t n = s.size();
    // An even count averages the middle two: 1, 2, 4, 9 gives 3.
    return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
}

double median_collector::median_seconds(const std::string& name) const {
    return median_of(name, [](const repetition& r) { return r.seconds; });
}

double median_collector::median_counter(const std::string& name, const std::string& counter) const {
    return median_of(name, [&](const repetition& r) { return r.counters.at(counter); });
}

double median_collector::median_ratio(const std::string& name, const std::string& counter, double less) const {
    return median_of(name, [&](const repetition& r) { return (r.seconds - less) / r.counters.at(counter); });
}

std::string median_collector::error(const std::string& name) const {
    const auto found = errors_.find(name);
    return found == errors_.end() ? (runs_.count(name) ? "" : "did not run") : found->second;
}
