#pragma once
// What a call is resolved against: user functions, object methods and intrinsics alike.
#include <cstdint>

namespace CISL
{

class Type;

class Signature
{
public:
    // True for object methods and intrinsics, whose Lower builds the call; user functions
    // are inlined.
    virtual bool IsBuiltin() const = 0;
    virtual uint64_t GetParameterCount() const = 0;
    // Null past the last parameter.
    virtual const Type* GetParameterType(uint64_t index) const = 0;
    virtual bool IsOutParameter(uint64_t index) const = 0;

    const char* m_pName = nullptr;
    const Type* m_pReturnType = nullptr;

protected:
    Signature(const char* name, const Type* returnType) : m_pName(name), m_pReturnType(returnType) {}
    ~Signature() = default; // arena records never see their destructor
};

} // namespace CISL
