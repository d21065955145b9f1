#pragma once

#include "Peer.h"

#include <memory>
#include <string>

namespace cvn::bench
{

/** Loads installed LV2 plug-ins through lilv with the features the peers ask for
    (URID map, block-length and sample-rate options). */
class Lv2Host
{
public:
    Lv2Host (double sampleRate, int maxBlock);
    ~Lv2Host();

    Lv2Host (const Lv2Host&) = delete;
    Lv2Host& operator= (const Lv2Host&) = delete;

    /** An activated stereo instance with `settings` applied over the plug-in's defaults;
        throws std::runtime_error when the plug-in is missing or does not fit. */
    std::unique_ptr<Peer> load (const std::string& uri, const PortSettings& settings);

private:
    struct World;
    std::unique_ptr<World> world;
};

} // namespace cvn::bench
