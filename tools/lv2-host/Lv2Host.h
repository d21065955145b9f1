#pragma once

#include "HostedPlugin.h"

#include <memory>
#include <string>

namespace cvn::lv2host
{

/** An LV2 plug-in instance with more than control ports: LV2 parameters set by message, and
    output control ports read back. */
class Lv2Plugin : public HostedPlugin
{
public:
    /** Sends a patch:Set of the float parameter `property` (a URI) at the start of the next run. */
    virtual void setProperty (const std::string& property, float value) = 0;

    /** The value the plug-in last wrote to an output control port, such as its latency. */
    virtual float output (const std::string& port) const = 0;
};

/** Loads installed LV2 plug-ins through lilv with the features plug-ins commonly require
    (URID map, block-length and sample-rate options); LV2_PATH, when set, says where to look. */
class Lv2Host
{
public:
    Lv2Host (double sampleRate, int maxBlock);
    ~Lv2Host();

    Lv2Host (const Lv2Host&) = delete;
    Lv2Host& operator= (const Lv2Host&) = delete;

    /** An activated stereo instance with `settings` applied over the plug-in's defaults;
        throws std::runtime_error when the plug-in is missing or does not fit. */
    std::unique_ptr<Lv2Plugin> load (const std::string& uri, const PortSettings& settings = {});

private:
    struct World;
    std::unique_ptr<World> world;
};

} // namespace cvn::lv2host
