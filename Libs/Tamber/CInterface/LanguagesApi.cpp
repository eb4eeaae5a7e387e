// The languages family of the C interface: the built-in list the SDK answers with at once,
// and language records read from JSON text.
#include "Tamber/API/Languages/Languages.h"
#include "Tamber/CInterface/Converters.h"
#include "Tamber/CInterface/TamberC.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/SSO/SSO_API.h"

using tamber::Container;

namespace {

constexpr char kDefaultLanguages[] =
    R"({ "result":[{"code":"en-US","nativeName":"English"},{"code":"fr-FR","nativeName":"French"},)"
    R"({"code":"it-IT","nativeName":"Italian"},{"code":"de-DE","nativeName":"Deutsch"},)"
    R"({"code":"es-ES","nativeName":"Spanish"},{"code":"nl-NL","nativeName":"Netherlands"},)"
    R"({"code":"ja-JP","nativeName":"Japanese"},{"code":"zh-CN","nativeName":"Chinese"},)"
    R"({"code":"zh-TW","nativeName":"Traditional Chinese"},{"code":"ko-KR","nativeName":"Korean"},)"
    R"({"code":"ru-RU","nativeName":"Russian"},{"code":"pl-PL","nativeName":"Polish"},)"
    R"({"code":"cs-CZ","nativeName":"Czech"},{"code":"pt-BR","nativeName":"Portuguese"}], "params":{"count":14}})";
static_assert(sizeof kDefaultLanguages - 1 == 611);

// The sign-on object's dispatcher slot in the top byte; slots past 16 do not fit it.
int32_t SignOnDispatchValue()
{
    tamber::SSO_API* sso = tamber::HeapSingleton<tamber::SSO_API>::peekInstance();
    const int32_t slot = sso != nullptr ? sso->dispatcherId() : 0;
    return (slot >= 17 || slot < 0 ? 0 : slot) << 24;
}

using ListCall = int32_t (tamber::Languages::*)(uint32_t, int32_t, tamber::Completion, Container*);

int32_t RequestList(ListCall call, uint32_t flags, void* params, int32_t* requestId, TamberRequestCallback callback)
{
    const int32_t id = tamber::Context::GetInstance().nextRequestId();
    if (requestId != nullptr)
        *requestId = id;
    tamber::Languages* languages = tamber::HeapSingleton<tamber::Languages>::getInstance();
    if (languages == nullptr)
        return tamber::ConvertCPPSSOResultToCAPI(-109);
    return tamber::ConvertCPPSSOResultToCAPI(
        (languages->*call)(tamber::ConvertCAPICommonFlagsToCPP(flags), id, callback, static_cast<Container*>(params)));
}

} // namespace

extern "C" {

int32_t Languages_GetSupported(uint32_t flags, void* params, int32_t* requestId, TamberRequestCallback callback)
{
    return RequestList(&tamber::Languages::GetSupportedLanguages, flags, params, requestId, callback);
}

int32_t Languages_GetLegacySupported(uint32_t flags, void* params, int32_t* requestId, TamberRequestCallback callback)
{
    return RequestList(&tamber::Languages::GetLegacySupportedLanguages, flags, params, requestId, callback);
}

void Languages_GetConfigs(uint32_t flags)
{
    tamber::Languages* languages = tamber::HeapSingleton<tamber::Languages>::getInstance();
    if (languages == nullptr)
        return;
    Container answer;
    languages->getLanguagesConfigs(tamber::ConvertCAPICommonFlagsToCPP(flags),
                                   tamber::Context::GetInstance().nextRequestId(), answer);
}

const char* Languages_DefaultListText(void)
{
    return kDefaultLanguages;
}

int32_t Languages_GetDefault(void* result, int32_t* requestId, TamberRequestCallback callback)
{
    const int32_t id = tamber::Context::GetInstance().nextRequestId();
    if (requestId != nullptr)
        *requestId = id;
    if (result != nullptr)
        static_cast<Container*>(result)->parseJson(kDefaultLanguages);
    if (callback != nullptr)
        callback(id, SignOnDispatchValue(), result);
    return 0;
}

void Languages_ParseLanguageInfo(const char* text, void* container)
{
    if (container == nullptr)
        return;
    Container& into = *static_cast<Container*>(container);
    if (text != nullptr && into.parseJson(text))
        return;
    into.Get(tamber::staticstring::literal("locale")).setCString("en-US");
    into.Get(tamber::staticstring::literal("NativeName")).setCString("unknown");
}

} // extern "C"
