/*
 * Runs three id lookups against the "players" service and turns each answer into a status code,
 * leaving the answer itself in the caller's results. A lookup passes entry first, then is either
 * queued or carried out at once. A queued one comes back through runCommand, which unpacks the
 * stored parameters, calls the same public method again and posts its result. The two id-list
 * lookups share findIds and differ only in the IdCall they hand it.
 */
#include "Tamber/API/Player/Player.h"

#include "Tamber/API/DataServiceTable.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Rest/LogMessage.h"
#include "Tamber/Rest/Message.h"

namespace tamber {

const DataServiceRow Player::kRow = dataServiceRow(TAMBER_API_Player);

namespace {

constexpr int32_t kCommandEmail = 1;
constexpr int32_t kCommandFirstParty = 2;
constexpr int32_t kCommandPlayerIds = 3;
constexpr const char* kSourcePath = "src\\API\\Player\\PlayerAPI";
constexpr const char* kEmailCall = "tamber::Player::GetFullAccountIdFromEmail";

// Upper-case digits fail: "3fa9" passes, while "3FA9", "0x12" and an empty string do not.
bool isIdText(Container::Node& node)
{
    if (!node.isOfType(Container::T_String) || node.AsString().empty())
        return false;
    for (const char* at = node.AsString().c_str(); *at != '\0'; ++at)
        if (!((*at >= '0' && *at <= '9') || (*at >= 'a' && *at <= 'f')))
            return false;
    return true;
}

uint32_t requestOptions(uint32_t flags)
{
    // The value 1 is part of both results, since 17 is 1 + 16; a cache-only call drops just the
    // 16.
    return (flags & kCallCacheOnly) != 0 ? 1 : 17;
}

// False for a missing key, a null container or an array. After an array out may still be set, so
// callers must go by the return value and not by the pointer.
bool hasObject(Container& container, const char* key, Container*& out)
{
    out = nullptr;
    return container.findContainer(staticstring(key), out) != Container::end() && out != nullptr && !out->isArray();
}

} // namespace

// What differs between the two id-list lookups. key names the id list both in the request's
// criteria and in the queued parameters, so it must match the text runCommand searches for under
// the same command.
struct Player::IdCall {
    int32_t command;
    const char* name;
    const char* fullName;
    const char* action;
    const char* key;
    int32_t debugLine;
};

namespace {

const char kFirstPartyName[] = "FindFirstPartyIdsFromPlayerIds";
const char kPlayerIdsName[] = "FindPlayerIdsFromFirstPartyIds";

} // namespace

Player::Player() : DataServiceApi(kRow)
{
}

Player::~Player()
{
    // Covers an object destroyed without an earlier deinit; after one, this second call returns at
    // once.
    deinit();
}

void Player::registerApi()
{
    registerWith<Player>(kRow);
}

// A repeated call succeeds without setting up the handlers again. A failed one leaves initialised
// false, so init can be tried again and deinit has nothing to undo.
int32_t Player::init(Container&)
{
    if (initialised)
        return 0;
    const int32_t status = initHandlers();
    initialised = status == 0;
    return status;
}

void Player::deinit()
{
    if (!initialised)
        return;
    deinitHandlers();
    releaseNames();
    initialised = false;
}

int32_t Player::_countValidIds(Container* ids)
{
    if (ids == nullptr)
        return 0;
    int32_t count = 0;
    for (Container::iterator it = ids->begin(); it != Container::end(); ++it) {
        // One bad entry rejects the whole set, whatever was counted before it. Duplicates each
        // count: "1f", "1f" gives 2, and "1f", "XY" gives -1.
        if (!isIdText(**it))
            return -1;
        ++count;
    }
    return count;
}

// The gate each lookup passes before it touches results or builds a message. An unusable service
// (-111) is reported ahead of being offline (-107), and flags gets its defaults only when the call
// is accepted.
int32_t Player::entry(const char* fullName, uint32_t& flags)
{
    if (!usable(fullName))
        return -111;
    if (offline())
        return -107;
    flags = withDefaults(flags);
    return 0;
}

// Carries out a queued lookup. The type must be one of the kCommand values given to queue, and the
// parameter keys must match those stored there. An unknown type returns -1 without posting.
int32_t Player::runCommand(int32_t type, int32_t requestId, uint32_t flags, Container* params, Container* results,
                           Completion callback)
{
    if (params == nullptr) {
        Asserter::fail("params", __LINE__, "Player.cpp", "%s", "");
        return kThreadCommandUnhandled;
    }
    if (results == nullptr)
        return kThreadCommandUnhandled;
    int32_t result = 0;
    Container* ids = nullptr;
    switch (type) {
    case kCommandEmail: {
        string email;
        // A missing entry leaves email empty, which the lookup then answers with -103.
        params->findString(staticstring::literal("email"), email);
        result = GetFullAccountIdFromEmail(requestId, flags, email.c_str(), *results, callback);
        break;
    }
    case kCommandFirstParty:
    case kCommandPlayerIds:
        if (params->findContainer(staticstring(type == kCommandFirstParty ? "playerIds" : "firstPartyIds"), ids) ==
            Container::end())
            return kThreadCommandUnhandled;
        result = type == kCommandFirstParty ? FindFirstPartyIdsFromPlayerIds(requestId, flags, ids, *results, callback)
                                            : FindPlayerIdsFromFirstPartyIds(requestId, flags, ids, *results, callback);
        break;
    default:
        return -1;
    }
    // On the command thread the lookups return their result without calling deliver, so the result
    // reaches the callback's side through this post alone.
    return post(type, requestId, flags, result, results, callback);
}

int32_t Player::GetFullAccountIdFromEmail(int32_t requestId, uint32_t flags, const char* email, Container& results,
                                          Completion callback)
{
    if (const int32_t refused = entry(kEmailCall, flags); refused != 0)
        return refused;
    // Off the command thread, kCallQueued decides: with it the work is stored and the method
    // returns; without it the request runs on the calling thread and ends in deliver. On the
    // command thread the flag is ignored, otherwise a queued command would queue itself again.
    if (!onCommandThread()) {
        if ((flags & kCallQueued) != 0) {
            Logger::log(0, "Player::GetFullAccountIdFromEmail(%08x): Command %d Queued", flags, requestId);
            Container* params = Container::create();
            if (params == nullptr)
                return -109;
            // Null is stored as an empty string, so a queued null address ends in the same -103 as
            // a direct one.
            params->insertString(staticstring::literal("email"), email != nullptr ? email : "");
            return queue(kCommandEmail, requestId, flags, params, &results, callback, true);
        }
        Logger::log(0, "Player::GetFullAccountIdFromEmail(%08x)", flags);
    }
    // Emptied before the outcome is known, so no content from an earlier call can pass for this
    // one's answer.
    results.clear(Container::kOwnedBySdk, false);
    Logger::log(0, "Player(%08x): Start of GetFullAccountIdFromEmail...", flags);
    Message message("players", "getFullAccountIdFromEmail", 1, requestId);
    message.setTokenSelector(10);
    if (message.params() != nullptr)
        message.params()->insertString(staticstring::literal("email"), email != nullptr ? email : "");
    Utility::logMessage(0, kEmailCall, "Message", message);
    int32_t result = 0;
    // Checked after the message is built and logged, so a refused call still shows up in the log
    // but is not sent.
    if (email == nullptr || email[0] == '\0') {
        writeInvalidParameters(results, kSourcePath, 274);
        result = -103;
    } else {
        const int32_t sent = send(kEmailCall, message, results, true, requestOptions(flags));
        Container* answer = nullptr;
        if (sent < 0) {
            // failureOf reads results, so it has to run before the clear that follows.
            result = failureOf(results, kEmailCall);
            results.clear(Container::kOwnedBySdk, false);
        } else if (ErrorCodes::getCode(results) != 0) {
            results.clear(Container::kOwnedBySdk, false);
            result = -1;
        } else {
            // Success needs a "result" object holding "id". An answer without it gives -102 and,
            // unlike the two failures above, stays in results.
            result = hasObject(results, "result", answer) && answer->exists(staticstring::literal("id")) ? 0 : -102;
        }
    }
    Utility::logMessage(0, kEmailCall, "Response", results);
    return onCommandThread() ? result : deliver(kCommandEmail, requestId, flags, result, &results, callback);
}

int32_t Player::FindFirstPartyIdsFromPlayerIds(int32_t requestId, uint32_t flags, Container* playerIds,
                                               Container& results, Completion callback)
{
    // IdCall is private to Player, so the row is built inside a member function; being static, it
    // is built once and outlives each call.
    static const IdCall call{kCommandFirstParty,
                             kFirstPartyName,
                             "tamber::Player::FindFirstPartyIdsFromPlayerIds",
                             "findFirstPartyIdsFromPlayerIds",
                             "playerIds",
                             391};
    return findIds(call, requestId, flags, playerIds, results, callback);
}

int32_t Player::FindPlayerIdsFromFirstPartyIds(int32_t requestId, uint32_t flags, Container* firstPartyIds,
                                               Container& results, Completion callback)
{
    static const IdCall call{kCommandPlayerIds,
                             kPlayerIdsName,
                             "tamber::Player::FindPlayerIdsFromFirstPartyIds",
                             "findPlayerIdsFromFirstPartyIds",
                             "firstPartyIds",
                             514};
    return findIds(call, requestId, flags, firstPartyIds, results, callback);
}

// Follows the same path as GetFullAccountIdFromEmail, with the names, keys and command number
// taken from call. ids is only read: what gets queued or sent is a copy.
int32_t Player::findIds(const IdCall& call, int32_t requestId, uint32_t flags, Container* ids, Container& results,
                        Completion callback)
{
    if (const int32_t refused = entry(call.fullName, flags); refused != 0)
        return refused;
    const staticstring key(call.key);
    if (!onCommandThread()) {
        if ((flags & kCallQueued) != 0) {
            Logger::log(0, "Player::%s(%08x): Command %d Queued", call.name, flags, requestId);
            Container* params = Container::create();
            if (params == nullptr)
                return -109;
            // The queued copy is the command's own: the caller's set stays untouched.
            Container* copy = ids != nullptr ? Container::createCopy(*ids) : nullptr;
            // A refused insert leaves the copy without a parent, so it has to be destroyed here or
            // it would leak.
            if (copy != nullptr && params->insert(key, copy) == Container::end())
                Container::destroy(copy);
            return queue(call.command, requestId, flags, params, &results, callback, true);
        }
        Logger::log(0, "Player::%s(%08x)", call.name, flags);
    }
    results.clear(Container::kOwnedBySdk, false);
    Logger::log(0, "Player(%08x): Start of %s...", flags, call.name);
    Message message("players", call.action, 1, requestId);
    message.setTokenSelector(2);
    Container* criteria = Container::create();
    // criteria is set to null after a failed insert so that the step below does not add ids to a
    // destroyed container.
    if (criteria != nullptr && message.insert(staticstring::literal("criteria"), criteria) == Container::end()) {
        Container::destroy(criteria);
        criteria = nullptr;
    }
    // Lent for the request only: the set keeps its owner and its parent.
    Container* lent = nullptr;
    if (criteria != nullptr && ids != nullptr && (lent = Container::createCopy(*ids)) != nullptr &&
        criteria->insert(key, lent) == Container::end()) {
        Container::destroy(lent);
        lent = nullptr;
    }
    // Counted on the caller's set, not on the copy. Null and empty sets give 0 and a malformed id
    // gives -1, so the one test for count <= 0 stops all three before sending.
    const int32_t count = _countValidIds(ids);
    Utility::logMessage(0, call.fullName, "Message", message);
    int32_t result = 0;
    if (count <= 0) {
        writeInvalidParameters(results, kSourcePath, call.debugLine);
        result = -103;
    } else {
        const int32_t sent = send(call.fullName, message, results, true, requestOptions(flags));
        Container* params = nullptr;
        Container* answer = nullptr;
        if (sent < 0) {
            result = failureOf(results, call.fullName);
            results.clear(Container::kOwnedBySdk, false);
        } else if (ErrorCodes::getCode(results) != 0) {
            results.clear(Container::kOwnedBySdk, false);
            result = -1;
        } else {
            // "result" and "params" must both be objects at the top level of the answer, and
            // "params" must hold "count". The value of count is not compared with the number of
            // ids sent, so a partial answer still succeeds.
            result = hasObject(results, "result", answer) && hasObject(results, "params", params) &&
                             params->exists(staticstring::literal("count"))
                         ? 0
                         : -102;
        }
    }
    Utility::logMessage(0, call.fullName, "Response", results);
    return onCommandThread() ? result : deliver(call.command, requestId, flags, result, &results, callback);
}

} // namespace tamber
