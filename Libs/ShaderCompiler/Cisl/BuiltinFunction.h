#pragma once
// Records of the functions the compiler knows without a definition in the source: the
// methods of texture and buffer objects and the intrinsic functions. Calls resolve against
// them like against user functions; when the IR is built, the record's Lower turns the call
// into IR nodes instead of inlining a body.
#include "ShaderCompiler/Cisl/IR.h"
#include "ShaderCompiler/Cisl/Signature.h"

#include <cstdint>

namespace CISL
{

class Arena;
class IRModule;
class MessageSink;
class TypeTable;
struct ParseNode;

// What a compile answers to the lowerings.
class CompileRequest
{
public:
    virtual bool AllowsHiddenCounters() const = 0;

protected:
    ~CompileRequest() = default;
};

// One call being lowered, filled by the IR builder.
struct CallContext
{
    const CompileRequest* request = nullptr; // null: nothing is allowed
    MessageSink* sink = nullptr;
    const ParseNode* callNode = nullptr; // its file and line are the messages' location
    IRModule* factory = nullptr;
    StatementBlock* block = nullptr;     // statement lowerings append here
    IRValue* const* arguments = nullptr; // a method call's object first
    uint64_t argumentCount = 0;
    IRValue* result = nullptr; // the call's value; stays null for statements
};

class BuiltinFunction : public Signature
{
public:
    static constexpr uint32_t kMaxParameters = 8;

    struct Parameter
    {
        const Type* type;
        uint8_t out;
    };

    bool IsBuiltin() const override { return true; }
    uint64_t GetParameterCount() const override { return m_nParameterCount; }
    const Type* GetParameterType(uint64_t index) const override;
    bool IsOutParameter(uint64_t index) const override;
    // True when the call was lowered; false makes the IR builder give up the program.
    virtual bool Lower(CallContext& context) const = 0;

    // Appends a parameter; past the eighth nothing is added.
    void AddParameter(const Type* type, bool out = false);

    // Name, return type and id, no parameters (the kinds inherit it; the Init* functions
    // below build a record of a kind in an arena block).
    BuiltinFunction(const char* name, const Type* returnType, int32_t id) : Signature(name, returnType), m_nId(id) {}

    // The name (static text, not copied) and the return type are the signature's.
    Parameter m_aParameters[kMaxParameters] = {};
    uint64_t m_nParameterCount = 0;
    int32_t m_nId = 0;

protected:
    ~BuiltinFunction() = default; // arena records never see their destructor
};

// Bytes of one record of any kind (the kinds add no fields), a multiple of 16.
inline constexpr uint64_t kBuiltinRecordBytes = (sizeof(BuiltinFunction) + 15) & ~uint64_t{15};

// Room for n records from the arena, one 16-byte-aligned block each; an Init* function
// below makes a record of a block.
void* AllocateBuiltinFunctions(Arena& arena, uint64_t n);
// The block of record i of an allocation.
inline void* BuiltinRecordAt(void* records, uint64_t i)
{
    return static_cast<char*>(records) + i * kBuiltinRecordBytes;
}

// Object methods: the id comes from the method's name (-1 for a name without one).
BuiltinFunction* InitObjectMethod(void* record, const char* name, const Type* returnType);
int32_t ObjectMethodId(const char* name);

// Intrinsics. Unary, binary and ternary ones read their operation from the id; mul and
// sincos have none. Parameters are added with AddParameter, except sincos's (T, out T, out T).
BuiltinFunction* InitUnaryIntrinsic(void* record, int32_t id, const char* name, const Type* returnType);
BuiltinFunction* InitUnaryIntrinsicWithParameter(void* record, int32_t id, const char* name, const Type* returnType,
                                                 const Type* parameter);
BuiltinFunction* InitBinaryIntrinsic(void* record, int32_t id, const char* name, const Type* returnType);
BuiltinFunction* InitTernaryIntrinsic(void* record, int32_t id, const char* name, const Type* returnType);
BuiltinFunction* InitMulIntrinsic(void* record, const Type* returnType);
BuiltinFunction* InitSinCosIntrinsic(void* record, const Type* returnType, const Type* parameter);

// Pixel-stage intrinsics (they refuse to lower outside pixel compiles), bit conversions,
// atomics and barriers. Parameters are added with AddParameter.
BuiltinFunction* InitClipIntrinsic(void* record, const Type* returnType);
BuiltinFunction* InitRenderTargetSampleCountIntrinsic(void* record, const Type* returnType);
BuiltinFunction* InitRenderTargetSamplePositionIntrinsic(void* record, const Type* returnType);
BuiltinFunction* InitBitConversionIntrinsic(void* record, int32_t id, const char* name, const Type* returnType);
BuiltinFunction* InitAtomicIntrinsic(void* record, int32_t id, const char* name, const Type* returnType);
BuiltinFunction* InitAtomicFetchIntrinsic(void* record, int32_t id, const char* name, const Type* returnType);
BuiltinFunction* InitBarrierIntrinsic(void* record, int32_t id, const char* name, const Type* returnType);

} // namespace CISL
