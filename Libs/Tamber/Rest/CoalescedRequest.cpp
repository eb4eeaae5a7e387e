// Several request messages to one service in one transfer. The road of a single request is
// followed step for step, but each request keeps its own state: it may be answered from the
// cache, its answer is judged by itself, and only the requests whose answers ask for a token
// refresh go out again, in one second pass. Every count and index of the service's answer is
// checked against what was sent before it is used.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/LogMessage.h"
#include "Tamber/Rest/RestErrors.h"
#include "Tamber/Rest/RestRequest.h"
#include "Tamber/Rest/RestRequestPass.h"
#include "Tamber/Rest/SelfCheckBodies.h"

namespace tamber {

namespace {

constexpr RestError kBatchInvalid = RestErrors::kInvalidSession;
constexpr RestError kAnswerMismatch{-3000, -1003,
                                    "RestRequest::CoaRequest The response from server is invalid or missing."};

Container* childObject(Container& parent, const staticstring& key)
{
    Container* child = nullptr;
    return parent.findContainer(key, child) != Container::end() ? child : nullptr;
}

void writeError(Container& response, const RestError& error, const char* message)
{
    ErrorCodes::setCodes(response, error.code, error.detailedCode);
    ErrorCodes::setDebugInfo(response, message != nullptr ? message : error.message, "CoalescedRequest.cpp", -1);
}

// The body quoted in an error: at most the engine's limit, escaped.
string quoted(const string& body)
{
    return RestErrors::quotedBody(body.c_str(), body.size());
}

} // namespace

// One call's working state: a response per request of the caller's batch, the records of the
// requests still in play and one token record per distinct access token.
struct RestRequest::Coalesced {
    struct coaRequestResponse {
        Container* request = nullptr;
        Container* response = nullptr;
    };
    struct localIndexmapItems {
        // The request's own cache state from the lookup: its keys, item and expiry.
        Pass lookup;
        int64_t appContext = -1;
        string accessToken;
        int32_t index = 0;
        bool needsRefresh = false;
        bool pending = true;
    };
    struct tokenRefreshInfo {
        string sessionId;
        bool refreshable = false;
        int32_t tokenKind = 0;
    };
    using TokenMap = std::map<std::string, tokenRefreshInfo>;

    RestRequest& rest;
    const string& serviceName;
    uint32_t flags;
    bool online;
    std::vector<coaRequestResponse> pairs;
    std::vector<localIndexmapItems> records;
    TokenMap tokens;

    ~Coalesced()
    {
        for (coaRequestResponse& pair : pairs)
            if (pair.response != nullptr)
                Container::destroy(pair.response);
    }

    // What the answers of the passes came to.
    struct Outcome {
        int32_t result = -1;
        bool failed = false;
        bool succeeded = false;
    };

