// The module's one JuceRuntime, whichever platform's it is.

#include "JuceRuntime.h"

#include <memory>

namespace torvanel_clap
{
namespace
{
std::unique_ptr<JuceRuntime> runtime;
} // namespace

JuceRuntime& JuceRuntime::getOrCreate()
{
    if (runtime == nullptr)
        runtime.reset (new JuceRuntime());

    return *runtime;
}

void JuceRuntime::shutdown()
{
    runtime.reset();
}
} // namespace torvanel_clap
