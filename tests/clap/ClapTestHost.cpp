/*
 * Loads the CLAP module once for the process and hands each TestHost its own plug-in instance,
 * whose callbacks reach the host through host_data. The host offers params, gui and state support,
 * and timer and fd support only when it offers a main loop; it records the plug-in's requests in
 * its own fields, and pumpAll serves the fds and timers of every live host. Small adapters give
 * CLAP callback tables over vectors for events and state streams. render drives a created,
 * inactive plug-in through a scenario; renderReference runs the reference renderer in a child
 * process and caches its output, and the last two helpers watch child processes and open
 * descriptors.
 */
#include "ClapTestHost.h"

#include <clap/ext/audio-ports.h>

#include <dirent.h>
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

// Handed to posix_spawn so child processes inherit this process's environment.
extern char** environ;

namespace claptest
{
namespace
{
// Every TestHost registers here on construction and leaves on destruction; pumpAll walks this
// list.
std::vector<TestHost*> liveHosts;
// Null until the first get and again after unload.
Module* loadedModule = nullptr;

// Flags passed to on_fd whenever poll reports a descriptor ready.
constexpr uint32_t fdRead = 1;
} // namespace

//==============================================================================
Module& Module::get()
{
    // The first call loads the module; every later call returns the same object, even one that
    // failed to load, with its error kept and no retry.
    if (loadedModule != nullptr)
        return *loadedModule;

    loadedModule = new Module();
    auto& module = *loadedModule;
    // RTLD_NOW resolves every symbol at load time, so a missing one fails here rather than in the
    // middle of a test.
    module.handle = ::dlopen (TORVANEL_CLAP_MODULE_PATH, RTLD_LOCAL | RTLD_NOW);

    if (module.handle == nullptr)
    {
        module.error = std::string ("dlopen failed: ") + ::dlerror();
        return module;
    }

    module.entry = static_cast<const clap_plugin_entry*> (::dlsym (module.handle, "clap_entry"));

    // After a failed init, entry is cleared so that unload does not call deinit.
    if (module.entry == nullptr || ! module.entry->init (TORVANEL_CLAP_MODULE_PATH))
    {
        module.error = "no clap_entry, or its init failed";
        module.entry = nullptr;
        return module;
    }

    module.factory = static_cast<const clap_plugin_factory*> (module.entry->get_factory (CLAP_PLUGIN_FACTORY_ID));

    if (module.factory == nullptr)
        module.error = "no plug-in factory";

    return module;
}

// deinit runs before dlclose; the next get loads the module again.
void Module::unload()
{
    if (loadedModule == nullptr)
        return;

    if (loadedModule->entry != nullptr)
        loadedModule->entry->deinit();

    if (loadedModule->handle != nullptr)
        ::dlclose (loadedModule->handle);

    delete loadedModule;
    loadedModule = nullptr;
}

// Multiplies by 31 and adds each byte, wrapping modulo 2^32, then clears the top bit: "a" gives
// 97, and "ab" gives 97 * 31 + 98 = 3105.
clap_id parameterId (const char* textId)
{
    uint32_t hash = 0;

    for (auto* c = textId; *c != 0; ++c)
        hash = hash * 31u + (uint32_t) (unsigned char) *c;

    return hash & 0x7fffffffu;
}

//==============================================================================
TestHost::TestHost (bool offersMainLoopIn) : offersMainLoop (offersMainLoopIn)
{
    // host_data points back at this object, so the shared static callbacks find their host through
    // from; restart, process and callback requests are ignored.
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "Torvanel CLAP test host";
    host.vendor = "Quillmar Audio";
    host.url = "";
    host.version = "1.0";
    host.get_extension = getExtension;
    host.request_restart = [] (const clap_host*) {};
    host.request_process = [] (const clap_host*) {};
    host.request_callback = [] (const clap_host*) {};
    liveHosts.push_back (this);
}

// The plug-in is destroyed before the host leaves the live list.
TestHost::~TestHost()
{
    destroy();
    liveHosts.erase (std::remove (liveHosts.begin(), liveHosts.end(), this), liveHosts.end());
}

// Always creates the factory's first plug-in; one whose init fails is destroyed, and null is
// returned.
const clap_plugin* TestHost::create()
{
    auto& module = Module::get();

    if (module.factory == nullptr)
        return nullptr;

    const auto* descriptor = module.factory->get_plugin_descriptor (module.factory, 0);

    if (descriptor == nullptr)
        return nullptr;

    plugin = module.factory->create_plugin (module.factory, &host, descriptor->id);

    if (plugin != nullptr && ! plugin->init (plugin))
    {
        plugin->destroy (plugin);
        plugin = nullptr;
    }

    return plugin;
}

// Clearing plugin makes a second call harmless.
void TestHost::destroy()
{
    if (plugin != nullptr)
        plugin->destroy (plugin);

    plugin = nullptr;
}

// The tables are static and shared by all hosts; each callback finds its own host through from, so
// what it records lands in the right object.
const void* TestHost::getExtension (const clap_host* h, const char* id)
{
    // Rescan flags are kept in order and flush requests counted; clear requests are ignored.
    static const clap_host_params params {
        [] (const clap_host* hh, clap_param_rescan_flags flags) { from (hh).rescans.push_back (flags); },
        [] (const clap_host*, clap_id, clap_param_clear_flags) {},
        [] (const clap_host* hh) { ++from (hh).flushRequests; },
    };

    // Resize requests are recorded and always accepted, as are the other requests.
    static const clap_host_gui gui {
        [] (const clap_host*) {},
        [] (const clap_host* hh, uint32_t width, uint32_t height)
        {
            from (hh).resizeRequests.emplace_back (width, height);
            return true;
        },
        [] (const clap_host*) { return true; },
        [] (const clap_host*) { return true; },
        [] (const clap_host*, bool) {},
    };

    static const clap_host_state state { [] (const clap_host*) {} };

    // Ids come from nextTimerId, a period of 0 becomes 1 ms, and the first due time is now, so a
    // new timer fires on the next pump; unregistering an unknown id returns false.
    static const clap_host_timer_support timers {
        [] (const clap_host* hh, uint32_t periodMs, clap_id* timerId)
        {
            auto& self = from (hh);
            *timerId = self.nextTimerId++;
            self.timers[*timerId] = std::max<uint32_t> (periodMs, 1);
            self.timerDue[*timerId] = std::chrono::steady_clock::now();
            return true;
        },
        [] (const clap_host* hh, clap_id timerId)
        {
            auto& self = from (hh);
            self.timerDue.erase (timerId);
            return self.timers.erase (timerId) == 1;
        },
    };

    // Registering an fd twice returns false but still counts as a registration; modify only checks
    // that the fd is known and ignores the flags.
    static const HostPosixFdSupport fdSupport {
        [] (const clap_host* hh, int fd, uint32_t)
        {
            auto& self = from (hh);
            ++self.fdRegistrations;
            return self.fds.insert (fd).second;
        },
        [] (const clap_host* hh, int fd, uint32_t) { return from (hh).fds.count (fd) == 1; },
        [] (const clap_host* hh, int fd) { return from (hh).fds.erase (fd) == 1; },
    };

    const auto& self = from (h);
    // A null id compares as empty and matches no extension.
    const std::string wanted (id != nullptr ? id : "");

    if (wanted == CLAP_EXT_PARAMS) return &params;
    if (wanted == CLAP_EXT_GUI)    return &gui;
    if (wanted == CLAP_EXT_STATE)  return &state;

    // A host without a main loop hides timer and fd support, so the plug-in has to manage without
    // either.
    if (self.offersMainLoop)
    {
        if (wanted == CLAP_EXT_TIMER_SUPPORT)   return &timers;
        if (wanted == "clap.posix-fd-support") return &fdSupport;
    }

    return nullptr;
}

// Repeats until the time is up: poll every fd of every live host for at most 2 ms, call on_fd for
// the ready ones, then fire the due timers; with 0 milliseconds the loop ends before doing
// anything.
void TestHost::pumpAll (int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);

