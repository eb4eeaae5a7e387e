#pragma once
// Streams made by a test are destroyed after the test, once the frame they took part in has
// ended, so nothing leaks into the next test.
#include <vector>

#include <gtest/gtest.h>

#include "Graphics/CommandStream.h"
#include "Graphics/FrameLists.h"

namespace GraphicsTest
{

class CommandStreamFixture : public ::testing::Test
{
protected:
    void SetUp() override { Graphics::EndCommandFrame(); }
    void TearDown() override
    {
        Graphics::EndCommandFrame();
        for (Graphics::CommandStream* stream : m_streams)
            Graphics::CommandStream::Destroy(stream);
        Graphics::EndCommandFrame(); // deletes their nodes
    }

    Graphics::CommandStream* Make(const Graphics::CommandStreamDesc& desc)
    {
        Graphics::CommandStream* stream = Graphics::CommandStream::Create(desc, 0);
        m_streams.push_back(stream);
        return stream;
    }
    // A stream with a node of the given draw capacity and 16 sets.
    Graphics::CommandStream* MakeDrawing(uint32_t draws = 256, uint32_t sets = 16)
    {
        return Make(Graphics::CommandStreamDesc{0, draws, 64 * 1024, 0, sets, 8, 4, 2, 0});
    }

    std::vector<Graphics::CommandStream*> m_streams;
};

} // namespace GraphicsTest
