// A context's registry of named controls and the lookup of controls by path.
#include "KilnUI/Contexts/ContextBase.h"

#include "KilnUI/Core/HashName.h"
#include "KilnUI/Manager/UIManager.h"

#include <atomic>
#include <cstring>

namespace KilnUI
{
namespace
{
// One counter for all contexts, overwritten by each lookup that goes through
// InternalLookUpControl.
constinit std::atomic<uint32_t> g_lastLookupSearches{0};
constexpr size_t kMaxSegment = 255;
} // namespace

uint32_t ContextBase::GetLastLookupSearches()
{
    return g_lastLookupSearches.load(std::memory_order_relaxed);
}

// Names are compared by hash alone, so two names with equal hashes count as the same and the later
// one is dropped without notice.
void ContextBase::RegisterControlName(const char* name, ControlBase* control)
{
    if (!name)
        return;
    const uint32_t hash = HashName(name);
    for (const auto& entry : m_ControlNames)
        if (entry.first == hash)
            return; // the first registration wins
    m_ControlNames.emplace_back(hash, control);
}

ControlBase* ContextBase::FindRegisteredControl(const char* name) const
{
    if (!name || !*name)
        return nullptr;
    const uint32_t hash = HashName(name);
    for (const auto& entry : m_ControlNames)
        if (entry.first == hash)
            return entry.second;
    return nullptr;
}

// Appends to what the buffer holds, so it must be a terminated string on entry. A context "Hud"
// inside an outermost one without an ID gives "/Context/Hud". With more than 64 levels, the
// innermost 64 are kept.
void ContextBase::BuildControlPathString(char (&buffer)[256]) const
{
    // Outermost first; bounded so that a corrupted owner chain cannot loop.
    const ContextBase* chain[64];
    int count = 0;
    for (const ContextBase* c = this; c && count < 64; c = c->GetContext())
        chain[count++] = c;
    size_t length = std::strlen(buffer);
    for (int i = count - 1; i >= 0; --i)
    {
        const char* id = chain[i]->GetID();
        const char* part = id ? id : "Context";
        for (const char* p = "/"; *p && length < 255; ++p)
            buffer[length++] = *p;
        for (const char* p = part; *p && length < 255; ++p)
            buffer[length++] = *p;
    }
    buffer[length] = 0;
}

ControlBase* ContextBase::InternalLookUpControl(const char* path)
{
    uint32_t budget = kMaxLookupSearches;
    ControlBase* found = LookUp(path, budget);
    // The searches made are the budget spent: after three, 4093 units remain and 3 is stored.
    g_lastLookupSearches.store(kMaxLookupSearches - budget, std::memory_order_relaxed);
    return found;
}

// Resolves one segment and recurses for the rest. The budget is passed by reference, so all
// branches of one lookup draw on the same units.
ControlBase* ContextBase::LookUp(const char* path, uint32_t& budget)
{
    if (!path)
        return nullptr;
    // Absolute paths go to the manager, whichever context was asked.
    if (path[0] == '/')
    {
        KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
        return manager ? manager->InternalLookUpControl(path) : nullptr;
    }
    size_t length = 0;
    while (path[length] && path[length] != '/')
        ++length;
    // An empty path ends here. The upper limit guards the copy below: 255 characters and the
    // terminator exactly fill the segment buffer.
    if (length == 0 || length > kMaxSegment)
        return nullptr;
    // Runs of slashes count as one: "Menu//Ok" gives the segment "Menu" and the rest "Ok".
    const char* rest = path + length;
    while (*rest == '/')
        ++rest;

    // Only the first character is tested, so any segment that begins with "*" acts as a wildcard.
    if (path[0] == '*')
    {
        // A wildcard stands for contexts to search in, so a path that ends with it names no
        // control.
        if (!*rest)
            return nullptr;
        // ".." takes part like any other entry: a wildcard also searches the owner. Each
        // search costs one unit, so cycles through ".." cannot run away.
        for (size_t i = 0; i < m_ControlNames.size(); ++i)
        {
            ContextBase* context = Cast(m_ControlNames[i].second);
            if (!context)
                continue;
            if (budget == 0)
                return nullptr;
            --budget;
            // Depth first in order of registration: the first match wins, even if a later context
            // holds the name directly.
            if (ControlBase* found = context->LookUp(rest, budget))
                return found;
        }
        return nullptr;
    }
    char segment[kMaxSegment + 1];
    std::memcpy(segment, path, length);
    segment[length] = 0;
    ControlBase* control = FindRegisteredControl(segment);
    if (!control)
        return nullptr;
    if (*rest)
    {
        // Only a context can resolve the rest of a path. For any other control the rest is ignored
        // and the control itself is returned.
        if (ContextBase* context = Cast(control))
        {
            // Named steps cost a unit as well, which bounds long chains such as "../../..".
            if (budget == 0)
                return nullptr;
            --budget;
            return context->LookUp(rest, budget);
        }
    }
    return control;
}

} // namespace KilnUI
