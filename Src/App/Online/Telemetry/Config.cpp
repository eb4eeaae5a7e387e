#include "App/Online/Telemetry/Config.h"

#include "App/Online/Telemetry/ConfigAttributes.h"
#include "Platform/Hash/FNV1a64.h"
#include "XMLSerialization/Element.h"

#include <cstring>

namespace App::OmbrelLive::Telemetry::Config
{
namespace
{
// The first child `name` of the first `group` child, then every element after it.
template <typename Visit>
void ForEachListed(const XML::Element& parent, const char* group, const char* name, Visit visit)
{
    XML::Element list;
    XML::Element item;
    if (group && !parent.FindChild(list, group))
        return;
    if (!(group ? list : parent).FindChild(item, name))
        return;
    for (XML::Element next; item.IsValid(); item = next)
    {
        visit(item);
        item.GetNextSibling(next);
    }
}
} // namespace

bool ChainReaches(const Ruleset* from, const Ruleset* target)
{
    int32_t links = 0;
    for (const Ruleset* r = from; r && links <= Ruleset::kMaxParentLinks; r = r->m_Parent, ++links)
    {
        if (r == target)
            return true;
    }
    // A chain too long to follow is treated as a loop.
    return links > Ruleset::kMaxParentLinks;
}

uint64_t KeyOf(const char* name)
{
    return Platform::HashBytesFNV1a64(name ? name : "", name ? std::strlen(name) : 0);
}

uint64_t KeyOf(const std::string& name)
{
    return Platform::HashBytesFNV1a64(name.data(), name.size());
}

void BaseConfigObject::Load(const XML::Element& element)
{
    ReadIntAttribute(element, "Version", m_Version);
    if (ReadTextAttribute(element, "Name", m_Name))
        m_Key = KeyOf(m_Name);
    ReadBoolAttribute(element, "Enabled", m_Enabled);
}

void SendableObject::Load(const XML::Element& element)
{
    BaseConfigObject::Load(element);
    ReadIntAttribute(element, "SendFlags", m_SendFlags);
}

Event::Event(const Event& other, const Ruleset* owner) : SendableObject(other), m_Owner(owner)
{
    m_TurnInterval = other.m_TurnInterval;
    m_TurnMin = other.m_TurnMin;
    m_TurnMax = other.m_TurnMax;
    m_TimeInterval = other.m_TimeInterval;
    m_DateStart = other.m_DateStart;
    m_DateEnd = other.m_DateEnd;
    for (const auto& [key, redirect] : other.m_Redirects)
        m_Redirects.emplace(key, std::make_unique<Redirect>(*redirect));
}

void Event::GetEnabledRedirects(std::vector<const SendableObject*>& out) const
{
    for (const auto& [key, redirect] : m_Redirects)
    {
        if (redirect->IsEnabled())
            out.push_back(redirect.get());
    }
}

void Event::GetSendTargets(std::vector<const SendableObject*>& out) const
{
    if (!m_Redirects.empty())
        GetEnabledRedirects(out);
    else if (IsEnabled())
        out.push_back(this);
}

void Event::Load(const XML::Element& element)
{
    SendableObject::Load(element);
    ReadIntAttribute(element, "TurnInterval", m_TurnInterval);
    ReadIntAttribute(element, "TurnMin", m_TurnMin);
    ReadIntAttribute(element, "TurnMax", m_TurnMax);
    ReadInt64Attribute(element, "TimeInterval", m_TimeInterval);
    ReadInt64Attribute(element, "DateStart", m_DateStart);
    ReadInt64Attribute(element, "DateEnd", m_DateEnd);
    ForEachListed(element, "Redirects", "Redirect", [this](const XML::Element& child) {
        auto redirect = std::make_unique<Redirect>();
        redirect->Load(child);
        const uint64_t key = redirect->GetKey();
        m_Redirects[key] = std::move(redirect);
    });
}

Ruleset::Ruleset(const Ruleset& other, Instance* owner)
    : BaseConfigObject(other), m_Owner(owner), m_IsDefault(other.m_IsDefault), m_Type(other.m_Type),
      m_Priority(other.m_Priority), m_ParentName(other.m_ParentName), m_IsBlacklist(other.m_IsBlacklist)
{
    for (const auto& [key, event] : other.m_Events)
        m_Events.emplace(key, std::make_unique<Event>(*event, this));
}

const Event* Ruleset::FindEventByKey(uint64_t key) const
{
    const Ruleset* ruleset = this;
    for (int32_t links = 0; ruleset && links <= kMaxParentLinks; ++links, ruleset = ruleset->m_Parent)
    {
        if (const auto found = ruleset->m_Events.find(key); found != ruleset->m_Events.end())
            return found->second.get();
    }
    return nullptr;
}

const Event* Ruleset::FindEvent(const char* name) const
{
    return FindEventByKey(KeyOf(name));
}

void Ruleset::CollectEventKeys(std::vector<std::pair<uint64_t, std::string>>& out) const
{
    // Oldest ancestor first; the walk is bounded like the lookups.
    std::vector<const Ruleset*> chain;
    for (const Ruleset* r = this; r && chain.size() <= static_cast<size_t>(kMaxParentLinks); r = r->m_Parent)
        chain.push_back(r);
    for (auto r = chain.rbegin(); r != chain.rend(); ++r)
    {
        for (const auto& [key, event] : (*r)->m_Events)
            out.emplace_back(key, event->GetName());
    }
}

void Ruleset::CollectEventNames(std::vector<std::string>& out) const
{
    std::vector<std::pair<uint64_t, std::string>> keys;
    CollectEventKeys(keys);
    for (auto& [key, name] : keys)
        out.push_back(std::move(name));
}

uint64_t Ruleset::GetParentKey() const
{
    return KeyOf(m_ParentName);
}

void Ruleset::ResolveParent()
{
    m_Parent = nullptr;
    const Ruleset* parent = m_ParentName.empty() || !m_Owner ? nullptr : m_Owner->FindRuleset(m_ParentName.c_str());
    if (parent && ChainReaches(parent, this))
        parent = nullptr;
    if (parent)
        m_Parent = parent;
    else
        m_ParentName.clear();
}

void Ruleset::Load(const XML::Element& element)
{
    BaseConfigObject::Load(element);
    ReadBoolAttribute(element, "IsDefault", m_IsDefault);
    ReadIntAttribute(element, "Priority", m_Priority);
    ReadBoolAttribute(element, "IsBlacklist", m_IsBlacklist);
    std::string type;
    if (ReadTextAttribute(element, "Type", type))
    {
        if (type == "ElitePlayer")
            m_Type = kElitePlayer;
        else if (type == "NewPlayer")
            m_Type = kNewPlayer;
    }
    // Resolved at once, so this element's updates can reach the parent's events.
    if (ReadTextAttribute(element, "Parent", m_ParentName))
        ResolveParent();
    ForEachListed(element, "Events", "Event", [this](const XML::Element& child) {
        std::unique_ptr<Event> event;
        std::string update;
        if (ReadTextAttribute(child, "Update", update))
        {
            const Event* base = FindEvent(update.c_str());
            if (!base)
                return;
            event = std::make_unique<Event>(*base, this);
        }
        else
        {
            event = std::make_unique<Event>();
            event->m_Owner = this;
        }
        event->Load(child);
        const uint64_t key = event->GetKey();
        m_Events[key] = std::move(event);
    });
}
} // namespace App::OmbrelLive::Telemetry::Config
