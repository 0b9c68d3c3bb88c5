/*
 * Collects each run's real time in seconds per benchmark function name as ReportRuns receives it.
 * Finalize then prints the console's own summary, followed by one ratio line for each pair
 * registered through Compare. A pair is skipped when either name has no stored time. Consecutive
 * pairs whose names differ before the last slash are separated by a blank line.
 */
#include "ratio_reporter.h"

#include <cstdio>

namespace {

// "12.3 us": three significant figures in the unit that suits.
std::string FormatTime(double seconds) {
    const char* unit = "s";
    double value = seconds;
    if (seconds < 1e-6) {
        value = seconds * 1e9;
        unit = "ns";
    } else if (seconds < 1e-3) {
        value = seconds * 1e6;
        unit = "us";
    } else if (seconds < 1.0) {
        value = seconds * 1e3;
        unit = "ms";
    }
    char text[32];
    // Two decimals below 10, one below 100, none from 100 on: 12.34 us prints "12.3 us".
    std::snprintf(text, sizeof text, "%.*f %s", value < 10 ? 2 : (value < 100 ? 1 : 0), value,
                  unit);
    return text;
}

// The reference's name without the group it shares with `name` ("memcpy" for
// "Copy/hot/row720x576/memcpy" next to "Copy/hot/row720x576/CopyRowFast").
std::string ShortReference(const std::string& name, const std::string& reference) {
    const size_t slash = reference.rfind('/');
    // The short form is used only when `name` shares the reference's text up to and including its
    // last slash; otherwise the full reference is printed.
    if (slash == std::string::npos || name.compare(0, slash + 1, reference, 0, slash + 1) != 0) {
        return reference;
    }
    return reference.substr(slash + 1);
}

}  // namespace

void RatioReporter::Compare(const std::string& name, const std::string& reference) {
    pairs_.emplace_back(name, reference);
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // With repetitions the mean (reported after the single runs) is the value kept.
        const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
        if ((run.run_type == Run::RT_Iteration && run.iterations > 0) || mean) {
            // A later run with the same name overwrites the earlier one, so the mean wins.
            // Dividing by the unit's multiplier converts the adjusted time to seconds.
            seconds_[run.run_name.function_name] =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }
}

void RatioReporter::Finalize() {
    ConsoleReporter::Finalize();
    std::printf(
        "\nratio = time / reference time, same run (below 1.00: faster than the reference)\n");
    std::printf("%-44s %10s   %-12s %10s   %s\n", "benchmark", "time", "reference", "time",
                "ratio");
    std::string group;
    for (const auto& [name, reference] : pairs_) {
        const auto a = seconds_.find(name), b = seconds_.find(reference);
        if (a == seconds_.end() || b == seconds_.end()) continue;  // filtered out
        const std::string nameGroup = name.substr(0, name.rfind('/'));
        // Blank line only between groups, never before the first.
        if (nameGroup != group && !group.empty()) std::printf("\n");
        group = nameGroup;
        // Ratio is name's time over the reference's: 6 us against 12 us prints 0.50.
        std::printf("%-44s %10s   %-12s %10s   %5.2f\n", name.c_str(),
                    FormatTime(a->second).c_str(), ShortReference(name, reference).c_str(),
                    FormatTime(b->second).c_str(), a->second / b->second);
    }
}
