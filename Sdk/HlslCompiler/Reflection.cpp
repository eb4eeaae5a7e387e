/*
 * Turns the reflection bytes stored in a shader blob back into a Reflection and serves it through
 * the D3D11-style reflection interfaces. D3DReflect takes the bytes out of the blob,
 * ReadReflection decodes them with a ByteReader, and NewReflection wraps the result in a
 * ShaderReflection. That object owns the decoded data, while its buffer and variable objects
 * merely point into it. Decoding refuses truncated input, leftover bytes and any format version
 * but 1.
 */
#include "HlslCompiler/Program.h"

#include "D3D12/ShaderBlob.h"

#include <cstring>
#include <memory>

namespace HlslCompiler
{
namespace
{
// Bounds-checked reader over bytes it does not own. A failed read clears m_ok for good, so callers
// may run a series of reads and ask Ok() once at the end.
class ByteReader
{
public:
    ByteReader(const uint8_t* bytes, size_t size) : m_at(bytes), m_end(bytes + size) {}
    bool U32(uint32_t& value)
    {
        // Compares the distance left rather than m_at + 4, which could point past the end of the
        // buffer.
        if (m_end - m_at < 4)
            return m_ok = false;
        // Least significant byte first, whatever the host's byte order: 01 02 00 00 reads as
        // 0x0201, or 513.
        value = uint32_t(m_at[0]) | uint32_t(m_at[1]) << 8 | uint32_t(m_at[2]) << 16 | uint32_t(m_at[3]) << 24;
        m_at += 4;
        return true;
    }
    bool Text(std::string& text)
    {
        uint32_t size = 0;
        // The length prefix is checked against the bytes left before anything is copied, so a
        // corrupt length can't read past the end.
        if (!U32(size) || size_t(m_end - m_at) < size)
            return m_ok = false;
        text.assign(reinterpret_cast<const char*>(m_at), size);
        m_at += size;
        return true;
    }
    // A count no larger than the bytes left could hold.
    bool Count(uint32_t& count) { return U32(count) && (count <= size_t(m_end - m_at) || (m_ok = false)); }
    bool Ok() const { return m_ok; }
    // Lets ReadReflection refuse input with bytes left over.
    bool AtEnd() const { return m_at == m_end; }

private:
    const uint8_t* m_at;
    const uint8_t* m_end;
    bool m_ok = true;
};

// The count is checked before the resize, which keeps a corrupt value from asking for a huge
// allocation: with 40 bytes left, a count of 41 already fails. A record that fails midway ends its
// own chain of reads, and the final Ok() reports it.
bool ReadParameters(ByteReader& in, std::vector<ParameterInfo>& parameters)
{
    uint32_t count = 0;
    if (!in.Count(count))
        return false;
    parameters.resize(count);
    for (ParameterInfo& p : parameters)
    {
        uint32_t mask = 0;
        in.Text(p.semanticName) && in.U32(p.semanticIndex) && in.U32(p.reg) && in.U32(p.systemValue) &&
            in.U32(p.componentType) && in.U32(mask);
        // The mask takes four bytes in the stream, of which the lowest is kept.
        p.mask = uint8_t(mask);
    }
    return in.Ok();
}

// A view of one VariableInfo owned by the ShaderReflection. With info null it stands for a
// variable that does not exist, and GetDesc answers E_FAIL.
class Variable final : public ID3D11ShaderReflectionVariable
{
public:
    const VariableInfo* info = nullptr;
    HRESULT GetDesc(D3D11_SHADER_VARIABLE_DESC* desc) override
    {
        if (!info || !desc)
            return E_FAIL;
        *desc = {info->name.c_str(), info->offset, info->size, info->used ? D3D_SVF_USED : 0u};
        return S_OK;
    }
};

class ConstantBuffer final : public ID3D11ShaderReflectionConstantBuffer
{
public:
    const BufferInfo* info = nullptr;
    std::vector<Variable> variables;
    // Handed out for an index past the end, so callers get an object whose GetDesc fails instead
    // of a null pointer.
    Variable missing;
    HRESULT GetDesc(D3D11_SHADER_BUFFER_DESC* desc) override
    {
        if (!info || !desc)
            return E_FAIL;
        *desc = {info->name.c_str(), info->type, uint32_t(info->variables.size()), info->size};
        return S_OK;
    }
    ID3D11ShaderReflectionVariable* GetVariableByIndex(uint32_t index) override
    {
        return index < variables.size() ? &variables[index] : &missing;
    }
};

class ShaderReflection final : public ID3D11ShaderReflection
{
public:
    // The views are built from m_reflection and not from the parameter, which has been moved from.
    // Each vector gets its full size before pointers are taken or handed out. Resizing
    // m_reflection's vectors or these later would leave dangling pointers.
    explicit ShaderReflection(Reflection reflection) : m_reflection(std::move(reflection))
    {
        m_buffers.resize(m_reflection.buffers.size());
        for (size_t i = 0; i < m_buffers.size(); ++i)
        {
            m_buffers[i].info = &m_reflection.buffers[i];
            m_buffers[i].variables.resize(m_reflection.buffers[i].variables.size());
            for (size_t v = 0; v < m_buffers[i].variables.size(); ++v)
                m_buffers[i].variables[v].info = &m_reflection.buffers[i].variables[v];
        }
    }

