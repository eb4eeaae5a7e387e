/*
 * Ends a turn whose time has run out and sends the turn messages of the controller to the gameplay
 * library. UpdateTurnTimer compares the elapsed phase time with the limit, sends the completion
 * through SendTurnComplete and queues a timer event for listeners. Flags in m_TurnFlags keep
 * messages from repeating: one for the local completion, one for the ready message still
 * unanswered, one for the sync check. Interfaces obtained from the context are counted, so each
 * path that gets one must release it.
 */
#include "App/GameCoreSupport/Host/GameCoreTurnTimer.h"

#include <clocale>
#include <cstdarg>
#include <locale.h>

#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Context/NetworkServices.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Events/Core/EventTemplate.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "GameCore/GameContext.h"
#include "Platform/Log.h"

namespace GameCoreTurnTimer
{
namespace
{
// Created once and kept for the life of the process; null if creation fails, in which case the
// caller logs in the current locale.
locale_t CNumericLocale()
{
    static locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

constexpr uint32_t kTurnTimerDynamic = GameCore::MakeHashConstexpr("TURNTIMER_DYNAMIC");
} // namespace

void WriteNetMessageLine(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const locale_t numeric = CNumericLocale();
    // uselocale changes only the calling thread, so other threads keep their number format. The
    // old locale must be restored after the write, or later formatting on this thread would change
    // too.
    const locale_t old = numeric ? uselocale(numeric) : static_cast<locale_t>(0);
    Platform::LogLinePrintfV(u"net_message_debug.log", format, args);
    if (numeric)
        uselocale(old);
    va_end(args);
}
} // namespace GameCoreTurnTimer

using namespace GameCoreTurnTimer;

bool GameCoreController::IsTurnCompleteSent() const
{
    // The flag is a plain bool, so concurrent access has to go through atomic_ref, which needs a
    // non-const object. Relaxed order suffices for the flag's own value but orders no other data.
    return std::atomic_ref<bool>(const_cast<bool&>(m_TurnFlags.turnCompleteSent)).load(std::memory_order_relaxed);
}

void GameCoreController::SetTurnCompleteSent(bool sent)
{
    std::atomic_ref<bool>(m_TurnFlags.turnCompleteSent).store(sent, std::memory_order_relaxed);
}

int32_t GameCoreController::GetTurnPlayer() const
{
    GameCore::ITurnState* state = m_pContext ? m_pContext->GetTurnState() : nullptr;
    if (!state)
        return -1;
    const int32_t player = state->GetTurnPlayer();
    state->Release();
    return player;
}

void GameCoreController::UpdateTurnTimer()
{
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    if (!configuration)
        return;
    const uint32_t timerType = configuration->GetTurnTimerType();
    if (timerType == ConfigKey::TURNTIMER_NONE)
        return;
    GameCore::ITurnState* state = m_pContext ? m_pContext->GetTurnState() : nullptr;
    if (!state)
        return;
    // On the configured start turn, or while suppressed, nothing is timed and no timer event is
    // queued.
    if (state->GetCurrentTurn() == configuration->GetStartTurn() || m_TurnFlags.turnTimerSuppressed)
    {
        state->Release();
        return;
    }
    const uint32_t turnTime = timerType == kTurnTimerDynamic ? state->GetDynamicTurnTime(state->GetTurnPlayer())
                                                             : configuration->GetTurnTimerTime();
    double elapsed = 0.0;
    // A limit of 0 means no timeout: elapsed stays 0.0 and no completion is sent, but the event
    // below still goes out with both values at 0.
    if (turnTime != 0)
    {
        const int32_t player = state->GetTurnPlayer();
        elapsed = state->GetElapsedPhaseTime(player);
        // Only a time past the limit ends the turn (NaN never does).
        if (elapsed > static_cast<double>(turnTime) && !IsTurnCompleteSent())
        {
            if (GameCore::IPlayer* turnPlayer = m_pContext->GetPlayer(player))
            {
                // With a limit of 60, 60.0 does not get here and 60.5 does. The player must still
                // be active and not have ended the turn, so a finished turn is not completed
                // twice.
                if (turnPlayer->IsTurnActive() && !turnPlayer->HasEndedTurn())
                {
                    WriteNetMessageLine(" Turn Timer Sending TurnComplete, turnTime: %u, elapsedPhaseTime: %f\r\n",
                                        turnTime, elapsed);
                    SendTurnComplete(player);
                }
                turnPlayer->Release();
            }
        }
    }
    // A full queue drops this frame's update.
    if (auto record = Events::Queue<LocalMachineEvent::TurnTimerUpdated>())
    {
        record->m_dElapsed = elapsed;
        record->m_uTimeLimit = turnTime;
    }
    state->Release();
}

void GameCoreController::SendTurnComplete(int32_t player)
{
    if (player == -1)
        return;
    const bool local = player == GameCore::GetLocalPlayerID();
    if (local && IsTurnCompleteSent())
        return;
    // Only the local player's completion is remembered. The flag is set before the message leaves,
    // so a repeated call, or the timer on the next frame, sends nothing while it stays set.
    if (local)
        SetTurnCompleteSent(true);
    if (m_pContext)
        m_pContext->SendMessageNoData(kTurnCompleteMessage, player);
}

void GameCoreController::SendPlayerRequestA(int32_t player)
{
    if (player != -1 && m_pContext)
        m_pContext->SendMessageNoData(kPlayerRequestAMessage, player);
}

void GameCoreController::SendPlayerRequestB(int32_t player)
{
    if (player != -1 && m_pContext)
        m_pContext->SendMessageNoData(kPlayerRequestBMessage, player);
}

void GameCoreController::SendTurnReady(bool turnStart)
{
    // A turn start is no longer pending even where no message goes out (a client).
    if (turnStart)
        m_TurnFlags.turnStartPending = false;
    App::NetworkServices* network = App::NetworkServices::Get();
    // Only an initialized host sends; elsewhere the call does no more than clear the pending
    // start.
    if (!m_bInitialized || !network || !network->IsHost())
        return;
    std::atomic_ref<bool> outstanding(m_TurnFlags.readyMessageOutstanding);
    // An ordinary ready message waits while one is outstanding, but a turn start goes out
    // regardless.
    if (!turnStart && outstanding.load(std::memory_order_relaxed))
        return;
    if (!m_pContext)
        return;
    Data::TypedVariantMap message;
    message.SetBool(kTurnStartKey, turnStart);
    // Outstanding before the library can answer (its acknowledgement may come at once).
    outstanding.store(true, std::memory_order_relaxed);
    m_pContext->SendMessage(kTurnReadyMessage, GetTurnPlayer(), &message);
    ++m_iTurnReadySent;
}

void GameCoreController::StartTurnSync()
{
    // A busy game core returns without setting the flag, so a later call can try again. Once set,
    // the flag blocks further checks until it is cleared.
    if (IsGameCoreBusy() || m_TurnFlags.syncBarrierSent)
        return;
    m_TurnFlags.syncBarrierSent = true;
    if (App::NetworkServices* network = App::NetworkServices::Get())
        network->StartGameSyncCheck();
}
