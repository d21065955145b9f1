#include "Gate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

constexpr double kFs = 48000.0;

double toDb (double gain) { return 20.0 * std::log10 (gain); }

cvn::Gate makeGate (double thresholdDb, double rangeDb, double attackMs = 1.0, double releaseMs = 150.0)
{
    cvn::Gate gate;
    gate.prepare (kFs);
    gate.setParameters (thresholdDb, rangeDb, attackMs, releaseMs);
    return gate;
}

TEST (Gate, ZeroRangeIsUnityWhileTheDecisionKeepsRunning)
{
    auto gate = makeGate (-40.0, 0.0);

    // Silence, a loud passage, then a silence long enough to outlast the hold.
    std::vector<double> input (1000, 0.0);
    input.insert (input.end(), 1000, 0.5);
    input.insert (input.end(), 20000, 0.0);

    int openings = 0, closings = 0;
    bool wasOpen = gate.isOpen();

    for (const auto x : input)
    {
        ASSERT_EQ (gate.process (x), 1.0);
        openings += gate.isOpen() && ! wasOpen;
        closings += ! gate.isOpen() && wasOpen;
        wasOpen = gate.isOpen();
    }

    EXPECT_EQ (openings, 1);
    EXPECT_EQ (closings, 2);
    EXPECT_FALSE (gate.isOpen());
}

TEST (Gate, SilenceFromTheStartClosesOnTheFirstSample)
{
    for (const auto threshold : { -60.0, -40.0, 0.0 })
    {
        auto gate = makeGate (threshold, 60.0);
        ASSERT_TRUE (gate.isOpen());
        gate.process (0.0);
        EXPECT_FALSE (gate.isOpen()) << threshold;
        EXPECT_LT (gate.gain(), 0.0) << threshold;
    }
}

TEST (Gate, OpensExactlyAtTheThreshold)
{
    for (const auto threshold : { 0.0, -20.0, -40.0, -60.0 })
    {
        const auto atThreshold = std::pow (10.0, threshold / 20.0);
        const auto justBelow = atThreshold * (1.0 - 1e-12);
        ASSERT_EQ (20.0 * std::log10 (atThreshold), threshold);
        ASSERT_LT (20.0 * std::log10 (justBelow), threshold);

        // Silence on the first sample closes it; a level just under the threshold is
        // inside the hysteresis band and changes nothing.
        auto gate = makeGate (threshold, 60.0);
        gate.process (0.0);
        ASSERT_FALSE (gate.isOpen());

        gate.prepare (kFs);
        gate.setParameters (threshold, 60.0, 1.0, 150.0);
        gate.process (0.0);
        gate.process (justBelow);
        EXPECT_FALSE (gate.isOpen()) << threshold;

        gate.prepare (kFs);
        gate.setParameters (threshold, 60.0, 1.0, 150.0);
        gate.process (0.0);
        gate.process (atThreshold);
        EXPECT_TRUE (gate.isOpen()) << threshold;
    }
}

TEST (Gate, HysteresisBandKeepsItOpenIndefinitely)
{
    auto gate = makeGate (-40.0, 60.0);

    // The level falls from -30 to -42 dB over 100 ms and then stays there for 10 s.
    const int fall = 4800;
    for (int i = 0; i < fall + 480000; ++i)
    {
        const auto db = i < fall ? -30.0 - 12.0 * i / fall : -42.0;
        ASSERT_EQ (gate.process (std::pow (10.0, db / 20.0)), 1.0) << i;
        ASSERT_TRUE (gate.isOpen()) << i;
    }
}

// Runs 0.1 (-20 dB) into a -40 dB gate, then silence, and returns the index of the
// first silent sample whose envelope is more than 4 dB below the threshold.
int dropToSilence (cvn::Gate& gate)
{
    for (int i = 0; i < 2000; ++i)
        gate.process (0.1);

    // The envelope decays freely once the input stops.
    const auto decay = cvn::onePole (kFs, 10.0);
    double envelope = 0.1;
    int crossing = 0;
    while (true)
    {
        envelope *= decay;
        if (20.0 * std::log10 (envelope) < -44.0)
            return crossing;
        ++crossing;
    }
}

TEST (Gate, HoldsFor30msBelowTheBandThenFadesWithTheRelease)
{
    auto gate = makeGate (-40.0, 60.0, 1.0, 150.0);
    const auto crossing = dropToSilence (gate);
    ASSERT_GT (crossing, 0);

    const int hold = 1440;
    for (int i = 0; i < crossing + hold; ++i)
    {
        ASSERT_EQ (gate.process (0.0), 1.0) << i;
        ASSERT_TRUE (gate.isOpen()) << i;
    }

    gate.process (0.0);
    EXPECT_FALSE (gate.isOpen());

    // 150 ms after closing, a 150 ms release has covered 1 - 1/e of the 60 dB range.
    double gain = 1.0;
    for (int i = 0; i < 7200; ++i)
    {
        gain = gate.process (0.0);
        ASSERT_FALSE (gate.isOpen());
    }
    EXPECT_NEAR (toDb (gain), -37.93, 0.02);

    // Eventually it rests exactly at the range.
    for (int i = 0; i < 200000; ++i)
        gain = gate.process (0.0);
    EXPECT_EQ (gate.gain(), -60.0);
    EXPECT_EQ (gain, std::pow (10.0, -3.0));
}

TEST (Gate, ReopensAtOnceDuringACloseAndRisesWithTheAttack)
{
    const double attackMs = 1.0;
    auto gate = makeGate (-40.0, 60.0, attackMs, 150.0);
    gate.process (0.0);
    ASSERT_FALSE (gate.isOpen());

    for (int i = 0; i < 4800; ++i)
        gate.process (0.0);
    const auto closingDb = gate.gain();
    ASSERT_LT (closingDb, -20.0);
    ASSERT_GT (closingDb, -50.0);

    const auto attack = std::exp (-1.0 / (attackMs * 0.001 * kFs));
    double previous = closingDb;
    for (int i = 0; i < 200; ++i)
    {
        gate.process (0.1);
        ASSERT_TRUE (gate.isOpen()) << i;
        if (gate.gain() == 0.0)
            break;
        EXPECT_NEAR (gate.gain() / previous, attack, 1e-9) << i;
        previous = gate.gain();
    }

    // The approach ends exactly at unity once it is within a millionth of a dB.
    double gain = 0.0;
    for (int i = 0; i < 4800; ++i)
        gain = gate.process (0.1);
    EXPECT_EQ (gain, 1.0);
}

TEST (Gate, ResetReopensAndRearmsTheSnap)
{
    auto gate = makeGate (-40.0, 60.0);
    for (int i = 0; i < 1000; ++i)
        gate.process (0.0);
    ASSERT_FALSE (gate.isOpen());

    // After a reset the next settings apply at once: a threshold of -60 dB is met by -50 dB.
    gate.reset();
    EXPECT_TRUE (gate.isOpen());
    EXPECT_EQ (gate.gain(), 0.0);
    gate.setParameters (-60.0, 60.0, 1.0, 150.0);
    gate.process (0.0);
    gate.process (std::pow (10.0, -50.0 / 20.0));
    EXPECT_TRUE (gate.isOpen());
}

} // namespace
