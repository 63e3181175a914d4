// Stands in for the audio programs around the standalone: plays the bass test signal into its
// two inputs and records its two outputs through JACK. It is two JACK clients, one with two
// outputs and one with two inputs, which the standalone's settings select as its input and
// output device: the signal then runs one way through the standalone within each JACK cycle.
//
// Usage: TorvanelJackPlayRecord <recording file> <timeout in seconds>
// Waits for the standalone to connect, lets it settle, plays the signal and the silence after
// it, and writes what came back as raw interleaved float32. Exits 0 when the whole recording
// was made and the server reported no xrun meanwhile, 3 when the server reported xruns.

#include "JackSessionSignal.h"

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr const char* signalClientName = "torvanel-test-signal";
constexpr const char* recorderClientName = "torvanel-test-recorder";

// The standalone starts its audio callback right after it connects; this leaves it ample time.
constexpr auto settleTime = std::chrono::milliseconds (250);

struct ClientCloser
{
    void operator() (jack_client_t* client) const { jack_client_close (client); }
};

using Client = std::unique_ptr<jack_client_t, ClientCloser>;

struct Session
{
    const std::vector<float> signal = jacksession::makeSignal();
    std::vector<float> recording = std::vector<float> (signal.size(), 0.0f);

    Client signalClient, recorderClient;
    jack_port_t* outputs[jacksession::numChannels] {};
    jack_port_t* inputs[jacksession::numChannels] {};

    std::atomic<bool> startRequested { false };
    std::atomic<bool> started { false };
    std::atomic<jack_nframes_t> startTime { 0 };
    std::atomic<int> recordedFrames { 0 };
    std::atomic<int> xruns { 0 };
    std::atomic<int> xrunsWhilePlaying { 0 };
    std::atomic<bool> serverGone { false };
};

/** Frames since the cycle in which playing started; both clients see the same frame times. */
int getPosition (const Session& session, jack_client_t* client)
{
    return (int) (std::int32_t) (jack_last_frame_time (client) - session.startTime.load());
}

int playSignal (jack_nframes_t numFrames, void* arg)
{
    auto& session = *static_cast<Session*> (arg);

    if (! session.started.load() && session.startRequested.load())
    {
        session.startTime.store (jack_last_frame_time (session.signalClient.get()));
        session.started.store (true);
    }

    const auto position = session.started.load() ? getPosition (session, session.signalClient.get()) : -1;

    for (int channel = 0; channel < jacksession::numChannels; ++channel)
    {
        auto* out = static_cast<float*> (jack_port_get_buffer (session.outputs[channel], numFrames));

        for (int i = 0; i < (int) numFrames; ++i)
        {
            const auto frame = position < 0 ? -1 : position + i;
            out[i] = frame >= 0 && frame < jacksession::numRecordedFrames
                         ? session.signal[(size_t) (frame * jacksession::numChannels + channel)]
                         : 0.0f;
        }
    }

    return 0;
}

int recordOutput (jack_nframes_t numFrames, void* arg)
{
    auto& session = *static_cast<Session*> (arg);

    if (! session.started.load())
        return 0;

    const auto position = getPosition (session, session.recorderClient.get());

    if (position < 0 || position >= jacksession::numRecordedFrames)
        return 0;

    const auto length = std::min ((int) numFrames, jacksession::numRecordedFrames - position);

    for (int channel = 0; channel < jacksession::numChannels; ++channel)
    {
        const auto* in = static_cast<const float*> (jack_port_get_buffer (session.inputs[channel], numFrames));

        for (int i = 0; i < length; ++i)
            session.recording[(size_t) ((position + i) * jacksession::numChannels + channel)] = in[i];
    }

    session.recordedFrames.store (position + length);
    return 0;
}

Client openClient (const char* name)
{
    jack_status_t status {};
    Client client (jack_client_open (name, JackNoStartServer, &status));

    if (client == nullptr)
        std::cerr << "cannot open JACK client " << name << " (status 0x" << std::hex << status << std::dec
                  << "): is the server " << (std::getenv ("JACK_DEFAULT_SERVER") ? std::getenv ("JACK_DEFAULT_SERVER") : "default")
                  << " running?\n";

    return client;
}

