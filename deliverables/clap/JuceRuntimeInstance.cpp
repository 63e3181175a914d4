// The module's one JuceRuntime, whichever platform's it is.

#include "JuceRuntime.h"

#include <utility>

namespace torvanel_clap
{
namespace
{
// A plain pointer on purpose, with no static destructor: for a host that exits without the
// entry's deinit, such a destructor would shut JUCE down after the framework's own
// function-local statics (its list of objects deleted at shutdown among them) are gone.
// What happens at such an exit is the platform runtime's choice.
JuceRuntime* runtime = nullptr;
} // namespace

JuceRuntime& JuceRuntime::getOrCreate()
{
    if (runtime == nullptr)
        runtime = new JuceRuntime();

    return *runtime;
}

void JuceRuntime::shutdown()
{
    delete std::exchange (runtime, nullptr);
}
} // namespace torvanel_clap
