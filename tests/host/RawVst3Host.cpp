/*
 * Hosts the built VST3 module directly. Module opens the binary, runs its entry function and takes
 * its factory. Plugin uses that factory to create the first audio-effect component and its
 * controller, initialises both with a HostApplication, connects them and passes the component's
 * state to the controller. render() feeds interleaved stereo to process() block by block, with a
 * ParameterChanges object for incoming and for outgoing changes. BlobStream carries state both
 * ways, and its StreamShape can make reads short, endless or misreported, or can misstate the
 * stream's size. The host objects answer addRef/release with 1, so they live as long as their
 * owner's scope, not by reference count.
 */
#include "RawVst3Host.h"

#include <algorithm>
#include <cstring>

namespace rawhost
{
using namespace Steinberg;

namespace
{
// True for FUnknown's iid as well as the wanted one, so each host object also answers as its base
// interface.
bool isInterface (const TUID queried, const FUID& wanted)
{
    return FUnknownPrivate::iidEqual (queried, FUnknown::iid) || FUnknownPrivate::iidEqual (queried, wanted);
}

// Writes the object, or null, into result without adding a reference, since the host objects count
// none.
template <typename Object>
tresult answer (Object* object, bool matches, void** result)
{
    *result = matches ? object : nullptr;
    return matches ? kResultOk : kNoInterface;
}

// A non-null result carries the reference queryInterface added; the caller must release it, as
// ~Plugin does through releaseAndClear.
template <typename Interface>
Interface* query (FUnknown* object)
{
    void* result = nullptr;
    return object != nullptr && object->queryInterface (Interface::iid, &result) == kResultOk
               ? static_cast<Interface*> (result)
               : nullptr;
}

// Nulling after the release makes a second call do nothing.
template <typename Interface>
void releaseAndClear (Interface*& object)
{
    if (object != nullptr)
        object->release();

    object = nullptr;
}
} // namespace

// Copies at most 128 units and truncates longer text. "abc" gives three units and 125 zeros; text
// of exactly 128 units leaves no terminator.
Name128 makeName (const std::u16string& text)
{
    Name128 name {};
    std::transform (text.begin(), text.begin() + (std::ptrdiff_t) std::min (text.size(), name.size()), name.begin(),
                    [] (char16_t unit) { return (TChar) unit; });
    return name;
}

//==============================================================================
Module::Module()
{
    // On failure factory stays null, so Plugin reports this error.
    if (! library.open (TORVANEL_VST3_BINARY_PATH))
    {
        error = "cannot load " TORVANEL_VST3_BINARY_PATH;
        return;
    }

    // Recorded so that the destructor calls exit() only after enter() succeeded.
    if (! (entered = enter()))
    {
        error = "the module's entry function failed";
        return;
    }

    using GetFactory = IPluginFactory* (PLUGIN_API*)();

    // A missing export leaves factory null, which the next check turns into an error.
    if (auto* getFactoryFunction = (GetFactory) library.getFunction ("GetPluginFactory"))
        factory = getFactoryFunction();

    if (factory == nullptr)
        error = "the module gives no factory";
}

Module::~Module()
{
    // The factory's code lives in the library, so it is released before exit() and close().
    releaseAndClear (factory);

    if (entered)
        exit();

    library.close();
}

//==============================================================================
tresult PLUGIN_API HostApplication::getName (Vst::String128 result)
{
    // All 128 units are copied whether or not they hold a terminator, so an unterminated name
    // reaches the plug-in as it is.
    std::copy (name.begin(), name.end(), result);
    return kResultOk;
}

// The plug-in cannot get objects made by this host; object is nulled so it reads no stale pointer.
tresult PLUGIN_API HostApplication::createInstance (TUID, TUID, void** object)
{
    *object = nullptr;
    return kNotImplemented;
}

tresult PLUGIN_API HostApplication::queryInterface (const TUID queried, void** object)
{
    return answer (this, isInterface (queried, Vst::IHostApplication::iid), object);
}

//==============================================================================
BlobStream::BlobStream (juce::MemoryBlock contentIn, StreamShape shapeIn)
    : content (std::move (contentIn)), shape (std::move (shapeIn))
{
}

tresult PLUGIN_API BlobStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    // A negative request is treated as a request for zero bytes.
    const auto asked = std::max (numBytes, (int32) 0);
    // When endless, as much as was asked is available. Otherwise it is the bytes left, which is
    // negative once an endless read has taken the cursor past the content.
    const auto available = shape.endless ? (int64) asked : (int64) content.getSize() - cursor;
    // Example: 10 bytes of content, cursor 8, 5 asked, bytesPerRead 4 gives min(5, 4, 2) = 2
    // bytes.
    const auto count = (int32) std::min ({ (int64) asked, (int64) shape.bytesPerRead, std::max (available, (int64) 0) });