    for (;;)
    {
        // Rebuilt on every pass, because callbacks may register or drop descriptors.
        std::vector<pollfd> pfds;
        std::vector<TestHost*> owners;

        for (auto* h : liveHosts)
        {
            for (auto fd : h->fds)
            {
                pfds.push_back ({ fd, POLLIN, 0 });
                owners.push_back (h);
            }
        }

        const auto now = std::chrono::steady_clock::now();

        if (now >= end)
            break;

        // Waiting at most 2 ms keeps timers checked often even when no fd ever becomes ready.
        const auto left = (int) std::chrono::duration_cast<std::chrono::milliseconds> (end - now).count();
        ::poll (pfds.data(), (nfds_t) pfds.size(), std::min (left, 2));

        // Errors and hang-ups are also passed on as a read, since poll reports them in revents.
        for (size_t i = 0; i < pfds.size(); ++i)
        {
            if ((pfds[i].revents & (POLLIN | POLLERR | POLLHUP)) == 0)
                continue;

            // A callback may have unregistered it meanwhile.
            auto* owner = owners[i];

            if (std::find (liveHosts.begin(), liveHosts.end(), owner) == liveHosts.end() || owner->fds.count (pfds[i].fd) == 0)
                continue;

            if (auto* fdExtension = owner->get<PluginPosixFdSupport> ("clap.posix-fd-support"))
                fdExtension->on_fd (owner->plugin, pfds[i].fd, fdRead);
        }

        const auto afterFds = std::chrono::steady_clock::now();

        // Loops over a copy, and checks each host is still live, because a callback may create or
        // destroy hosts.
        for (auto* h : std::vector<TestHost*> (liveHosts))
        {
            if (std::find (liveHosts.begin(), liveHosts.end(), h) == liveHosts.end())
                continue;

            // Loops over a copy of the due times so on_timer may add or drop timers; a timer
            // dropped earlier in the same pass fails the count check and is skipped.
            for (auto& [timerId, due] : std::map<clap_id, std::chrono::steady_clock::time_point> (h->timerDue))
            {
                if (due > afterFds || h->timerDue.count (timerId) == 0)
                    continue;

                // The next due time counts from now, not from the missed one, so a late timer
                // fires once rather than in a burst.
                h->timerDue[timerId] = afterFds + std::chrono::milliseconds (h->timers[timerId]);

                if (auto* timerExtension = h->get<clap_plugin_timer_support> (CLAP_EXT_TIMER_SUPPORT))
                    timerExtension->on_timer (h->plugin, timerId);
            }
        }
    }
}

