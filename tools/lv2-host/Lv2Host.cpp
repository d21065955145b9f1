/*
 * Finds and instantiates LV2 plug-ins through lilv and wraps each instance with the buffers its
 * ports need. World holds the lilv world, the URI table and the feature structures handed to
 * plug-ins, and Instance keeps a pointer into it, so a loaded plug-in must not be used after its
 * Lv2Host is gone. Control values live in one array that the plug-in reads and writes directly,
 * while parameter changes are queued and turned into events at the start of the next run.
 */
#include "Lv2Host.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/patch/patch.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>

namespace cvn::lv2host
{
namespace
{
    /** Room for whatever a plug-in reports on its output event ports in one block. */
    constexpr size_t kAtomBufferWords = 8192;

    // Numbers URIs in order of first sight and keeps both directions: ids[uri] is the index of
    // that URI in uris. Slot 0 is filled from the start because LV2 reserves 0 as no valid URID,
    // so the first URI mapped gets 1.
    struct UridMap
    {
        std::mutex lock;
        std::map<std::string, LV2_URID> ids;
        std::vector<std::string> uris { "" };

        LV2_URID map (const char* uri)
        {
            const std::lock_guard<std::mutex> guard (lock);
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

// Members point at one another: map and unmap at urids, the options at blockLength and rate, the
// feature list at the features. The object must therefore stay at one address, which the deleted
// copying and the unique_ptr in Lv2Host ensure.
struct Lv2Host::World
{
    LilvWorld* world = lilv_world_new();
    UridMap urids;
    LV2_URID_Map map { &urids, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };
    LV2_URID_Unmap unmap { &urids, [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<UridMap*> (h)->unmap (id); } };
    int32_t blockLength;
    float rate;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature { LV2_URID__map, &map };
    LV2_Feature unmapFeature { LV2_URID__unmap, &unmap };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, nullptr };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[5] { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    World (double sampleRate, int maxBlock) : blockLength (maxBlock), rate (static_cast<float> (sampleRate))
    {
        lilv_world_load_all (world);
        const auto intType = urids.map (LV2_ATOM__Int);
        const auto option = [&] (const char* key, uint32_t size, LV2_URID type, const void* value)
        { options.push_back ({ LV2_OPTIONS_INSTANCE, 0, urids.map (key), size, type, value }); };
        // All three lengths point at the same value, so a plug-in is told that every block has
        // exactly maxBlock frames.
        option (LV2_BUF_SIZE__minBlockLength, sizeof (int32_t), intType, &blockLength);
        option (LV2_BUF_SIZE__maxBlockLength, sizeof (int32_t), intType, &blockLength);
        option (LV2_BUF_SIZE__nominalBlockLength, sizeof (int32_t), intType, &blockLength);
        option (LV2_PARAMETERS__sampleRate, sizeof (float), urids.map (LV2_ATOM__Float), &rate);
        // An all-zero entry ends the list. The array's address is taken only after this last push,
        // as growth can move it.
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });
        optionsFeature.data = options.data();
    }

    ~World() { lilv_world_free (world); }