    for (int32 i = 0; i < count; ++i)
    {
        const auto position = cursor + i;
        // Only an endless stream reaches positions past the content; they read as 'x'.
        static_cast<char*> (buffer)[i] = position < (int64) content.getSize() ? static_cast<const char*> (content.getData())[position] : 'x';
    }

    cursor += count;
    bytesDelivered += count;

    if (numBytesRead != nullptr)
        *numBytesRead = shape.reportedCount ? shape.reportedCount (count, numBytes) : count;

    // Succeeds even when nothing is delivered, so a reader has to detect the end from the count.
    return kResultTrue;
}

tresult PLUGIN_API BlobStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytes < 0)
        return kInvalidArgument;

    // Writing past the end grows the block; writing inside it overwrites in place.
    if ((size_t) cursor + (size_t) numBytes > content.getSize())
        content.setSize ((size_t) cursor + (size_t) numBytes);

    content.copyFrom (buffer, (size_t) cursor, (size_t) numBytes);
    cursor += numBytes;

    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;

    return kResultTrue;
}

tresult PLUGIN_API BlobStream::seek (int64 position, int32 mode, int64* result)
{
    // Any mode other than set or current counts from the content's end.
    const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? cursor : (int64) content.getSize();
    const auto target = base + position;

    // The limit is the real content size, not claimedSize. A rejected seek leaves the cursor where
    // it was.
    if (target < 0 || target > (int64) content.getSize())
        return kInvalidArgument;

    cursor = target;

    if (result != nullptr)
        *result = cursor;

    return kResultTrue;
}

tresult PLUGIN_API BlobStream::tell (int64* position)
{
    if (position == nullptr)
        return kInvalidArgument;

    *position = cursor;
    return kResultTrue;
}

tresult PLUGIN_API BlobStream::getStreamSize (int64& size)
{
    // With claimedSize set, the size reported here can disagree with what reads deliver.
    size = shape.claimedSize.value_or ((int64) content.getSize());
    return kResultOk;
}

tresult PLUGIN_API BlobStream::setStreamSize (int64)
{
    return kNotImplemented;
}

tresult PLUGIN_API BlobStream::queryInterface (const TUID queried, void** object)
{
    // Without tellsItsSize the query fails, and the plug-in sees a plain IBStream.
    if (shape.tellsItsSize && FUnknownPrivate::iidEqual (queried, ISizeableStream::iid))
        return answer (static_cast<ISizeableStream*> (this), true, object);

    // Both bases derive from FUnknown, so the cast picks the IBStream one as the object's
    // identity.
    return answer (static_cast<IBStream*> (this), isInterface (queried, IBStream::iid), object);
}

//==============================================================================
tresult PLUGIN_API ViewFrame::queryInterface (const TUID queried, void** object)
{
    // Every other interface is left to the platform part.
    if (isInterface (queried, IPlugFrame::iid))
        return answer (this, true, object);

    return queryPlatformInterface (queried, object);
}