//==============================================================================
InputEvents::InputEvents()
{
    // The list's ctx points at this object, so it must stay where it is while the plug-in reads
    // the list.
    inputList.ctx = this;
    inputList.size = [] (const clap_input_events* list)
    {
        return (uint32_t) static_cast<const InputEvents*> (list->ctx)->events.size();
    };
    inputList.get = [] (const clap_input_events* list, uint32_t index) -> const clap_event_header*
    {
        auto& events = static_cast<const InputEvents*> (list->ctx)->events;
        // An index past the end gives null rather than reading out of range.
        return index < events.size() ? &events[index].header : nullptr;
    };
}

// Events are appended in call order with no sorting by time; note id, port, channel and key are
// -1, which CLAP reads as matching any.
void InputEvents::add (clap_id id, double value, uint32_t time)
{
    clap_event_param_value event {};
    event.header.size = sizeof (event);
    event.header.time = time;
    event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    event.header.type = CLAP_EVENT_PARAM_VALUE;
    event.param_id = id;
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    events.push_back (event);
}

// Records core parameter values and gesture begins and ends, gestures with value 0, and refuses
// every other event or any that is too small for its type.
OutputEvents::OutputEvents()
{
    outputList.ctx = this;
    outputList.try_push = [] (const clap_output_events* list, const clap_event_header* header)
    {
        auto& self = *static_cast<OutputEvents*> (list->ctx);

        if (header->space_id != CLAP_CORE_EVENT_SPACE_ID)
            return false;

        if (header->type == CLAP_EVENT_PARAM_VALUE && header->size >= sizeof (clap_event_param_value))
        {
            const auto& event = *reinterpret_cast<const clap_event_param_value*> (header);
            self.recorded.push_back ({ header->type, event.param_id, event.value });
            return true;
        }

        if ((header->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || header->type == CLAP_EVENT_PARAM_GESTURE_END)
            && header->size >= sizeof (clap_event_param_gesture))
        {
            const auto& event = *reinterpret_cast<const clap_event_param_gesture*> (header);
            self.recorded.push_back ({ header->type, event.param_id, 0.0 });
            return true;
        }

        return false;
    };
}

// Each write takes at most maxChunk bytes and returns how many it took, so a plug-in has to cope
// with short writes.
OutStream::OutStream (size_t maxChunkIn) : maxChunk (maxChunkIn)
{
    stream.ctx = this;
    stream.write = [] (const clap_ostream* s, const void* buffer, uint64_t size) -> int64_t
    {
        auto& self = *static_cast<OutStream*> (s->ctx);
        const auto n = std::min<uint64_t> (size, self.maxChunk);
        auto* bytes = static_cast<const uint8_t*> (buffer);
        self.data.insert (self.data.end(), bytes, bytes + n);
        return (int64_t) n;
    };
}