    World (const World&) = delete;
    World& operator= (const World&) = delete;
};

namespace
{
    // Wraps one lilv instance. Ownership of it passes over only when the constructor completes; if
    // that throws, the destructor does not run and load() frees the instance.
    class Instance final : public Lv2Plugin
    {
    public:
        Instance (LilvWorld* world, const LilvPlugin* plugin, LilvInstance* created, LV2_URID_Map* urids, int maxBlock)
            : instance (created), map (urids),
              sequenceType (map->map (map->handle, LV2_ATOM__Sequence)),
              chunkType (map->map (map->handle, LV2_ATOM__Chunk))
        {
            lv2_atom_forge_init (&forge, map);
            Node audio (lilv_new_uri (world, LV2_CORE__AudioPort));
            Node control (lilv_new_uri (world, LV2_CORE__ControlPort));
            Node cv (lilv_new_uri (world, LV2_CORE__CVPort));
            Node atom (lilv_new_uri (world, LV2_ATOM__AtomPort));
            Node input (lilv_new_uri (world, LV2_CORE__InputPort));
            Node optional (lilv_new_uri (world, LV2_CORE__connectionOptional));

            Node pluginName (lilv_plugin_get_name (plugin));
            title = lilv_node_as_string (pluginName.node);
            const auto count = lilv_plugin_get_num_ports (plugin);
            std::vector<float> defaults (count), minimum (count), maximum (count);
            lilv_plugin_get_port_ranges_float (plugin, minimum.data(), maximum.data(), defaults.data());
            // Sized for all ports before any address is handed out; a later resize could move the
            // values away from the connected ports. Slots of ports that are not controls stay
            // unused.
            controls.resize (count, 0.0f);

            // Sorts the ports by kind. Audio ports are only noted here, since run() connects them
            // to the caller's buffers; control, CV and atom ports keep one buffer for the
            // instance's life. A port of another kind is left unconnected if the plug-in marks it
            // optional.
            for (uint32_t index = 0; index < count; ++index)
            {
                const auto* port = lilv_plugin_get_port_by_index (plugin, index);
                const bool isInput = lilv_port_is_a (plugin, port, input.node);

                if (lilv_port_is_a (plugin, port, audio.node))
                    (isInput ? audioIn : audioOut).push_back (index);
                else if (lilv_port_is_a (plugin, port, control.node))
                {
                    // Ranges the plug-in does not state arrive as NaN. The default is preferred,
                    // then the minimum, then 0: with no default and a minimum of -12, the port
                    // starts at -12.
                    auto value = std::isnan (defaults[index]) ? (std::isnan (minimum[index]) ? 0.0f : minimum[index]) : defaults[index];
                    controls[index] = value;
                    (isInput ? symbols : outputSymbols)[lilv_node_as_string (lilv_port_get_symbol (plugin, port))] = index;
                    lilv_instance_connect_port (instance, index, &controls[index]);
                }
                else if (lilv_port_is_a (plugin, port, cv.node))
                {
                    // Growing the outer vector moves the inner ones, but their heap storage keeps
                    // its address, so ports connected earlier stay valid. The size limits run() to
                    // maxBlock frames.
                    cvBuffers.emplace_back (static_cast<size_t> (maxBlock), 0.0f);
                    lilv_instance_connect_port (instance, index, cvBuffers.back().data());
                }
                else if (lilv_port_is_a (plugin, port, atom.node))
                {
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

        ~Instance() override
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }

        Instance (const Instance&) = delete;
        Instance& operator= (const Instance&) = delete;

        // Order matters: resetAtoms() empties the input event ports, then sendMessages() writes
        // over the first of them. The other way round, the reset would wipe the messages. frames
        // must not exceed maxBlock, the length of the CV buffers.
        void run (const float* const* in, float* const* out, int frames) override
        {
            resetAtoms();
            sendMessages();
            for (size_t c = 0; c < 2; ++c)
            {
                lilv_instance_connect_port (instance, audioIn[c], const_cast<float*> (in[c]));
                lilv_instance_connect_port (instance, audioOut[c], out[c]);
            }
            lilv_instance_run (instance, static_cast<uint32_t> (frames));
        }

        void set (const std::string& port, float value) override
        {
            const auto found = symbols.find (port);
            if (found == symbols.end())
                throw std::runtime_error (title + " has no input control '" + port + "'");
            // The port is connected to this very float, so no call to the plug-in is needed. The
            // value is stored as given, without clamping to the port's range.
            controls[found->second] = value;
        }

        const std::string& name() const override { return title; }

        void setProperty (const std::string& property, float value) override
        {
            // Queued in call order; setting one property twice sends both, the later one last.
            messages.emplace_back (map->map (map->handle, property.c_str()), value);
        }

        float output (const std::string& port) const override
        {
            const auto found = outputSymbols.find (port);
            if (found == outputSymbols.end())
                throw std::runtime_error (title + " has no output control '" + port + "'");
            // Until the plug-in writes the port, this is the starting value chosen in the
            // constructor.
            return controls[found->second];
        }

    private:
        /** The queued parameter changes as patch:Set objects at frame 0 of the first input
            event port, which carries the plug-in's control messages. */
        void sendMessages()
        {
            if (messages.empty())
                return;
            // Buffers were added in port order, so this finds the input event port with the lowest
            // index.
            const auto target = std::find_if (atomBuffers.begin(), atomBuffers.end(), [] (const auto& b) { return b.isInput; });
            if (target == atomBuffers.end())
                throw std::runtime_error (title + " has no input event port for parameter messages");

            const auto urid = [this] (const char* uri) { return map->map (map->handle, uri); };
            lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (target->words.data()),
                                       target->words.size() * sizeof (uint64_t));
            LV2_Atom_Forge_Frame sequence, object;
            // Replaces the empty sequence from resetAtoms(). Unit 0 means that event times count
            // frames.
            lv2_atom_forge_sequence_head (&forge, &sequence, 0);
            for (const auto& [property, value] : messages)
            {
                lv2_atom_forge_frame_time (&forge, 0);
                lv2_atom_forge_object (&forge, &object, 0, urid (LV2_PATCH__Set));
                lv2_atom_forge_key (&forge, urid (LV2_PATCH__property));
                lv2_atom_forge_urid (&forge, property);
                lv2_atom_forge_key (&forge, urid (LV2_PATCH__value));
                lv2_atom_forge_float (&forge, value);
                // Closes this object so that the next event is added to the sequence and not
                // inside it.
                lv2_atom_forge_pop (&forge, &object);
            }
            lv2_atom_forge_pop (&forge, &sequence);
            messages.clear();
        }

        struct AtomBuffer
        {
            // 64-bit words give the 8-byte alignment atoms need; 8192 of them hold 65536 bytes.
            std::vector<uint64_t> words;
            bool isInput;
        };

        /** Inputs carry an empty event sequence; outputs offer their whole capacity. */
        void resetAtoms() noexcept
        {
            // An atom's size leaves out its own 8-byte header. An empty input is thus 8 bytes, the
            // sequence body alone, and an output offers 65536 - 8 = 65528. This is repeated before
            // each run because the plug-in overwrites the output headers with what it produced.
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
        LV2_URID_Map* map;
        LV2_URID sequenceType, chunkType;
        LV2_Atom_Forge forge {};
        std::vector<std::pair<LV2_URID, float>> messages;
        std::map<std::string, uint32_t> outputSymbols;
        std::string title;
        std::vector<float> controls;
        std::map<std::string, uint32_t> symbols;
        std::vector<uint32_t> audioIn, audioOut;
        std::vector<std::vector<float>> cvBuffers;
        std::vector<AtomBuffer> atomBuffers;
    };
} // namespace

Lv2Host::Lv2Host (double sampleRate, int maxBlock) : world (std::make_unique<World> (sampleRate, maxBlock)) {}

Lv2Host::~Lv2Host() = default;

std::unique_ptr<Lv2Plugin> Lv2Host::load (const std::string& uri, const PortSettings& settings)
{
    Node uriNode (lilv_new_uri (world->world, uri.c_str()));
    const auto* description = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world->world), uriNode.node);
    if (description == nullptr)
        throw std::runtime_error ("LV2 plug-in not installed: " + uri);

    auto* instance = lilv_plugin_instantiate (description, static_cast<double> (world->rate), world->features);
    if (instance == nullptr)
        throw std::runtime_error ("LV2 plug-in failed to instantiate: " + uri);

    std::unique_ptr<Lv2Plugin> plugin;
    try
    {
        plugin = std::make_unique<Instance> (world->world, description, instance, &world->map, world->blockLength);
    }
    catch (...)
    {
        lilv_instance_free (instance);
        throw;
    }
    // Kept outside the try block: here plugin already owns the instance, and a throw from set()
    // destroys it. Freeing it in the handler as well would be a double free.
    for (const auto& [port, value] : settings)
        plugin->set (port, value);
    return plugin;
}

} // namespace cvn::lv2host
