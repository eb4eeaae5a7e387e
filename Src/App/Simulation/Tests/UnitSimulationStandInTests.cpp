#include "App/Simulation/UnitSimulationStandIn.h"
#include "Graphics/WorldView/Units/UnitMovementTypes.h"

#include <gtest/gtest.h>

namespace UnitSimulationStandInTests
{
TEST(UnitSimulationStandIn, AMovementTypeGivesItsTimingAndNoneTheDefaults)
{
    const AppSimulation::UnitSimulationStandIn& standIn = AppSimulation::GetUnitSimulationStandIn();
    UnitMovementParameters parameters;
    EXPECT_FALSE(standIn.QueryMovementParameters(7, nullptr, parameters));
    EXPECT_FLOAT_EQ(parameters.totalTime, 0.75f);

    UnitMovementType march;
    march.easeIn = 0.2f;
    march.easeOut = 0.3f;
    march.totalTime = 1.5f;
    march.rowDelay = 0.05f;
    march.subdivisions = 4;
    // The same object is passed again, so this also shows that the earlier total time of 0.75 gets
    // overwritten.
    ASSERT_TRUE(standIn.QueryMovementParameters(7, &march, parameters));
    EXPECT_FLOAT_EQ(parameters.easeIn, 0.2f);
    EXPECT_FLOAT_EQ(parameters.easeOut, 0.3f);
    EXPECT_FLOAT_EQ(parameters.totalTime, 1.5f);
    EXPECT_FLOAT_EQ(parameters.rowDelay, 0.05f);
    EXPECT_EQ(parameters.subdivisions, 4);
}
} // namespace UnitSimulationStandInTests
