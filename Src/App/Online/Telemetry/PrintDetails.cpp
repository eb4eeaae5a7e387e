// Debug descriptions of the telemetry configuration and its manager. The product's debug
// print writes nothing; the texts are for a developer's build and the tests.
#include "App/Online/Telemetry/Config.h"
#include "App/Online/Telemetry/Manager.h"
#include "Platform/DebugPrint.h"

#include <cstdint>

namespace App::OmbrelLive::Telemetry
{
namespace
{
const char* TrueFalse(bool value)
{
    return value ? "true" : "false";
}

// One line at the level's indentation.
#define PRINT_AT(level, ...)                                                                                           \
    do                                                                                                                 \
    {                                                                                                                  \
        Log::DebugPrintf("%*s", int(level), "");                                                                       \
        Log::DebugPrintf(__VA_ARGS__);                                                                                 \
    } while (false)

// Prints the operation and the object's address. skipHeader drops this line alone; the members
// still follow at the same level. The address is padded to 16 characters including its "0x", so
// 0x7f00 shows as 0x00000000007f00.
void Header(int32_t level, bool skipHeader, const char* operation, const void* object)
{
    // The macro's do/while makes its two prints one statement, so both depend on this unbraced
    // condition.
    if (!skipHeader)
        PRINT_AT(level, "%s [%#016llx]: \n", operation, static_cast<unsigned long long>(uintptr_t(object)));
}

void NameAndEnabled(int32_t level, const Config::BaseConfigObject& object)
{
    // The name is passed as an argument and not as the format, so a '%' inside it is printed as it
    // stands.
    PRINT_AT(level, "m_Name: %s\n", object.GetName().c_str());
    PRINT_AT(level, "m_Enabled: %s\n", TrueFalse(object.IsEnabled()));
}
} // namespace

namespace Config
{
void BaseConfigObject::PrintDetails(int32_t level, bool skipHeader) const
{
    Header(level, skipHeader, "App::OmbrelLive::Telemetry::Config::BaseConfigObject::PrintDetails", this);
    NameAndEnabled(level, *this);
}

void Redirect::PrintDetails(int32_t level, bool skipHeader) const
{
    Header(level, skipHeader, "App::OmbrelLive::Telemetry::Config::Redirect::PrintDetails", this);
    NameAndEnabled(level, *this);
}

void Event::PrintDetails(int32_t level, bool skipHeader) const
{
    Header(level, skipHeader, "App::OmbrelLive::Telemetry::Config::Event::PrintDetails", this);
    NameAndEnabled(level, *this);
    // An event may have no owner. Only the owner's name is shown, not its details.
    PRINT_AT(level, "m_Owner: %s\n", m_Owner ? m_Owner->GetName().c_str() : "NULL");
    // Redirects are printed one blank deeper and with their headers, so that neighbours can be
    // told apart by operation and address. The pointers are followed unchecked: the map must hold
    // no null.
    for (const auto& [key, redirect] : m_Redirects)
        redirect->PrintDetails(level + 1, false);
}

void Ruleset::PrintDetails(int32_t level, bool skipHeader) const
{
    Header(level, skipHeader, "App::OmbrelLive::Telemetry::Config::Ruleset::PrintDetails", this);
    NameAndEnabled(level, *this);
    PRINT_AT(level, "m_IsDefault: %s\n", TrueFalse(m_IsDefault));
    PRINT_AT(level, "m_ParentName: %s\n", m_ParentName.c_str());
    // The parent is shown by name alone; its own events are not listed under this ruleset.
    PRINT_AT(level, "m_Parent: %s\n", m_Parent ? m_Parent->GetName().c_str() : "NULL");
    PRINT_AT(level, "m_IsBlacklist: %s\n", TrueFalse(m_IsBlacklist));
    // Events follow in the map's key order, each bringing its redirects another level down.
    for (const auto& [key, event] : m_Events)
        event->PrintDetails(level + 1, false);
}

// An instance prints no name or enabled state of its own, just the header and its rulesets.
void Instance::PrintDetails(int32_t level, bool skipHeader) const
{
    Header(level, skipHeader, "App::OmbrelLive::Telemetry::Config::Instance::PrintDetails", this);
    for (const auto& [key, ruleset] : m_Rulesets)
        ruleset->PrintDetails(level + 1, false);
}
} // namespace Config

// Has nothing but a header, so with skipHeader set it prints nothing.
void Event::PrintDetails(int32_t level, bool skipHeader) const
{
    Header(level, skipHeader, "App::OmbrelLive::Telemetry::Event::PrintDetails", this);
}

void Manager::PrintDetails(int32_t level, bool skipHeader) const
{
    Header(level, skipHeader, "App::OmbrelLive::Telemetry::Manager::PrintDetails", this);
    PRINT_AT(level, "m_ActiveRuleset: %s\n", m_ActiveRuleset ? m_ActiveRuleset->GetName().c_str() : "NULL");
    PRINT_AT(level, "m_Config[%#016llx]:\n", static_cast<unsigned long long>(uintptr_t(m_Config.get())));
    // Two levels deeper, because the line above already labels the configuration. With the manager
    // at level 0 the instance prints at 2, rulesets at 3, events at 4 and redirects at 5.
    m_Config->PrintDetails(level + 2, false);
}
} // namespace App::OmbrelLive::Telemetry
