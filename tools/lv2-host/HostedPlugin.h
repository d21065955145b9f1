#pragma once

#include <string>
#include <utility>
#include <vector>

namespace cvn::lv2host
{

/** Control-port settings by port symbol (LV2) or port name (LADSPA). */
using PortSettings = std::vector<std::pair<std::string, float>>;

/** One stereo plug-in instance, activated and ready to run. */
class HostedPlugin
{
public:
    virtual ~HostedPlugin() = default;

    /** Processes `frames` stereo frames; input and output are distinct buffers. */
    virtual void run (const float* const* in, float* const* out, int frames) = 0;

    /** Changes one input control port's value; takes effect from the next run. */
    virtual void set (const std::string& port, float value) = 0;

    virtual const std::string& name() const = 0;
};

} // namespace cvn::lv2host
