// The sign-on strings: lookups, button lists and their variants, and the load of the "sso"
// group through the strings API.
#include <cstring>
#include <string>

#include "Tamber/API/Languages/Languages.h"
#include "Tamber/API/Strings/Strings.h"
#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/SSO/SSO_API.h"

namespace tamber {

namespace {

const char kMissing[] = "undef";

// Splits "a=b&c=d" at '&' or '|' outside nested braces; each part at its first '='.
template <typename Visit> void forEachButton(std::string_view list, Visit visit)
{
    size_t depth = 0;
    size_t start = 0;
    for (size_t i = 0; i <= list.size(); ++i) {
        const char c = i < list.size() ? list[i] : '&';
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            depth = depth > 0 ? depth - 1 : 0;
        } else if ((c == '&' || c == '|') && (depth == 0 || i == list.size())) {
            const std::string_view part = list.substr(start, i - start);
            const size_t equals = part.find('=');
            if (equals != std::string_view::npos && equals > 0 &&
                visit(part.substr(0, equals), part.substr(equals + 1)))
                return;
            start = i + 1;
        }
    }
}

} // namespace

string SSO_API::getString(const char* key)
{
    if (key == nullptr || *key == '\0')
        return string(kMissing);
    string value;
    if (m_strings.findString(staticstring(key), value) == Container::end())
        return string(kMissing);
    return value;
}

string SSO_API::getButtonLabel(const char* buttons, int32_t code)
{
    if (buttons == nullptr)
        return string(kMissing);
    std::string_view list(buttons);
    if (!list.empty() && list.front() == '{')
        list.remove_prefix(1);
    if (const size_t close = list.rfind('}'); close != std::string_view::npos)
        list = list.substr(0, close);
    const std::string wanted = std::to_string(code);
    std::string label;
    bool found = false;
    forEachButton(list, [&](std::string_view key, std::string_view value) {
        if (key != wanted)
            return false;
        label.assign(value);
        found = true;
        return true;
    });
    return found ? string(label.c_str()) : string(kMissing);
}

int32_t SSO_API::areStringsPresent(const char* locale, Container** out)
{
    if (out != nullptr)
        *out = &m_strings;
    Strings* strings = HeapSingleton<Strings>::peekInstance();
    if (strings == nullptr)
        return -1;
    switch (strings->areStringsPresent(staticstring::literal("sso"), string(locale != nullptr ? locale : ""), true)) {
    case 1:
        return 100;
    case 2:
        return 0;
    default:
        return -1;
    }
}

string SSO_API::getManifestString(bool legacy, const char* key)
{
    if (legacy)
        return getString(key);
    return getString((std::string(key != nullptr ? key : "") + "Manifest").c_str());
}

string SSO_API::getOfflineString(bool offline, const char* key)
{
    if (!offline)
        return getString(key);
    return getString((std::string(key != nullptr ? key : "") + "Offline").c_str());
}

string SSO_API::getExtendedString(const char* extension, const char* key)
{
    if (extension == nullptr || *extension == '\0')
        return getString(key);
    const std::string extended = std::string(key != nullptr ? key : "") + "_" + extension;
    string value;
    if (m_strings.findString(staticstring(extended.c_str()), value) != Container::end() && !value.empty())
        return value;
    return getString(key);
}

void SSO_API::setStrings(const Container& strings)
{
    m_strings.clear(Container::kOwnedBySdk, false);
    m_strings.copyFrom(strings);
}

int32_t SSO_API::loadSsoStrings(int32_t command, uint32_t flags, const char* locale)
{
    Strings* strings = HeapSingleton<Strings>::peekInstance();
    if (strings == nullptr)
        return -1000;
    Container* answer = strings->loadStrings(command, flags, m_stringsSection, string(locale != nullptr ? locale : ""),
                                             (flags & 0x1u) != 0);
    if (answer == nullptr)
        return -1000;
    const int32_t code = ErrorCodes::getCode(*answer);
    if (code == 0)
        setStrings(*answer);
    return code;
}

int32_t SSO_API::loadStringsBody(int32_t command, uint32_t flags, const char* locale)
{
    Logger::log(0, "SSO(%08x): Start of LoadStrings...", flags);
    const RequestSettings& common = RequestSettings::current();
    const uint32_t all = flags | common.flags;
    Strings* strings = HeapSingleton<Strings>::peekInstance();
    auto present = [&] {
        return strings != nullptr ? strings->areStringsPresent(staticstring::literal("sso"), string(locale), false) : 0;
    };
    bool busyShown = false;
    if ((all & COMMON_DONT_SHOW_BUSY) == 0 && ((all & 0x1u) != 0 || present() != 2)) {
        // What the cache holds gives the busy indicator its text.
        loadSsoStrings(command, COMMON_CACHE_ONLY | (all & 0x1u), locale);
        const bool interactive = (flags & (COMMON_SILENT | COMMON_DONT_SHOW_BUSY)) == 0;
        busyShown = showBusy(interactive, getString("Activity_Communicating").c_str(), kBusyTimeoutSeconds, flags);
    }
    const int32_t code = loadSsoStrings(command, flags, locale);
    int32_t result = -1;
    if (code == 0)
        result = 0;
    else if (code == -1000 && (flags & COMMON_NO_OFFLINE_MODE) == 0 && present() > 0)
        result = 100;
    if (busyShown)
        hideBusy(flags);
    return result;
}

void SSO_API::refreshLanguages(uint32_t flags)
{
    Languages* languages = HeapSingleton<Languages>::peekInstance();
    if (languages == nullptr || !languages->initialised)
        return;
    // Nested in the sign-on call that runs it: at once on this thread, and with the SDK's own
    // bit its answer is never queued for the application (which nobody would pump for).
    languages->refreshSupportedLanguages((flags & ~COMMON_ASYNC) | COMMON_INTERNAL,
                                         Context::GetInstance().nextRequestId(), nullptr);
}

bool SSO_API::internalLoadStrings(int32_t command, uint32_t flags)
{
    const RequestSettings& common = RequestSettings::current();
    const string locale = common.locale;
    bool busyShown = false;
    if ((flags & COMMON_DONT_SHOW_BUSY) == 0) {
        refreshLanguages(COMMON_CACHE_ONLY);
        loadSsoStrings(command, COMMON_CACHE_ONLY, locale.c_str());
        busyShown = showBusy((flags & COMMON_SILENT) == 0, getString("Activity_Communicating").c_str(),
                             kBusyTimeoutSeconds, flags);
    }
    refreshLanguages(flags & 0xFFFF0000u);
    const int32_t result = LoadStrings(Context::GetInstance().nextRequestId(),
                                       (flags & 0xFFFF0000u) | COMMON_DONT_SHOW_BUSY, locale.c_str(), nullptr);
    if (busyShown)
        hideBusy(flags);
    if (result < 0)
        Logger::log(1, "SSO_API::_internalLoadStrings(): error %d during LoadStrings(), failed offline", result);
    return result >= 0;
}

} // namespace tamber
