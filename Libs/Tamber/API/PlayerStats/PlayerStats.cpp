/*
 * Runs the player statistics API on the client: its command table, start and stop, the repeating
 * tick and the calls to the service. A command either runs at once or is queued with a copy of its
 * arguments and later comes back through runCommand to its handler. _queueCommand decides which of
 * the two happens, and _endCommand returns or delivers the outcome. The tick mutex orders ticks
 * against start and teardown, while the group list's lock guards the settings a tick reads.
 */
#include "Tamber/API/PlayerStats/PlayerStats.h"

#include <mutex>
#include <utility>

#include "Tamber/API/DataServiceTable.h"
#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/MapImpl.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/SignedOnPlayer.h"
#include "Tamber/Framework/TimerCommand.h"
#include "Tamber/Rest/LogMessage.h"

namespace tamber {

const DataServiceRow PlayerStats::kRow = dataServiceRow(TAMBER_API_PlayerStats);

// _queueCommand looks a name up by position, so each row's number must equal its place in the
// array. The administration actions below use the same numbers.
constexpr PlayerStats::CommandRow PlayerStats::kCommands[12] = {
    {0, "QueueStats", &PlayerStats::QueueStats},
    {1, "FlushQueue", &PlayerStats::FlushQueue},
    {2, "FlushReset", &PlayerStats::flushReset},
    {3, "FlushLocalOnlyQueue", &PlayerStats::FlushLocalOnlyQueue},
    {4, "getServerConfig", &PlayerStats::getServerConfig},
    {5, "getValues", &PlayerStats::getValues},
    {6, "resetValues", &PlayerStats::resetValues},
    {7, "adminCreateGroup", &PlayerStats::adminCreateGroup},
    {8, "adminUpdateGroup", &PlayerStats::adminUpdateGroup},
    {9, "adminGetGroup", &PlayerStats::adminGetGroup},
    {10, "adminFindGroup", &PlayerStats::adminFindGroup},
    {11, "adminRemoveGroup", &PlayerStats::adminRemoveGroup},
};

namespace {

constexpr const char* kRestCaller = "tamber::PlayerStats::_restCall";
constexpr const char* kCacheName = "PlayerStats::GroupList";

// The administration commands and the service actions they send.
constexpr std::pair<int32_t, const char*> kAdminActions[] = {
    {7, "statGroup.create"}, {8, "statGroup.update"},  {9, "statGroup.get"},
    {10, "statGroup.find"},  {11, "statGroup.delete"},
};

// Held by a tick from before it finds the instance until it ends, and by deinit and the
// destructor while they stop the ticks: a tick never runs on an object being torn down.
std::mutex& tickMutex()
{
    // The mutex is not recursive and is held throughout _tick, so nothing called from a tick may
    // reach deinit on the same thread.
    static std::mutex mutex;
    return mutex;
}

} // namespace

PlayerStats::PlayerStats() : DataServiceApi(kRow)
{
    CacheManager::GetInstance().registerCachableObject(&m_groupList, kCacheName);
}

PlayerStats::~PlayerStats()
{
    // The cache manager was given the address of a member, so it has to let go of it before the
    // member is destroyed.
    CacheManager::GetInstance().unregisterCachableObject(&m_groupList);
    deinit();
    // A tick that found this instance before it was taken out of the singleton ends first.
    std::lock_guard<std::mutex> hold(tickMutex());
}

void PlayerStats::registerApi()
{
    registerWith<PlayerStats>(kRow);
}

int32_t PlayerStats::init(Container&)
{
    // A repeated call changes nothing. After a failed one the flag is still false, so the next
    // call goes through the whole sequence again.
    if (initialised)
        return 0;
    // Armed whatever comes of the rest; it ticks once the API is initialised.
    TimerCommand::getInstance().addTimer(kTickMs, kTimerId, &PlayerStats::onTimer);
    for (const auto& [index, action] : kAdminActions)
        m_adminActions[index] = string(action);
    const int32_t status = initHandlers();
    if (status != 0)
        return status;
    if (dispatchId() < 1)
        Asserter::fail("m_dispatchId >= 1", __LINE__, __FILE__, "%s", "");
    // Under the tick lock: a tick reads both.
    std::lock_guard<std::mutex> hold(tickMutex());
    initialised = true;
    m_timerLive = true;
    return 0;
}

void PlayerStats::deinit()
{
    {
        // The lock ends with this block. Taking it waits for a running tick, and any tick that
        // starts later sees the lowered flag and returns.
        std::lock_guard<std::mutex> hold(tickMutex());
        m_timerLive = false;
    }
    if (!initialised)
        return;
    deinitHandlers();
    m_adminActions.Clear();
    releaseNames();
    initialised = false;
}

void PlayerStats::onTimer()
{
    std::lock_guard<std::mutex> hold(tickMutex());
    PlayerStats* instance = HeapSingleton<PlayerStats>::peekInstance();
    if (instance == nullptr || !instance->m_timerLive || !instance->initialised)
        return;
    // Each tick arms the next one before doing its work. The early return above arms nothing,
    // which is how the chain ends after deinit.
    TimerCommand::getInstance().addTimer(kTickMs, kTimerId, &PlayerStats::onTimer);
    instance->_tick();
}

void PlayerStats::onClientConfig(Container* config)
{
    // The tick reads the settings under the list's lock.
    ScopedLock hold(m_groupList.lock());
    if (config != nullptr)
        m_settings.fromContainer(*config);
}

void PlayerStats::onServiceDefsRetrieved(bool isConfigOnly)
{
    APIPluggable::onServiceDefsRetrieved(isConfigOnly);
    if (isConfigOnly)
        return;
    const RequestSettings& common = RequestSettings::current();
    // The configuration is fetched here only while precaching is off, that is with a mode of 0 or
    // below.
    if (common.precacheMode > 0)
        return;
    getServerConfig(kCallsOwnFlags, Context::GetInstance().nextRequestId(), nullptr, nullptr, nullptr);
}

int32_t PlayerStats::runCommand(int32_t type, int32_t requestId, uint32_t flags, Container* params, Container* results,
                                Completion callback)
{
    TableCommand command;
    command.flags = flags;
    command.requestId = requestId;
    command.dispatcherId = dispatchId();
    command.params = params;
    command.results = results;
    command.callback = toQueueCallback(callback);
    // The result is queued unless the top bit of the flags is set: flags 0 give true, 0x80000000
    // gives false.
    command.queueResult = (flags & 0x8000000u) == 0;
    return runTableCommand(
        kCommands, type, command,
        [&](Implementation handler) { return (this->*handler)(flags, requestId, callback, params, results); },
        "ERROR: PlayerStats::CommandHandler::handleCommand(): Unhandled Dispatch event (%d)\n");
}

// True tells the handler to do its work now, with result untouched. False tells it to stop and
// return result, which is then either an error code or what queue() gave back.
bool PlayerStats::_queueCommand(int32_t index, uint32_t flags, int32_t requestId, Completion callback,
                                Container* arguments, Container* results, bool busy, int32_t& result)
{
    // This comes before the thread check, so a command queued earlier also ends with -111 if the
    // API is no longer registered when it runs.
    if (!APIManager::GetInstance().isApiRegistered(kApiId)) {
        result = -111;
        return false;
    }
    // On the command thread the command has already been through the queue. Without this exit its
    // queued flag would send it there again.
    if (onCommandThread())
        return true;
    const char* name = kCommands[index].name;
    if ((flags & kCallQueued) == 0) {
        Logger::log(0, "PlayerStats::%s(%08x)", name, flags);
        return true;
    }
    Logger::log(0, "PlayerStats::%s(%08x): Command %d Queued", name, flags, requestId);
    Container* wrapper = Container::create();
    if (wrapper == nullptr) {
        result = -109;
        return false;
    }
    // The command owns a copy: callers take their argument apart once the call returns.
    if (arguments != nullptr) {
        Container* copy = Container::createCopy(*arguments);
        if (copy == nullptr || wrapper->insert(staticstring::literal("values"), copy) == Container::end()) {
            Container::destroy(copy);
            Container::destroy(wrapper);
            result = -109;
            return false;
        }
    }
    // Unlike the arguments, the results container is passed on as the caller's own pointer, with
    // no copy made here.
    result = queue(index, requestId, flags, wrapper, results, callback, busy);
    return false;
}

int32_t PlayerStats::_endCommand(int32_t index, uint32_t flags, int32_t requestId, int32_t result, Container* results,
                                 Completion callback)
{
    // On the command thread the result is simply returned, since runCommand has already put the
    // callback into the table command. Elsewhere deliver() gets the callback.
    if (onCommandThread())
        return result;
    return deliver(index, requestId, flags, result, results, callback);
}

int32_t PlayerStats::_loginState()
{
    const SignedOnPlayer* player = SignedOnPlayer::peek();
    return player != nullptr ? player->signedOnLoginState() : 0;
}

int32_t PlayerStats::_accountType()
{
    const SignedOnPlayer* player = SignedOnPlayer::peek();
    return player != nullptr ? player->signedOnAccountType() : 0;
}

string PlayerStats::_playerId()
{
    const SignedOnPlayer* player = SignedOnPlayer::peek();
    if (player == nullptr)
        return string();
    // The local player id is preferred and the other id is used only when that one is empty. With
    // no signed-on player the function has already returned an empty string.
    return player->signedOnFirstPartyLocalPlayerId().empty() ? player->signedOnFirstPartyPlayerId()
                                                             : player->signedOnFirstPartyLocalPlayerId();
}

int32_t PlayerStats::_restCall(int32_t requestId, Container& message, Container& response, bool valuesOrAdmin)
{
    (void)requestId;
    Utility::logMessage(0, kRestCaller, "Message", message);
    const int32_t sent = send(kRestCaller, message, response, true, valuesOrAdmin ? 80 : 17);
    // Any non-negative outcome of the send becomes 0; for a negative one the code is taken from
    // the response.
    const int32_t result = sent >= 0 ? 0 : failureOf(response, kRestCaller);
    Utility::logMessage(0, kRestCaller, "Response", response);
    // Cleared only after failureOf and the log have read it, so on failure the caller gets the
    // code and an empty response.
    if (result < 0)
        response.clear(Container::kOwnedBySdk, false);
    return result;
}

} // namespace tamber
