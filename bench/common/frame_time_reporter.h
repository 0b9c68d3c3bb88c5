// The console reporter that also keeps one time per benchmark, so a benchmark program can print
// ratios against a reference measured in the same run once every benchmark has finished.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

class CFrameTimeReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // One time per benchmark: its median over repetitions, else its last run.
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                m_seconds[name] = run.GetAdjustedRealTime();
                m_fromMedian[name] = true;
            } else if (run.run_type == Run::RT_Iteration && !m_fromMedian[name]) {
                m_seconds[name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

  protected:
    // The time per iteration of the benchmark `name` (in the reporter's time unit), if it ran.
    std::optional<double> FrameTime(const std::string& name) const {
        const auto it = m_seconds.find(name);
        if (it == m_seconds.end()) return std::nullopt;
        return it->second;
    }

  private:
    std::map<std::string, double> m_seconds;
    std::map<std::string, bool> m_fromMedian;
};
