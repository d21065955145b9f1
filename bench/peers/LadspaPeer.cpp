/*
 * Loads a mono LADSPA plug-in by library and label and runs it as a stereo pair, one instance per
 * channel, with both reading the same control values. loadLadspaMono finds the library and the
 * descriptor, builds the pair with default control values and then applies the caller's settings.
 * Failures along the way are thrown as runtime errors.
 */
#include "LadspaPeer.h"

#include <ladspa.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>

namespace cvn::bench
{
namespace
{
    /** The first folder of LADSPA_PATH, then the system's, that holds `library`. */
    void* openLibrary (const std::string& library)
    {
        // With LADSPA_PATH set to /a:/b, the search order is /a, /b, /usr/lib/ladspa,
        // /usr/local/lib/ladspa, and the first folder from which the library loads wins.
        std::string path;
        if (const char* env = std::getenv ("LADSPA_PATH"))
            path = std::string (env) + ":";
        path += "/usr/lib/ladspa:/usr/local/lib/ladspa";

        std::istringstream folders (path);
        // An empty entry, as from a doubled or trailing colon, would turn into a path in the root
        // folder, so it is skipped. RTLD_NOW makes an unresolved symbol fail here rather than in
        // the middle of a run.
        for (std::string folder; std::getline (folders, folder, ':');)
            if (! folder.empty())
                if (void* handle = dlopen ((folder + "/" + library).c_str(), RTLD_NOW | RTLD_LOCAL))
                    return handle;
        throw std::runtime_error ("LADSPA library not installed: " + library + " (scripts/bench installs the peers)");
    }

    class LadspaMonoPair final : public HostedPlugin
    {
    public:
        LadspaMonoPair (void* openLibrary, const LADSPA_Descriptor* plugin, double sampleRate)
            : library (openLibrary), descriptor (plugin), title (plugin->Name)
        {
            const auto count = descriptor->PortCount;
            // Sized once, before any port is connected: the plug-in keeps the addresses of these
            // elements, so the vector must not be resized afterwards.
            controls.resize (count, 0.0f);
            for (unsigned long index = 0; index < count; ++index)
            {
                const auto kind = descriptor->PortDescriptors[index];
                if (LADSPA_IS_PORT_AUDIO (kind))
                    (LADSPA_IS_PORT_INPUT (kind) ? audioIn : audioOut).push_back (index);
                else
                {
                    // Output controls get a slot too, since the plug-in needs somewhere to write
                    // them, but only inputs are entered in names, so set cannot reach an output.
                    controls[index] = defaultValue (descriptor->PortRangeHints[index], sampleRate);
                    if (LADSPA_IS_PORT_INPUT (kind))
                        names[descriptor->PortNames[index]] = index;
                }
            }
            if (audioIn.size() != 1 || audioOut.size() != 1)
                throw std::runtime_error (title + ": not a mono plug-in");

            for (auto& handle : handles)
            {
                // If this constructor throws, the destructor does not run and the library stays
                // open; loadLadspaMono closes it in that case.
                handle = descriptor->instantiate (descriptor, static_cast<unsigned long> (sampleRate));
                if (handle == nullptr)
                    throw std::runtime_error (title + " failed to instantiate");
                for (unsigned long index = 0; index < count; ++index)
                    if (LADSPA_IS_PORT_CONTROL (descriptor->PortDescriptors[index]))
                        descriptor->connect_port (handle, index, &controls[index]);
                if (descriptor->activate != nullptr)
                    descriptor->activate (handle);
            }
        }

        ~LadspaMonoPair() override
        {
            for (auto* handle : handles)
                if (handle != nullptr)
                {
                    if (descriptor->deactivate != nullptr)
                        descriptor->deactivate (handle);
                    descriptor->cleanup (handle);
                }
            // Closed last, because deactivate, cleanup and the descriptor itself live in the
            // library.
            dlclose (library);
        }

        LadspaMonoPair (const LadspaMonoPair&) = delete;
        LadspaMonoPair& operator= (const LadspaMonoPair&) = delete;

        void run (const float* const* in, float* const* out, int frames) override
        {
            for (size_t c = 0; c < 2; ++c)
            {
                // The caller may pass other buffers on each call, so the audio ports are connected
                // anew before every run. The cast is needed because LADSPA's connect_port takes a
                // non-const pointer even for inputs.
                descriptor->connect_port (handles[c], audioIn[0], const_cast<float*> (in[c]));
                descriptor->connect_port (handles[c], audioOut[0], out[c]);
                descriptor->run (handles[c], static_cast<unsigned long> (frames));
            }
        }

