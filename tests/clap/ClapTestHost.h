#pragma once

#include "ClapScenarios.h"

#include <clap/entry.h>
#include <clap/events.h>
#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>
#include <clap/stream.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

/*  A small CLAP host: it loads the built module with dlopen and offers the main-thread
    extensions a desktop host offers (params, gui, state, timer-support, posix-fd-support),
    recording what the plug-in asks of it. It links no JUCE of its own.
*/
namespace claptest
{
// posix-fd-support is newer than the packaged headers; the host side is all this test needs.
struct HostPosixFdSupport
{
    bool (*register_fd) (const clap_host_t*, int fd, uint32_t flags);
    bool (*modify_fd) (const clap_host_t*, int fd, uint32_t flags);
    bool (*unregister_fd) (const clap_host_t*, int fd);
};

struct PluginPosixFdSupport
{
    void (*on_fd) (const clap_plugin_t*, int fd, uint32_t flags);
};

/** The module, loaded once for the whole test run. */
struct Module
{
    static Module& get();
    static void unload();

    void* handle = nullptr;
    const clap_plugin_entry* entry = nullptr;
    const clap_plugin_factory* factory = nullptr;
    std::string error;
};

/** The plug-in's parameter id for a text identifier: JUCE's string hash without the top bit. */
clap_id parameterId (const char* textId);

class TestHost
{
public:
    explicit TestHost (bool offersMainLoop = true);
    ~TestHost();

    /** Creates and initialises the plug-in; null on failure. */
    const clap_plugin* create();
    void destroy();

    template <typename Extension>
    const Extension* get (const char* id) const
    {
        return plugin != nullptr ? static_cast<const Extension*> (plugin->get_extension (plugin, id)) : nullptr;
    }

    /** Runs the main loop of every live host for a while: ready descriptors and due timers. */
    static void pumpAll (int milliseconds);

    const clap_plugin* plugin = nullptr;
    clap_host host {};

    int flushRequests = 0;
    std::vector<uint32_t> rescans;
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;
    std::set<int> fds;
    std::map<clap_id, uint32_t> timers;
    int fdRegistrations = 0;

private:
    static const void* getExtension (const clap_host* host, const char* id);
    static TestHost& from (const clap_host* h) { return *static_cast<TestHost*> (h->host_data); }

    bool offersMainLoop;
    clap_id nextTimerId = 1;
    std::map<clap_id, std::chrono::steady_clock::time_point> timerDue;
};

/** Parameter value events, in the order they are added. */
class InputEvents
{
public:
    InputEvents();
    void add (clap_id id, double value, uint32_t time);
    void clear() { events.clear(); }
    const clap_input_events* list() const { return &inputList; }

private:
    std::vector<clap_event_param_value> events;
    clap_input_events inputList {};
};

class OutputEvents
{
public:
    struct Recorded
    {
        uint16_t type;
        clap_id id;
        double value;
    };

    OutputEvents();
    const clap_output_events* list() const { return &outputList; }
    std::vector<Recorded> recorded;

private:
    clap_output_events outputList {};
};

/** Streams that move at most maxChunk bytes per call, as real hosts' streams may. */
struct OutStream
{
    explicit OutStream (size_t maxChunk = 1u << 20);
    std::vector<uint8_t> data;
    size_t maxChunk;
    clap_ostream stream {};
};

struct InStream
{
    InStream (std::vector<uint8_t> bytes, size_t maxChunk = 1u << 20);
    std::vector<uint8_t> data;
    size_t position = 0;
    size_t maxChunk;
    clap_istream stream {};
};

/** Sets each change through params.flush, as a host does while the plug-in is inactive. */
bool flushSettings (TestHost& host, const std::vector<clapscenario::Change>& changes);

struct RenderOptions
{
    bool inPlace = false;           // one buffer for input and output, as in-place hosts do
    int blocksBeforeReset = 0;      // run this many blocks first, then reset the plug-in
};

/** Activates, renders the scenario's test signal in blocks with its automation, deactivates. */
std::optional<clapscenario::Samples> render (TestHost& host, const clapscenario::Scenario& scenario, RenderOptions options = {});

/** Output of the processor driven directly (the reference renderer), cached per scenario. */
std::optional<clapscenario::Samples> renderReference (const clapscenario::Scenario& scenario, std::string& error);

/** Number of open file descriptors of this process. */
int countOpenFds();

/** Runs a program with this process's environment and says how it ended: "exit status N",
    "signal N", or, when it has not ended after the watchdog's time and had to be killed,
    "hung". The watchdog only stops a hang; it measures nothing. */
std::string runToEnd (std::vector<std::string> arguments, int watchdogSeconds);
} // namespace claptest
