#pragma once
// The running store of StoreStatsFixture with the local-machine events registered and emptied
// around each test, for the achievements object's tests.
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "StoreStatsFixture.h"

#include <gtest/gtest.h>

class StoreWithEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LocalMachineEventSystem::RegisterEvents();
        EventSystem_LocalMachine::Discard();
        ASSERT_TRUE(StoreStatsFixture::Start());
    }
    void TearDown() override
    {
        EventSystem_LocalMachine::Discard();
        Events::DestroySystems();
        StoreStatsFixture::Stop();
    }
};