// Each read returns the smallest of the request, maxChunk and what is left, so it returns 0 at the
// end of the data.
InStream::InStream (std::vector<uint8_t> bytes, size_t maxChunkIn) : data (std::move (bytes)), maxChunk (maxChunkIn)
{
    stream.ctx = this;
    stream.read = [] (const clap_istream* s, void* buffer, uint64_t size) -> int64_t
    {
        auto& self = *static_cast<InStream*> (s->ctx);
        const auto n = std::min<uint64_t> ({ size, (uint64_t) self.maxChunk, (uint64_t) (self.data.size() - self.position) });
        // An empty vector's data() may be null, which memcpy must not get even for 0 bytes.
        if (n > 0)
            std::memcpy (buffer, self.data.data() + self.position, n);
        self.position += n;
        return (int64_t) n;
    };
}

//==============================================================================
bool flushSettings (TestHost& host, const std::vector<clapscenario::Change>& changes)
{
    // All changes go in one flush at time 0; true only when the plug-in has params support and
    // sends back no event.
    auto* params = host.get<clap_plugin_params> (CLAP_EXT_PARAMS);

    if (params == nullptr)
        return false;

    InputEvents in;

    for (const auto& change : changes)
        in.add (parameterId (change.id), change.plainValue, 0);

    OutputEvents out;
    params->flush (host.plugin, in.list(), out.list());
    return out.recorded.empty();
}

std::optional<clapscenario::Samples> render (TestHost& host, const clapscenario::Scenario& scenario, RenderOptions options)
{
    using namespace clapscenario;
    // Activates at 48 kHz with a maximum of 512 frames; when activation or start fails, nothing is
    // returned and nothing is undone.
    auto* plugin = host.plugin;

    if (! plugin->activate (plugin, sampleRate, 1, blockSize) || ! plugin->start_processing (plugin))
        return std::nullopt;

    const auto numChannels = scenario.numChannels;
    const auto input = makeTestSignal (numChannels);
    Samples output (input.size());

    std::vector<std::vector<float>> in ((size_t) numChannels, std::vector<float> (blockSize));
    std::vector<std::vector<float>> separateOut ((size_t) numChannels, std::vector<float> (blockSize));
    // With inPlace, out is the same vectors as in, so both buffers carry the same channel
    // pointers.
    auto& out = options.inPlace ? in : separateOut;
    std::vector<float*> inPointers, outPointers;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        inPointers.push_back (in[(size_t) channel].data());
        outPointers.push_back (out[(size_t) channel].data());
    }

    // Only 32-bit data is offered; the 64-bit pointer stays null and latency and constant mask
    // stay 0.
    clap_audio_buffer inputBuffer {};
    inputBuffer.data32 = inPointers.data();
    inputBuffer.channel_count = (uint32_t) numChannels;
    clap_audio_buffer outputBuffer {};
    outputBuffer.data32 = outPointers.data();
    outputBuffer.channel_count = (uint32_t) numChannels;

    InputEvents events;
    OutputEvents outEvents;
    bool ok = true;

    // Warm-up block k reads the input from block (k * 7) % 150; block 3 reads block 21, frames
    // 10752 to 11263. These blocks carry no event lists.
    for (int block = 0; block < options.blocksBeforeReset && ok; ++block)
    {
        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < blockSize; ++i)
                in[(size_t) channel][(size_t) i] = input[(size_t) (((block * 7) % 150 * blockSize + i) * numChannels + channel)];

        clap_process process {};
        process.frames_count = (uint32_t) blockSize;
        process.audio_inputs = &inputBuffer;
        process.audio_outputs = &outputBuffer;
        process.audio_inputs_count = 1;
        process.audio_outputs_count = 1;
        ok = plugin->process (plugin, &process) == CLAP_PROCESS_CONTINUE;
    }

    // Without warm-up, reset is never called.
    if (options.blocksBeforeReset > 0)
        plugin->reset (plugin);

    for (int start = 0; start < numFrames && ok; start += blockSize)
    {
        const auto length = std::min (blockSize, numFrames - start);
        // An event's time is its offset inside the block: 5 * 512 + 17 lands in the block starting
        // at 2560, at time 17.
        events.clear();

        for (const auto& change : scenario.automation)
            if (change.frame >= start && change.frame < start + length)
                events.add (parameterId (change.id), change.plainValue, (uint32_t) (change.frame - start));

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < length; ++i)
                in[(size_t) channel][(size_t) i] = input[(size_t) ((start + i) * numChannels + channel)];

        clap_process process {};
        process.steady_time = start;
        process.frames_count = (uint32_t) length;
        process.audio_inputs = &inputBuffer;
        process.audio_outputs = &outputBuffer;
        process.audio_inputs_count = 1;
        process.audio_outputs_count = 1;
        process.in_events = events.list();
        process.out_events = outEvents.list();

        // After a failed block, its output is still copied, then the loop stops.
        ok = plugin->process (plugin, &process) == CLAP_PROCESS_CONTINUE;

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < length; ++i)
                output[(size_t) ((start + i) * numChannels + channel)] = out[(size_t) channel][(size_t) i];
    }

    plugin->stop_processing (plugin);
    plugin->deactivate (plugin);

    // Host automation never comes back as if the plug-in had made it.
    if (! ok || ! outEvents.recorded.empty())
        return std::nullopt;

    return output;
}

