#include "Tamber/API/AnonymousDOB/AnonymousDOB.h"

#include "Tamber/API/DataServiceTable.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Rest/LogMessage.h"
#include "Tamber/Rest/Message.h"
#include "Tamber/Rest/RestRequest.h"

namespace tamber {

namespace {

constexpr const char* kCall = "tamber::AnonymousDOB::SetDOB";

} // namespace

AnonymousDOB::~AnonymousDOB()
{
    deinit();
}

void AnonymousDOB::registerApi()
{
    DataServiceApi::registerWith<AnonymousDOB>(dataServiceRow(TAMBER_API_AnonymousDOB));
}

int32_t AnonymousDOB::init(Container&)
{
    m_name = "AnonymousDOB";
    m_serviceName = "singlesignon";
    initialised = true;
    return 0;
}

void AnonymousDOB::deinit()
{
    if (!initialised)
        return;
    m_restUrl.clear();
    m_name.clear();
    m_serviceName.clear();
    initialised = false;
}

void AnonymousDOB::onServiceDefsRetrieved(bool isConfigOnly)
{
    APIPluggable::onServiceDefsRetrieved(isConfigOnly);
}

bool AnonymousDOB::SetDOB(int32_t requestId, const string& dateOfBirth)
{
    Message message("auths", "setDob", 1, requestId);
    message.setTokenSelector(2);
    if (message.params() != nullptr)
        message.params()->insertString(staticstring::literal("dob"), dateOfBirth.c_str());
    Utility::logMessage(0, kCall, "Message", message);
    Container results;
    RestRequest* rest = HeapSingleton<RestRequest>::peekInstance();
    const int32_t sent =
        rest != nullptr ? rest->Request(m_serviceName, kCall, m_restUrl, message, results, true, 0x11) : -1;
    bool accepted = false;
    if (sent < 0) {
        resultFromResponse(results, kCall);
    } else {
        Container* result = nullptr;
        if (results.findContainer(staticstring::literal("result"), result) != Container::end() && result != nullptr)
            result->findBool(staticstring::literal("accepted"), accepted);
    }
    Utility::logMessage(0, kCall, "Response", results);
    return accepted;
}

} // namespace tamber
