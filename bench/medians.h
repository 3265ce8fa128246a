#pragma once
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// A reporter that prints nothing and keeps, for each benchmark, the median over its
// repetitions of the seconds one iteration took: CPU time of the benchmark's thread, or
// the manual time where the benchmark measures its own (whole programs).
class median_collector : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override;

    // NaN when the benchmark failed or did not run; then error() says why.
    double median_seconds(const std::string& name) const;
    std::string error(const std::string& name) const;
    int repetitions(const std::string& name) const;

private:
    std::map<std::string, std::vector<double>> seconds_;
    std::map<std::string, std::string> errors_;
};
