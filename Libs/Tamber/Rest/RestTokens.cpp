#include "Tamber/Rest/RestRequest.h"

#include <chrono>
#include <thread>

#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/RestErrors.h"
#include "Tamber/Rest/RestRequestPass.h"
#include "Tamber/Rest/TokenRefresher.h"

// The request engine's token steps: which token a message carries, whether it should be
// refreshed before sending, and the refresh with its retries.
namespace tamber {

namespace {

Container* headerOf(Container& container)
{
    Container* child = nullptr;
    return container.findContainer(keys::k_header, child) != Container::end() ? child : nullptr;
}

} // namespace

bool RestRequest::resolveTokens(Container& message, Pass& pass)
{
    Container* header = headerOf(message);
    if (header == nullptr)
        return false;
    Token& tokens = Token::getInstance();
    string text;
    int64_t selector = 0;
    if (header->findString(keys::k_accessToken, text) != Container::end()) {
        pass.tokenKind = tokens.getSelectorOf(text.c_str());
    } else if (header->findString(keys::k_sessionId, text) != Container::end()) {
        SessionInfo* known = tokens.findSession(text.c_str());
        if (known == nullptr) {
            Logger::log(3, "Sorry no valid session found");
            pass.invalid = true;
        } else if (!known->access.token.empty()) {
            header->insertString(keys::k_accessToken, known->access.token.c_str());
            pass.tokenKind = Token::TOKEN_SESSION_ACCESS;
            header->erase(keys::k_sessionId);
            header->erase(keys::k_tokenSelector);
        }
    } else if (header->findI64(keys::k_tokenSelector, selector) != Container::end()) {
        string key;
        const string token = tokens.getToken(static_cast<int32_t>(selector), key, true);
        header->insertString(keys::k_accessToken, token.c_str());
        pass.tokenKind = tokens.getSelectorOf(token.c_str());
        header->erase(keys::k_tokenSelector);
    } else {
        string publicId;
        if (header->findString(keys::k_appPublicId, publicId) == Container::end() &&
            (pass.flags & TAMBER_REQ_HTTP_GET) == 0)
            Logger::log(0, "RestRequest::Request Operation issued without an access token.");
        pass.refreshAllowed = false;
    }
    return true;
}

bool RestRequest::checkTokens(Container& header, Pass& pass)
{
    string token;
    if (header.findString(keys::k_accessToken, token) == Container::end()) {
        Logger::log(0, "RestRequest::Request Operation issued without an access token.");
        return false;
    }
    if (token.empty()) {
        Logger::log(0, "RestRequest::Request Operation issued with an empty an access token.");
        return false;
    }
    Token& tokens = Token::getInstance();
    string key;
    const bool recognised = pass.tokenKind == Token::TOKEN_SESSION_ACCESS ||
                            (pass.tokenKind != 0 && tokens.getToken(pass.tokenKind, key, false) == token);
    if (!recognised) {
        Logger::log(0, "RestRequest::Request Operation issued with invalid token, not able to detect token type.");
        return false;
    }
    pass.credentialsRecognised = true;
    bool accessValid = false;
    bool refreshValid = false;
    if (pass.tokenKind == Token::TOKEN_PLAYER_ACCESS || pass.tokenKind == Token::TOKEN_APP_ACCESS) {
        const bool user = pass.tokenKind == Token::TOKEN_PLAYER_ACCESS;
        Logger::log(0, user ? "RestRequest::Request User token credentials supplied."
                            : "RestRequest::Request App token credentials supplied.");
        accessValid = tokens.isSelectorValid(user ? Token::TOKEN_PLAYER_ACCESS : Token::TOKEN_APP_ACCESS, true);
        refreshValid = tokens.isSelectorValid(user ? Token::TOKEN_PLAYER_REFRESH : Token::TOKEN_APP_REFRESH, true);
    } else if (pass.tokenKind == Token::TOKEN_SESSION_ACCESS) {
        SessionInfo* owner = tokens.findSessionByAccessToken(token.c_str());
        if (owner == nullptr) {
            Logger::log(0, "RestRequest::Request Refresh token invalid on request.");
            return false;
        }
        accessValid = !Token::hasExpired(owner->access);
        refreshValid = !owner->refresh.token.empty() && !Token::hasExpired(owner->refresh);
        pass.sessionId = owner->id;
    } else {
        return false;
    }
    if (accessValid)
        return false;
    if (refreshValid) {
        Logger::log(0, "RestRequest::Request Refreshing access token because it is invalid.");
        return true;
    }
    Logger::log(0, "RestRequest::Request Refresh token invalid on request.");
    return false;
}

bool RestRequest::refreshWithRetry(Container& header, Pass& pass, Container& response)
{
    TokenRefresher* oauth = TokenRefresher::peek();
    const int32_t retries = oauth != nullptr ? oauth->m_appAuthRetryCount : 2;
    const int32_t delay = oauth != nullptr ? oauth->m_appAuthRetryDelay : 250;
    Token& tokens = Token::getInstance();
    for (int32_t attempt = 1;; ++attempt) {
        if (oauth != nullptr &&
            oauth->refreshAccessToken(pass.tokenKind, pass.sessionId.empty() ? nullptr : pass.sessionId.c_str())) {
            string token;
            if (pass.tokenKind == Token::TOKEN_SESSION_ACCESS) {
                if (SessionInfo* refreshed = tokens.findSession(pass.sessionId.c_str()))
                    token = refreshed->access.token;
                else
                    Asserter::fail("always", __LINE__, "RestRequest.cpp", "%s", "");
            } else {
                string key;
                token = tokens.getToken(pass.tokenKind, key, true);
            }
            header.insertString(keys::k_accessToken, token.c_str());
            Logger::log(0, "RestRequest::Request A new access token is in place.");
            return true;
        }
        if (attempt > retries) {
            pass.result = -7;
            ErrorCodes::setCodes(response, RestErrors::kInvalidTokens.code, RestErrors::kInvalidTokens.detailedCode);
            ErrorCodes::setDebugInfo(response, RestErrors::kInvalidTokens.message, "RestTokens.cpp", -1);
            return false;
        }
        if (delay > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    }
}

} // namespace tamber
