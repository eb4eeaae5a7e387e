/*
 * Turns a shader's reflection and source text into the byte blob that the compiler hands back.
 * WriteShaderBlob is the way in: it fills a D3D12ShaderBlob::Shader from the reflection, embeds
 * the bytes of WriteReflection in it and leaves the final layout to D3D12ShaderBlob::Write. No
 * machine code is produced; the blob carries the source text and a behaviour number, which either
 * comes from the caller or is picked by ChooseBehaviour from the signature and bindings. The
 * bindings must already have their registers, because the texture bits and the sampler register
 * are taken from them.
 */
#include "HlslCompiler/Program.h"

#include "D3D12/ShaderBlob.h"

#include <cstring>

namespace HlslCompiler
{
namespace
{
constexpr uint32_t kReflectionVersion = 1;

class ByteWriter
{
public:
    void U32(uint32_t value)
    {
        // Lowest byte first whatever the host's byte order: 0x11223344 is stored as 44 33 22 11.
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(uint8_t(value >> (8 * i)));
    }
    void Text(const std::string& text)
    {
        // The length goes first and no terminator follows, so "COLOR" takes nine bytes: 5 0 0 0
        // and the five letters.
        U32(uint32_t(text.size()));
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    }
    // Moves the bytes out, so this is the last call on a writer.
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

void WriteParameters(ByteWriter& out, const std::vector<ParameterInfo>& parameters)
{
    out.U32(uint32_t(parameters.size()));
    for (const ParameterInfo& p : parameters)
    {
        out.Text(p.semanticName);
        out.U32(p.semanticIndex);
        out.U32(p.reg);
        out.U32(p.systemValue);
        out.U32(p.componentType);
        out.U32(p.mask);
    }
}

// A system value of 0 means none. A COLOR0 or TEXCOORD0 that carries one is therefore refused, and
// position is the single system value let through, only where the caller allows it.
bool IsPlainInput(const ParameterInfo& p, bool allowPosition)
{
    const bool colour = p.semanticName == "COLOR" && p.semanticIndex == 0;
    const bool texcoord = p.semanticName == "TEXCOORD" && p.semanticIndex == 0;
    const bool position = allowPosition && p.systemValue == D3D_NAME_POSITION;
    return (colour || texcoord || position) && (p.systemValue == 0 || position);
}

// Order counts, and just name and index are compared: COLOR0, TEXCOORD0 does not match TEXCOORD0,
// COLOR0, while differing masks, registers or component types still match.
bool SameParameters(const std::vector<ParameterInfo>& a, const std::vector<ParameterInfo>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].semanticName != b[i].semanticName || a[i].semanticIndex != b[i].semanticIndex)
            return false;
    return true;
}
} // namespace

// Nothing in the bytes names a field, so a reader has to take them in exactly this order. Each
// list is preceded by its count and each text by its length; an empty list is just a zero count.
std::vector<uint8_t> WriteReflection(const Reflection& r)
{
    ByteWriter out;
    out.U32(kReflectionVersion);
    out.U32(r.stage);
    out.U32(r.model);
    out.U32(r.flags1);
    out.U32(r.flags2);
    out.U32(uint32_t(r.bindings.size()));
    for (const BindingInfo& b : r.bindings)
    {
        out.Text(b.name);
        out.U32(b.type);
        out.U32(b.bindPoint);
        out.U32(b.bindCount);
    }
    WriteParameters(out, r.inputs);
    WriteParameters(out, r.outputs);
    out.U32(uint32_t(r.buffers.size()));
    for (const BufferInfo& buffer : r.buffers)
    {
        out.Text(buffer.name);
        out.U32(buffer.type);
        out.U32(buffer.size);
        out.U32(uint32_t(buffer.variables.size()));
        for (const VariableInfo& v : buffer.variables)
        {
            out.Text(v.name);
            out.U32(v.offset);
            out.U32(v.size);
            out.U32(v.used ? D3D_SVF_USED : 0);
        }
    }
    return out.Take();
}

