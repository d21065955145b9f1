#pragma once

#include "HostedPlugin.h"

#include <memory>
#include <string>

namespace cvn::bench
{

using lv2host::HostedPlugin;
using lv2host::PortSettings;

/** A mono LADSPA plug-in, one instance per channel, as a stereo peer. `library` is
    searched in LADSPA_PATH, then the system's LADSPA folders; throws std::runtime_error
    when the plug-in is missing or does not fit. */
std::unique_ptr<HostedPlugin> loadLadspaMono (const std::string& library, const std::string& label, double sampleRate,
                                      const PortSettings& settings);

} // namespace cvn::bench
