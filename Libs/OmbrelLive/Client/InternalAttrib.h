#pragma once
// The client's typed attribute bag: startup attributes, match settings, telemetry fields.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace OmbrelLive
{
class InternalAttrib
{
public:
    enum Kind : int32_t
    {
        kText = 1,
        kInt64 = 2,
        kUInt64 = 3,
        kFloat = 4,
    };
    struct Attribute
    {
        std::string name;
        int32_t kind = 0;
        std::string text;
        int64_t int64 = 0;
        uint64_t uint64 = 0;
        float real = 0.0f;
    };

    // A null or empty name is refused and logged.
    bool AddString(const char* name, const char* text);
    bool AddInt64(const char* name, int64_t value);
    bool AddUInt64(const char* name, uint64_t value);
    bool AddFloat(const char* name, float value);

    size_t Count() const { return m_attributes.size(); }
    const std::vector<Attribute>& All() const { return m_attributes; }
    const Attribute* Find(const char* name) const;

private:
    Attribute* Add(const char* name, int32_t kind);
    std::vector<Attribute> m_attributes;
};
} // namespace OmbrelLive
