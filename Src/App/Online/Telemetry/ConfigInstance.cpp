#include "App/Online/Telemetry/Config.h"

#include "App/Online/Telemetry/ConfigAttributes.h"
#include "XMLSerialization/Document.h"
#include "XMLSerialization/Element.h"

#include <cstring>

namespace App::OmbrelLive::Telemetry::Config
{
bool Instance::LoadText(const char* text, size_t length)
{
    RemoveRulesets(false);
    if (!text || length == 0)
        return false;
    const void* nul = std::memchr(text, '\0', length);
    if (nul && nul != text + length - 1)
        return false;
    // The parser writes into its text, so it reads a private terminated copy.
    const size_t size = nul ? length - 1 : length;
    std::string copy(text, size);
    XMLSerialization::Document document;
    XML::Element root;
    if (!document.Parse(copy.data()) || !document.GetRootElement(root))
        return false;
    LoadXml(root);
    return true;
}

void Instance::LoadXml(const XML::Element& root)
{
    XML::Element element;
    if (!root.FindChild(element, "Ruleset"))
        return;
    for (XML::Element next; element.IsValid(); element = next)
    {
        element.GetNextSibling(next);
        std::unique_ptr<Ruleset> ruleset;
        std::string update;
        if (ReadTextAttribute(element, "Update", update))
        {
            const Ruleset* base = FindRuleset(update.c_str());
            if (!base)
                continue;
            ruleset = std::make_unique<Ruleset>(*base, this);
        }
        else
        {
            ruleset = std::make_unique<Ruleset>(this);
        }
        ruleset->Load(element);
        const uint64_t key = ruleset->GetKey();
        Ruleset* added = ruleset.get();
        std::unique_ptr<Ruleset>& slot = m_Rulesets[key];
        const Ruleset* replaced = slot.get();
        // Children of the replaced ruleset follow its name to the new one, unless that
        // would close a loop.
        for (auto& [otherKey, other] : m_Rulesets)
        {
            if (other && replaced && other->m_Parent == replaced)
            {
                other->m_Parent = nullptr;
                if (other.get() != replaced && !ChainReaches(added, other.get()))
                    other->m_Parent = added;
                else
                    other->m_ParentName.clear();
            }
        }
        if (added->m_Parent == replaced && replaced)
        {
            added->m_Parent = nullptr;
            added->m_ParentName.clear();
        }
        slot = std::move(ruleset);
    }
    ResolveParents();
}

void Instance::GetRulesets(std::vector<Ruleset*>& out) const
{
    for (const auto& [key, ruleset] : m_Rulesets)
        out.push_back(ruleset.get());
}

Ruleset* Instance::FindRulesetByKey(uint64_t key) const
{
    const auto found = m_Rulesets.find(key);
    return found == m_Rulesets.end() ? nullptr : found->second.get();
}

Ruleset* Instance::FindRuleset(const char* name) const
{
    return FindRulesetByKey(KeyOf(name));
}

Ruleset* Instance::GetHighestPriorityRuleset() const
{
    Ruleset* best = nullptr;
    for (const auto& [key, ruleset] : m_Rulesets)
    {
        if (!best || ruleset->GetPriority() > best->GetPriority())
            best = ruleset.get();
    }
    return best;
}

bool Instance::RemoveRulesets(bool all)
{
    // Unlink first, so no survivor points at a destroyed ruleset while parents resolve.
    for (auto& [key, ruleset] : m_Rulesets)
        ruleset->m_Parent = nullptr;
    for (auto it = m_Rulesets.begin(); it != m_Rulesets.end();)
        it = all || !it->second->IsDefault() ? m_Rulesets.erase(it) : std::next(it);
    ResolveParents();
    return m_Rulesets.empty();
}

void Instance::ResolveParents()
{
    // Unlinked first, so each resolution sees only the links made before it.
    for (auto& [key, ruleset] : m_Rulesets)
        ruleset->m_Parent = nullptr;
    for (auto& [key, ruleset] : m_Rulesets)
        ruleset->ResolveParent();
}
} // namespace App::OmbrelLive::Telemetry::Config
