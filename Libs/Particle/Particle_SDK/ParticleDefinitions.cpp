/*
 * Registers effect definitions with the particle kit and resolves what their emitters refer to:
 * textures, external resources and shader variants. RegisterDefinition drives the work, walking
 * the emitters and storing the resulting handles and variant indices in the definitions' reference
 * slots. Textures are shared through a table keyed by name hash and counted, so registrations need
 * matching releases. Variants live in an indexed array whose entries 0 and 1 are shared, while
 * later ones belong to one emitter definition and go when it is released.
 */
#include <algorithm>
#include <cstring>

#include "Graphics/Renderer.h"
#include "Particle/Particle_SDK/ParticleSystem.h"
#include "Platform/TextHash.h"
#include "Texture/ImageDesc.h"

namespace Particle
{
namespace
{
using ParticleKit::BaseName;
using ParticleKit::ReferenceList;

constexpr uint32_t kReferenceTexture = 1;
constexpr uint32_t kReferenceResource = 2;
constexpr uint32_t kShaderBlock = 10;
constexpr uint32_t kSpawnTarget = 0x10000;
// Deepest child nesting followed (the kit follows no deeper).
constexpr int kMaxDepth = 8;

struct ShaderFile
{
    const char* name;
    uint32_t kind;
};
constexpr ShaderFile kShaderFiles[] = {
    {"Glow.txt", kShaderGlow},
    {"Brightness.txt", kShaderBrightness},
    {"Mask.txt", kShaderMask},
    {"FakeVolume.txt", kShaderFakeVolume},
};

// The shader block's texture name (from byte 4 of its data), bounded by the block.
bool ShaderTextureName(const uint8_t* block, uint32_t size, char (&name)[260])
{
    // Emptied first, so the caller has a valid string even when the answer is false.
    name[0] = 0;
    if (block == nullptr || size <= 4)
        return false;
    // The name need not be terminated inside the block. A 12-byte block yields at most 8
    // characters and a large one at most 259, which leaves room for the zero added below.
    const size_t length =
        strnlen(reinterpret_cast<const char*>(block + 4), std::min<size_t>(size - 4, sizeof(name) - 1));
    std::memcpy(name, block + 4, length);
    name[length] = 0;
    return length != 0;
}

// The bytes are hashed as they stand, so a release must spell the name exactly as the registration
// did, case included.
uint32_t TextureHash(const char* name)
{
    return Platform::HashBytesFNV1a(name, std::strlen(name));
}
} // namespace

// Keeps the blob's address, so the blob must stay in place for as long as the definition is
// registered. A key that is already present is refused and its entry left alone.
bool ParticleSystem::RegisterDefinition(const char* name, void* blob, size_t size, uint64_t key)
{
    if (blob == nullptr || m_kit.context == nullptr || m_definitions.count(key) != 0 ||
        m_definitions.size() >= m_maxDefinitions)
        return false;
    // Indexing creates the entry before the load is known to work, so the failure path has to
    // erase it again.
    ParticleEffectDefinition& entry = m_definitions[key];
    if (ParticleKit::LoadDefinition(blob, size, m_kit.context, &entry.definition) != 0)
    {
        m_definitions.erase(key);
        m_lastDefinition = nullptr;
        return false;
    }
    entry.blob = blob;
    entry.size = size;
    std::strncpy(entry.name, name != nullptr && *name != 0 ? name : "Untitled", sizeof(entry.name) - 1);
    for (uint32_t i = 0; i < ParticleKit::EmitterDefinitionCount(entry.definition); ++i)
    {
        ParticleKit::EmitterDefinition* emitter = ParticleKit::GetEmitterDefinition(entry.definition, i);
        RegisterReferences(emitter, 0);
        OnEmitterDefinitionLoaded(entry.name, emitter);
        // Emitters with this flag are left out of the counts and of the start list.
        if ((ParticleKit::DefinitionFlags(emitter, 1) & kSpawnTarget) == 0)
        {
            const uint8_t group = ParticleKit::VariantGroup(emitter);
            ++entry.groupEmitters[group <= 2 ? group : 0];
            // Filled in definition order. CreateEffect looks these up by the ordinal of the
            // emitter the kit made, so the two orders must agree.
            entry.starts[entry.startCount++] = DescribeStartEmitter(emitter);
        }
    }
    return true;
}

bool ParticleSystem::IsDefinitionRegistered(uint64_t key) const
{
    return m_definitions.count(key) != 0;
}

// Although const, a hit updates the remembered key and definition together. A miss leaves both as
// they were.
const ParticleEffectDefinition* ParticleSystem::LookUpDefinition(uint64_t key) const
{
    const auto found = m_definitions.find(key);
    if (found == m_definitions.end())
        return nullptr;
    m_lastDefinitionKey = key;
    m_lastDefinition = &found->second;
    return m_lastDefinition;
}

void ParticleSystem::RegisterReferences(ParticleKit::EmitterDefinition* emitter, int depth)
{
    for (uint32_t i = 0; i < ParticleKit::ReferenceCount(emitter, ReferenceList::Textures); ++i)
    {
        // A filled slot keeps its handle, so walking the same emitter again takes no second
        // texture reference. A slot left at 0 by a failed load is tried again.
        if (ParticleKit::ReferenceSlot(emitter, ReferenceList::Textures, i) != 0)
            continue;
        const char* file = BaseName(ParticleKit::ReferenceFileName(emitter, ReferenceList::Textures, i));
        const uint32_t kind = ParticleKit::ReferenceKind(emitter, ReferenceList::Textures, i);
        const uint64_t handle = kind == kReferenceTexture    ? RegisterTexture(file, false)
                                : kind == kReferenceResource ? RegisterExternalResource(file, false)
                                                             : 0;
        ParticleKit::SetReferenceSlot(emitter, ReferenceList::Textures, i, handle);
    }
    for (uint32_t i = 0; depth < kMaxDepth && i < ParticleKit::ChildDefinitionCount(emitter); ++i)
        RegisterReferences(ParticleKit::ChildDefinition(emitter, i), depth + 1);
}

// Empties the slots without releasing the textures behind them, so that a later RegisterReferences
// resolves the names afresh.
void ParticleSystem::ForgetReferences(ParticleKit::EmitterDefinition* emitter, int depth)
{
    for (uint32_t i = 0; i < ParticleKit::ReferenceCount(emitter, ReferenceList::Textures); ++i)
        ParticleKit::SetReferenceSlot(emitter, ReferenceList::Textures, i, 0);
    for (uint32_t i = 0; depth < kMaxDepth && i < ParticleKit::ChildDefinitionCount(emitter); ++i)
        ForgetReferences(ParticleKit::ChildDefinition(emitter, i), depth + 1);
}

// Returns the handle, or 0 on failure. A successful call on the table adds one reference, reloads
// included, to be given back through ReleaseTexture.
uint16_t ParticleSystem::RegisterTexture(const char* name, bool reload)
{
    if (name == nullptr)
        return 0;
    // With external textures the resolver answers for the name and the table is not touched, which
    // is why ReleaseTexture returns early in the same mode.
    if (m_externalTextures != 0)
        return m_textureResolver != nullptr ? uint16_t(m_textureResolver(m_owner, name, reload)) : 0;
    const uint32_t hash = TextureHash(name);
    const auto found = m_textures.find(hash);
    if (found != m_textures.end())
    {
        TextureEntry& entry = found->second;
        // Limits reloading to once per value of m_totalTime: an entry loaded at 5.0 and asked for
        // again at 5.0 is served as it is.
        if (reload && m_totalTime > entry.loadedAt && m_imageLoader != nullptr)
        {
            Texture::ImageDesc image{};
            if (const void* data = m_imageLoader(m_owner, name, image))
            {
                Graphics::Renderer::RecreateTextureFromImage(entry.handle, image, 1, name);
                if (m_imageRelease != nullptr)
                    m_imageRelease(m_owner, data);
            }
            // Stamped even when the loader returned nothing, so a missing image is not tried again
            // at the same time value.
            entry.loadedAt = m_totalTime;
        }
        ++entry.references;
        return entry.handle;
    }
    if (m_imageLoader == nullptr)
        return 0;
    Texture::ImageDesc image{};
    const void* data = m_imageLoader(m_owner, name, image);
    if (data == nullptr)
        return 0;
    const uint16_t handle = Graphics::Renderer::CreateTextureFromImage(image, name);
    // The image goes back to its loader whether or not a texture came of it.
    if (m_imageRelease != nullptr)
        m_imageRelease(m_owner, data);
    // A failed creation leaves no entry, so the next request loads the image again.
    if (handle != 0)
        m_textures[hash] = TextureEntry{handle, 1, m_totalTime};
    return handle;
}

void ParticleSystem::ReleaseTexture(const char* name)
{
    if (m_externalTextures != 0 || name == nullptr)
        return;
    const auto found = m_textures.find(TextureHash(name));
    // An unknown name returns before the count is touched; otherwise the texture lives on until
    // the last reference goes.
    if (found == m_textures.end() || --found->second.references != 0)
        return;
    Graphics::Renderer::ReleaseTexture(found->second.handle);
    m_textures.erase(found);
}

uint32_t ParticleSystem::RegisterExternalResource(const char* name, bool reload)
{
    return m_resourceResolver != nullptr ? m_resourceResolver(m_owner, name, reload) : 0;
}

void ParticleSystem::ReleaseExternalResource(const char*)
{
}

uint32_t ParticleSystem::MakeVariant(uint32_t kind, const uint8_t* shaderBlock, uint32_t blockBytes)
{
    const uint32_t index = m_variants.Take();
    ParticleShaderVariant& variant = m_variants[index];
    // Starts with all places unbound, so those the factory leaves alone stay negative and are
    // skipped when drawing.
    for (int32_t& binding : variant.bindings)
        binding = -1;
    m_factory(kind, shaderBlock, shaderBlock != nullptr ? blockBytes : 0, variant);
    return index;
}

// Gives the emitter definition its shader variant by comparing the first shader reference with the
// known file names. Without a match or a shader block, slot 0, the default, is stored.
void ParticleSystem::OnEmitterDefinitionLoaded(const char*, ParticleKit::EmitterDefinition* emitter)
{
    if (ParticleKit::ReferenceCount(emitter, ReferenceList::Shaders) == 0)
        return;
    uint32_t blockSize = 0;
    const uint8_t* block = ParticleKit::FindPropertyBlock(emitter, kShaderBlock, &blockSize);
    const char* file = ParticleKit::ReferenceFileName(emitter, ReferenceList::Shaders, 0);
    uint64_t slot = 0;
    for (const ShaderFile& shader : kShaderFiles)
    {
        // Whole and case-sensitive: any other spelling keeps the default variant.
        if (block == nullptr || std::strcmp(file, shader.name) != 0)
            continue;
        if (shader.kind != kShaderFakeVolume)
        {
            slot = MakeVariant(shader.kind, block, blockSize);
            break;
        }
        // Take may move the array, so the references into it are formed afterwards. This kind
        // bypasses the factory: it copies variant 1's words and bindings and adds the texture
        // named in the block.
        const uint32_t index = m_variants.Take();
        const ParticleShaderVariant base = m_variants[1];
        ParticleShaderVariant& variant = m_variants[index];
        variant.wordA = base.wordA;
        variant.wordB = base.wordB;
        std::memcpy(variant.bindings, base.bindings, sizeof(variant.bindings));
        char texture[260];
        if (ShaderTextureName(block, blockSize, texture))
            variant.texture = RegisterTexture(BaseName(texture), false);
        slot = index;
        break;
    }
    ParticleKit::SetReferenceSlot(emitter, ReferenceList::Shaders, 0, slot);
}

void ParticleSystem::OnEmitterDefinitionReleased(ParticleKit::EmitterDefinition* emitter)
{
    if (ParticleKit::ReferenceCount(emitter, ReferenceList::Shaders) == 0)
        return;
    const uint64_t slot = ParticleKit::ReferenceSlot(emitter, ReferenceList::Shaders, 0);
    // Entries 0 and 1 are shared between definitions and must outlive them, so freeing starts at
    // 2.
    if (slot >= 2 && m_variants.InUse(int64_t(slot)))
    {
        // The active list links forward only, so the predecessor has to be found by walking. For a
        // list 0, 1, 4, 2 and slot 4 the walk ends with previous = 1.
        uint32_t previous = kListEnd;
        for (uint32_t i = m_variants.First(); i != kListEnd && i != slot; i = m_variants.Next(i))
            previous = i;
        m_variants.Unlink(uint32_t(slot), previous);
        uint32_t blockSize = 0;
        const uint8_t* block = ParticleKit::FindPropertyBlock(emitter, kShaderBlock, &blockSize);
        char texture[260];
        // Repeats the name test and lookup made at load to give back the texture reference taken
        // there. The block must therefore still hold the same name.
        if (std::strcmp(ParticleKit::ReferenceFileName(emitter, ReferenceList::Shaders, 0), "FakeVolume.txt") == 0 &&
            ShaderTextureName(block, blockSize, texture))
            ReleaseTexture(BaseName(texture));
    }
    // With the slot at 0, a second release finds nothing to free.
    ParticleKit::SetReferenceSlot(emitter, ReferenceList::Shaders, 0, 0);
}
} // namespace Particle
