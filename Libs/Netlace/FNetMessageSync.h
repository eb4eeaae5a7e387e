#pragma once
// The session's turn manager: stamps outgoing messages with their communication turn and
// a running sequence number.
#include <cstdint>

class FNetMessage;

class FNetMessageSync
{
public:
    void StampMessage(FNetMessage& message);
    void ForceCommTurn(uint32_t turn) { m_uiCurrentTurn = turn; }
    uint32_t GetCurrentTurn() const { return m_uiCurrentTurn; }
    void SetTurnOffset(uint32_t offset) { m_uiTurnOffset = offset; }
    void SetSyncFlag(bool enabled) { m_bSyncFlag = enabled; }
    bool GetSyncFlag() const { return m_bSyncFlag; }

private:
    uint32_t m_uiCurrentTurn = 0;
    uint32_t m_uiTurnOffset = 0;
    int32_t m_iNextSequence = 0;
    bool m_bSyncFlag = true;
};
