/*
 * Installs and clears the simulation access that GetUnitSimulationAccess hands out, and checks
 * which object answers a movement query. It also checks angle wrapping on the object that answers
 * by default. The installed pointer is shared state, so the first test clears it before it begins
 * and again at its end.
 */
#include "Graphics/WorldView/Units/UnitMovementTypes.h"
#include "Graphics/WorldView/Units/UnitSimulationAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace UnitSimulationAccessTests
{
class AnsweringSimulation final : public UnitSimulationAccess
{
public:
    bool QueryMovementParameters(uint64_t unitId, const UnitMovementType*, UnitMovementParameters& out) const override
    {
        // Echoes the unit id, so the caller can tell that this object answered: id 3 gives a total
        // time of 3.0, not the default 0.75.
        out.totalTime = static_cast<float>(unitId);
        return true;
    }
};

TEST(UnitSimulationAccess, WithoutASimulationTheDefaultsAnswer)
{
    SetUnitSimulationAccess(nullptr);
    UnitMovementParameters parameters;
    EXPECT_FALSE(GetUnitSimulationAccess().QueryMovementParameters(1, nullptr, parameters));
    EXPECT_EQ(parameters.easeIn, 0.0f);
    EXPECT_FLOAT_EQ(parameters.easeOut, 0.1f);
    EXPECT_FLOAT_EQ(parameters.totalTime, 0.75f);
    EXPECT_EQ(parameters.subdivisions, 1);

    const AnsweringSimulation simulation;
    SetUnitSimulationAccess(&simulation);
    EXPECT_TRUE(GetUnitSimulationAccess().QueryMovementParameters(3, nullptr, parameters));
    EXPECT_EQ(parameters.totalTime, 3.0f);
    // The simulation is a local of this test, so it is uninstalled before it is destroyed.
    SetUnitSimulationAccess(nullptr);
}

TEST(UnitSimulationAccess, AnglesWrapIntoMinusPiToPi)
{
    // 4.0 loses one turn and becomes about -2.283; 20.0 loses three and becomes about 1.150. NaN
    // and infinity have no wrapped value and give 0.
    const UnitSimulationAccess& access = GetUnitSimulationAccess();
    const struct
    {
        float in;
        float out;
    } rows[] = {{0.0f, 0.0f},
                {1.0f, 1.0f},
                {-3.0f, -3.0f},
                {4.0f, 4.0f - 6.2831853f},
                {-7.0f, -7.0f + 6.2831853f},
                {20.0f, 20.0f - 3.0f * 6.2831853f}};
    for (const auto& row : rows)
        EXPECT_NEAR(access.WrapAngle(row.in), row.out, 1e-5f) << row.in;
    EXPECT_EQ(access.WrapAngle(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(access.WrapAngle(std::numeric_limits<float>::infinity()), 0.0f);
}
} // namespace UnitSimulationAccessTests
