// Consumers known by name only: stand-in systems that read no art yet register names and
// change listeners here; the listeners run at the start of each IssueAllLoads.
#include "Graphics/ArtDefManagerRecords.h"

uint32_t ArtDefManager::RegisterConsumer(const char* name)
{
    if (name == nullptr || *name == 0)
        return 0;
    m_NameOnlyConsumers.push_back({name});
    m_RegisteredNames.push_back({nullptr, name});
    return uint32_t(m_NameOnlyConsumers.size());
}

void ArtDefManager::RegisterListener(uint32_t consumer, ChangeListener listener, void* userData)
{
    if (listener != nullptr)
        m_NameOnlyListeners.push_back({consumer, listener, userData});
}

void ArtDefManager::UnregisterListeners(void* userData)
{
    std::erase_if(m_NameOnlyListeners, [userData](const NameOnlyListener& entry) { return entry.userData == userData; });
}

void ArtDefManager::RunNameOnlyListeners()
{
    // A copy: a listener may register further.
    const std::vector<NameOnlyListener> listeners = m_NameOnlyListeners;
    for (const NameOnlyListener& entry : listeners)
        entry.listener(entry.userData);
}

uint32_t ArtDefManager::GetConsumerCount() const
{
    return uint32_t(m_RegisteredNames.size());
}

const char* ArtDefManager::GetConsumerName(uint32_t index) const
{
    return index < m_RegisteredNames.size() ? m_RegisteredNames[index].name.c_str() : nullptr;
}
