#pragma once
// Whether the session may deliver incoming game messages now: not while a game is loading, the
// Game Core thread runs an update or the gameplay library's game says it is busy. Each change
// of the answer is logged once in the message log, so the log shows when the session starts
// and stops holding messages.
#include <cstdint>

class NetReceiveGate
{
public:
    enum State : int32_t
    {
        kCanReceive = 0,
        kLoadInProgress = 1,
        kAIProcessing = 2,
        kTurnProcessing = 3,
        kQueueGameCoreMessageFrame = 4,
    };

    // The state the program is in now: loading, the Game Core or its game busy, or free.
    static State Current();
    // Takes the state, logging a change; true when messages may be delivered.
    bool Ask(State state);
    State GetState() const { return m_eState; }
    static const char* Name(State state);

private:
    State m_eState = kCanReceive;
};
