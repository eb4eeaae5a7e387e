#include "D3D12/ShaderBlob.h"

#include <cstring>

namespace D3D12ShaderBlob
{
namespace
{
constexpr char kMagic[4] = {'S', 'W', 'S', 'H'};
}

std::vector<uint8_t> Write(const Shader& shader)
{
    if (shader.inputs.size() > 255)
        return {};
    const size_t textureBytes = shader.textureEntries != 0 ? kTextureBytes : 0;
    std::vector<uint8_t> blob(kHeaderBytes + shader.inputs.size() * kInputBytes + textureBytes, 0);
    std::memcpy(blob.data(), kMagic, 4);
    blob[4] = shader.stage;
    blob[5] = static_cast<uint8_t>(shader.inputs.size());
    blob[6] = shader.outputCount;
    blob[7] = shader.behaviour;
    std::memcpy(blob.data() + 8, &shader.rootParameters, 4);
    uint8_t* record = blob.data() + kHeaderBytes;
    for (const InputElement& input : shader.inputs)
    {
        std::memcpy(record, input.semantic, kSemanticBytes - 1); // last byte stays the terminator
        record[16] = input.semanticIndex;
        record[17] = input.componentType;
        record[18] = input.mask;
        record += kInputBytes;
    }
    if (textureBytes != 0)
    {
        record[0] = shader.textureTable;
        record[1] = shader.samplerRegister;
        std::memcpy(record + 4, &shader.textureEntries, 4);
    }
    return blob;
}

bool Read(const void* bytes, size_t size, Shader& out)
{
    if (!bytes || size < kHeaderBytes)
        return false;
    const auto* data = static_cast<const uint8_t*>(bytes);
    if (std::memcmp(data, kMagic, 4) != 0 || data[4] >= kStageCount)
        return false;
    const size_t inputCount = data[5];
    const size_t inputEnd = kHeaderBytes + inputCount * kInputBytes;
    if (size != inputEnd && size != inputEnd + kTextureBytes)
        return false;
    Shader shader;
    shader.stage = data[4];
    shader.outputCount = data[6];
    shader.behaviour = data[7];
    std::memcpy(&shader.rootParameters, data + 8, 4);
    const uint8_t* record = data + kHeaderBytes;
    for (size_t i = 0; i < inputCount; ++i, record += kInputBytes)
    {
        if (std::memchr(record, 0, kSemanticBytes) == nullptr)
            return false;
        InputElement input{};
        std::memcpy(input.semantic, record, kSemanticBytes);
        input.semanticIndex = record[16];
        input.componentType = record[17];
        input.mask = record[18];
        shader.inputs.push_back(input);
    }
    if (size != inputEnd)
    {
        shader.textureTable = record[0];
        shader.samplerRegister = record[1];
        std::memcpy(&shader.textureEntries, record + 4, 4);
        if (shader.textureEntries == 0 || shader.textureTable >= 32)
            return false;
    }
    out = std::move(shader);
    return true;
}
} // namespace D3D12ShaderBlob
