/*
 * Keeps m_pData and m_uiSize on bytes held either in m_own or, while m_owner is set, in a shared
 * buffer.
 */
#include "Netlace/NetBytes.h"

void NetBytes::clear()
{
    m_owner.reset();
    m_own.clear();
    m_pData = nullptr;
    m_uiSize = 0;
}

void NetBytes::assign(const uint8_t* first, const uint8_t* last)
{
    // Copied before anything is released, since the range may lie in the present bytes.
    std::vector<uint8_t> copy(first, last);
    m_owner.reset();
    m_own = std::move(copy);
    m_pData = m_own.data();
    m_uiSize = m_own.size();
}

void NetBytes::assign(size_t count, uint8_t value)
{
    m_owner.reset();
    m_own.assign(count, value);
    m_pData = m_own.data();
    m_uiSize = m_own.size();
}

void NetBytes::MakeOwn()
{
    if (!m_owner)
        return;
    std::vector<uint8_t> copy(m_pData, m_pData + m_uiSize);
    m_owner.reset();
    m_own = std::move(copy);
    m_pData = m_own.data();
}

void NetBytes::Append(const uint8_t* bytes, size_t count)
{
    // Appending needs storage of its own, as adopted bytes are const and may be shared.
    MakeOwn();
    m_own.insert(m_own.end(), bytes, bytes + count);
    m_pData = m_own.data();
    m_uiSize = m_own.size();
}

void NetBytes::Adopt(std::shared_ptr<const uint8_t[]> owner, const uint8_t* data, size_t size)
{
    m_own.clear();
    m_own.shrink_to_fit();
    m_owner = std::move(owner);
    m_pData = data;
    m_uiSize = size;
}