// One rule for every shader: the pass-through vertex shader and the colour-times-texture
// pixel shader get the device's reference paths, everything else none.
uint8_t ChooseBehaviour(const Reflection& r)
{
    // The choice reads the signature and bindings, not the function bodies. Inputs POSITION0 (mask
    // 0x7), COLOR0, TEXCOORD0 with outputs position, COLOR0, TEXCOORD0 give kPassThroughVertex;
    // swapping the last two outputs gives kNoBehaviour.
    if (r.stage == 0)
    {
        // Guards inputs[0] and the begin() + 1 below, which need at least one input.
        if (r.inputs.empty() || r.outputs.empty())
            return D3D12ShaderBlob::kNoBehaviour;
        const ParameterInfo& position = r.inputs[0];
        // The position must be the first input, with three (0x7) or four (0xF) components.
        const bool positionIn = position.semanticName == "POSITION" && position.semanticIndex == 0 &&
                                (position.mask == 0x7 || position.mask == 0xF);
        std::vector<ParameterInfo> restIn(r.inputs.begin() + 1, r.inputs.end());
        std::vector<ParameterInfo> restOut;
        bool positionOut = false;
        for (const ParameterInfo& p : r.outputs)
        {
            // Only the first position output is set aside; a second one stays in restOut and has
            // to find a partner among the inputs.
            if (p.systemValue == D3D_NAME_POSITION && !positionOut)
                positionOut = true;
            else
                restOut.push_back(p);
        }
        for (const ParameterInfo& p : restIn)
            if (!IsPlainInput(p, false))
                return D3D12ShaderBlob::kNoBehaviour;
        if (positionIn && positionOut && SameParameters(restIn, restOut))
            return D3D12ShaderBlob::kPassThroughVertex;
        return D3D12ShaderBlob::kNoBehaviour;
    }
    if (r.stage == 1)
    {
        uint32_t textures = 0, samplers = 0, others = 0;
        bool textureAtZero = false;
        for (const BindingInfo& b : r.bindings)
        {
            // textureAtZero holds the answer for the last texture seen, which is enough because it
            // is read only when there is exactly one. A constant buffer lands in others and so
            // rules the behaviour out.
            if (b.type == D3D_SIT_TEXTURE)
                ++textures, textureAtZero = b.bindPoint == 0;
            else if (b.type == D3D_SIT_SAMPLER)
                ++samplers;
            else
                ++others;
        }
        for (const ParameterInfo& p : r.inputs)
            if (!IsPlainInput(p, true))
                return D3D12ShaderBlob::kNoBehaviour;
        const bool oneTarget = r.outputs.size() == 1 && r.outputs[0].systemValue == D3D_NAME_TARGET;
        if (textures == 1 && textureAtZero && samplers == 1 && others == 0 && oneTarget)
            return D3D12ShaderBlob::kColorTimesTexturePixel;
    }
    return D3D12ShaderBlob::kNoBehaviour;
}

// Builds the whole blob. The caller treats an empty result as a failed compile.
std::vector<uint8_t> WriteShaderBlob(const Reflection& r, const char* text, size_t size, int behaviour)
{
    D3D12ShaderBlob::Shader shader;
    shader.stage = uint8_t(r.stage);
    // The count is stored in one byte, so 300 outputs would be stored as 255 and not wrap to 44.
    shader.outputCount = uint8_t(std::min<size_t>(r.outputs.size(), 255));
    shader.behaviour = behaviour == kNoNamedBehaviour ? ChooseBehaviour(r) : uint8_t(behaviour);
    for (const ParameterInfo& p : r.inputs)
    {
        // The input assembler makes the vertex and instance numbers; no input layout holds them.
        if (r.stage == 0 && (p.systemValue == D3D_NAME_VERTEX_ID || p.systemValue == D3D_NAME_INSTANCE_ID))
            continue;
        D3D12ShaderBlob::InputElement element{};
        // The element starts zeroed and the last byte is never copied to, so the name stays
        // terminated; a longer one is cut.
        std::strncpy(element.semantic, p.semanticName.c_str(), D3D12ShaderBlob::kSemanticBytes - 1);
        element.semanticIndex = uint8_t(p.semanticIndex);
        element.componentType = p.componentType == D3D_REGISTER_COMPONENT_UINT32   ? D3D12ShaderBlob::kUint
                                : p.componentType == D3D_REGISTER_COMPONENT_SINT32 ? D3D12ShaderBlob::kSint
                                                                                   : D3D12ShaderBlob::kFloat;
        element.mask = p.mask;
        shader.inputs.push_back(element);
    }
    // Textures are read through root parameter 0, the renderer's texture table.
    bool samplerFound = false;
    // Bit n of textureEntries stands for register tn: textures at t0 and t2 give 5. The limit of
    // 32 keeps the shift within the width of the mask. For samplers the first one in binding order
    // wins.
    for (const BindingInfo& b : r.bindings)
    {
        if (b.type == D3D_SIT_TEXTURE && b.bindPoint < 32)
            shader.textureEntries |= 1u << b.bindPoint;
        if (b.type == D3D_SIT_SAMPLER && !samplerFound && b.bindPoint < 256)
        {
            shader.samplerRegister = uint8_t(b.bindPoint);
            samplerFound = true;
        }
    }
    // Without a texture no root parameter is set here, and a sampler register found above is put
    // back to 0.
    if (shader.textureEntries != 0)
    {
        shader.textureTable = D3D12ShaderBlob::kTextureTableFromRegisters;
        shader.rootParameters = 1;
    }
    else
        shader.samplerRegister = 0;
    shader.reflection = WriteReflection(r);
    // The text without a terminating zero the caller may have counted.
    while (size > 0 && text[size - 1] == '\0')
        --size;
    // By now "abc" followed by two zeros has shrunk from size 5 to 3. Zeros inside the text stay,
    // since the copy goes by size.
    shader.source.assign(text, size);
    return D3D12ShaderBlob::Write(shader);
}
} // namespace HlslCompiler
