// Starting the program's particle system for the effect system: its settings from the
// effect limits, the definitions of the loaded effect packages, and the owner callbacks.
#include "BLP/Loader/PackageRecord.h"
#include "BLP/Entries/LensEffectEntries.h"
#include "BLP/Package/Package.h"
#include "Graphics/Libraries/VFXLibrary.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/VisualEffectSystem/VFXParticles.h"
#include "Graphics/Scene/VisualEffectSystem/VFXRender.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Particle/Particle_SDK/ParticleDefinitionBlob.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Graphics
{
namespace
{
// Textures are named in the definitions with an extension; the package lists them without.
uint32_t ResolvePackageTexture(void* owner, const char* name, bool)
{
    const auto* package = static_cast<const BLP::Package*>(owner);
    if (!package || !name)
        return 0;
    const char* dot = std::strrchr(name, '.');
    const size_t length = dot ? size_t(dot - name) : std::strlen(name);
    return VFXLibrary::FindPackageTexture(package, name, uint32_t(length));
}

// A mesh emitter names its model's effect asset as a file: the asset of that name without its
// extension (its name hash; the mesh-particle drawer finds the asset, or tells that none is).
uint32_t ResolveMeshAsset(void*, const char* name, bool)
{
    if (!name || !*name)
        return 0;
    const char* dot = std::strrchr(name, '.');
    const std::string stem(name, dot ? size_t(dot - name) : std::strlen(name));
    return Platform::HashString(stem.c_str());
}

// The effects being started: the per-view resource query takes no owner, and the particle
// system asks it only while it starts, on the starting thread.
thread_local const ParticleSystemEffects* t_pStarting = nullptr;

uint32_t JobThreadCount()
{
    return uint32_t(std::max<int32_t>(1, Platform::JobManager::GetThreadCount()));
}
} // namespace

std::vector<VFXDefinitionBlob> CollectLibraryDefinitions(const VFXLibrary& library)
{
    std::vector<VFXDefinitionBlob> out;
    for (const VFXPackageSet& set : library.GetPackageSets())
    {
        if (!set.pPackage || !set.pRecord)
            continue;
        BLP::Package& package = *set.pPackage;
        for (uint32_t index = 0; index < package.m_Blobs.Size(); ++index)
        {
            if (!set.pRecord->TestBigDataBit(BLP::BigDataType::BLOB, index))
                continue;
            BLP::BlobEntry& blob = package.m_Blobs[index];
            VFXDefinitionBlob entry;
            entry.name = blob.m_Name.c_str();
            entry.blob = blob.GetStorage();
            entry.size = blob.m_nSize;
            entry.key = VFXLibrary::MakeBlobKey(set.pRecord, &blob);
            entry.package = &package;
            out.push_back(entry);
        }
    }
    return out;
}

uint32_t RegisterParticleDefinitions(Particle::ParticleSystem& system, const std::vector<VFXDefinitionBlob>& blobs)
{
    uint32_t registered = 0;
    for (const VFXDefinitionBlob& entry : blobs)
    {
        if (!entry.blob || entry.size == 0 || !Particle::CheckDefinitionVersion(entry.blob, entry.size))
            continue;
        if (system.IsDefinitionRegistered(entry.key))
            continue;
        system.SetOwner(const_cast<BLP::Package*>(entry.package));
        system.SetExternalTextureResolver(&ResolvePackageTexture);
        system.SetExternalResourceResolver(&ResolveMeshAsset);
        if (system.RegisterDefinition(entry.name ? entry.name : "", entry.blob, entry.size, entry.key))
            ++registered;
    }
    system.SetExternalTextureResolver(nullptr);
    system.SetExternalResourceResolver(nullptr);
    return registered;
}

bool ParticleSystemEffects::Start(uint32_t worker, const VFXSettings& limits)
{
    Shutdown();
    const std::vector<VFXDefinitionBlob> blobs =
        m_pfnSource ? m_pfnSource(m_pSourceObject) : std::vector<VFXDefinitionBlob>{};

    Particle::ParticleSystemSettings settings;
    settings.viewStateQuery = m_bPreviewTables ? &VFXPreviewViewStateQuery : &VFXViewStateQuery;
    settings.viewPipelineQuery = &VFXViewPipelineQuery;
    // Without variant words no batch would record a draw.
    settings.shaderVariantFactory = &VFXShaderVariantSets::Factory;
    settings.globalVector[2] = 1.0f;
    const float axes[3][3] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    std::memcpy(settings.fixedAxes, axes, sizeof axes);
    settings.renderSlotCount = 1;
    settings.maxDefinitions = std::max<uint32_t>(1, uint32_t(blobs.size()));
    settings.maxEffects = limits.maxEffects;
    settings.maxEmitters = limits.maxEmitters;
    settings.maxParticles = limits.maxParticles;
    settings.jobCount = JobThreadCount();
    settings.drawListSize = 16;
    settings.drawOrder = 4;
    settings.profilerThreshold = 20;
    settings.allGroupsActive = 1;
    settings.usePerViewResources = 1;
    settings.externalTextures = 1;
    settings.perViewResourceQuery = &PerViewResourceQuery;
    m_uViewTemplate = Renderer::CreateConstantSet(2, kViewConstantBytes);
    // Draws that read a view block read the template, which each view's command sets bind to
    // the clone its constants were written to: every map copy draws with its own matrices.
    const uint16_t frameView = m_ShaderSets.GetViewConstants();
    if (frameView != 0 && m_uViewTemplate != 0)
        m_ShaderSets.SetViewConstants(m_uViewTemplate);
    const VFXShaderVariantSets::Filling filling(m_ShaderSets);
    const ParticleSystemEffects* previous = t_pStarting;
    t_pStarting = this;
    const bool started = m_System.Initialize(settings, worker);
    t_pStarting = previous;
    if (!started)
    {
        m_ShaderSets.SetViewConstants(frameView);
        Shutdown();
        return false;
    }
    m_uDefinitions = RegisterParticleDefinitions(m_System, blobs);
    m_ShaderSets.SetViewConstants(frameView);
    m_System.SetOwner(m_pRender);
    m_System.SetVisibilityQuery(m_pRender ? &VFXRender::VisibilityQuery : nullptr);
    m_System.SetMeshEmissionNotice(m_pRender ? &VFXRender::MeshEmissionNotice : nullptr);
    m_System.SetMeshParticleDrawer(m_pRender ? &VFXRender::MeshParticleDrawer : nullptr);
    return true;
}

void ParticleSystemEffects::Shutdown()
{
    m_System.Shutdown();    // gives the views' clones back
    m_ShaderSets.Release(); // after the variants that name them
    if (m_uViewTemplate != 0)
        Renderer::ReleaseConstantSet(m_uViewTemplate);
    m_uViewTemplate = 0;
    m_uDefinitions = 0;
}

uint32_t ParticleSystemEffects::PerViewResourceQuery(uint32_t, uint32_t)
{
    const uint16_t base = t_pStarting ? t_pStarting->m_uViewTemplate : 0;
    if (base == 0)
        return 0;
    return uint32_t(base) | uint32_t(Renderer::CloneConstantBuffer(base)) << 16;
}

bool ParticleSystemEffects::GetFigures(VFXParticleFigures& out) const
{
    if (!m_System.IsInitialized())
        return false;
    out.statistics = m_System.Statistics();
    out.definitions = m_uDefinitions;
    out.heapBytes = 0;
    out.threads = JobThreadCount();
    return true;
}
} // namespace Graphics
