#pragma once

#include "HostedPlugin.h"
#include "VirtualDisplay.h"

#include <optional>
#include <string>

namespace cvn::test
{

/** A test that opens the hosted module's editor: a private display comes first, for the
    framework to connect to, then the module is loaded as a DAW would. */
class HostedEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string displayError;
        ASSERT_TRUE (ensureDisplay (displayError)) << displayError;

        hosted.emplace();
        ASSERT_NE (hosted->instance, nullptr) << hosted->error;
    }

    /** Turns the message loop for a while, as a host's does between the user's actions. */
    static void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

    std::optional<HostedPlugin> hosted;
};

} // namespace cvn::test
