// The session family of the C interface: each call checks its ids before anything is built,
// fills one parameter container that the session API takes over, and converts the result.
#include <cstring>

#include "Tamber/API/Telemetry/Telemetry.h"
#include "Tamber/CInterface/Converters.h"
#include "Tamber/CInterface/TamberC.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Framework/Utility.h"
#include "Tamber/Session/Session.h"

using tamber::Container;
using tamber::HeapSingleton;
using tamber::Session;
namespace k = tamber::keys;

namespace {

constexpr int32_t kRefused = SESSION_FAILED_INVALID_PARAMETERS;
constexpr int32_t kNoMemory = SESSION_FAILED_OUT_OF_MEMORY;
constexpr uint32_t kDoNotDeleteParams = 0x2000000u;
constexpr int32_t kCustomType = 99;
constexpr int32_t kStartAction = 7;
constexpr int32_t kSessionApiType = 10;
// Longer texts are no id the service issues.
constexpr size_t kMaxIdLength = 64;

bool IsEmpty(const char* text)
{
    return text == nullptr || text[0] == '\0';
}

// Session ids are lower-case hexadecimal; anything else never reaches a request.
bool IsSessionId(const char* text)
{
    return !IsEmpty(text) && std::strlen(text) <= kMaxIdLength && tamber::Utility::isHexString(tamber::string(text));
}

int32_t TakeRequestId(int32_t* out)
{
    const int32_t id = tamber::Context::GetInstance().nextRequestId();
    if (out != nullptr)
        *out = id;
    return id;
}

// The SDK always frees the parameters: a caller asking to keep them is told so.
void CheckParamsFlag(uint32_t flags)
{
    if ((flags & kDoNotDeleteParams) != 0)
        tamber::Asserter::fail("!( commonFlags & COMMON_DO_NOT_DELETE_PARAMS )", __LINE__, __FILE__, "%s", "");
}

using Operation = int32_t (Session::*)(Container*, uint32_t, int32_t, Container*, Session::Completion);

int32_t Send(Operation operation, Container* params, uint32_t flags, int32_t requestId, void* result,
             TamberRequestCallback callback)
{
    Session* session = HeapSingleton<Session>::getInstance();
    if (session == nullptr) {
        Container::destroy(params);
        return kNoMemory;
    }
    return tamber::ConvertCPPSessionResultToCAPI(
        (session->*operation)(params, flags, requestId, static_cast<Container*>(result), callback));
}

} // namespace

extern "C" {

int32_t Session_StartSession(uint32_t flags, void* result, int32_t* requestId, TamberRequestCallback callback,
                             int32_t sessionType, const char* customTypeLabel, const char* metaData,
                             const char* sessionId, const char* members, uint32_t options)
{
    if (result == nullptr || (sessionType == kCustomType && IsEmpty(customTypeLabel)))
        return kRefused;
    if (!IsEmpty(sessionId) && !IsSessionId(sessionId))
        return kRefused;
    const int32_t id = TakeRequestId(requestId);
    CheckParamsFlag(flags);
    Container* params = Container::create();
    if (params == nullptr)
        return kNoMemory;
    params->insertI64(k::k_sessionType, sessionType);
    params->insertI64(k::k_actionType, kStartAction);
    if (sessionType == kCustomType)
        params->insertString(k::k_sessionCustomTypeLabel, customTypeLabel);
    if (!IsEmpty(metaData))
        params->insertString(k::k_metaData, metaData);
    if (!IsEmpty(sessionId))
        params->insertString(k::k_sessionId, sessionId);
    if (!IsEmpty(members))
        params->insertString(k::k_members, members);
    params->insertBool(k::k_locked, (options & SESSION_OPTION_UNLOCKED) == 0);
    params->insertBool(k::k_joinOnly, (options & SESSION_OPTION_JOIN_ONLY) != 0);
    return Send(&Session::startEntry, params, flags, id, result, callback);
}

int32_t Session_StopSession(uint32_t flags, void* result, int32_t* requestId, TamberRequestCallback callback,
                            const char* sessionId, const char* metaData, uint8_t revokeNow)
{
    if (result == nullptr || !IsSessionId(sessionId))
        return kRefused;
    const int32_t id = TakeRequestId(requestId);
    CheckParamsFlag(flags);
    Container* params = Container::create();
    if (params == nullptr)
        return kNoMemory;
    // The session's events leave before the session ends.
    if (tamber::Telemetry* telemetry = HeapSingleton<tamber::Telemetry>::getInstance()) {
        const tamber::string sessionKey(sessionId);
        telemetry->FlushQueue(flags, tamber::Context::GetInstance().nextRequestId(), nullptr, -5, &sessionKey);
    }
    params->insertI64(k::k_sessionType, kCustomType);
    params->insertString(k::k_sessionId, sessionId);
    if (!IsEmpty(metaData))
        params->insertString(k::k_metaData, metaData);
    params->insertBool(k::k_revokeNow, revokeNow != 0);
    return Send(&Session::stopEntry, params, flags, id, result, callback);
}

int32_t Session_UpdateMembers(uint32_t flags, void* result, int32_t* requestId, TamberRequestCallback callback,
                              const char* sessionId, const char* addMembers, const char* removeMembers,
                              uint8_t revokeNow)
{
    const int32_t id = TakeRequestId(requestId);
    if (!IsSessionId(sessionId))
        return kRefused;
    CheckParamsFlag(flags);
    Container* params = Container::create();
    if (params == nullptr)
        return kNoMemory;
    params->insertString(k::k_sessionId, sessionId);
    if (!IsEmpty(addMembers))
        params->insertString(k::k_addMembers, addMembers);
    if (!IsEmpty(removeMembers))
        params->insertString(k::k_removeMembers, removeMembers);
    params->insertBool(k::k_revokeNow, revokeNow != 0);
    return Send(&Session::updateEntry, params, flags, id, result, callback);
}

int32_t Session_RequestInfo(uint32_t flags, void* result, int32_t* requestId, TamberRequestCallback callback,
                            const char* sessionId)
{
    const int32_t id = TakeRequestId(requestId);
    if (!IsSessionId(sessionId))
        return kRefused;
    CheckParamsFlag(flags);
    Container* params = Container::create();
    if (params == nullptr)
        return kNoMemory;
    params->insertString(k::k_sessionId, sessionId);
    return Send(&Session::infoEntry, params, flags, id, result, callback);
}

int32_t Session_GetSessionResult(int32_t dispatchValue)
{
    const int32_t slot = static_cast<uint32_t>(dispatchValue) > 0x10FFFFFFu ? 0 : dispatchValue >> 24;
    tamber::DispatchCommand& dispatcher = tamber::DispatchCommand::GetInstance();
    if (slot == 0 || dispatchValue < 0 || !dispatcher.hasHandler(slot) ||
        dispatcher.getApiType(slot) != kSessionApiType)
        return -1;
    const int32_t low = dispatchValue & 0xFFFFFF;
    const int32_t code = (low & 0x800000) != 0 ? static_cast<int32_t>(static_cast<uint32_t>(low) | 0xFF000000u) : low;
    return tamber::ConvertCPPSessionResultToCAPI(code);
}

} // extern "C"
