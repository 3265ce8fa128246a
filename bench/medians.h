#pragma once
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// A reporter that prints nothing and keeps, for each benchmark, the seconds one iteration
// took in each repetition (CPU time of the benchmark's thread, or the manual time where the
// benchmark measures its own: whole programs) and its counters; then gives their medians.
class median_collector : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override;

    // Each is NaN when the benchmark failed or did not run; then error() says why.
    double median_seconds(const std::string& name) const;
    double median_counter(const std::string& name, const std::string& counter) const;
    // The median over repetitions of (seconds - less) / counter: a ratio taken in the same
    // repetition.
    double median_ratio(const std::string& name, const std::string& counter, double less = 0) const;
    std::string error(const std::string& name) const;

private:
    struct repetition {
        double seconds;
        std::map<std::string, double> counters;
    };
    template <class value>
    double median_of(const std::string& name, value v) const;

    std::map<std::string, std::vector<repetition>> runs_;
    std::map<std::string, std::string> errors_;
};
