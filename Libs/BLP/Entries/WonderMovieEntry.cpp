/*
 * Tears down a wonder-movie record, reads its camera model and builds the effect entry
 * descriptors. The destructor and GetCameraModel both go through m_pCameraFile to a kit file, so a
 * model that GetCameraModel returned must not be used once a loaded record is destroyed.
 * Descriptor building is separate and runs once per process.
 */
#include "BLP/Entries/WonderMovieEntry.h"

#include "BLP/Entries/EffectEntryReflection.h"
#include "BLP/Entries/ElementWrappers.h"
#include "Serialization/Package/LinearAlloc.h"
#include "ZhqModelFramework/PackagedKitRecords.h"

BLP_DEFINE_ENTRY_NAMING(WonderMoviePackageEntry)

WonderMoviePackageEntry::~WonderMoviePackageEntry()
{
    // A loaded record owns the kit file its load read from the package's bytes; one built in
    // memory points at its builder's.
    if (Granny::PackageFile* camera = m_pCameraFile.Get(); camera && Serialization::IsPackageMemory(camera))
    {
        Granny::FreeFile(camera->m_pFile.Get());
        // The PackageFile record itself is left standing, so its pointer is cleared to keep the
        // freed kit file from being reached through it.
        camera->m_pFile = nullptr;
    }
    for (ZhqModelFramework::BehaviorDesc& behavior : m_DecalBehaviorDescs)
        behavior.~BehaviorDesc();
    m_DecalBehaviorDescs.Release(); // an array in package memory is not freed
}

const granny_model* WonderMoviePackageEntry::GetCameraModel() const
{
    const Granny::PackageFile* record = m_pCameraFile.Get();
    if (record == nullptr)
        return nullptr;
    granny_file* file = record->m_pFile.Get();
    if (file == nullptr)
        return nullptr;
    // The two kinds of kit file keep their information behind different accessors, so the kind is
    // tested first.
    const granny_file_info* info =
        ModelKit::IsModFile(file) ? ModelKit::GetModFileInfo(file) : ModelKit::GetFileInfo(file);
    if (info == nullptr || info->ModelCount < 1 || info->Models == nullptr)
        return nullptr;
    return info->Models[0];
}

namespace BLP
{
void RegisterEffectEntryDescriptors()
{
    // The static's initializer runs once, even when threads race here; the returned descriptors
    // are ignored because only building them matters.
    static const bool s_done = [] {
        RegisterVFXPackageTypes();
        Serialization::GetTypeInfo<ptr64<VFXPackageEntry>*>();
        Serialization::GetTypeInfo<VFXPackageEntry*>();
        Serialization::GetTypeInfo<UILensModelPackageEntry>();
        Serialization::GetTypeInfo<Granny::PackageFile*>();
        Serialization::GetTypeInfo<WonderMoviePackageEntry>();
        return true;
    }();
    (void)s_done;
}
} // namespace BLP
