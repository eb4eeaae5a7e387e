// Session info ("sessions.get") and the player list of a hosted session ("sessions.update").
// Only the client that opened a GROUP session the server called new may change its list;
// every change is checked against the members it keeps before anything is sent.
#include <algorithm>

#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/TextTests.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/LogMessage.h"
#include "Tamber/Rest/Message.h"
#include "Tamber/Session/Session.h"
#include "Tamber/Session/SessionSupport.h"

namespace tamber {

namespace {

SessionInfo* findSessionOf(const std::string& id)
{
    Token& tokens = Token::getInstance();
    return id.empty() ? tokens.getCurrentSession() : tokens.findSession(id.c_str());
}

Container* newArray()
{
    Container* array = Container::create();
    if (array != nullptr)
        array->m_isArray = 1;
    return array;
}

// The answer's count replaced by the client's own; a count the server found is worth a line.
void replaceCount(Container& result, const char* key, int64_t count, const char* line)
{
    int64_t server = 0;
    if (result.findI64(staticstring(key), server) == Container::end())
        return;
    if (server != 0) {
        Logger::log(3, "%s", line);
        Asserter::failNoExpression(__LINE__, __FILE__, "%s", line);
    }
    result.insertI64(staticstring(key), count);
}

} // namespace

int32_t Session::getSessionInfo(Container& params, Container& response, uint32_t flags)
{
    Message message("sessions", "get", 1, Context::GetInstance().nextRequestId());
    message.setTokenSelector(Token::TOKEN_ANY_REFRESHABLE);
    const std::string id = readText(params, "sessionId");
    const SessionInfo* info = findSessionOf(id);
    if (info == nullptr) {
        response.clear(0, false);
        Logger::log(3, "Calling get host Session info without a session Id is not valid");
        return -100;
    }
    if (Container* header = message.header())
        header->insertString(staticstring("accessToken"), info->access.token.c_str());
    if (Container* out = message.params())
        out->insertString(staticstring("sessionId"), id.c_str());
    Utility::logMessage(0, "tamber::Session::getSessionInfo", "Message", message);
    if (sendSessionRequest("tamber::Session::getSessionInfo", sessionsEndpoint, message, response,
                           sessionRestOptions(flags)) < 0) {
        Logger::log(3, "Sorry cannot get the session info");
        return -100;
    }
    Utility::logMessage(0, "tamber::Session::getSessionInfo", "Response", response);
    return 0;
}

int32_t Session::updatePlayers(Container& params, Container& response, uint32_t flags)
{
    Message message("sessions", "update", 1, Context::GetInstance().nextRequestId());
    message.setTokenSelector(Token::TOKEN_ANY_REFRESHABLE);
    const std::string id = readText(params, "sessionId");
    const SessionInfo* info = findSessionOf(id);
    if (info == nullptr) {
        response.clear(0, false);
        Logger::log(3, "Calling update Session without a session Id is not valid");
        return -100;
    }
    const std::string sessionId(info->id.c_str(), info->id.size());
    if (Container* header = message.header())
        header->insertString(staticstring("accessToken"), info->access.token.c_str());
    if (m_hostedSessions.find(id) == m_hostedSessions.end()) {
        Logger::log(3, "Sorry. A member cannot update the playerList. Only host can");
        response.clear(0, false);
        return -100;
    }
    std::vector<std::string> members;
    if (auto found = m_sessionMembers.find(id); found != m_sessionMembers.end())
        members = found->second;
    auto isMember = [&](const std::string& player) {
        return std::find(members.begin(), members.end(), player) != members.end();
    };
    // Outside text: an id that is not one is refused before anything is sent.
    std::vector<std::string> toAdd = splitIds(readText(params, "addMembers"));
    std::vector<std::string> toRemove = splitIds(readText(params, "removeMembers"));
    for (const std::vector<std::string>* list : {&toAdd, &toRemove})
        for (const std::string& player : *list)
            if (!Utility::isValidID(player.c_str())) {
                Logger::log(2, "Session::updatePlayers: refused a player id that is not an id");
                response.clear(0, false);
                return -103;
            }
    int64_t alreadyAdded = 0;
    int64_t alreadyRemoved = 0;
    std::vector<std::string> adding;
    std::vector<std::string> removing;
    for (const std::string& player : toAdd) {
        if (isMember(player)) {
            Logger::log(2, "player:%s already present in this session", player.c_str());
            ++alreadyAdded;
        } else {
            adding.push_back(player);
        }
    }
    for (const std::string& player : toRemove) {
        if (isMember(player)) {
            removing.push_back(player);
        } else {
            Logger::log(2, "Sorry no player of id: %s is in the session", player.c_str());
            ++alreadyRemoved;
        }
    }
    if (adding.empty() && removing.empty()) {
        Logger::log(2, "Sorry no players present in playerlist");
        response.clear(0, false);
        return 0;
    }
    Container* out = message.params();
    if (out == nullptr)
        return -109;
    for (auto [key, list] : {std::pair{"addMembers", &adding}, std::pair{"removeMembers", &removing}}) {
        if (list->empty())
            continue;
        Container* array = newArray();
        if (array == nullptr)
            return -109;
        for (const std::string& player : *list)
            array->pushBackString(player.c_str());
        if (out->insert(staticstring(key), array) == Container::end())
            Container::destroy(array);
    }
    out->insertString(staticstring("sessionId"), id.c_str());
    if (hasKey(params, "revokeNow"))
        out->insertBool(staticstring("revokeNow"), readBool(params, "revokeNow", false));
    params.insertString(staticstring("sessionId"), sessionId.c_str());
    Utility::logMessage(0, "tamber::Session::updatePlayers", "Message", message);
    if (sendSessionRequest("tamber::Session::updatePlayers", sessionsEndpoint, message, response,
                           sessionRestOptions(flags)) < 0) {
        Logger::log(3, " The list of players can not be updated");
        return -1;
    }
    Utility::logMessage(0, "tamber::Session::updatePlayers", "Response", response);
    members.insert(members.end(), adding.begin(), adding.end());
    for (const std::string& player : removing)
        members.erase(std::remove(members.begin(), members.end(), player), members.end());
    if (!members.empty())
        m_sessionMembers[id] = members;
    else
        m_sessionMembers.erase(id);
    if (Container* result = readChild(response, "result")) {
        replaceCount(*result, "alreadyAddedMembers", alreadyAdded, "There are already added members in the request");
        replaceCount(*result, "alreadyRemovedMembers", alreadyRemoved,
                     "There are already removed members in the request");
    }
    return 0;
}

} // namespace tamber
