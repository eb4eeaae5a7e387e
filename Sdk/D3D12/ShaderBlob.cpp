/*
 * Packs a Shader into a byte blob and parses it back. The parts lie in a fixed order: header,
 * input records, an optional texture record and an optional extension holding reflection and
 * source. No flag says which optional parts are there; Read works it out from the total size and
 * the extension's magic, so Write and Read must agree on each size and offset. Integers are copied
 * in the machine's own byte order.
 */
#include "D3D12/ShaderBlob.h"

#include <cstring>

namespace D3D12ShaderBlob
{
namespace
{
constexpr char kMagic[4] = {'S', 'W', 'S', 'H'};
constexpr char kExtensionMagic[4] = {'S', 'W', 'R', 'X'};

bool HasExtensionAt(const uint8_t* data, size_t size, size_t offset)
{
    // The size test runs first, so the comparison stays inside the blob.
    return size >= offset + kExtensionHeaderBytes && std::memcmp(data + offset, kExtensionMagic, 4) == 0;
}

// The extension filling [offset, size) exactly, or false; its bytes are copied unless skipped.
bool ReadExtension(const uint8_t* data, size_t size, size_t offset, Shader& shader, Extension extension)
{
    // Call it after HasExtensionAt has accepted the offset: the header reads and size - body below
    // depend on that.
    uint32_t version = 0, reflectionSize = 0, sourceSize = 0;
    std::memcpy(&version, data + offset + 4, 4);
    std::memcpy(&reflectionSize, data + offset + 8, 4);
    std::memcpy(&sourceSize, data + offset + 12, 4);
    const size_t body = offset + kExtensionHeaderBytes;
    // Added in 64 bits, because two 32-bit sizes can wrap: 0xFFFFFFFF + 1 would give 0 and match
    // an empty body.
    if (version != kExtensionVersion || uint64_t(reflectionSize) + sourceSize != size - body)
        return false;
    // The sizes have been checked by now, so a malformed extension is refused even when its
    // contents are not wanted.
    if (extension == Extension::Skipped)
        return true;
    shader.reflection.assign(data + body, data + body + reflectionSize);
    shader.source.assign(reinterpret_cast<const char*>(data) + body + reflectionSize, sourceSize);
    return true;
}
} // namespace

std::vector<uint8_t> Write(const Shader& shader)
{
    // The input count is stored in one byte. An empty vector reports failure, here and for
    // oversized parts below.
    if (shader.inputs.size() > 255)
        return {};
    // No entries means no texture record, which is why Read refuses a record with an entry count
    // of 0.
    const size_t textureBytes = shader.textureEntries != 0 ? kTextureBytes : 0;
    const bool extended = !shader.reflection.empty() || !shader.source.empty();
    if (shader.reflection.size() > UINT32_MAX || shader.source.size() > UINT32_MAX)
        return {};
    const size_t extensionBytes =
        extended ? kExtensionHeaderBytes + shader.reflection.size() + shader.source.size() : 0;
    // Zero-filled, so the bytes not written below, such as padding and the semantic's terminator,
    // are 0.
    std::vector<uint8_t> blob(kHeaderBytes + shader.inputs.size() * kInputBytes + textureBytes + extensionBytes, 0);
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
        record += kTextureBytes;
    }
    if (extended)
    {
        // Version, reflection size, source size: ReadExtension takes them at 4, 8 and 12 after the
        // magic.
        const uint32_t sizes[3] = {kExtensionVersion, uint32_t(shader.reflection.size()),
                                   uint32_t(shader.source.size())};
        std::memcpy(record, kExtensionMagic, 4);
        std::memcpy(record + 4, sizes, 12);
        record += kExtensionHeaderBytes;
        if (!shader.reflection.empty())
            std::memcpy(record, shader.reflection.data(), shader.reflection.size());
        if (!shader.source.empty())
            std::memcpy(record + shader.reflection.size(), shader.source.data(), shader.source.size());
    }
    return blob;
}

bool Read(const void* bytes, size_t size, Shader& out, Extension extension)
{
    if (!bytes || size < kHeaderBytes)
        return false;
    const auto* data = static_cast<const uint8_t*>(bytes);
    if (std::memcmp(data, kMagic, 4) != 0 || data[4] >= kStageCount)
        return false;
    // One byte, so at most 255 records; the size is compared with their end before any of them is
    // read.
    const size_t inputCount = data[5];
    const size_t inputEnd = kHeaderBytes + inputCount * kInputBytes;
    if (size < inputEnd)
        return false;
    // A texture record starts with a table below 32, never with the extension's 'S'.
    size_t baseEnd = inputEnd;
    if (size != inputEnd && !HasExtensionAt(data, size, inputEnd))
        baseEnd = inputEnd + kTextureBytes;
    // After the optional texture record there must be nothing or an extension; any other tail is
    // refused.
    if (size < baseEnd || (size != baseEnd && !HasExtensionAt(data, size, baseEnd)))
        return false;
    Shader shader;
    shader.stage = data[4];
    shader.outputCount = data[6];
    shader.behaviour = data[7];
    std::memcpy(&shader.rootParameters, data + 8, 4);
    const uint8_t* record = data + kHeaderBytes;
    for (size_t i = 0; i < inputCount; ++i, record += kInputBytes)
    {
        // Requires a terminator inside the field, so the copied semantic can be used as a C
        // string.
        if (std::memchr(record, 0, kSemanticBytes) == nullptr)
            return false;
        InputElement input{};
        std::memcpy(input.semantic, record, kSemanticBytes);
        input.semanticIndex = record[16];
        input.componentType = record[17];
        input.mask = record[18];
        shader.inputs.push_back(input);
    }
    if (baseEnd != inputEnd)
    {
        shader.textureTable = record[0];
        shader.samplerRegister = record[1];
        std::memcpy(&shader.textureEntries, record + 4, 4);
        if (shader.textureEntries == 0 ||
            (shader.textureTable >= 32 && shader.textureTable != kTextureTableFromRegisters))
            return false;
    }
    if (size != baseEnd && !ReadExtension(data, size, baseEnd, shader, extension))
        return false;
    // Assigned after the last check, so a failed read leaves the caller's shader as it was.
    out = std::move(shader);
    return true;
}
} // namespace D3D12ShaderBlob
