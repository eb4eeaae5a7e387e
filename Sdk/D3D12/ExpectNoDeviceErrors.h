#pragma once
// Test fixture (GoogleTest; tests only): the software device starts from its defaults and a
// test that leaves a device error, or an object it made still alive, fails.
#include "D3D12/D3D12Test.h"

#include <gtest/gtest.h>

class ExpectNoDeviceErrors : public testing::Test
{
protected:
    void SetUp() override
    {
        D3D12Test::ResetAll();
        m_firstSerial = D3D12Test::GetNextSerial();
    }
    void TearDown() override
    {
        for (const std::string& error : D3D12Test::TakeDeviceErrors())
            ADD_FAILURE() << "device error: " << error;
        if (m_checkLiveObjects)
        {
            for (const std::string& object : D3D12Test::ListLiveObjects(m_firstSerial))
                ADD_FAILURE() << "still alive: " << object;
        }
        D3D12Test::ResetAll();
    }
    // Errors a test raises on purpose, taken so the tear-down does not count them.
    static std::vector<std::string> TakeExpectedErrors() { return D3D12Test::TakeDeviceErrors(); }

    uint64_t m_firstSerial = 0;
    // A test whose objects outlive it on purpose (a renderer kept across tests) clears this.
    bool m_checkLiveObjects = true;
};