    // The stored stage numbers differ from the library's, so they pass through kProgramType. A
    // vertex shader (stage 0) of model 5.1 (0x51) gives 1 << 16 | 0x51 = 0x10051. The remainder by
    // 6 keeps the index inside the table for a Reflection that did not come through
    // ReadReflection.
    HRESULT GetDesc(D3D11_SHADER_DESC* desc) override
    {
        if (!desc)
            return E_INVALIDARG;
        // The library's program types: 0 pixel, 1 vertex, 2 geometry, 3 hull, 4 domain, 5 compute.
        static constexpr uint32_t kProgramType[6] = {1, 0, 2, 3, 4, 5};
        *desc = {kProgramType[m_reflection.stage % 6] << 16 | m_reflection.model,
                 m_reflection.flags1,
                 uint32_t(m_reflection.buffers.size()),
                 uint32_t(m_reflection.bindings.size()),
                 uint32_t(m_reflection.inputs.size()),
                 uint32_t(m_reflection.outputs.size())};
        return S_OK;
    }
    HRESULT GetResourceBindingDesc(uint32_t index, D3D11_SHADER_INPUT_BIND_DESC* desc) override
    {
        if (!desc || index >= m_reflection.bindings.size())
            return E_INVALIDARG;
        const BindingInfo& b = m_reflection.bindings[index];
        *desc = {b.name.c_str(), D3D_SHADER_INPUT_TYPE(b.type), b.bindPoint, b.bindCount};
        return S_OK;
    }
    HRESULT GetInputParameterDesc(uint32_t index, D3D11_SIGNATURE_PARAMETER_DESC* desc) override
    {
        return Parameter(m_reflection.inputs, index, desc);
    }
    HRESULT GetOutputParameterDesc(uint32_t index, D3D11_SIGNATURE_PARAMETER_DESC* desc) override
    {
        return Parameter(m_reflection.outputs, index, desc);
    }
    ID3D11ShaderReflectionConstantBuffer* GetConstantBufferByIndex(uint32_t index) override
    {
        // m_missing has no info and no variables, so its GetDesc fails and so does that of any
        // variable asked of it.
        return index < m_buffers.size() ? &m_buffers[index] : &m_missing;
    }

private:
    // Shared by the input and output queries. The one stored mask fills both Mask and
    // ReadWriteMask.
    static HRESULT Parameter(const std::vector<ParameterInfo>& list, uint32_t index,
                             D3D11_SIGNATURE_PARAMETER_DESC* desc)
    {
        if (!desc || index >= list.size())
            return E_INVALIDARG;
        const ParameterInfo& p = list[index];
        *desc = {p.semanticName.c_str(),
                 p.semanticIndex,
                 p.reg,
                 D3D_NAME(p.systemValue),
                 D3D_REGISTER_COMPONENT_TYPE(p.componentType),
                 p.mask,
                 p.mask};
        return S_OK;
    }

    Reflection m_reflection;
    std::vector<ConstantBuffer> m_buffers;
    ConstantBuffer m_missing;
};
} // namespace

ID3D11ShaderReflection* NewReflection(Reflection reflection)
{
    return new ShaderReflection(std::move(reflection));
}

// The read order is the format: version, stage, model, both flags, bindings, inputs, outputs, then
// buffers with their variables. It must match WriteReflection field for field. On false, r may be
// partly filled.
bool ReadReflection(const uint8_t* bytes, size_t size, Reflection& r)
{
    ByteReader in(bytes, size);
    uint32_t version = 0, count = 0;
    if (!in.U32(version) || version != 1)
        return false;
    // The result can be ignored here, since a failed read stays recorded in the reader and the
    // last line checks it.
    in.U32(r.stage) && in.U32(r.model) && in.U32(r.flags1) && in.U32(r.flags2);
    if (!in.Count(count))
        return false;
    r.bindings.resize(count);
    for (BindingInfo& b : r.bindings)
        in.Text(b.name) && in.U32(b.type) && in.U32(b.bindPoint) && in.U32(b.bindCount);
    if (!ReadParameters(in, r.inputs) || !ReadParameters(in, r.outputs) || !in.Count(count))
        return false;
    r.buffers.resize(count);
    for (BufferInfo& buffer : r.buffers)
    {
        uint32_t variables = 0;
        if (!in.Text(buffer.name) || !in.U32(buffer.type) || !in.U32(buffer.size) || !in.Count(variables))
            return false;
        buffer.variables.resize(variables);
        for (VariableInfo& v : buffer.variables)
        {
            uint32_t flags = 0;
            in.Text(v.name) && in.U32(v.offset) && in.U32(v.size) && in.U32(flags);
            v.used = (flags & D3D_SVF_USED) != 0;
        }
    }
    // Catches failures from the unchecked loops above, trailing bytes, and a stage outside 0 to 5.
    return in.Ok() && in.AtEnd() && r.stage < 6;
}
} // namespace HlslCompiler

HRESULT D3DReflect(const void* data, size_t size, const IID& iid, void** reflector)
{
    if (!reflector)
        return E_POINTER;
    *reflector = nullptr;
    // The output is already null at this point, so each later failure leaves the caller with a
    // null pointer.
    if (!(iid == IID_ID3D11ShaderReflection))
        return E_NOINTERFACE;
    D3D12ShaderBlob::Shader shader;
    HlslCompiler::Reflection reflection;
    // The order matters: shader.reflection is looked at only after Read succeeded, and a blob that
    // carries no reflection bytes is refused before decoding.
    if (!D3D12ShaderBlob::Read(data, size, shader) || shader.reflection.empty() ||
        !HlslCompiler::ReadReflection(shader.reflection.data(), shader.reflection.size(), reflection))
        return E_FAIL;
    *reflector = HlslCompiler::NewReflection(std::move(reflection));
    return S_OK;
}
