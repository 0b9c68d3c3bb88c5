// A console reporter that also prints, after all runs, each benchmark's time relative to the
// reference benchmark registered with it (1.00 = as fast; 0.50 = twice as fast).
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Declares that `name` is to be compared with `reference` (both full benchmark names).
    void Compare(const std::string& name, const std::string& reference);
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

  private:
    std::map<std::string, double> seconds_;
    std::vector<std::pair<std::string, std::string>> pairs_;
};