bool registerPorts (jack_client_t* client, jack_port_t** ports, const char* prefix, unsigned long flags)
{
    for (int channel = 0; channel < jacksession::numChannels; ++channel)
    {
        const auto name = prefix + std::to_string (channel + 1);
        ports[channel] = jack_port_register (client, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, flags, 0);

        if (ports[channel] == nullptr)
        {
            std::cerr << "cannot register port " << name << "\n";
            return false;
        }
    }

    return true;
}

bool start (Session& session)
{
    session.signalClient = openClient (signalClientName);
    session.recorderClient = openClient (recorderClientName);

    if (session.signalClient == nullptr || session.recorderClient == nullptr)
        return false;

    auto* signal = session.signalClient.get();
    auto* recorder = session.recorderClient.get();

    if ((int) jack_get_sample_rate (signal) != jacksession::sampleRate)
    {
        std::cerr << "the server runs at " << jack_get_sample_rate (signal) << " Hz, not " << jacksession::sampleRate << "\n";
        return false;
    }

    if (! registerPorts (signal, session.outputs, "out_", JackPortIsOutput)
        || ! registerPorts (recorder, session.inputs, "in_", JackPortIsInput))
        return false;

    const auto onShutdown = [] (void* arg) { static_cast<Session*> (arg)->serverGone.store (true); };
    jack_on_shutdown (signal, onShutdown, &session);
    jack_on_shutdown (recorder, onShutdown, &session);

    // Every client hears of every xrun: count them once.
    jack_set_xrun_callback (recorder, [] (void* arg)
    {
        auto& session = *static_cast<Session*> (arg);
        ++session.xruns;

        if (session.started.load() && session.recordedFrames.load() < jacksession::numRecordedFrames)
            ++session.xrunsWhilePlaying;

        return 0;
    }, &session);

    jack_set_process_callback (signal, playSignal, &session);
    jack_set_process_callback (recorder, recordOutput, &session);
    return jack_activate (signal) == 0 && jack_activate (recorder) == 0;
}

bool allPortsConnected (const Session& session)
{
    for (int channel = 0; channel < jacksession::numChannels; ++channel)
        if (jack_port_connected (session.outputs[channel]) <= 0 || jack_port_connected (session.inputs[channel]) <= 0)
            return false;

    return true;
}

/** Polls until the condition holds; false when the deadline passes or the server goes away. */
template <typename Condition>
bool waitFor (const Session& session, std::chrono::steady_clock::time_point deadline, Condition&& condition)
{
    while (! condition())
    {
        if (session.serverGone.load() || std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    return true;
}

bool writeRecording (const Session& session, const std::string& path)
{
    std::ofstream file (path, std::ios::binary | std::ios::trunc);
    file.write (reinterpret_cast<const char*> (session.recording.data()),
                (std::streamsize) (session.recording.size() * sizeof (float)));
    return file.good();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: TorvanelJackPlayRecord <recording file> <timeout in seconds>\n";
        return 2;
    }

    const std::string recordingPath = argv[1];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (std::stoi (argv[2]));

    Session session;

    if (! start (session))
        return 1;

    std::cout << "waiting for the standalone to connect to " << signalClientName << " and "
              << recorderClientName << std::endl;

    if (! waitFor (session, deadline, [&] { return allPortsConnected (session); }))
    {
        std::cerr << "the standalone did not connect its inputs and outputs to our ports\n";
        return 1;
    }

    std::this_thread::sleep_for (settleTime);
    session.startRequested.store (true);

    const auto recorded = waitFor (session, deadline, [&]
    {
        return session.recordedFrames.load() >= jacksession::numRecordedFrames;
    });

    session.recorderClient.reset();
    session.signalClient.reset();

    std::cout << "recorded " << session.recordedFrames.load() << " of " << jacksession::numRecordedFrames
              << " frames; xruns reported: " << session.xruns.load() << ", "
              << session.xrunsWhilePlaying.load() << " of them while the signal played" << std::endl;

    const auto xrunStatus = session.xruns.load() == 0 ? 0 : 3;

    if (! recorded)
    {
        std::cerr << (session.serverGone.load() ? "the JACK server went away" : "timed out") << " while recording\n";
        return xrunStatus == 0 ? 1 : xrunStatus;
    }

    if (! writeRecording (session, recordingPath))
    {
        std::cerr << "cannot write " << recordingPath << "\n";
        return 1;
    }

    return xrunStatus;
}
