#pragma once

#include "ReferenceSignal.h"

#include <juce_audio_processors/juce_audio_processors.h>

#ifndef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY
 #define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#endif
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

/*  A minimal VST3 host of our own for the built module. JUCE's hosting passes only valid
    strings and values on, so the calls a hostile host can make (broken text, non-finite
    values, forged state) go through the VST3 interfaces directly here.
*/
namespace rawhost
{
using Steinberg::tresult;
using Steinberg::Vst::ParamID;
using Steinberg::Vst::TChar;

/** The 128 units a host writes as a name, unterminated if it likes. */
using Name128 = std::array<TChar, 128>;

Name128 makeName (const std::u16string& text);

/** The built module, loaded and entered as a host does; platform parts in _Linux/_Windows. */
class Module
{
public:
    Module();
    ~Module();

    Steinberg::IPluginFactory* getFactory() const { return factory; }
    const juce::String& getError() const { return error; }

private:
    bool enter();
    void exit();

    juce::DynamicLibrary library;
    Steinberg::IPluginFactory* factory = nullptr;
    bool entered = false;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (Module)
};

/** The host application a plug-in is initialised with; it gives the name it was made with. */
class HostApplication final : public Steinberg::Vst::IHostApplication
{
public:
    explicit HostApplication (const Name128& nameIn) : name (nameIn) {}

