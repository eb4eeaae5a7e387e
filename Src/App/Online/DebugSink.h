#pragma once
// The online client's diagnostic texts, appended unchanged to "OmbrelLive.log".
#include "OmbrelLive/Client/IOmbrelLive.h"

#include <atomic>

class DebugSink final : public OmbrelLive::IDebugSink
{
public:
    explicit DebugSink(int32_t level) : m_level(level) {}
    void Write(const char* text) override; // null or empty texts are ignored
    int32_t GetLevel() const override { return m_level.load(); }
    int32_t SetLevel(int32_t level) override { return m_level.exchange(level); }

private:
    std::atomic<int32_t> m_level;
};
