/*
 * Works out whether incoming session messages may be delivered, and logs each change of that
 * answer. Current samples the program on every call and keeps nothing; Ask compares the sample
 * with the one state the gate stores, logs the difference and turns it into yes or no.
 * NetSessionCallbacks::CanRecieveMessage chains the two, so the log is only as fine-grained as its
 * calls.
 */
#include "App/Network/NetReceiveGate.h"

#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/GameCoreSupport/Context/GameCore_Context.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer.h"
#include "GameCore/GameContext.h"
#include "Netlace/NetLog.h"
#include "Platform/Log.h"

namespace
{
// The gameplay library's own answer, when it has a game.
bool IsGameBusy()
{
    // Both pointers obtained here are given back with Release, so a new early return must release
    // whatever is held by then.
    GameCore::GameContext* context = GameCore::GetGameContext();
    if (!context)
        return false;
    bool busy = false;
    if (GameCore::IGameObject* game = context->GetGameObject())
    {
        busy = game->IsBusy();
        game->Release();
    }
    context->Release();
    return busy;
}
} // namespace

// The first match wins: during a load neither the controller nor the gameplay library's game is
// asked. Only the first three states can come from here.
NetReceiveGate::State NetReceiveGate::Current()
{
    const App::ApplicationServices* app = App::ApplicationServices::Get();
    if (GameCoreSerializer::IsLoadActive() || (app && app->IsLoadGameViewCurrent()))
        return kLoadInProgress;
    const GameCoreController* controller = GameCoreController::Get();
    if (controller && controller->IsGameCoreBusy())
        return kAIProcessing;
    return IsGameBusy() ? kAIProcessing : kCanReceive;
}

bool NetReceiveGate::Ask(State state)
{
    // The gate starts at kCanReceive, so a first call with that state logs nothing. Going from
    // kCanReceive to kLoadInProgress logs Start, on to kAIProcessing logs a state change, and back
    // to kCanReceive logs End.
    if (state != m_eState)
    {
        // Written whatever the message-logging switch says: these mark held traffic.
        if (m_eState == kCanReceive)
            Platform::LogLinePrintf(NetLog::kMessageLog, " CanRecieveMessage: Queuing Messages Start, State = %s\r\n",
                                    Name(state));
        else if (state == kCanReceive)
            Platform::LogLinePrintf(NetLog::kMessageLog,
                                    " CanRecieveMessage: Queuing Messages End, Previous State = %s\r\n",
                                    Name(m_eState));
        else
            Platform::LogLinePrintf(NetLog::kMessageLog, " CanRecieveMessage: State Change New = %s, Old = %s\r\n",
                                    Name(state), Name(m_eState));
        // Stored after the logging, which still needs the old state.
        m_eState = state;
    }
    return state == kCanReceive;
}

const char* NetReceiveGate::Name(State state)
{
    // Spelled as the message log has always printed them.
    switch (state)
    {
    case kCanReceive:
        return "kReceiveeMessage_CanReceive";
    case kLoadInProgress:
        return "kRecieveMessage_LoadInProgress";
    case kAIProcessing:
        return "kRecieveMessage_AIProcessing";
    case kTurnProcessing:
        return "kRecieveMessage_TurnProcessing";
    case kQueueGameCoreMessageFrame:
        return "kRecieveMessage_QueueGameCoreMessageFrame";
    }
    // Values outside the enum give an empty string, so Ask has text for its %s.
    return "";
}
