/*
 * Wraps a client attribute bag in a handle that can be moved but not copied, since it is the bag's
 * sole owner. Create makes the bag, the adders fill it, and Bag lends it to a client call.
 */
#pragma once
// The owning handle of one online-client attribute bag.
#include "OmbrelLive/Client/InternalAttrib.h"

#include <cstdint>
#include <memory>

namespace OmbrelLive
{
class Attributes
{
public:
    static Attributes Create();
    static Attributes Create(const char* name, const char* text);
    static Attributes Create(const char* name, int64_t value);

    Attributes& AddString(const char* name, const char* text);
    Attributes& AddInteger(const char* name, int64_t value);
    Attributes& AddUInt64(const char* name, uint64_t value);
    Attributes& AddFloat(const char* name, float value);
    // The number of attributes, 0 without a bag.
    size_t Get() const { return m_bag ? m_bag->Count() : 0; }
    void Destroy() { m_bag.reset(); }
    // Null after Destroy.
    const InternalAttrib* Bag() const { return m_bag.get(); }

private:
    std::unique_ptr<InternalAttrib> m_bag;
};
} // namespace OmbrelLive
