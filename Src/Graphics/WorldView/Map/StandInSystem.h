#pragma once
// The trace of the world view's remaining stand-ins: each call is appended to
// Platform::StandInTrace as "<system> <operation>", so tests read the order in which the world
// view drives them from one trace.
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

} // namespace WorldViewStandIn
