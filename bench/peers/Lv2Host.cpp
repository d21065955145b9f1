/*
 * Loads LV2 plug-ins through lilv and wraps each as a stereo peer whose controls are set by port
 * symbol. One World holds the lilv world, the URID table and the feature list handed to plug-ins
 * at instantiation. load() looks up the URI, instantiates the plug-in, lets Lv2Peer connect its
 * ports and activate it, then applies the settings. Instances keep using the World's features and
 * own no part of it, so a peer has to be destroyed before the host that loaded it.
 */
#include "Lv2Host.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>

namespace cvn::bench
{
namespace
{
    /** Room for whatever a peer reports on its output event ports in one block. */
    constexpr size_t kAtomBufferWords = 8192;

    // Two-way table between URIs and integer ids: `ids` finds the id of a URI, and that id is the
    // URI's index in `uris`. The two must grow together. Index 0 is taken from the start because
    // LV2 reserves URID 0, so the first URI mapped gets 1.
    struct UridMap
    {
        // Guards both containers, since plug-ins may call map and unmap from different threads.
        std::mutex lock;
        std::map<std::string, LV2_URID> ids;
        std::vector<std::string> uris { "" };

        LV2_URID map (const char* uri)
        {
            const std::lock_guard<std::mutex> guard (lock);
            // The current size of `uris` is the index the new entry is about to take. A URI
            // already present keeps its old id and adds nothing: mapping A, B, A gives 1, 2, 1.
            const auto [found, added] = ids.emplace (uri, static_cast<LV2_URID> (uris.size()));
            if (added)
                uris.emplace_back (uri);
            return found->second;
        }

        const char* unmap (LV2_URID id)
        {
            const std::lock_guard<std::mutex> guard (lock);
            return id < uris.size() ? uris[id].c_str() : nullptr;
        }
    };

    /** Frees a lilv node on scope exit. */
    struct Node
    {
        LilvNode* node;
        explicit Node (LilvNode* n) : node (n) {}
        ~Node() { lilv_node_free (node); }
        Node (const Node&) = delete;
        Node& operator= (const Node&) = delete;
    };
} // namespace

// Features and options hold raw pointers to other members here, which is why the struct can't be
// copied and must stay at one address while plug-ins exist.
struct Lv2Host::World
{
    LilvWorld* world = lilv_world_new();
    UridMap urids;
    // LV2 wants a plain C function plus a handle; a lambda without captures converts to one, and
    // the handle carries the table.
    LV2_URID_Map map { &urids, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };
    LV2_URID_Unmap unmap { &urids, [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<UridMap*> (h)->unmap (id); } };
    int32_t blockLength;
    float rate;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature { LV2_URID__map, &map };
    LV2_Feature unmapFeature { LV2_URID__unmap, &unmap };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, nullptr };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // LV2 finds the end of the feature list by its null entry, so a new feature goes before it.
    const LV2_Feature* features[5] { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    World (double sampleRate, int maxBlock) : blockLength (maxBlock), rate (static_cast<float> (sampleRate))
    {
        lilv_world_load_all (world);
        const auto intType = urids.map (LV2_ATOM__Int);
        const auto option = [&] (const char* key, uint32_t size, LV2_URID type, const void* value)
        { options.push_back ({ LV2_OPTIONS_INSTANCE, 0, urids.map (key), size, type, value }); };
        // Minimum, maximum and nominal length all point at the same value, telling the plug-in to
        // expect blocks of exactly maxBlock frames.
        option (LV2_BUF_SIZE__minBlockLength, sizeof (int32_t), intType, &blockLength);
        option (LV2_BUF_SIZE__maxBlockLength, sizeof (int32_t), intType, &blockLength);
        option (LV2_BUF_SIZE__nominalBlockLength, sizeof (int32_t), intType, &blockLength);
        option (LV2_PARAMETERS__sampleRate, sizeof (float), urids.map (LV2_ATOM__Float), &rate);
        // The zeroed entry ends the option array.
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });
        // Taken only after the last push_back, because growth could move the array and leave the
        // feature pointing at freed memory.
        optionsFeature.data = options.data();
    }

    ~World() { lilv_world_free (world); }

    World (const World&) = delete;
    World& operator= (const World&) = delete;
};