        void set (const std::string& port, float value) override
        {
            const auto found = names.find (port);
            if (found == names.end())
                throw std::runtime_error (title + " has no input control '" + port + "'");
            // Both instances are connected to this element, so one write changes both channels
            // from the next run on.
            controls[found->second] = value;
        }

        const std::string& name() const override { return title; }

    private:
        /** The value a host picks from the port's hints, as LADSPA defines them. */
        static float defaultValue (const LADSPA_PortRangeHint& hint, double sampleRate)
        {
            const auto h = hint.HintDescriptor;
            // Bounds with this hint are fractions of the sample rate: 0.5 at 48 kHz becomes 24000.
            const auto scale = LADSPA_IS_HINT_SAMPLE_RATE (h) ? static_cast<float> (sampleRate) : 1.0f;
            const auto lo = hint.LowerBound * scale, hi = hint.UpperBound * scale;
            // Logarithms need positive bounds, so a range that touches zero is interpolated
            // linearly whatever its hint says. For 20 to 20000, the low default (t = 0.25) is
            // about 112 on the logarithmic scale and 5015 on the linear one.
            const bool logarithmic = LADSPA_IS_HINT_LOGARITHMIC (h) && lo > 0.0f && hi > 0.0f;
            const auto between = [&] (float t)
            { return logarithmic ? std::exp (std::log (lo) * (1.0f - t) + std::log (hi) * t) : lo * (1.0f - t) + hi * t; };

            if (LADSPA_IS_HINT_DEFAULT_MINIMUM (h)) return lo;
            if (LADSPA_IS_HINT_DEFAULT_LOW (h)) return between (0.25f);
            if (LADSPA_IS_HINT_DEFAULT_MIDDLE (h)) return between (0.5f);
            if (LADSPA_IS_HINT_DEFAULT_HIGH (h)) return between (0.75f);
            if (LADSPA_IS_HINT_DEFAULT_MAXIMUM (h)) return hi;
            if (LADSPA_IS_HINT_DEFAULT_0 (h)) return 0.0f;
            if (LADSPA_IS_HINT_DEFAULT_1 (h)) return 1.0f;
            if (LADSPA_IS_HINT_DEFAULT_100 (h)) return 100.0f;
            if (LADSPA_IS_HINT_DEFAULT_440 (h)) return 440.0f;
            // Reached when the port names no default: the lower bound if there is one, otherwise
            // zero.
            return LADSPA_IS_HINT_BOUNDED_BELOW (h) ? lo : 0.0f;
        }

        void* library;
        const LADSPA_Descriptor* descriptor;
        std::string title;
        LADSPA_Handle handles[2] {};
        std::vector<float> controls;
        std::map<std::string, unsigned long> names;
        std::vector<unsigned long> audioIn, audioOut;
    };
} // namespace

std::unique_ptr<HostedPlugin> loadLadspaMono (const std::string& library, const std::string& label, double sampleRate,
                                      const PortSettings& settings)
{
    void* handle = openLibrary (library);
    const auto descriptorFunction = reinterpret_cast<LADSPA_Descriptor_Function> (dlsym (handle, "ladspa_descriptor"));
    const LADSPA_Descriptor* descriptor = nullptr;
    // The library returns null past its last plug-in, so descriptor is null after the loop if no
    // label matched or the entry point was not found.
    for (unsigned long index = 0; descriptorFunction != nullptr && (descriptor = descriptorFunction (index)) != nullptr; ++index)
        if (label == descriptor->Label)
            break;
    if (descriptor == nullptr)
    {
        dlclose (handle);
        throw std::runtime_error ("no LADSPA plug-in '" + label + "' in " + library);
    }

    // The pair owns the library once built and closes it when it goes.
    std::unique_ptr<HostedPlugin> peer;
    try
    {
        peer = std::make_unique<LadspaMonoPair> (handle, descriptor, sampleRate);
    }
    catch (...)
    {
        dlclose (handle);
        throw;
    }
    // This stays outside the try block: the pair already owns the library here, so when set throws
    // on an unknown port, destroying peer closes it, and the handler would close it a second time.
    for (const auto& [port, value] : settings)
        peer->set (port, value);
    return peer;
}

} // namespace cvn::bench
