// Group administration: the caller's keys copied into a request of the service's
// "statGroup" actions, the service's answer handed back unread.
#include "Tamber/API/PlayerStats/PlayerStats.h"

#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/MapImpl.h"
#include "Tamber/Rest/Message.h"

namespace tamber {

namespace {

// The only keys a request carries, and the part of the request each goes to.
struct CopiedKey {
    const char* key;
    bool intoParams;
};
// A key not listed here is dropped without a word. With {"statGroupId": "g", "version": 3} as
// input, "statGroupId" goes into the request's params and "version" into its "values" container.
constexpr CopiedKey kCopiedKeys[] = {
    {"statGroupId", true}, {"startIndex", true}, {"count", true},   {"statGroupName", false}, {"version", false},
    {"criteria", false},   {"props", false},     {"values", false}, {"$set", false},
};

} // namespace

// The 7 serves twice in _adminRequest: as the command index given to _queueCommand and
// _endCommand, and as the key into m_adminActions. The two uses must stay in step, here and in the
// four commands below.
int32_t PlayerStats::adminCreateGroup(uint32_t flags, int32_t requestId, Completion callback, Container* arguments,
                                      Container* results)
{
    return _adminRequest(7, flags, requestId, callback, arguments, results);
}

int32_t PlayerStats::adminUpdateGroup(uint32_t flags, int32_t requestId, Completion callback, Container* arguments,
                                      Container* results)
{
    return _adminRequest(8, flags, requestId, callback, arguments, results);
}

int32_t PlayerStats::adminGetGroup(uint32_t flags, int32_t requestId, Completion callback, Container* arguments,
                                   Container* results)
{
    return _adminRequest(9, flags, requestId, callback, arguments, results);
}

int32_t PlayerStats::adminFindGroup(uint32_t flags, int32_t requestId, Completion callback, Container* arguments,
                                    Container* results)
{
    return _adminRequest(10, flags, requestId, callback, arguments, results);
}

int32_t PlayerStats::adminRemoveGroup(uint32_t flags, int32_t requestId, Completion callback, Container* arguments,
                                      Container* results)
{
    return _adminRequest(11, flags, requestId, callback, arguments, results);
}

int32_t PlayerStats::_adminRequest(int32_t index, uint32_t flags, int32_t requestId, Completion callback,
                                   Container* arguments, Container* results)
{
    int32_t result = 0;
    // On false the call was queued or refused and result already holds its answer, so the function
    // leaves without _endCommand.
    if (!_queueCommand(index, flags, requestId, callback, arguments, results, true, result))
        return result;
    auto* action = m_adminActions.find(index, true);
    // An index without an action ends with -103, still through _endCommand, so that the call is
    // finished like any other.
    if (action == nullptr)
        return _endCommand(index, flags, requestId, -103, results, callback);
    Message message("stats", action->value.c_str(), 1, requestId);
    message.setTokenSelector(10);
    Container* params = message.params();
    Container* values = Container::create();
    // Until the insert succeeds, values belongs to this function, so each failure here destroys
    // it. Afterwards the message owns it.
    if (params == nullptr || values == nullptr ||
        message.insert(staticstring::literal("values"), values) == Container::end()) {
        Container::destroy(values);
        return _endCommand(index, flags, requestId, -109, results, callback);
    }
    Container* input = nullptr;
    if (arguments != nullptr)
        arguments->findContainer(staticstring::literal("values"), input);
    // Without "values" in the arguments the request still goes out, with an empty "values"
    // container and nothing added to params.
    if (input != nullptr) {
        for (const CopiedKey& copied : kCopiedKeys) {
            const staticstring key = staticstring::literal(copied.key);
            Container::iterator found = input->find(key);
            if (found == Container::end())
                continue;
            // A child container moves into the request.
            (copied.intoParams ? *params : *values).insertNode(key, *found);
        }
    }
    Container response;
    // The answer is written straight into the caller's container. The local one stands in when
    // results is null, so _restCall always has somewhere to write.
    Container& answer = results != nullptr ? *results : response;
    result = _restCall(requestId, message, answer, true);
    return _endCommand(index, flags, requestId, result, results, callback);
}

} // namespace tamber