namespace
{
    class Lv2Peer final : public Peer
    {
    public:
        // Takes over `created` only if construction completes. When this throws, the destructor
        // doesn't run and the caller still has to free the instance.
        Lv2Peer (LilvWorld* world, const LilvPlugin* plugin, LilvInstance* created, LV2_URID sequenceUrid,
                 LV2_URID chunkUrid, int maxBlock)
            : instance (created), sequenceType (sequenceUrid), chunkType (chunkUrid)
        {
            Node audio (lilv_new_uri (world, LV2_CORE__AudioPort));
            Node control (lilv_new_uri (world, LV2_CORE__ControlPort));
            Node cv (lilv_new_uri (world, LV2_CORE__CVPort));
            Node atom (lilv_new_uri (world, LV2_ATOM__AtomPort));
            Node input (lilv_new_uri (world, LV2_CORE__InputPort));
            Node optional (lilv_new_uri (world, LV2_CORE__connectionOptional));

            title = lilv_node_as_string (lilv_plugin_get_name (plugin));
            const auto count = lilv_plugin_get_num_ports (plugin);
            std::vector<float> defaults (count), minimum (count), maximum (count);
            lilv_plugin_get_port_ranges_float (plugin, minimum.data(), maximum.data(), defaults.data());
            // One slot per port of any kind, so a port index is also its slot. Sized before the
            // loop because the plug-in keeps the address of its slots; resizing later would break
            // those connections.
            controls.resize (count, 0.0f);

            // Audio ports are only recorded here and get connected in run(). A port of no known
            // kind is accepted only if the plug-in marks its connection as optional.
            for (uint32_t index = 0; index < count; ++index)
            {
                const auto* port = lilv_plugin_get_port_by_index (plugin, index);
                const bool isInput = lilv_port_is_a (plugin, port, input.node);

                if (lilv_port_is_a (plugin, port, audio.node))
                    (isInput ? audioIn : audioOut).push_back (index);
                else if (lilv_port_is_a (plugin, port, control.node))
                {
                    // lilv reports a missing value as NaN. Without a default the minimum is used,
                    // and without either, 0: a port with only a minimum of 0.5 starts at 0.5.
                    auto value = std::isnan (defaults[index]) ? (std::isnan (minimum[index]) ? 0.0f : minimum[index]) : defaults[index];
                    controls[index] = value;
                    if (isInput)
                        symbols[lilv_node_as_string (lilv_port_get_symbol (plugin, port))] = index;
                    lilv_instance_connect_port (instance, index, &controls[index]);
                }
                else if (lilv_port_is_a (plugin, port, cv.node))
                {
                    // Growing the outer vector moves the inner ones but leaves their heap storage
                    // in place, so addresses already connected stay valid. The same holds for the
                    // atom buffers.
                    cvBuffers.emplace_back (static_cast<size_t> (maxBlock), 0.0f);
                    lilv_instance_connect_port (instance, index, cvBuffers.back().data());
                }
                else if (lilv_port_is_a (plugin, port, atom.node))
                {
                    // 64-bit words give the 8-byte alignment that atoms require.
                    atomBuffers.push_back ({ std::vector<uint64_t> (kAtomBufferWords), isInput });
                    lilv_instance_connect_port (instance, index, atomBuffers.back().words.data());
                }
                else if (! lilv_port_has_property (plugin, port, optional.node))
                    throw std::runtime_error (title + ": port " + std::to_string (index) + " of an unknown kind");
            }

            if (audioIn.size() != 2 || audioOut.size() != 2)
                throw std::runtime_error (title + ": not a stereo plug-in");
            resetAtoms();
            lilv_instance_activate (instance);
        }

        ~Lv2Peer() override
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }

