#pragma once

#include "EscapedLiteral.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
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
