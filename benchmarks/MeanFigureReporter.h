#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>

/** The console table, plus one figure per benchmark kept for a summary printed after it.
    With --benchmark_repetitions the mean stands for the repetitions. */
class MeanFigureReporter final : public benchmark::ConsoleReporter
{
public:
    using FigureOf = std::function<bool (const Run&, double& figure)>;

    explicit MeanFigureReporter (FigureOf figureOfRun) : figureOf (std::move (figureOfRun)) {}

    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
            if (double figure = 0.0; (run.aggregate_name.empty() || run.aggregate_name == "mean") && figureOf (run, figure))
                figures[run.run_name.str()] = figure;
    }

    /** The figure of a benchmark by its run name, 0 when it did not run. */
    double find (const std::string& name) const
    {
        const auto found = figures.find (name);
        return found != figures.end() ? found->second : 0.0;
    }

private:
    FigureOf figureOf;
    std::map<std::string, double> figures;
};