    bool validate(Container& batch, bool& refreshAllowed);
    void markForPrecache(Container& requests);
    int32_t lookup(Container& requests, Container& response);
    int32_t buildPass(Container& pass, Container& response);
    void clearConditionalMarks();
    int32_t readAnswer(Pass& transfer, int32_t sentCount, Container& answer, Container*& responses,
                       Container& response);
    int32_t judgeAnswers(Container& responses, Pass& transfer, int32_t refreshPasses, bool substituted,
                         Container& response, bool& again, Outcome& outcome);
    void finish(Container& response, int64_t count);
    void storeAnswer(int32_t index, Container& answer);
};

bool RestRequest::Coalesced::validate(Container& batch, bool& refreshAllowed)
{
    int64_t count = 0;
    Container* requests = childObject(batch, keys::k_requests);
    if (batch.find(keys::k_count, Container::T_Int) == Container::end() || requests == nullptr ||
        !requests->isArray()) {
        return false;
    }
    batch.findI64(keys::k_count, count);
    if (count < 0 || requests->size() != static_cast<uint64_t>(count))
        return false;
    for (auto at = requests->begin(); at != Container::end(); ++at) {
        Container* element = (*at)->isOfType(Container::T_Container) ? (*at)->AsContainer() : nullptr;
        Container* header = element != nullptr ? childObject(*element, keys::k_header) : nullptr;
        if (header == nullptr)
            return false;
        if (header->find(keys::k_accessToken, Container::T_String) == Container::end()) {
            Pass resolved;
            resolved.flags = flags;
            rest.resolveTokens(*element, resolved);
            if (resolved.invalid)
                return false;
            if (header->find(keys::k_accessToken, Container::T_String) == Container::end()) {
                // No token in any form: the application's own credentials must name the call.
                const bool named = header->find(keys::k_actionType, Container::T_String) != Container::end() &&
                                   header->find(keys::k_service, Container::T_String) != Container::end() &&
                                   header->find(keys::k_appPublicId, Container::T_String) != Container::end();
                if (!named)
                    return false;
                if (refreshAllowed) {
                    Asserter::failNoExpression(__LINE__, "CoalescedRequest.cpp", "%s", "");
                    return false;
                }
                refreshAllowed = false;
            }
        }
        if (!header->exists(keys::k_appContext))
            return false;
    }
    return true;
}

int32_t RestRequest::Coalesced::lookup(Container& requests, Container& response)
{
    Token& store = Token::getInstance();
    int32_t index = 0;
    for (auto at = requests.begin(); at != Container::end(); ++at, ++index) {
        Container* element = (*at)->isOfType(Container::T_Container) ? (*at)->AsContainer() : nullptr;
        Container* header = element != nullptr ? childObject(*element, keys::k_header) : nullptr;
        if (header == nullptr) {
            Asserter::failNoExpression(__LINE__, "CoalescedRequest.cpp", "%s", "");
            writeError(response, kBatchInvalid, nullptr);
            return -1;
        }
        coaRequestResponse pair;
        pair.request = element;
        localIndexmapItems record;
        record.lookup.flags = flags;
        record.lookup.online = online;
        if (rest.m_selfCheckMode == 0) {
            Container* cached = Container::create();
            if (cached != nullptr && rest.cacheAnswers(serviceName, *element, *cached, record.lookup) &&
                childObject(*cached, keys::k_header) != nullptr) {
                pair.response = cached;
                pairs.push_back(pair);
                continue;
            }
            if (cached != nullptr)
                Container::destroy(cached);
        }
        string token;
        if (header->findString(keys::k_accessToken, token) == Container::end() || token.empty()) {
            writeError(response, kBatchInvalid, nullptr);
            return -1;
        }
        record.lookup.tokenKind = store.getSelectorOf(token.c_str());
        record.needsRefresh = rest.checkTokens(*header, record.lookup);
        tokens[std::string(token.c_str(), token.size())] = {
            record.lookup.sessionId, record.lookup.credentialsRecognised, record.lookup.tokenKind};
        header->findI64(keys::k_appContext, record.appContext);
        record.accessToken = token;
        record.index = index;
        records.push_back(record);
        pairs.push_back(pair);
    }
    return 0;
}

int32_t RestRequest::Coalesced::buildPass(Container& pass, Container& response)
{
    std::vector<localIndexmapItems> nextRecords;
    TokenMap nextTokens;
    Container* requests = Container::create();
    if (requests == nullptr || pass.insert(keys::k_requests, requests) == Container::end()) {
        if (requests != nullptr)
            Container::destroy(requests);
        writeError(response, kBatchInvalid, nullptr);
        return -11;
    }
    const auto missingToken = [&response]() {
        writeError(response, kBatchInvalid, nullptr);
        return -11;
    };
    for (size_t i = 0; i < records.size(); ++i) {
        localIndexmapItems& record = records[i];
        const std::string oldToken(record.accessToken.c_str(), record.accessToken.size());
        if (record.needsRefresh) {
            auto entry = tokens.find(oldToken);
            if (entry == tokens.end())
                return missingToken();
            Container* request = pairs[static_cast<size_t>(record.index)].request;
            if (!entry->second.refreshable) {
                Logger::log(0, "Sorry the token is not refreshable");
                nextRecords.push_back(record);
                if (Container* empty = Container::create())
                    requests->pushBackContainer(empty);
                continue;
            }
            Container* header = request != nullptr ? childObject(*request, keys::k_header) : nullptr;
            if (header == nullptr) {
                Logger::log(3, "No request or header found in the container");
                return missingToken();
            }
            Pass refresh;
            refresh.tokenKind = entry->second.tokenKind;
            refresh.sessionId = entry->second.sessionId;
            if (!rest.refreshWithRetry(*header, refresh, response))
                return refresh.result;
            string fresh;
            header->findString(keys::k_accessToken, fresh);
            const tokenRefreshInfo info = entry->second;
            record.accessToken = fresh;
            record.needsRefresh = false;
            for (size_t later = i + 1; later < records.size(); ++later) {
                localIndexmapItems& other = records[later];
                if (!other.needsRefresh || !(other.accessToken == string(oldToken.c_str())))
                    continue;
                other.accessToken = fresh;
                other.needsRefresh = false;
                other.pending = true;
                if (Container* otherRequest = pairs[static_cast<size_t>(other.index)].request)
                    if (Container* otherHeader = childObject(*otherRequest, keys::k_header))
                        otherHeader->insertString(keys::k_accessToken, fresh.c_str());
            }
            nextTokens[std::string(fresh.c_str(), fresh.size())] = info;
            record.pending = false;
            nextRecords.push_back(record);
            requests->pushBackContainer(Container::createCopy(*request));
        } else if (record.pending) {
            record.pending = false;
            auto entry = nextTokens.find(oldToken);
            if (entry == nextTokens.end()) {
                entry = tokens.find(oldToken);
                if (entry == tokens.end())
                    return missingToken();
                nextTokens[oldToken] = entry->second;
            }
            nextRecords.push_back(record);
            if (Container* request = pairs[static_cast<size_t>(record.index)].request)
                requests->pushBackContainer(Container::createCopy(*request));
        }
    }
    records.swap(nextRecords);
    tokens.swap(nextTokens);
    if (requests->size() != records.size()) {
        // A copy that could not be had: the answer could not be matched to the records.
        writeError(response, kBatchInvalid, nullptr);
        return -11;
    }
    pass.insertI64(keys::k_count, static_cast<int64_t>(records.size()));
    return 0;
}

void RestRequest::Coalesced::storeAnswer(int32_t index, Container& answer)
{
    coaRequestResponse& pair = pairs[static_cast<size_t>(index)];
    if (pair.response != nullptr)
        Container::destroy(pair.response);
    pair.response = Container::createCopy(answer);
}

void RestRequest::Coalesced::finish(Container& response, int64_t count)
{
    response.clear(Container::kOwnedBySdk, false);
    Container* list = Container::create();
    if (list == nullptr || response.insert(keys::k_responses, list) == Container::end()) {
        if (list != nullptr)
            Container::destroy(list);
    } else {
        // An array even when every entry is missing.
        list->pushBackI64(0);
        list->removeAt(0);
        for (coaRequestResponse& pair : pairs) {
            Container* entry = pair.response != nullptr ? Container::createCopy(*pair.response) : Container::create();
            if (entry != nullptr && list->pushBackContainer(entry) == Container::end())
                Container::destroy(entry);
        }
    }
    response.insertI64(keys::k_count, count);
}

// Building a pre-cache: every request goes to the network and says so.
void RestRequest::Coalesced::markForPrecache(Container& requests)
{
    flags = TAMBER_REQ_NETWORK | TAMBER_REQ_FORCE_NETWORK;
    online = true;
    for (auto at = requests.begin(); at != Container::end(); ++at) {
        Container* element = (*at)->AsContainer();
        Container* params = element != nullptr ? childObject(*element, keys::k_params) : nullptr;
        if (element != nullptr && params == nullptr && (params = Container::create()) != nullptr &&
            element->insert(keys::k_params, params) == Container::end()) {
            Container::destroy(params);
            params = nullptr;
        }
        if (params != nullptr) {
            params->insertBool(keys::k_preCache, true);
            params->insertString(keys::k_precacheProductEdition,
                                 RequestSettings::current().precacheProductEdition.c_str());
        }
    }
}

// The conditional-request marks of the cache lookup went out with the pass.
void RestRequest::Coalesced::clearConditionalMarks()
{
    for (const localIndexmapItems& record : records)
        if (Container* request = pairs[static_cast<size_t>(record.index)].request)
            if (Container* header = childObject(*request, keys::k_header))
                header->erase(keys::k_cache);
}

// The pass's answer parsed and checked as a whole: 0 with its "responses", else the result.
int32_t RestRequest::Coalesced::readAnswer(Pass& transfer, int32_t sentCount, Container& answer, Container*& responses,
                                           Container& response)
{
    if (transfer.raw != 0 && transfer.raw != -4) {
        // Nothing usable came back: the transport's own error fields, counted as a failed
        // transfer like a single request's.
        rest.evaluateResponse(response, transfer);
        return -9;
    }
    if (!answer.parseJson(transfer.body.c_str(), transfer.body.size())) {
        answer.clear(Container::kOwnedBySdk, false);
        answer.insertString(keys::k_bad_data, "invalid_json_form");
    }
    Container* top = childObject(answer, keys::k_header);
    int64_t answeredCount = 0;
    const bool hasCount = answer.find(keys::k_count, Container::T_Int) != Container::end();
    answer.findI64(keys::k_count, answeredCount);
    responses = childObject(answer, keys::k_responses);
    if (top != nullptr && top->exists(keys::k_code) && top->exists(keys::k_detailedCode)) {
        writeError(response, kBatchInvalid, nullptr);
        Logger::log(3, "RestRequest::CoaRequest One of the data in the request is invalid or missing");
        return -11;
    }
    if (answer.exists(keys::k_bad_data)) {
        string why(RestErrors::kInvalidResponse.message);
        const string body = quoted(transfer.body);
        why.appendBytes(body.c_str(), body.size());
        writeError(response, RestErrors::kInvalidResponse, why.c_str());
        Logger::logFailure(3, "RestRequest::CoaRequest %s (%s)", why.c_str(), transfer.shownEndpoint.c_str());
        return -9;
    }
    if (answer.empty()) {
        const char* html = std::strstr(transfer.body.c_str(), "<html>");
        const string text = quoted(html != nullptr ? string(html) : transfer.body);
        writeError(response, RestErrors::kInvalidResponse, text.c_str());
        Logger::logFailure(3,
                           html != nullptr ? "RestRequest::CoaRequest Invalid html response: %s (%s)"
                                           : "RestRequest::CoaRequest Invalid unknown response: %s (%s)",
                           text.c_str(), transfer.shownEndpoint.c_str());
        return -9;
    }
    if (!hasCount || answeredCount != sentCount) {
        response.clear(Container::kOwnedBySdk, false);
        writeError(response, RestErrors::kInvalidResponse, quoted(transfer.body).c_str());
        Logger::logFailure(3, "RestRequest::CoaRequest Invalid response: Count = %lli, Size = %llu (%s)",
                           static_cast<long long>(answeredCount), static_cast<unsigned long long>(sentCount),
                           transfer.shownEndpoint.c_str());
        return -9;
    }
    if (responses == nullptr) {
        response.clear(Container::kOwnedBySdk, false);
        writeError(response, RestErrors::kInvalidResponse, quoted(transfer.body).c_str());
        Logger::logFailure(3, "RestRequest::CoaRequest Invalid response: Misssing key %s (%s)", "responses",
                           transfer.shownEndpoint.c_str());
        return -9;
    }
    if (!responses->isArray() || responses->size() != records.size()) {
        writeError(response, kAnswerMismatch, nullptr);
        return -11;
    }
    return 0;
}

// Each request's answer judged and stored; one whose token the service refused on the first
// pass is marked for a refresh and sent again (again). 0, else the result of a broken answer.
int32_t RestRequest::Coalesced::judgeAnswers(Container& responses, Pass& transfer, int32_t refreshPasses,
                                             bool substituted, Container& response, bool& again, Outcome& outcome)
{
    size_t j = 0;
    for (auto at = responses.begin(); at != Container::end(); ++at, ++j) {
        localIndexmapItems& record = records[j];
        Container* entry = (*at)->isOfType(Container::T_Container) ? (*at)->AsContainer() : nullptr;
        if (entry == nullptr || childObject(*entry, keys::k_header) == nullptr) {
            writeError(response, RestErrors::kInvalidResponse, quoted(transfer.body).c_str());
            Logger::log(3, "RestRequest::CoaRequest Invalid response: Index %d missing %s", static_cast<int32_t>(j),
                        "header");
            return -9;
        }
        Pass judged = record.lookup;
        judged.raw = transfer.raw == 0 || transfer.raw == -4 ? 0 : transfer.raw;
        judged.body = transfer.body;
        judged.shownEndpoint = transfer.shownEndpoint;
        judged.expectedContext = record.appContext;
        if (rest.evaluateResponse(*entry, judged)) {
            auto token = tokens.find(std::string(record.accessToken.c_str(), record.accessToken.size()));
            if (token == tokens.end()) {
                writeError(response, kAnswerMismatch, nullptr);
                return -11;
            }
            if (token->second.refreshable && refreshPasses == 0) {
                record.needsRefresh = true;
                again = true;
                Token& store = Token::getInstance();
                if (token->second.tokenKind == Token::TOKEN_SESSION_ACCESS) {
                    if (SessionInfo* owner = store.findSession(token->second.sessionId.c_str()))
                        Token::expire(owner->access);
                } else {
                    store.clear(token->second.tokenKind);
                }
                response.clear(Container::kOwnedBySdk, false);
                Logger::log(0, "RestRequest::CoaRequest Refresh because HTTP error or server said "
                               "ACCESS_TOKEN_EXPIRED, or NOT_AUTHORIZED.");
                continue;
            }
            Logger::log(0,
                        "RestRequest::Request Can't refresh because refresh is invalid or missing, or too many "
                        "retries %d.",
                        refreshPasses);
        }
        (judged.result < 0 ? outcome.failed : outcome.succeeded) = true;
        outcome.result = judged.result;
        storeAnswer(record.index, *entry);
        Container* stored = pairs[static_cast<size_t>(record.index)].response;
        if (!substituted && stored != nullptr) {
            judged.result = outcome.result;
            rest.finishWithCache(serviceName, *pairs[static_cast<size_t>(record.index)].request, *stored, judged);
            outcome.result = judged.result;
        }
    }
    return 0;
}

int32_t RestRequest::coaRequest(const string& serviceName, const char* caller, const string& endpoint, Container& batch,
                                Container& response, bool refreshAllowed, uint32_t flags)
{
    ScopedLock hold(m_lock);
    Coalesced state{*this, serviceName, flags, m_isPortvaneOnline || (flags & TAMBER_REQ_FORCE_NETWORK) != 0,
                    {},    {},          {}};
    response.clear(Container::kOwnedBySdk, false);

    bool valid = true;
    if ((flags & TAMBER_REQ_HTTP_GET) != 0) {
        Logger::log(0, "Invalid get request for coalesced message");
        valid = false;
    }
    valid = valid && state.validate(batch, refreshAllowed);
    Utility::logMessage(0, "tamber::RestRequest::coaRequest", "Message", batch);
    if (!valid) {
        writeError(response, kBatchInvalid, nullptr);
        return -1;
    }
    int64_t count = 0;
    batch.findI64(keys::k_count, count);
    Container* requests = childObject(batch, keys::k_requests);
    if (RequestSettings::current().precacheMode >= 1)
        state.markForPrecache(*requests);
    flags = state.flags;
    state.pairs.reserve(static_cast<size_t>(count));
    if (state.lookup(*requests, response) != 0)
        return -1;
    if (state.records.empty()) {
        state.finish(response, count);
        return 1;
    }
    Pass reach;
    reach.flags = flags;
    reach.online = state.online;
    if (!reachable(serviceName, endpoint, response, reach))
        return -1;

    Coalesced::Outcome outcome;
    bool substituted = false;
    for (int32_t refreshPasses = 0;; ++refreshPasses) {
        Container pass;
        if (const int32_t built = state.buildPass(pass, response); built != 0)
            return built;
        const int32_t sentCount = static_cast<int32_t>(state.records.size());
        Pass transfer;
        transfer.flags = flags;
        transfer.online = state.online;
        int32_t raw = 0;
        if (SelfCheckBodies::substitute(m_selfCheckMode, transfer.body, raw, true, sentCount)) {
            transfer.raw = raw;
            substituted = true;
        } else if (send(caller, endpoint, pass, response, transfer) == -8) {
            Logger::log(3, "RestRequest::CoaRequest message too large");
            return -8;
        }
        state.clearConditionalMarks();
        Container answer;
        Container* responses = nullptr;
        if (const int32_t refused = state.readAnswer(transfer, sentCount, answer, responses, response); refused != 0)
            return refused;
        bool again = false;
        if (const int32_t refused =
                state.judgeAnswers(*responses, transfer, refreshPasses, substituted, response, again, outcome);
            refused != 0)
            return refused;
        if (!again)
            break;
        if (refreshPasses >= 1)
            break;
    }
    int32_t result = outcome.result;
    if (outcome.failed)
        result = outcome.succeeded ? 4 : -1;
    state.finish(response, count);
    return result;
}

} // namespace tamber
