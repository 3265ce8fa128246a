#include "bench/medians.h"

#include <algorithm>
#include <cmath>

void median_collector::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.run_type != Run::RT_Iteration) continue;
        const std::string& name = run.run_name.function_name;
        if (run.error_occurred) {
            errors_[name] = run.error_message;
            continue;
        }
        const bool manual = run.run_name.time_type == "manual_time";
        const double total = manual ? run.real_accumulated_time : run.cpu_accumulated_time;
        seconds_[name].push_back(total / double(run.iterations));
    }
}

double median_collector::median_seconds(const std::string& name) const {
    const auto found = seconds_.find(name);
    if (found == seconds_.end() || errors_.count(name)) return NAN;
    std::vector<double> s = found->second;
    std::sort(s.begin(), s.end());
    const size_t n = s.size();
    return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
}

std::string median_collector::error(const std::string& name) const {
    const auto found = errors_.find(name);
    return found == errors_.end() ? (seconds_.count(name) ? "" : "did not run") : found->second;
}

int median_collector::repetitions(const std::string& name) const {
    const auto found = seconds_.find(name);
    return found == seconds_.end() ? 0 : int(found->second.size());
}
