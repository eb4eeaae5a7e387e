// The news service's administration calls: the caller's container goes to the service as it
// is, with the SDK's header for the exchange, and the service's answer comes back unchanged.
#include "Tamber/API/LentHeader.h"
#include "Tamber/API/News/News.h"
#include "Tamber/API/News/NewsCommands.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Rest/LogMessage.h"
#include "Tamber/Rest/Message.h"

namespace tamber {

namespace {

constexpr const char* kAdminCall = "tamber::News::adminPassThrough";
constexpr int32_t kAdminActionVersion = 1;
constexpr int32_t kAdminTokenSelector = 10;

bool serviceRefused(Container& response)
{
    Container* header = nullptr;
    int64_t code = 0;
    return response.findContainer(staticstring::literal("header"), header) != Container::end() && header != nullptr &&
           header->findI64(staticstring::literal("code"), code) != Container::end() && code != 0;
}

} // namespace

const News::AdminRow News::kAdminRows[15] = {
    {4, "newsItems.create", &News::CreateNewsItem}, {5, "newsItems.get", &News::GetNewsItem},
    {6, "newsItems.update", &News::UpdateNewsItem}, {7, "newsItems.delete", &News::DeleteNewsItem},
    {8, "newsItems.find", &News::FindNewsItems},    {9, "channels.create", &News::CreateChannel},
    {10, "channels.get", &News::GetChannel},        {11, "channels.update", &News::UpdateChannel},
    {12, "channels.delete", &News::DeleteChannel},  {13, "channels.find", &News::FindChannels},
    {14, "configs.create", &News::CreateConfig},    {15, "configs.get", &News::GetConfig},
    {16, "configs.update", &News::UpdateConfig},    {17, "configs.delete", &News::DeleteConfig},
    {18, "configs.find", &News::FindConfigs},
};

const News::AdminRow* News::adminRow(int32_t commandType)
{
    if (commandType < NewsCommand::kFirstAdminCommand || commandType > NewsCommand::kLastCommand)
        return nullptr;
    return &kAdminRows[commandType - NewsCommand::kFirstAdminCommand];
}

#define TAMBER_NEWS_ADMIN_CALL(Name, type)                                                                             \
    int32_t News::Name(uint32_t flags, int32_t requestId, Container& params, Container& result, Completion callback)   \
    {                                                                                                                  \
        const AdminRow& row = *adminRow(type);                                                                         \
        return adminPassThrough(row.action, kAdminActionVersion, row.commandType, flags, requestId, params, result,    \
                                callback);                                                                             \
    }
TAMBER_NEWS_ADMIN_CALL(CreateNewsItem, 4)
TAMBER_NEWS_ADMIN_CALL(GetNewsItem, 5)
TAMBER_NEWS_ADMIN_CALL(UpdateNewsItem, 6)
TAMBER_NEWS_ADMIN_CALL(DeleteNewsItem, 7)
TAMBER_NEWS_ADMIN_CALL(FindNewsItems, 8)
TAMBER_NEWS_ADMIN_CALL(CreateChannel, 9)
TAMBER_NEWS_ADMIN_CALL(GetChannel, 10)
TAMBER_NEWS_ADMIN_CALL(UpdateChannel, 11)
TAMBER_NEWS_ADMIN_CALL(DeleteChannel, 12)
TAMBER_NEWS_ADMIN_CALL(FindChannels, 13)
TAMBER_NEWS_ADMIN_CALL(CreateConfig, 14)
TAMBER_NEWS_ADMIN_CALL(GetConfig, 15)
TAMBER_NEWS_ADMIN_CALL(UpdateConfig, 16)
TAMBER_NEWS_ADMIN_CALL(DeleteConfig, 17)
TAMBER_NEWS_ADMIN_CALL(FindConfigs, 18)
#undef TAMBER_NEWS_ADMIN_CALL

int32_t News::adminPassThrough(const char* action, int32_t actionVersion, int32_t commandType, uint32_t flags,
                               int32_t requestId, Container& params, Container& result, Completion callback)
{
    // Only the API's readiness and the network count: no news configuration is needed.
    if (!usable(kAdminCall))
        return -111;
    if (offline())
        return -107;
    flags = withDefaults(flags);
    if (!onCommandThread()) {
        if ((flags & kCallQueued) != 0) {
            Logger::log(0, "News::adminPassThrough(%08x): Command %d Queued", flags, requestId);
            Container* command = Container::create();
            if (command == nullptr)
                return -109;
            // The command sends its own copy: the caller's container stays untouched while queued.
            Container* copy = Container::createCopy(params);
            if (copy == nullptr || command->insert(staticstring::literal("params"), copy) == Container::end()) {
                Container::destroy(copy);
                Container::destroy(command);
                return -109;
            }
            return queue(commandType, requestId, flags, command, &result, callback, true);
        }
        Logger::log(0, "News::adminPassThrough(%08x)", flags);
    }
    Logger::log(0, "News(%08x): Start of adminPassThrough: Action=%s, ActionVersion=%d, State=%d...", flags, action,
                actionVersion, commandType);
    result.clear(Container::kOwnedBySdk, false);
    int32_t code = 0;
    {
        Message message("news", action, kAdminActionVersion, requestId);
        message.setTokenSelector(kAdminTokenSelector);
        LentHeader lent(message, params);
        Utility::logMessage(0, kAdminCall, "Request", params);
        const int32_t sent = send(kAdminCall, params, result, true, (flags & kCallCacheOnly) != 0 ? 1 : 17);
        if (sent < 0)
            code = failureOf(result, kAdminCall);
        else if (serviceRefused(result))
            code = -1;
        Utility::logMessage(0, kAdminCall, "Response", result);
        Logger::log(0, "%s.%d REST result=%d", action, actionVersion, code);
    }
    if (code < 0)
        result.clear(Container::kOwnedBySdk, false);
    return onCommandThread() ? code : deliver(commandType, requestId, flags, code, &result, callback);
}

int32_t News::runAdminCommand(int32_t type, int32_t requestId, uint32_t flags, Container* params, Container* results,
                              Completion callback)
{
    if (params == nullptr) {
        Asserter::fail("!params", __LINE__, __FILE__, "News: a queued administration call without its params");
        return kThreadCommandUnhandled;
    }
    Container* message = nullptr;
    if (params->findContainer(staticstring::literal("params"), message) == Container::end() || message == nullptr ||
        results == nullptr)
        return kThreadCommandUnhandled;
    const int32_t result = (this->*adminRow(type)->call)(flags, requestId, *message, *results, callback);
    return post(type, requestId, flags, result, results, callback);
}

} // namespace tamber
