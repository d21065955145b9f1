#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace cvn
{

/** How a parameter's travel maps to its values. */
enum class Mapping
{
    linear,
    logarithmic, // lowest * (highest / lowest)^proportion
    skewed,      // a power curve with the row's skew
    fader,       // the master fader's printed scale
    toggle       // off or on
};

/** The formatter and parser a parameter shows and reads its values with. */
enum class TextKind
{
    db,
    signedDb,
    ms,
    ratio,
    hz,
    q,
    percent,
    master,
    toggle // the framework's own on/off text
};

/** A name built at compile time, kept inside the table that holds it. */
struct FixedName
{
    std::array<char, 24> chars {};

    constexpr const char* c_str() const noexcept { return chars.data(); }
    constexpr std::string_view view() const noexcept { return chars.data(); }
};

/** What the engine holds a value to, in engine units: a finite value is limited to
    [lowest, highest], a NaN or infinite one replaced by the fallback. */
struct EngineLimits
{
    double lowest = 0.0;
    double highest = 0.0;
    double fallback = 0.0;
};

/** One host-visible parameter. Values are in the parameter's own units (dB, ms, ratio, Hz, Q,
    percent); the engine works in the same units except percentages, which it takes as fractions. */
struct ParameterInfo
{
    FixedName id;   // its identity towards hosts and stored projects; never changes
    FixedName name; // as hosts list it
    double lowest = 0.0;
    double highest = 0.0;
    Mapping mapping = Mapping::linear;
    double skew = 1.0; // Mapping::skewed only
    double defaultValue = 0.0;
    EngineLimits engine;
    TextKind text = TextKind::db;

    /** Engine units per unit of the parameter's own. */
    constexpr double engineScale() const noexcept { return text == TextKind::percent ? 0.01 : 1.0; }
};

/** The four bell bands, low to high: identifier part, display name and frequency range. */
inline constexpr std::array<const char*, 4> kEqIds { "low", "low_mid", "high_mid", "high" };
inline constexpr std::array<const char*, 4> kEqNames { "Low", "Low Mid", "High Mid", "High" };
inline constexpr std::array<double, 4> kEqLowestHz { 20.0, 250.0, 1200.0, 6000.0 };
inline constexpr std::array<double, 4> kEqHighestHz { 250.0, 1200.0, 6000.0, 20000.0 };
inline constexpr std::array<double, 4> kEqDefaultHz { 80.0, 500.0, 2500.0, 10000.0 };

namespace detail
{
    constexpr FixedName join (std::string_view a, std::string_view b = {}, std::string_view c = {})
    {
        FixedName name;
        std::size_t n = 0;
        for (const auto part : { a, b, c })
            for (const auto ch : part)
            {
                if (n + 1 >= name.chars.size())
                    throw std::length_error ("parameter name too long");
                name.chars[n++] = ch;
            }
        return name;
    }

    struct Row
    {
        std::string_view id;
        std::string_view name;
        double lowest, highest;
        Mapping mapping;
        double defaultValue;
        double fallback;
        TextKind text;
        double skew = 1.0;
    };

    /** A row whose engine limits are its range; the fallback is in the parameter's own units. */
    constexpr ParameterInfo make (const Row& r, std::string_view idPrefix = {}, std::string_view namePrefix = {})
    {
        ParameterInfo p;
        p.id = join (idPrefix, r.id);
        p.name = join (namePrefix, r.name);
        p.lowest = r.lowest;
        p.highest = r.highest;
        p.mapping = r.mapping;
        p.skew = r.skew;
        p.defaultValue = r.defaultValue;
        p.text = r.text;
        const auto scale = p.engineScale();
        p.engine = { r.lowest * scale, r.highest * scale, r.fallback * scale };
        return p;
    }

    constexpr std::array<ParameterInfo, 30> makeTable()
    {
        using M = Mapping;
        using T = TextKind;

        std::array<ParameterInfo, 30> table {};
        std::size_t n = 0;

        for (const auto& r : { Row { "gate.threshold", "Gate Threshold", -60.0, 0.0, M::linear, -40.0, -40.0, T::db },
                               Row { "gate.range", "Gate Range", 0.0, 60.0, M::linear, 0.0, 0.0, T::db },
                               Row { "gate.attack", "Gate Attack", 0.1, 100.0, M::logarithmic, 1.0, 1.0, T::ms },
                               Row { "gate.release", "Gate Release", 10.0, 2000.0, M::logarithmic, 150.0, 150.0, T::ms },
                               Row { "compressor.threshold", "Comp Threshold", -60.0, 0.0, M::linear, -18.0, -18.0, T::db },
                               // 2:1 at mid travel
                               Row { "compressor.ratio", "Comp Ratio", 1.0, 10.0, M::skewed, 1.0, 1.0, T::ratio, 0.31546488 },
                               Row { "compressor.attack", "Comp Attack", 0.1, 100.0, M::logarithmic, 10.0, 10.0, T::ms },
                               Row { "compressor.release", "Comp Release", 10.0, 2000.0, M::logarithmic, 150.0, 150.0, T::ms },
                               Row { "compressor.knee", "Comp Knee", 0.0, 12.0, M::linear, 6.0, 6.0, T::db },
                               Row { "compressor.makeup", "Comp Makeup", 0.0, 24.0, M::linear, 0.0, 0.0, T::signedDb } })
            table[n++] = make (r);

        for (std::size_t band = 0; band < kEqIds.size(); ++band)
        {
            const auto id = join ("eq.", kEqIds[band], ".");
            const auto name = join (kEqNames[band], " ");

            auto frequency = make ({ "freq", "Freq", kEqLowestHz[band], kEqHighestHz[band], M::logarithmic,
                                     kEqDefaultHz[band], 1000.0, T::hz },
                                   id.view(), name.view());
            // The engine's bands take any frequency of the whole equaliser.
            frequency.engine.lowest = kEqLowestHz.front();
            frequency.engine.highest = kEqHighestHz.back();

            table[n++] = frequency;
            table[n++] = make ({ "gain", "Gain", -18.0, 18.0, M::linear, 0.0, 0.0, T::signedDb }, id.view(), name.view());
            table[n++] = make ({ "q", "Q", 0.3, 10.0, M::logarithmic, 0.7, 0.7, T::q }, id.view(), name.view());
        }

        for (const auto& r : { Row { "harmonics.even", "Harmonics Even", 0.0, 100.0, M::linear, 50.0, 0.0, T::percent },
                               Row { "harmonics.odd", "Harmonics Odd", 0.0, 100.0, M::linear, 25.0, 0.0, T::percent },
                               Row { "harmonics.mix", "Harmonics Mix", 0.0, 100.0, M::linear, 0.0, 0.0, T::percent },
                               Row { "saturation.drive", "Sat Drive", 0.0, 24.0, M::linear, 6.0, 0.0, T::signedDb },
                               Row { "saturation.tone", "Sat Tone", 100.0, 10000.0, M::logarithmic, 1000.0, 1000.0, T::hz },
                               Row { "saturation.mix", "Sat Mix", 0.0, 100.0, M::linear, 0.0, 0.0, T::percent },
                               // -90 dB is silence; a level that is not a number plays at unity gain
                               Row { "master.level", "Master", -90.0, 12.0, M::fader, 0.0, 0.0, T::master },
                               Row { "bypass", "Bypass", 0.0, 1.0, M::toggle, 0.0, 0.0, T::toggle } })
            table[n++] = make (r);

        if (n != table.size())
            throw std::logic_error ("the table's size is its row count");

        return table;
    }
} // namespace detail

/** Every parameter, in the order hosts list them. */
inline constexpr auto kParameters = detail::makeTable();

inline constexpr int kNumParameters = static_cast<int> (kParameters.size());

/** The position of a parameter in `kParameters`; naming one that does not exist fails to compile
    wherever the result is needed at compile time. */
constexpr std::size_t parameterIndex (std::string_view id)
{
    for (std::size_t i = 0; i < kParameters.size(); ++i)
        if (kParameters[i].id.view() == id)
            return i;

    throw std::out_of_range ("no such parameter");
}

/** A parameter's default in engine units. */
template <std::size_t Index>
inline constexpr double kEngineDefault = kParameters[Index].defaultValue * kParameters[Index].engineScale();

/** The row of a parameter named at run time, or nullptr when there is none. */
constexpr const ParameterInfo* findParameter (std::string_view id) noexcept
{
    for (const auto& row : kParameters)
        if (row.id.view() == id)
            return &row;

    return nullptr;
}

/** The first of the twelve equaliser rows: frequency, gain and Q of each band, low to high. */
inline constexpr std::size_t kFirstEqParameter = parameterIndex ("eq.low.freq");
static_assert (parameterIndex ("eq.high.q") == kFirstEqParameter + 11);

} // namespace cvn
