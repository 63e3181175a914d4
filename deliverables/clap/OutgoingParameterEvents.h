#pragma once

#include <clap/events.h>

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <mutex>

namespace torvanel_clap
{
/** Parameter changes and gestures made outside the host (the editor, preset loads), on
    their way to the host's output event list.

    Producers are main or message threads and take a small lock among themselves; the one
    consumer, process() or params.flush(), never waits and never allocates.
*/
class OutgoingParameterEvents final
{
public:
    struct Event
    {
        uint16_t type = CLAP_EVENT_PARAM_VALUE;
        clap_id parameterId = CLAP_INVALID_ID;
        double plainValue = 0.0;
    };

    /** False when the queue is full and the event was dropped. */
    bool push (const Event& event)
    {
        const std::lock_guard<std::mutex> lock (producerLock);
        const auto scope = fifo.write (1);

        if (scope.blockSize1 + scope.blockSize2 != 1)
            return false;

        events[(size_t) (scope.blockSize1 == 1 ? scope.startIndex1 : scope.startIndex2)] = event;
        return true;
    }

    /** Hands every waiting event to the host's list, oldest first, stamped at frame 0. */
    void drainTo (const clap_output_events* out)
    {
        const auto numReady = fifo.getNumReady();

        if (numReady == 0)
            return;

        const auto scope = fifo.read (numReady);

        const auto send = [out] (const Event& event)
        {
            if (out == nullptr || out->try_push == nullptr)
                return;

            if (event.type == CLAP_EVENT_PARAM_VALUE)
            {
                clap_event_param_value value {};
                value.header = makeHeader (sizeof (value), event.type);
                value.param_id = event.parameterId;
                value.note_id = -1;
                value.port_index = -1;
                value.channel = -1;
                value.key = -1;
                value.value = event.plainValue;
                out->try_push (out, &value.header);
            }
            else
            {
                clap_event_param_gesture gesture {};
                gesture.header = makeHeader (sizeof (gesture), event.type);
                gesture.param_id = event.parameterId;
                out->try_push (out, &gesture.header);
            }
        };

        for (int i = 0; i < scope.blockSize1; ++i)
            send (events[(size_t) (scope.startIndex1 + i)]);

        for (int i = 0; i < scope.blockSize2; ++i)
            send (events[(size_t) (scope.startIndex2 + i)]);
    }

    void clear()
    {
        fifo.read (fifo.getNumReady());
    }

private:
    static clap_event_header makeHeader (size_t size, uint16_t type)
    {
        clap_event_header header {};
        header.size = (uint32_t) size;
        header.time = 0;
        header.space_id = CLAP_CORE_EVENT_SPACE_ID;
        header.type = type;
        header.flags = 0;
        return header;
    }

    static constexpr int capacity = 2048;

    std::mutex producerLock;
    juce::AbstractFifo fifo { capacity };
    std::array<Event, capacity> events;
};
} // namespace torvanel_clap
