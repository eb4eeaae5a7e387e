// The service a run names in place of the built-in discovery address and of a "portvane_url"
// in the client file. It is applied at each Common_Init and never written to a file.
#include <mutex>
#include <string>

#include "Tamber/CInterface/CommonState.h"
#include "Tamber/CInterface/TamberC.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Portvane/BootstrapUrl.h"
#include "Tamber/Portvane/PortvaneClient.h"

namespace {

std::mutex g_lock;

std::string& namedService()
{
    static std::string url;
    return url;
}

} // namespace

namespace tamber::CInterface {

void applyNamedService()
{
    std::string url;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        url = namedService();
    }
    if (url.empty())
        return;
    if (PortvaneClient* discovery = HeapSingleton<PortvaneClient>::peekInstance())
        discovery->m_bootstrapUrl.setUrl(url.c_str());
}

} // namespace tamber::CInterface

bool Common_IsBootstrapUrl(const char* url)
{
    if (url == nullptr)
        return false;
    const std::string text(url);
    const bool secure = text.rfind("https://", 0) == 0;
    const bool plain = text.rfind("http://", 0) == 0;
    tamber::BootstrapUrl parsed;
    return (secure || plain) && parsed.setUrl(url);
}

bool Common_SetBootstrapUrl(const char* url)
{
    if (url != nullptr && *url != '\0' && !Common_IsBootstrapUrl(url))
        return false;
    std::lock_guard<std::mutex> hold(g_lock);
    namedService() = url != nullptr ? url : "";
    return true;
}
