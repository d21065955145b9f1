#pragma once

#include "Peer.h"

#include <memory>
#include <string>

namespace cvn::bench
{

/** A mono LADSPA plug-in, one instance per channel, as a stereo peer. `library` is
    searched in LADSPA_PATH, then the system's LADSPA folders; throws std::runtime_error
    when the plug-in is missing or does not fit. */
std::unique_ptr<Peer> loadLadspaMono (const std::string& library, const std::string& label, double sampleRate,
                                      const PortSettings& settings);

} // namespace cvn::bench
