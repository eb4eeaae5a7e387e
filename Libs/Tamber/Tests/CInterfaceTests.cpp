#include "Tamber/CInterface/TamberC.h"

#include <gtest/gtest.h>

namespace CInterfaceTests
{
TEST(CInterfaceBeforeInitTest, ConnectionModeAndFlushAnswerAsBeforeCommonInit)
{
    bool accepted = true;
    bool anonymous = false;
    EXPECT_EQ(Common_GetConnectionMode(&accepted, &anonymous), -5);
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(anonymous);
    EXPECT_EQ(Common_GetConnectionMode(nullptr, nullptr), -5);

    uint32_t requestId = 77;
    EXPECT_EQ(Telemetry_FlushQueue(0x10000, &requestId, 0, -5, ""), TELEMETRY_FAILED_API_NOT_INITIALIZED);
    EXPECT_EQ(requestId, 0u);
    EXPECT_EQ(Telemetry_FlushQueue(0x10000, nullptr, 0, -5, nullptr), -15);
}
} // namespace CInterfaceTests
