#pragma once

#include "FuzzInputs.h"
#include "StateChecks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
 #define TORVANEL_FUZZ_HAS_SANITIZER 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define TORVANEL_FUZZ_HAS_SANITIZER 1
 #endif
#endif

#if TORVANEL_FUZZ_HAS_SANITIZER
 #include <sanitizer/common_interface_defs.h>
#endif

/** Names the input that was running when the process ends: aborts when one input runs far
    longer than any should, so that a hang shows its reproducer instead of running into the
    test timeout, and prints it after a sanitizer report. */
class HangWatchdog
{
public:
    HangWatchdog() : thread ([this] { watch(); })
    {
       #if TORVANEL_FUZZ_HAS_SANITIZER
        // A sanitizer report ends the process before the test can name the input.
        active = this;
        __sanitizer_set_death_callback ([] { if (active != nullptr) active->printCurrent ("sanitizer report"); });
       #endif
    }

    ~HangWatchdog()
    {
       #if TORVANEL_FUZZ_HAS_SANITIZER
        active = nullptr;
       #endif

        {
            const std::lock_guard lock (mutex);
            stopping = true;
        }

        wakeUp.notify_one();
        thread.join();
    }

    void begin (const void* input, size_t size, const std::string& what)
    {
        const std::lock_guard lock (mutex);
        if (input != nullptr)
            current.assign (static_cast<const char*> (input), size);
        else
            current.clear();

        description = what;
        started = std::chrono::steady_clock::now();
        busy = true;
    }

    void end()
    {
        const std::lock_guard lock (mutex);
        busy = false;
    }

private:
    // Without the lock: the process is about to end and the fuzzing thread is stopped in it.
    void printCurrent (const char* cause) const
    {
        std::fprintf (stderr, "%s during %s: %s\n", cause, description.c_str(),
                      toEscapedLiteral (current.data(), current.size(), 1 << 20).c_str());
    }

    void watch()
    {
        std::unique_lock lock (mutex);

        while (! stopping)
        {
            wakeUp.wait_for (lock, std::chrono::seconds (1));

            if (busy && std::chrono::steady_clock::now() - started > hangLimit)
            {
                printCurrent ("No return in time");
                std::abort();
            }
        }
    }

   #if TORVANEL_FUZZ_HAS_SANITIZER
    // Instrumented code runs several times slower; a hang still never returns.
    static constexpr std::chrono::seconds hangLimit { 60 };
   #else
    static constexpr std::chrono::seconds hangLimit { 10 };
   #endif

    std::mutex mutex;
    std::condition_variable wakeUp;
    std::string current, description;
    std::chrono::steady_clock::time_point started;
    bool busy = false, stopping = false;
    std::thread thread;

   #if TORVANEL_FUZZ_HAS_SANITIZER
    static inline HangWatchdog* active = nullptr;
   #endif
};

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
