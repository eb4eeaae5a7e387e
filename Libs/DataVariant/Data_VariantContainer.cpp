/*
 * Keeps a variant container's manager and reports changes to its entries. An added or changed
 * value goes to the container's own listener; without one it climbs from parent to parent until a
 * container has a listener, and is dropped if none has. Forwarded calls and queries reach only the
 * container's own listener and do not climb. The base listener ignores every notice and answers
 * queries with false.
 */
#include "DataVariant/Data_VariantContainer.h"

#include "DataVariant/Data_TypedVariantManager.h"

namespace Data
{
VariantListener::~VariantListener() = default;
void VariantListener::OnValuesAdded(uint32_t, const uint32_t*, const TypedVariant*, VariantContainer*)
{
}
void VariantListener::OnValuesChanged(uint32_t, const uint32_t*, const TypedVariant*, VariantContainer*)
{
}
void VariantListener::OnForwarded(uint32_t, const void*, uint64_t)
{
}
void VariantListener::OnReserved()
{
}
bool VariantListener::OnQuery(uint32_t, const void*)
{
    return false;
}

bool KeyList::Contains(uint32_t key) const
{
    for (uint32_t i = 0; i < m_uiCount; ++i)
        if (m_pKeys[i] == key)
            return true;
    return false;
}

VariantContainer::VariantContainer(TypedVariantManager* manager)
    : m_pManager(manager ? manager : TypedVariantManager::GetFallback())
{
}

VariantContainer::~VariantContainer() = default;

void VariantContainer::SetManager(TypedVariantManager* manager)
{
    m_pManager = manager ? manager : TypedVariantManager::GetFallback();
}

TypedVariantManager* VariantContainer::GetManager()
{
    return m_pManager;
}
const TypedVariantManager* VariantContainer::GetManager() const
{
    return m_pManager;
}

void VariantContainer::OnValueAdded(uint32_t key, const TypedVariant* value)
{
    // A listener here ends the climb, so the parents are not told. After a climb the listener is
    // handed the ancestor that holds it, together with the key of the entry inside the nested
    // container.
    if (m_pListener)
        m_pListener->OnValuesAdded(1, &key, value, this);
    else if (m_pParent)
        m_pParent->OnValueAdded(key, value);
}

void VariantContainer::OnValueChanged(uint32_t key, const TypedVariant* value)
{
    if (m_pListener)
        m_pListener->OnValuesChanged(1, &key, value, this);
    else if (m_pParent)
        m_pParent->OnValueChanged(key, value);
}

void VariantContainer::ForwardToListener(uint32_t what, const void* data)
{
    if (m_pListener)
        m_pListener->OnForwarded(what, data, 0);
}

void VariantContainer::ForwardToListener(uint32_t what, uint64_t value)
{
    if (m_pListener)
        m_pListener->OnForwarded(what, nullptr, value);
}

bool VariantContainer::AskListener(uint32_t what, const void* data)
{
    return m_pListener ? m_pListener->OnQuery(what, data) : false;
}

void VariantContainer::SetListener(const std::shared_ptr<VariantListener>& listener)
{
    if (listener != m_pListener)
        m_pListener = listener;
}
} // namespace Data
