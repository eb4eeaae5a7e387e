// The languages family of the C interface: the built-in list the SDK answers with at once,
// and language records read from JSON text.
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
    const int32_t slot = sso != nullptr ? sso->dispatcherSlot : 0;
    return (slot >= 17 || slot < 0 ? 0 : slot) << 24;
}

} // namespace

extern "C" {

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
