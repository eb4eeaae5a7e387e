#pragma once
// The common base of the world-view stand-ins (the clutter art consumer): each call a system gets
// is appended to Platform::StandInTrace as "<system> <operation>", so tests read the order in
// which the world view drives them from one trace. Each system keeps only what the world
// view reads back: its pending and has-async-work flags, which tests script.
#include <cstdint>
#include <initializer_list>

namespace WorldViewStandIn
{
// One argument of a traced call: integers as decimals, floats with %g.
struct TraceArg
{
    enum Kind : uint8_t
    {
        kSigned,
        kUnsigned,
        kFloat,
    };
    TraceArg(bool v) : kind(kUnsigned), u(v ? 1u : 0u) {}
    TraceArg(int32_t v) : kind(kSigned), i(v) {}
    TraceArg(int64_t v) : kind(kSigned), i(v) {}
    TraceArg(uint32_t v) : kind(kUnsigned), u(v) {}
    TraceArg(uint64_t v) : kind(kUnsigned), u(v) {}
    TraceArg(float v) : kind(kFloat), f(v) {}
    Kind kind;
    union
    {
        int64_t i;
        uint64_t u;
        double f;
    };
};

// "<who> <what>"; with arguments, "<who> <what> <arguments>" (printf-style).
void Record(const char* who, const char* what);
void RecordF(const char* who, const char* what, const char* format, ...) __attribute__((format(printf, 3, 4)));
// "<who> <what> <arg> <arg> ..."; nothing while the trace is off.
void Trace(const char* who, const char* what, std::initializer_list<TraceArg> args);

class System
{
public:
    explicit System(const char* name) : m_szName(name) {}
    const char* GetName() const { return m_szName; }
    void Record(const char* what) const { WorldViewStandIn::Record(m_szName, what); }
    void Trace(const char* what, std::initializer_list<TraceArg> args) const
    {
        WorldViewStandIn::Trace(m_szName, what, args);
    }

    // Scripted by tests: the answers the world view reads back.
    bool pending = false;
    bool asyncWork = false;

private:
    const char* m_szName;
};

// An art-definition consumer object of a system: loaded, linked and released.
class ArtConsumer : public System
{
public:
    using System::System;
    void Load() { Record("Load"); }
    void Link() { Record("Link"); }
    void Release() { Record("Release"); }
    void SetDrawSettings() { Record("SetDrawSettings"); }
};

// A system driven only through create, update and release.
class PlainSystem : public System
{
public:
    using System::System;
    void Load() { Record("Load"); }
    void Create() { Record("Create"); }
    void Link() { Record("Link"); }
    void Update() { Record("Update"); }
    void Release() { Record("Release"); }
};
} // namespace WorldViewStandIn
