#include "VirtualDisplay.h"

#include <gtest/gtest.h>

namespace
{
// The display comes up only when tests run, not when they are merely listed.
class DisplayEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE (cvn::test::ensureDisplay (error)) << error;
    }
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new DisplayEnvironment);
    return RUN_ALL_TESTS();
}