        Lv2Peer (const Lv2Peer&) = delete;
        Lv2Peer& operator= (const Lv2Peer&) = delete;

        // `frames` may not exceed maxBlock, the length of the CV buffers. Audio ports are
        // reconnected on each call, so the caller may pass different buffers every time; channel 0
        // goes to the lower-numbered port.
        void run (const float* const* in, float* const* out, int frames) override
        {
            resetAtoms();
            for (size_t c = 0; c < 2; ++c)
            {
                lilv_instance_connect_port (instance, audioIn[c], const_cast<float*> (in[c]));
                lilv_instance_connect_port (instance, audioOut[c], out[c]);
            }
            lilv_instance_run (instance, static_cast<uint32_t> (frames));
        }

        // Writes straight into the connected slot, so the plug-in sees the value at its next
        // run(). Only input controls are known by symbol, and the value isn't checked against the
        // port's range.
        void set (const std::string& port, float value) override
        {
            const auto found = symbols.find (port);
            if (found == symbols.end())
                throw std::runtime_error (title + " has no input control '" + port + "'");
            controls[found->second] = value;
        }

        const std::string& name() const override { return title; }

    private:
        struct AtomBuffer
        {
            std::vector<uint64_t> words;
            bool isInput;
        };

        /** Inputs carry an empty event sequence; outputs offer their whole capacity. */
        void resetAtoms() noexcept
        {
            // Needed before every block, because a plug-in replaces an output's header with the
            // size and type of what it wrote. An atom's size excludes its own 8-byte header: an
            // output offers 8192 * 8 - 8 = 65528 bytes.
            for (auto& buffer : atomBuffers)
            {
                auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (buffer.words.data());
                if (buffer.isInput)
                {
                    sequence->atom = { sizeof (LV2_Atom_Sequence_Body), sequenceType };
                    sequence->body = { 0, 0 };
                }
                else
                    sequence->atom = { static_cast<uint32_t> (buffer.words.size() * sizeof (uint64_t) - sizeof (LV2_Atom)), chunkType };
            }
        }

        LilvInstance* instance;
        LV2_URID sequenceType, chunkType;
        std::string title;
        std::vector<float> controls;
        std::map<std::string, uint32_t> symbols;
        std::vector<uint32_t> audioIn, audioOut;
        std::vector<std::vector<float>> cvBuffers;
        std::vector<AtomBuffer> atomBuffers;
    };
} // namespace

Lv2Host::Lv2Host (double sampleRate, int maxBlock) : world (std::make_unique<World> (sampleRate, maxBlock)) {}

// Defined here because unique_ptr needs the complete World to delete it, and the header only
// declares it.
Lv2Host::~Lv2Host() = default;

std::unique_ptr<Peer> Lv2Host::load (const std::string& uri, const PortSettings& settings)
{
    Node uriNode (lilv_new_uri (world->world, uri.c_str()));
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world->world), uriNode.node);
    if (plugin == nullptr)
        throw std::runtime_error ("LV2 plug-in not installed: " + uri + " (scripts/bench installs the peers)");

    auto* instance = lilv_plugin_instantiate (plugin, static_cast<double> (world->rate), world->features);
    if (instance == nullptr)
        throw std::runtime_error ("LV2 plug-in failed to instantiate: " + uri);

    std::unique_ptr<Peer> peer;
    try
    {
        peer = std::make_unique<Lv2Peer> (world->world, plugin, instance, world->urids.map (LV2_ATOM__Sequence),
                                          world->urids.map (LV2_ATOM__Chunk), world->blockLength);
    }
    catch (...)
    {
        // No peer exists to own the instance at this point, so it is freed by hand.
        lilv_instance_free (instance);
        throw;
    }
    // Outside the try block on purpose: the peer now owns the instance, and an unknown port name
    // thrown by set() frees it through the peer. Catching it above would free it twice.
    for (const auto& [port, value] : settings)
        peer->set (port, value);
    return peer;
}

} // namespace cvn::bench
