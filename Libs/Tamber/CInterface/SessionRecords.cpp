// Session responses turned into plain C records. Every block comes zero-filled from the SDK's
// memory functions; a required key that is missing frees what was built and answers null.
#include <cstddef>
#include <cstring>

#include "Tamber/CInterface/TamberC.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/Memory.h"

using tamber::Container;
using tamber::staticstring;

namespace {

template <typename T> T* AllocateZeroed(uint64_t count = 1)
{
    void* block = tamber::allocateWithRetry(count * sizeof(T));
    if (block != nullptr)
        std::memset(block, 0, count * sizeof(T));
    return static_cast<T*>(block);
}

Container* ResultOf(void* response)
{
    Container* result = nullptr;
    if (response == nullptr ||
        static_cast<Container*>(response)->findContainer(staticstring::literal("result"), result) == Container::end())
        return nullptr;
    return result;
}

// The field keeps its last byte for the terminator, so a C reader never runs past it.
void CopyId(char (&field)[SESSION_ID_FIELD_SIZE], const tamber::string& id)
{
    const size_t copied = id.size() < sizeof field - 1 ? id.size() : sizeof field - 1;
    std::memcpy(field, id.c_str(), copied);
    std::memset(field + copied, 0, sizeof field - copied);
}

bool ReadId(Container& from, char (&field)[SESSION_ID_FIELD_SIZE])
{
    tamber::string id;
    if (from.findString(tamber::keys::k_sessionId, id) == Container::end())
        return false;
    CopyId(field, id);
    return true;
}

bool ReadText(Container& from, const char* key, char*& field)
{
    tamber::string text;
    if (from.findString(staticstring::literal(key), text) == Container::end())
        return false;
    field = static_cast<char*>(tamber::allocateWithRetry(text.size() + 1));
    if (field == nullptr)
        return false;
    std::memcpy(field, text.c_str(), text.size() + 1);
    return true;
}

bool ReadBool(Container& from, const char* key, uint8_t& field, bool required, bool absent)
{
    bool value = absent;
    if (from.findBool(staticstring::literal(key), value) == Container::end()) {
        if (required)
            return false;
        value = absent;
    }
    field = value ? 1 : 0;
    return true;
}

bool ReadInteger(Container& from, const char* key, int64_t& field)
{
    return from.findI64(staticstring::literal(key), field) != Container::end();
}

// Each child must name its player and say whether it is active.
bool ReadMembers(Container& from, SessionMember*& members, int64_t& count, bool countFirst)
{
    Container* list = nullptr;
    if (from.findContainer(tamber::keys::k_members, list) == Container::end() || list == nullptr)
        return true;
    if (list->size() == 0)
        return true;
    members = AllocateZeroed<SessionMember>(list->size());
    if (members == nullptr)
        return false;
    if (countFirst)
        count = static_cast<int64_t>(list->size());
    uint64_t at = 0;
    for (Container::iterator child = list->begin(); child != Container::end(); ++child) {
        Container* entry = child->isOfType(Container::T_Container) ? child->AsContainer() : nullptr;
        tamber::string id;
        bool active = false;
        if (entry == nullptr || entry->findString(staticstring::literal("playerPublicId"), id) == Container::end() ||
            entry->findBool(staticstring::literal("active"), active) == Container::end())
            return false;
        CopyId(members[at].playerPublicId, id);
        members[at].active = active ? 1 : 0;
        ++at;
        if (!countFirst)
            ++count;
    }
    return true;
}

} // namespace

extern "C" {

SessionStartInfo* Session_ParseStartResponse(void* response)
{
    Container* result = ResultOf(response);
    if (result == nullptr)
        return nullptr;
    auto* info = AllocateZeroed<SessionStartInfo>();
    if (info == nullptr)
        return nullptr;
    if (!ReadId(*result, info->sessionId) || !ReadText(*result, "sessionType", info->sessionType) ||
        !ReadBool(*result, "newSession", info->newSession, true, false) ||
        !ReadBool(*result, "newMember", info->newMember, false, true)) {
        Session_FreeStartInfo(info);
        return nullptr;
    }
    return info;
}

SessionUpdateInfo* Session_ParseUpdateResponse(void* response)
{
    Container* result = ResultOf(response);
    if (result == nullptr)
        return nullptr;
    auto* info = AllocateZeroed<SessionUpdateInfo>();
    if (info == nullptr)
        return nullptr;
    if (!ReadId(*result, info->sessionId) || !ReadMembers(*result, info->members, info->memberCount, false) ||
        !ReadInteger(*result, "addedMembers", info->addedMembers) ||
        !ReadInteger(*result, "removedMembers", info->removedMembers)) {
        Session_FreeUpdateInfo(info);
        return nullptr;
    }
    return info;
}

SessionHostInfo* parseSessionHostInfoFromResponse(void* response)
{
    Container* result = ResultOf(response);
    if (result == nullptr)
        return nullptr;
    auto* info = AllocateZeroed<SessionHostInfo>();
    if (info == nullptr)
        return nullptr;
    if (!ReadId(*result, info->sessionId) || !ReadMembers(*result, info->members, info->memberCount, true) ||
        !ReadText(*result, "sessionType", info->sessionType) ||
        !ReadBool(*result, "locked", info->locked, false, false)) {
        Session_FreeHostInfo(info);
        return nullptr;
    }
    return info;
}

SessionStopInfo* Session_ParseStopResponse(void* response)
{
    Container* result = ResultOf(response);
    if (result == nullptr)
        return nullptr;
    auto* info = AllocateZeroed<SessionStopInfo>();
    if (info == nullptr)
        return nullptr;
    if (!ReadBool(*result, "success", info->success, true, false) ||
        !ReadBool(*result, "membersRevoked", info->membersRevoked, false, false) ||
        !ReadBool(*result, "membersUpdated", info->membersUpdated, false, true)) {
        Session_FreeStopInfo(info);
        return nullptr;
    }
    return info;
}

void Session_FreeStartInfo(SessionStartInfo* info)
{
    if (info == nullptr)
        return;
    tamber::freeMemory(info->sessionType);
    tamber::freeMemory(info);
}

void Session_FreeUpdateInfo(SessionUpdateInfo* info)
{
    if (info == nullptr)
        return;
    tamber::freeMemory(info->members);
    tamber::freeMemory(info);
}

void Session_FreeHostInfo(SessionHostInfo* info)
{
    if (info == nullptr)
        return;
    tamber::freeMemory(info->members);
    tamber::freeMemory(info->sessionType);
    tamber::freeMemory(info);
}

void Session_FreeStopInfo(SessionStopInfo* info)
{
    tamber::freeMemory(info);
}

} // extern "C"

static_assert(sizeof(SessionMember) == 34 && offsetof(SessionMember, active) == 33);
static_assert(sizeof(SessionStartInfo) == 56 && offsetof(SessionStartInfo, sessionType) == 40 &&
              offsetof(SessionStartInfo, newMember) == 49);
static_assert(sizeof(SessionUpdateInfo) == 72 && offsetof(SessionUpdateInfo, removedMembers) == 64);
static_assert(sizeof(SessionHostInfo) == 72 && offsetof(SessionHostInfo, locked) == 64);
static_assert(sizeof(SessionStopInfo) == 3);
