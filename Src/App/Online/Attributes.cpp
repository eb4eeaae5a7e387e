/*
 * Builds attribute bags and fills them by forwarding each typed value to the bag the handle owns.
 * The adders return the handle so that calls can be chained, and they do nothing once the bag is
 * gone.
 */
#include "App/Online/Attributes.h"

namespace OmbrelLive
{
Attributes Attributes::Create()
{
    // A plain handle has no bag; Create is what gives it one.
    Attributes handle;
    handle.m_bag = std::make_unique<InternalAttrib>();
    return handle;
}

Attributes Attributes::Create(const char* name, const char* text)
{
    Attributes handle = Create();
    handle.AddString(name, text);
    return handle;
}

Attributes Attributes::Create(const char* name, int64_t value)
{
    Attributes handle = Create();
    handle.AddInteger(name, value);
    return handle;
}

Attributes& Attributes::AddString(const char* name, const char* text)
{
    // After Destroy the value is dropped silently.
    if (m_bag)
        m_bag->AddString(name, text);
    return *this;
}

Attributes& Attributes::AddInteger(const char* name, int64_t value)
{
    if (m_bag)
        m_bag->AddInt64(name, value);
    return *this;
}

Attributes& Attributes::AddUInt64(const char* name, uint64_t value)
{
    if (m_bag)
        m_bag->AddUInt64(name, value);
    return *this;
}

Attributes& Attributes::AddFloat(const char* name, float value)
{
    if (m_bag)
        m_bag->AddFloat(name, value);
    return *this;
}
} // namespace OmbrelLive
