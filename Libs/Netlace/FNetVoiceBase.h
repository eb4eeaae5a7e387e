#pragma once
// The session's voice-chat component. No session builds one yet: the getters answer null
// and the voice handlers take their "none" branches.
#include <cstdint>

class FNetVoiceBase
{
public:
    virtual ~FNetVoiceBase() = default;
    uint8_t m_bLoopback = 0;
};
