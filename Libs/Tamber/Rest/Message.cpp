#include "Tamber/Rest/Message.h"

#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/SdkVersion.h"

namespace tamber {

namespace {

Container* addObject(Container& parent, const staticstring& key)
{
    Container* child = Container::create();
    if (child != nullptr && parent.insert(key, child) == Container::end()) {
        Container::destroy(child);
        return nullptr;
    }
    return child;
}

} // namespace

Message::Message(const char* service, const char* action, int32_t actionVersion, int32_t appContext)
{
    m_header = addObject(*this, keys::k_header);
    m_params = addObject(*this, keys::k_params);
    if (appContext == -1) {
        Asserter::failNoExpression(__LINE__, __FILE__, "%s", "");
        appContext = Context::GetInstance().nextRequestId();
    }
    m_appContext = appContext;
    if (m_header == nullptr)
        return;
    m_header->insertI64(keys::k_appContext, appContext);
    m_header->insertString(keys::k_appVersion, SdkVersion::GetInstance().toString().c_str());
    const RequestSettings& common = RequestSettings::current();
    if (common.productVersion >= 0)
        m_header->insertI64(keys::k_productVersion, common.productVersion);
    if (!common.gameVersion.empty())
        m_header->insertString(keys::k_gameVersion, common.gameVersion.c_str());
    if (!common.productEdition.empty())
        m_header->insertString(keys::k_productEdition, common.productEdition.c_str());
    const string joined = string::format("%s.%s", service != nullptr ? service : "", action != nullptr ? action : "");
    m_header->insertString(keys::k_action, joined.c_str());
    m_header->insertI64(keys::k_actionVersion, actionVersion);
}

void Message::setTokenSelector(int32_t selector)
{
    if (m_header != nullptr)
        m_header->insertI64(keys::k_tokenSelector, selector);
}

void Message::setSessionId(const char* sessionId)
{
    if (m_header != nullptr)
        m_header->insertString(keys::k_sessionId, sessionId != nullptr ? sessionId : "");
}

void Message::setAppCredentials(const char* publicId, const char* secret, const char* portvaneSecret)
{
    if (m_header == nullptr)
        return;
    m_header->insertString(keys::k_appPublicId, publicId != nullptr ? publicId : "");
    m_header->insertString(keys::k_appSecret, secret != nullptr ? secret : "");
    if (portvaneSecret != nullptr)
        m_header->insertString(keys::k_portvaneSecret, portvaneSecret);
}

} // namespace tamber