    tresult PLUGIN_API getName (Steinberg::Vst::String128 result) override;
    tresult PLUGIN_API createInstance (Steinberg::TUID, Steinberg::TUID, void** object) override;
    tresult PLUGIN_API queryInterface (const Steinberg::TUID queried, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override  { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    Name128 name;
};

/** How a state stream behaves towards the plug-in reading it; by default as a well-behaved
    host's stream does. */
struct StreamShape
{
    /** Whether it offers ISizeableStream. */
    bool tellsItsSize = true;

    /** The most one read delivers; IBStream lets a read deliver less than was asked. */
    Steinberg::int32 bytesPerRead = std::numeric_limits<Steinberg::int32>::max();

    /** The size it claims, instead of its content's. */
    std::optional<Steinberg::int64> claimedSize;

    /** After the content, 'x' for ever. */
    bool endless = false;

    /** What a read reports as read, from what it delivered and what was asked; the truth when empty. */
    std::function<Steinberg::int32 (Steinberg::int32 delivered, Steinberg::int32 asked)> reportedCount;
};

/** A state stream over a memory block, shaped as a host's may be. */
class BlobStream final : public Steinberg::IBStream, public Steinberg::ISizeableStream
{
public:
    explicit BlobStream (juce::MemoryBlock content = {}, StreamShape shape = {});

    const juce::MemoryBlock& getContent() const { return content; }

    /** How many bytes the reads have delivered in all. */
    Steinberg::int64 getBytesDelivered() const { return bytesDelivered; }

    tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
    tresult PLUGIN_API seek (Steinberg::int64 position, Steinberg::int32 mode, Steinberg::int64* result) override;
    tresult PLUGIN_API tell (Steinberg::int64* position) override;
    tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override;
    tresult PLUGIN_API setStreamSize (Steinberg::int64 size) override;
    tresult PLUGIN_API queryInterface (const Steinberg::TUID queried, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override  { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    juce::MemoryBlock content;
    StreamShape shape;
    Steinberg::int64 cursor = 0, bytesDelivered = 0;
};

/** One block's parameter changes, one value per parameter at the block's start. */
class ParameterChanges final : public Steinberg::Vst::IParameterChanges
{
public:
    void add (ParamID id, double value);
    void clear() { numQueues = 0; }

    template <typename Callback>
    void forEach (Callback&& callback) const
    {
        for (int i = 0; i < numQueues; ++i)
            if (queues[(size_t) i].numPoints > 0)
                callback (queues[(size_t) i].id, queues[(size_t) i].values[(size_t) queues[(size_t) i].numPoints - 1]);
    }

    Steinberg::int32 PLUGIN_API getParameterCount() override { return numQueues; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const ParamID& id, Steinberg::int32& index) override;
    tresult PLUGIN_API queryInterface (const Steinberg::TUID queried, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override  { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    struct Queue final : public Steinberg::Vst::IParamValueQueue
    {
        ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return numPoints; }
        tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& offset, Steinberg::Vst::ParamValue& value) override;
        tresult PLUGIN_API addPoint (Steinberg::int32 offset, Steinberg::Vst::ParamValue value, Steinberg::int32& index) override;
        tresult PLUGIN_API queryInterface (const Steinberg::TUID queried, void** object) override;
        Steinberg::uint32 PLUGIN_API addRef() override  { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

        ParamID id = 0;
        Steinberg::int32 numPoints = 0;
        std::array<double, 8> values {};
    };

    // Fixed storage: the plug-in keeps queue pointers while it fills a block's changes.
    std::array<Queue, 32> queues;
    Steinberg::int32 numQueues = 0;
};

struct ParameterInfo
{
    ParamID id;
    juce::String title;
    double defaultValue;
};

/** The platform's type of native window for IPlugView::attached. */
Steinberg::FIDString getNativeViewType();

/** The frame a host gives an editor's view; it takes the view's resize requests as done. On
    Linux it is also the host's run loop, which serves the module's messages on this process's
    message thread, as a host's does: without one, the module serves them on a thread of its
    own, racing the host's calls into the view. */
class ViewFrame final : public Steinberg::IPlugFrame
{
public:
    ViewFrame();
    ~ViewFrame();

    tresult PLUGIN_API resizeView (Steinberg::IPlugView*, Steinberg::ViewRect*) override  { return Steinberg::kResultTrue; }
    tresult PLUGIN_API queryInterface (const Steinberg::TUID queried, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override  { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    class PlatformParts;
    std::unique_ptr<PlatformParts> platformParts;

    tresult queryPlatformInterface (const Steinberg::TUID queried, void** object);

    JUCE_DECLARE_NON_COPYABLE (ViewFrame)
};

/** One instance of the plug-in: component and controller made by the module's factory,
    initialised with the host application, connected and, after prepare(), processing
    stereo on the calling thread, by default at hostrender's sample rate and block size. */
class Plugin
{
public:
    Plugin (const Module& module, HostApplication& host);
    ~Plugin();

    /** Empty when the instance is ready. */
    const juce::String& getError() const { return error; }

    Steinberg::Vst::IComponent& getComponent() const        { return *component; }
    Steinberg::Vst::IAudioProcessor& getProcessor() const   { return *processor; }
    Steinberg::Vst::IEditController& getController() const  { return *controller; }

    std::vector<ParameterInfo> getParameters() const;

    /** Stereo, 32-bit, real-time, at that rate with that announced longest block. */
    tresult setupProcessing (double sampleRate, Steinberg::int32 maximumBlockSize);

    /** Activates the buses and the component and starts processing, as set up. */
    bool activate();

    /** Sets up processing and activates. */
    bool prepare (double sampleRate = hostrender::sampleRate, Steinberg::int32 maximumBlockSize = hostrender::blockSize);

    /** Renders interleaved stereo in blocks of that length; beforeBlock may add the block's
        parameter changes or talk to the controller, afterBlock sees the result. The block's
        outgoing parameter changes reach the controller as a host passes them on. */
    hostrender::Samples render (const hostrender::Samples& input,
                                const std::function<void (int block, ParameterChanges&)>& beforeBlock = {},
                                const std::function<void (int block)>& afterBlock = {},
                                int blockLength = hostrender::blockSize);

    juce::MemoryBlock getState() const;
    tresult setState (const juce::MemoryBlock& state, bool streamTellsItsSize = true);

    /** Hands the component the stream as it is, then the controller the same stream from its start. */
    tresult setState (BlobStream& stream);

private:
    Steinberg::IPluginFactory3* factoryWithContext = nullptr;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* componentConnection = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerConnection = nullptr;
    bool processing = false;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (Plugin)
};
} // namespace rawhost