//==============================================================================
void ParameterChanges::add (ParamID id, double value)
{
    // Dropped silently when all 32 queues or the queue's 8 points are used. Adding the same id
    // twice appends a second point to one queue.
    int32 index = 0;

    if (auto* queue = addParameterData (id, index))
        queue->addPoint (0, value, index);
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData (int32 index)
{
    // An out-of-range index gives null rather than a queue.
    return index >= 0 && index < numQueues ? &queues[(size_t) index] : nullptr;
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData (const ParamID& id, int32& index)
{
    // An id already present reuses its queue, so a parameter never gets two queues in one block.
    for (index = 0; index < numQueues; ++index)
        if (queues[(size_t) index].id == id)
            return &queues[(size_t) index];

    // All 32 queues are in use; the plug-in gets null.
    if (numQueues == (int32) queues.size())
        return nullptr;

    auto& queue = queues[(size_t) numQueues];
    queue.id = id;
    // clear() resets only numQueues, so a reused queue's points from an earlier block must be
    // dropped here.
    queue.numPoints = 0;
    index = numQueues++;
    return &queue;
}

tresult PLUGIN_API ParameterChanges::queryInterface (const TUID queried, void** object)
{
    return answer (this, isInterface (queried, Vst::IParameterChanges::iid), object);
}

tresult PLUGIN_API ParameterChanges::Queue::getPoint (int32 index, int32& offset, Vst::ParamValue& value)
{
    if (index < 0 || index >= numPoints)
        return kResultFalse;

    // Every point lies at the block's first sample.
    offset = 0;
    value = values[(size_t) index];
    return kResultTrue;
}

// The offset is ignored; points are stored as if at the block's start.
tresult PLUGIN_API ParameterChanges::Queue::addPoint (int32, Vst::ParamValue value, int32& index)
{
    if (numPoints == (int32) values.size())
        return kResultFalse;

    values[(size_t) numPoints] = value;
    index = numPoints++;
    return kResultTrue;
}

tresult PLUGIN_API ParameterChanges::Queue::queryInterface (const TUID queried, void** object)
{
    return answer (this, isInterface (queried, Vst::IParamValueQueue::iid), object);
}

//==============================================================================
Plugin::Plugin (const Module& module, HostApplication& host)
{
    // Each failure below sets error and returns early, leaving later pointers null. The destructor
    // checks each pointer, so it copes with any such partial state.
    auto* factory = module.getFactory();

    if (factory == nullptr)
    {
        error = module.getError();
        return;
    }

    // The module's factory outlives this host when JUCE's hosting in the same process holds the
    // module too: the context is taken back when the instance goes.
    if ((factoryWithContext = query<IPluginFactory3> (factory)) != nullptr)
        factoryWithContext->setHostContext (&host);

    // Takes the first class in the audio-effect category whose instance is created, and stops
    // there.
    for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
    {
        PClassInfo info;

        if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            factory->createInstance (info.cid, Vst::IComponent::iid, (void**) &component);
    }

    if (component == nullptr || component->initialize (&host) != kResultOk)
    {
        error = "no component";
        return;
    }

    // Zero-filled so that the id is defined even if the component fails to write it.
    TUID controllerClass {};

    if (component->getControllerClassId (controllerClass) != kResultOk
        || factory->createInstance (controllerClass, Vst::IEditController::iid, (void**) &controller) != kResultOk
        || controller == nullptr
        || controller->initialize (&host) != kResultOk)
    {
        error = "no edit controller";
        return;
    }

    // These queries add references that the destructor releases.
    processor = query<Vst::IAudioProcessor> (component);
    componentConnection = query<Vst::IConnectionPoint> (component);
    controllerConnection = query<Vst::IConnectionPoint> (controller);

    if (processor == nullptr || componentConnection == nullptr || controllerConnection == nullptr)
    {
        error = "the component or controller lacks an interface";
        return;
    }

    // Connected both ways so that each side can send messages to the other.
    componentConnection->connect (controllerConnection);
    controllerConnection->connect (componentConnection);

    // The controller learns the component's state, as a host passes it on after loading.
    BlobStream state;
    // After getState the cursor is at the end, so it goes back to 0 before the controller reads.
    component->getState (&state);
    state.seek (0, IBStream::kIBSeekSet, nullptr);
    controller->setComponentState (&state);
}

Plugin::~Plugin()
{
    // Processing stops and the component goes inactive before teardown, but only if activate()
    // succeeded.
    if (processing)
    {
        processor->setProcessing (false);
        component->setActive (false);
    }

    if (componentConnection != nullptr && controllerConnection != nullptr)
    {
        componentConnection->disconnect (controllerConnection);
        controllerConnection->disconnect (componentConnection);
    }

    // Teardown runs in a fixed order: disconnect, release the extra interface references,
    // terminate the controller then the component, release both, then clear the host context.
    releaseAndClear (componentConnection);
    releaseAndClear (controllerConnection);
    releaseAndClear (processor);

    if (controller != nullptr)
        controller->terminate();

    if (component != nullptr)
        component->terminate();

    releaseAndClear (controller);
    releaseAndClear (component);

    if (factoryWithContext != nullptr)
        factoryWithContext->setHostContext (nullptr);

    releaseAndClear (factoryWithContext);
}

std::vector<ParameterInfo> Plugin::getParameters() const
{
    std::vector<ParameterInfo> parameters;

    // Parameters whose info fails are skipped, so a result's position can differ from the
    // controller's index.
    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};

        if (controller->getParameterInfo (i, info) == kResultOk)
        {
            const auto* title = reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title);
            parameters.push_back ({ info.id, juce::String (juce::CharPointer_UTF16 (title)), info.defaultNormalizedValue });
        }
    }

    return parameters;
}

