// The benchmark's own main: the usual one, plus a closing note on the console that puts our card
// load beside its yardsticks as ratios of the same run, and an exit status of 1 when a benchmark
// failed (the reference check among them), so that a script or a test can rely on it.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

struct Comparison {
    const char* subject;
    const char* yardstick;
    const char* text;
    double goal; // the most the ratio should be; 0 when there is none
};

constexpr Comparison kComparisons[] = {
    {"BM_LoadFullCard", "BM_ReferenceDecode", "load / reference decoder", 1.5},
    {"BM_LoadFullCard", "BM_ReadFileIntoBuffer", "load / plain read", 0.0},
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                m_failed = true;
                continue;
            }
            // The median of the repetitions when there are some, else the one measurement.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (median || single) {
                m_seconds[run.run_name.str()] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::ostream& out = GetOutputStream();
        bool header = false;
        for (const Comparison& c : kComparisons) {
            const auto subject = m_seconds.find(c.subject);
            const auto yardstick = m_seconds.find(c.yardstick);
            if (subject == m_seconds.end() || yardstick == m_seconds.end() ||
                yardstick->second <= 0) {
                continue;
            }
            if (!header) {
                out << "\nRatios of real time in this run:\n";
                header = true;
            }
            const double ratio = subject->second / yardstick->second;
            char line[128];
            std::snprintf(line, sizeof line, "  %-26s %6.2f x", c.text, ratio);
            out << line;
            if (c.goal > 0) {
                std::snprintf(line, sizeof line, "   (goal: at most %.1f x, %s)", c.goal,
                              ratio <= c.goal ? "met" : "not met");
                out << line;
            }
            out << "\n";
        }
        out.flush();
    }

    bool Failed() const { return m_failed; }

private:
    std::map<std::string, double> m_seconds;
    bool m_failed = false;
};

// The note only makes sense beside the console table; any other format keeps the library's
// own reporter untouched.
bool ConsoleFormat(int argc, char** argv) {
    constexpr std::string_view flag = "--benchmark_format=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.substr(0, flag.size()) == flag && arg.substr(flag.size()) != "console") {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const bool console = ConsoleFormat(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    if (!console) {
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }
    RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                 : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.Failed() ? 1 : 0;
}