// Results are cached by scenario name, so each name runs the renderer at most once per process.
std::optional<clapscenario::Samples> renderReference (const clapscenario::Scenario& scenario, std::string& error)
{
    static std::map<std::string, clapscenario::Samples> cache;

    if (const auto found = cache.find (scenario.name); found != cache.end())
        return found->second;

    // mkstemp replaces the X characters and creates the file; it is closed at once so the renderer
    // can write to it.
    char pathTemplate[] = "/tmp/torvanel-clap-reference-XXXXXX";
    const auto fd = ::mkstemp (pathTemplate);

    if (fd < 0)
    {
        error = "cannot make a temporary file";
        return std::nullopt;
    }

    ::close (fd);
    std::string rendererPath = TORVANEL_CLAP_REFERENCE_RENDERER_PATH;
    std::string name = scenario.name;
    char* args[] = { rendererPath.data(), name.data(), pathTemplate, nullptr };
    pid_t pid = 0;
    int status = 0;

    // A failed spawn, a signal or a nonzero exit all count as failure, and the temporary file is
    // removed.
    if (::posix_spawn (&pid, rendererPath.c_str(), nullptr, nullptr, args, environ) != 0
        || ::waitpid (pid, &status, 0) != pid || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
    {
        ::unlink (pathTemplate);
        error = "the reference renderer failed";
        return std::nullopt;
    }

    std::ifstream file (pathTemplate, std::ios::binary);
    std::vector<char> bytes ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    ::unlink (pathTemplate);

    // Bytes beyond a whole number of floats are dropped.
    clapscenario::Samples samples (bytes.size() / sizeof (float));
    if (! samples.empty())
        std::memcpy (samples.data(), bytes.data(), samples.size() * sizeof (float));
    return cache[scenario.name] = samples;
}

// Runs arguments[0] as a path, checking every 10 ms, and returns "exit status N", "signal N", "not
// started", or "hung" after killing it once watchdogSeconds pass.
std::string runToEnd (std::vector<std::string> arguments, int watchdogSeconds)
{
    std::vector<char*> argv;

    for (auto& argument : arguments)
        argv.push_back (argument.data());

    argv.push_back (nullptr);
    pid_t pid = 0;

    if (arguments.empty() || ::posix_spawn (&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return "not started";

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (watchdogSeconds);

    while (std::chrono::steady_clock::now() < deadline)
    {
        int status = 0;

        if (::waitpid (pid, &status, WNOHANG) == pid)
            return WIFEXITED (status) ? "exit status " + std::to_string (WEXITSTATUS (status))
                                      : "signal " + std::to_string (WTERMSIG (status));

        ::usleep (10000);
    }

    ::kill (pid, SIGKILL);
    ::waitpid (pid, nullptr, 0);
    return "hung";
}

// Counts every entry of /proc/self/fd, which also holds "." and ".." and the descriptor open for
// this listing, so only the difference between two calls gives a number of open descriptors; -1
// means /proc could not be read.
int countOpenFds()
{
    auto* dir = ::opendir ("/proc/self/fd");

    if (dir == nullptr)
        return -1;

    int count = 0;

    while (::readdir (dir) != nullptr)
        ++count;

    ::closedir (dir);
    return count;
}
} // namespace claptest
