#pragma once

#include "FuzzInputs.h"
#include "HangWatchdog.h"
#include "StateChecks.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

/**
    Runs many inputs through one StateChecker. A broken invariant is reported with the input
    that broke it (by default the first two of each kind), and the checker then starts afresh
    so that one fault neither floods the log nor hides others.
*/
class FuzzRun
{
public:
    explicit FuzzRun (int reportsPerKindToUse = 2)
        : checker (std::make_unique<StateChecker>()), reportsPerKind (reportsPerKindToUse)
    {
    }

    ~FuzzRun()
    {
        std::string summary;

        for (const auto& [kind, count] : failures)
            summary += "\n  " + std::to_string (count) + " x " + kind;

        EXPECT_TRUE (failures.empty()) << "broken invariants in " << inputs << " inputs:" << summary;
    }

    StateChecker& get() { return *checker; }

    /** Restores from an allocation of exactly the input's size, so that reading past it is caught under ASan. */
    void restore (const Bytes& input) { restore (input, (int) input.size()); }

    void restore (const Bytes& input, int sizeInBytes, bool cutBeforeRootEnd = false)
    {
        const auto exact = std::make_unique<std::uint8_t[]> (input.size());
        std::copy (input.begin(), input.end(), exact.get());
        const auto what = "restoring " + std::to_string (sizeInBytes) + " bytes";
        watchdog.begin (input.data(), input.size(), "input " + std::to_string (inputs) + ", " + what);
        const auto failure = catchingExceptions ([&] { return checker->restoreAndCheck (exact.get(), sizeInBytes, cutBeforeRootEnd); });
        watchdog.end();
        check (failure, input.data(), input.size(), what);
    }

    /** Runs one step under the watchdog and reports its failure with the input. */
    template <typename Step>
    void run (const void* input, size_t inputSize, const std::string& what, Step&& step)
    {
        watchdog.begin (input, inputSize, "input " + std::to_string (inputs) + ", " + what);
        const auto failure = catchingExceptions ([&] { return std::string (step (*checker)); });
        watchdog.end();
        check (failure, input, inputSize, what);
    }

    /** Reports a non-empty failure with the input that caused it. */
    void check (const std::string& failure, const void* input, size_t inputSize, const std::string& what)
    {
        ++inputs;

        if (failure.empty())
            return;

        auto& count = failures[failure.substr (0, failure.find (':'))];

        if (++count <= reportsPerKind)
            ADD_FAILURE() << failure << "\n  after " << what << ": " << toEscapedLiteral (input, inputSize);

        checker = std::make_unique<StateChecker>();
    }

private:
    // A plug-in's state calls must not throw: the host would not expect it.
    template <typename Step>
    static std::string catchingExceptions (Step&& step)
    {
        try
        {
            return step();
        }
        catch (const std::exception& e)
        {
            return std::string ("exception escaped: ") + e.what();
        }
        catch (...)
        {
            return "exception escaped: unknown";
        }
    }

    HangWatchdog watchdog;
    std::unique_ptr<StateChecker> checker;
    const int reportsPerKind;
    std::map<std::string, int> failures;
    int inputs = 0;
};
