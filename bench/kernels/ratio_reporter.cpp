#include "ratio_reporter.h"

#include <cstdio>

void RatioReporter::Compare(const std::string& name, const std::string& reference) {
    pairs_.emplace_back(name, reference);
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
            seconds_[run.run_name.function_name] =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }
}

void RatioReporter::Finalize() {
    ConsoleReporter::Finalize();
    std::printf("\n%-52s %-40s %s\n", "benchmark", "reference", "time / reference");
    for (const auto& [name, reference] : pairs_) {
        const auto a = seconds_.find(name), b = seconds_.find(reference);
        if (a == seconds_.end() || b == seconds_.end()) continue;  // filtered out
        std::printf("%-52s %-40s %.2f\n", name.c_str(), reference.c_str(), a->second / b->second);
    }
}