tresult Plugin::setupProcessing (double sampleRate, int32 maximumBlockSize)
{
    // Aggregate order: process mode, sample size, longest block, sample rate.
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maximumBlockSize, sampleRate };
    return processor->setupProcessing (setup);
}

bool Plugin::activate()
{
    // Only bus 0 of each direction is activated. The chain stops at the first failure, and
    // processing is true only if all three calls succeed.
    processing = component->activateBus (Vst::kAudio, Vst::kInput, 0, true) == kResultOk
              && component->activateBus (Vst::kAudio, Vst::kOutput, 0, true) == kResultOk
              && component->setActive (true) == kResultOk;

    if (processing)
        processor->setProcessing (true);

    return processing;
}

bool Plugin::prepare (double sampleRate, int32 maximumBlockSize)
{
    // setupProcessing comes first because VST3 expects the setup while the component is inactive.
    return setupProcessing (sampleRate, maximumBlockSize) == kResultOk && activate();
}

hostrender::Samples Plugin::render (const hostrender::Samples& input,
                                    const std::function<void (int, ParameterChanges&)>& beforeBlock,
                                    const std::function<void (int)>& afterBlock,
                                    int blockLength)
{
    constexpr int numChannels = 2;
    // A trailing odd sample is not part of any frame; it is never processed and stays 0 in the
    // output.
    const auto numFrames = (int) input.size() / numChannels;
    hostrender::Samples output (input.size());

    std::array<std::vector<float>, numChannels> inputChannels, outputChannels;
    std::array<float*, numChannels> inputPointers {}, outputPointers {};

    for (int channel = 0; channel < numChannels; ++channel)
    {
        // The buffers are sized once for the full block length; a shorter last block uses only
        // their front.
        inputChannels[(size_t) channel].resize ((size_t) blockLength);
        outputChannels[(size_t) channel].resize ((size_t) blockLength);
        inputPointers[(size_t) channel] = inputChannels[(size_t) channel].data();
        outputPointers[(size_t) channel] = outputChannels[(size_t) channel].data();
    }

    // The bus buffers point at the same vectors for every block.
    Vst::AudioBusBuffers inputBus, outputBus;
    inputBus.numChannels = outputBus.numChannels = numChannels;
    inputBus.channelBuffers32 = inputPointers.data();
    outputBus.channelBuffers32 = outputPointers.data();

    // Reused for every block; their fixed storage keeps pointers the plug-in took valid.
    ParameterChanges incoming, outgoing;

    for (int block = 0, start = 0; start < numFrames; ++block, start += blockLength)
    {
        // Example: 1000 frames in blocks of 256 give lengths 256, 256, 256, 232 for blocks 0 to 3.
        const auto length = std::min (blockLength, numFrames - start);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < length; ++i)
                inputChannels[(size_t) channel][(size_t) i] = input[(size_t) ((start + i) * numChannels + channel)];

        // Cleared each block so that changes apply to one block only.
        incoming.clear();
        outgoing.clear();

        if (beforeBlock)
            beforeBlock (block, incoming);

        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = length;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
        data.inputParameterChanges = &incoming;
        data.outputParameterChanges = &outgoing;
        // process()'s result is ignored; the output is copied either way.
        processor->process (data);

        // Only each outgoing queue's last value reaches the controller, on this thread.
        outgoing.forEach ([this] (ParamID id, double value) { controller->setParamNormalized (id, value); });

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < length; ++i)
                output[(size_t) ((start + i) * numChannels + channel)] = outputChannels[(size_t) channel][(size_t) i];

        // Runs after the outgoing changes have reached the controller.
        if (afterBlock)
            afterBlock (block);
    }

    return output;
}

juce::MemoryBlock Plugin::getState() const
{
    // A default-shaped stream collects whatever the component writes; getState's result is
    // ignored, so the block may be empty.
    BlobStream stream;
    component->getState (&stream);
    return stream.getContent();
}

tresult Plugin::setState (const juce::MemoryBlock& state, bool streamTellsItsSize)
{
    // Apart from tellsItsSize, the stream keeps the well-behaved defaults.
    StreamShape shape;
    shape.tellsItsSize = streamTellsItsSize;
    BlobStream stream (state, shape);
    return setState (stream);
}

tresult Plugin::setState (BlobStream& stream)
{
    // The component's result is returned; the controller's result is not checked.
    const auto result = component->setState (&stream);

    // A host hands the same state to the controller.
    stream.seek (0, IBStream::kIBSeekSet, nullptr);
    controller->setComponentState (&stream);
    return result;
}
} // namespace rawhost
