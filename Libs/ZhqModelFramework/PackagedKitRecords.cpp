// Descriptors and package handlers of the packaged kit records, and the resource serializer
// of "granny_file*".
#include "ZhqModelFramework/PackagedKitRecords.h"

#include <cstring>

#include "Platform/MemoryBuffer.h"
#include "Platform/TempHeap.h"
#include "Serialization/CustomSerializerRegistry.h"
#include "Serialization/Package/PackageFormat.h"
#include "Serialization/Package/PackageReader.h"
#include "Serialization/Package/PackageWriter.h"
#include "Serialization/Package/ResourceTypes.h"

namespace Granny
{
namespace
{
using Serialization::PackageFieldContext;
using Serialization::PackageReader;
using Serialization::PackageWriter;

// The owner is untyped and the cast unchecked, so this belongs in save handlers alone, as ReaderOf
// does in load handlers. BuildRecord keeps the two apart by registering them in separate
// registries.
PackageWriter& WriterOf(const PackageFieldContext& context)
{
    return *static_cast<PackageWriter*>(context.owner);
}

PackageReader& ReaderOf(const PackageFieldContext& context)
{
    return *static_cast<PackageReader*>(context.owner);
}

// The member's C++ type picks the descriptor that stores it, so changing a record member's type
// also changes how it is written and, through Load, how it is read.
template <class T> void Save(PackageWriter& writer, T& member)
{
    Serialization::SerializeResource(writer, &member, Serialization::GetTypeInfo<T>());
}

template <class T> void Load(PackageReader& reader, T& member)
{
    Serialization::ResolveResource(reader, &member, Serialization::GetTypeInfo<T>());
}

// The bones go into stripe 1 with their names and extended data cleared in the stored copy,
// never in the caller's array (the pointers mean nothing in a package).
void SaveBones(PackageWriter& writer, PackageVector<granny_bone>& bones)
{
    bones.m_kBlock.nElements = bones.m_nCurrSize;
    if (bones.m_nCurrSize == 0 || bones.Data() == nullptr)
    {
        // An empty vector is zeroed whole, so no leftover block pointer or capacity goes into the
        // package.
        std::memset(static_cast<void*>(&bones), 0, sizeof(bones));
        return;
    }
    const Reflection::TypeInfo* type = Serialization::GetTypeInfo<granny_bone>();
    // The returned memory holds the stored bones, and the loop edits those. Null means that no
    // copy was made, and there is nothing to clear.
    auto* copy = static_cast<granny_bone*>(Serialization::AllocateResource(
        writer, type, &bones.m_kBlock.pBlock, bones.m_nCurrSize, Serialization::PackageAllocation::kTempData, 16));
    if (copy == nullptr)
        return;
    // Each bone loses its pointers before its own fields are serialized, so the serializer does
    // not meet live addresses. The loop ends as soon as the writer has failed.
    for (uint32_t i = 0; i < bones.m_nCurrSize && !writer.HasFailed(); ++i)
    {
        copy[i].Name = nullptr;
        copy[i].ExtendedData = ModelKit::ExtendedData{};
        Serialization::SerializeResource(writer, &copy[i], type);
    }
}

// Clears the pointers that LinkSkeleton sets again on load, then stores the four members in the
// order in which LoadSkeleton reads them. BoneCount is kept, as loading checks it against the
// vectors.
void SaveSkeleton(void* value, PackageFieldContext context)
{
    PackageWriter& writer = WriterOf(context);
    auto& record = *static_cast<PackageSkeleton*>(value);
    record.m_Skeleton.Name = nullptr;
    record.m_Skeleton.Bones = nullptr;
    record.m_Skeleton.ExtendedData = ModelKit::ExtendedData{};
    Save(writer, record.m_Skeleton);
    Save(writer, record.m_SkeletonName);
    SaveBones(writer, record.m_Bones);
    Save(writer, record.m_BoneNames);
}

// A parent of -1 marks a root, and any other must have a lower index than its bone, so a walk up
// the parents always ends. Parents -1, 0, 1 pass; -1, 2, 1 fail at bone 1, because 2 is not below
// 1. The caller must make sure that `count` does not exceed the vector's size.
bool ParentsPointBack(const PackageVector<granny_bone>& bones, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t parent = bones[uint32_t(i)].ParentIndex;
        if (parent < -1 || parent >= i)
            return false;
    }
    return true;
}

// Points the skeleton at the record's strings and bones. A skeleton whose BoneCount its
// vectors cannot back, or whose parents do not point back, keeps no bones: the kit would walk
// outside the arrays or in circles.
void LinkSkeleton(PackageReader& reader, PackageSkeleton& record)
{
    granny_skeleton& skeleton = record.m_Skeleton;
    // Set before the checks because the refusal message prints it.
    skeleton.Name = record.m_SkeletonName.c_str();
    skeleton.ExtendedData = ModelKit::ExtendedData{};
    const int32_t count = skeleton.BoneCount;
    // The order matters: the sign is tested before the casts to unsigned, and the sizes before
    // ParentsPointBack indexes the bones. A count of 5 with 5 bones but 4 names drops all the
    // bones; it is not cut down to 4.
    const bool sound = count >= 0 && uint32_t(count) <= record.m_Bones.Size() &&
                       uint32_t(count) <= record.m_BoneNames.Size() && ParentsPointBack(record.m_Bones, count);
    if (!sound)
    {
        reader.Refuse("skeleton \"%s\" claims %d bones over %u bones and %u names, or a parent that is not before "
                      "its bone; loaded without bones",
                      skeleton.Name, count, record.m_Bones.Size(), record.m_BoneNames.Size());
        skeleton.BoneCount = 0;
        skeleton.Bones = nullptr;
    }
    else
    {
        skeleton.Bones = count > 0 ? record.m_Bones.Data() : nullptr;
    }
    // Goes over all stored bones, not just the counted ones, so none keeps a pointer value from
    // the package. With a count of 3 over 4 stored bones, the fourth gets a null name.
    for (uint32_t i = 0; i < record.m_Bones.Size(); ++i)
    {
        granny_bone& bone = record.m_Bones[i];
        bone.Name = sound && i < uint32_t(count) ? record.m_BoneNames[i].c_str() : nullptr;
        bone.ExtendedData = ModelKit::ExtendedData{};
    }
}

void LoadSkeleton(void* value, PackageFieldContext context)
{
    PackageReader& reader = ReaderOf(context);
    auto& record = *static_cast<PackageSkeleton*>(value);
    Load(reader, record.m_Skeleton);
    Load(reader, record.m_SkeletonName);
    Load(reader, record.m_Bones);
    Load(reader, record.m_BoneNames);
    // After a failed read the vectors may not be resolved, so nothing is linked through them.
    if (!reader.HasFailed())
        LinkSkeleton(reader, record);
}

// The skeleton is stored by value as m_ModelSkeleton, so the model's pointer to it is cleared here
// and made anew in LoadModel.
void SaveModel(void* value, PackageFieldContext context)
{
    PackageWriter& writer = WriterOf(context);
    auto& record = *static_cast<PackageModel*>(value);
    granny_model& model = record.m_Model;
    model.Name = nullptr;
    model.Skeleton = nullptr;
    model.MeshBindingCount = 0;
    model.MeshBindings = nullptr;
    model.ExtendedData = ModelKit::ExtendedData{};
    Save(writer, record.m_Model);
    Save(writer, record.m_ModelSkeleton);
    Save(writer, record.m_ModelName);
}

void LoadModel(void* value, PackageFieldContext context)
{
    PackageReader& reader = ReaderOf(context);
    auto& record = *static_cast<PackageModel*>(value);
    Load(reader, record.m_Model);
    Load(reader, record.m_ModelSkeleton);
    Load(reader, record.m_ModelName);
    granny_model& model = record.m_Model;
    model.Name = record.m_ModelName.c_str();
    // Points into the record itself, so a loaded record must stay at its address; a bytewise copy
    // would still point at the old one's skeleton.
    model.Skeleton = &record.m_ModelSkeleton.m_Skeleton;
    // Packaged models carry no mesh bindings: whatever a package holds there is no pointer.
    model.MeshBindingCount = 0;
    model.MeshBindings = nullptr;
    model.ExtendedData = ModelKit::ExtendedData{};
}

} // namespace

// The kit skeleton borrows its bones from m_Bones, so its pointer and count are cleared before
// that vector is released. The model stays usable as one without bones.
void ReleaseLoadedModel(PackageModel& model)
{
    PackageSkeleton& skeleton = model.m_ModelSkeleton;
    skeleton.m_Skeleton.Bones = nullptr;
    skeleton.m_Skeleton.BoneCount = 0;
    skeleton.m_Bones.Release();
    // The names' text lies in the package's string table; only a copied array is freed.
    skeleton.m_BoneNames.Release();
}

namespace
{
// The modified tree wins over the file's own when there is one, so both ways of saving a kit file
// store its changes.
granny_file_info* TreeOf(granny_file* file)
{
    granny_file_info* mod = ModelKit::GetModFileInfo(file);
    return mod ? mod : ModelKit::GetFileInfo(file);
}

// Replaces the record's file pointer with the bytes of the written file, which LoadFile turns back
// into a kit file.
void SaveFile(void* value, PackageFieldContext context)
{
    PackageWriter& writer = WriterOf(context);
    auto* word = static_cast<uint64_t*>(value);
    granny_file* file = reinterpret_cast<granny_file*>(*word);
    // The word stays 0, which LoadFile takes as no file.
    if (file == nullptr)
        return;
    static Platform::TempHeapAllocator s_allocator;
    Platform::MemoryBuffer buffer(&s_allocator, 0);
    WriteFileInfoToBuffer(buffer, TreeOf(file));
    // An unwritable file is stored as no bytes, so it loads as a null file.
    static const uint8_t s_none = 0;
    *word = reinterpret_cast<uint64_t>(buffer.Size() ? buffer.Data() : &s_none);
    // The bytes lie in a local buffer that is gone on return, so they have to be taken during this
    // call.
    writer.AllocateBytes(word, uint32_t(buffer.Size()), Serialization::PackageAllocation::kTempData, 16);
}

// Reads the kit file out of its byte allocation and puts the live pointer in the field. The reader
// is given the new file together with the function that frees it, so its ownership is settled
// before the field is assigned.
void LoadFile(void* value, PackageFieldContext context)
{
    PackageReader& reader = ReaderOf(context);
    auto* word = static_cast<uint64_t*>(value);
    if (*word == 0)
        return;
    Serialization::ResourceSlot slot(reader, word);
    if (slot.number == 0)
        return;
    // Turns down an allocation that was already resolved, one whose elements are not bytes, and
    // one without data. The field is set to null, so that its packaged value is never used as a
    // pointer.
    if (slot.done || slot.GetType() != Serialization::GetTypeInfo<uint8_t>() || slot.data == nullptr)
    {
        // Each record owns its kit file: one shared with another record would be freed twice.
        reader.Refuse("kit file allocation %u is no byte allocation of its own", slot.number);
        *word = 0;
        return;
    }
    // Allocation numbers count from 1, with 0 for none, so number 3 is entry 2 of the table.
    const uint32_t size = reader.allocations[slot.number - 1].dwAllocSize;
    granny_file* file = ReadFileFromMemory(slot.data, size);
    if (file == nullptr)
        reader.Refuse("kit file allocation %u holds no readable kit file", slot.number);
    else if (!reader.AddMadeObject(file, [](void* made) { Granny::FreeFile(static_cast<granny_file*>(made)); }))
    {
        // The reader did not take the file, so it is freed here, and the null pointer keeps the
        // assignment below from storing a dead address.
        Granny::FreeFile(file);
        file = nullptr;
        reader.Fail("out of memory for kit file allocation %u", slot.number);
    }
    // Also reached with a null file, so that an unreadable or unregistered one leaves null in the
    // field.
    slot.Assign(file);
}

// ---- "granny_file*" as a resource ----

// The dropped-section rule: sections 1 to 4 whose bytes are gone but whose size is recorded.
bool HasDroppedSections(const granny_file& file)
{
    // Section 0 is not looked at, and the section count bounds the walk: a file with 3 sections
    // has 1 and 2 tested.
    for (uint32_t i = 1; i <= 4 && i < file.SectionCount; ++i)
    {
        const ModelKit::SectionHeader& s = file.Sections[i];
        if (!s.Loaded && s.ExpandedSize != 0)
            return true;
    }
    return false;
}

// Vertex data is reached both through the meshes and through the file's own list, so data in both
// is cleared twice, to no harm. Arrays and entries may be null whatever their counts say, hence
// the tests.
void ClearVertexAndIndexCounts(granny_file_info& info)
{
    for (int32_t i = 0; info.Meshes && i < info.MeshCount; ++i)
        if (info.Meshes[i] && info.Meshes[i]->PrimaryVertexData)
            info.Meshes[i]->PrimaryVertexData->VertexCount = 0;
    for (int32_t i = 0; info.TriTopologies && i < info.TriTopologyCount; ++i)
        if (info.TriTopologies[i])
        {
            info.TriTopologies[i]->IndexCount = 0;
            info.TriTopologies[i]->Index16Count = 0;
        }
    for (int32_t i = 0; info.VertexDatas && i < info.VertexDataCount; ++i)
        if (info.VertexDatas[i])
            info.VertexDatas[i]->VertexCount = 0;
}

// Changes the live file's tree, as the stored file must match what the program keeps using.
void SerializeKitFile(Platform::MemoryBuffer& buffer, uint64_t value, Serialization::PackageContext*)
{
    granny_file* file = reinterpret_cast<granny_file*>(value);
    // Without a file or a tree the buffer is left as it came, with nothing written to it.
    granny_file_info* info = file ? TreeOf(file) : nullptr;
    if (info == nullptr)
        return;
    info->ArtToolInfo = nullptr;
    info->ExporterInfo = nullptr;
    info->FromFileName = nullptr;
    // For textures and materials just the counts go to zero; the arrays stay, but code that walks
    // them by count no longer reaches them.
    info->TextureCount = 0;
    info->MaterialCount = 0;
    info->ExtendedData = ModelKit::ExtendedData{};
    // Has to come before the write: the data of dropped sections is gone, and counts that still
    // claimed it would send the writer after it.
    if (HasDroppedSections(*file))
        ClearVertexAndIndexCounts(*info);
    WriteFileInfoToBuffer(buffer, info);
}

// Puts the new file's pointer in the slot without freeing what was there. Data that cannot be read
// gives a null pointer, and the release function registered in SetupBinarySerialization frees the
// file later.
uint64_t* DeserializeKitFile(uint64_t* slot, Platform::MemoryBuffer& buffer, Serialization::PackageContext*, int32_t,
                             String::Global)
{
    *slot = reinterpret_cast<uint64_t>(ReadFileFromMemory(buffer.Data(), buffer.Size()));
    return slot;
}

// ---- descriptors: one table row per record, one builder ----

struct FieldRow
{
    // A function, not a finished descriptor, so the rows can be constexpr; BuildRecord calls it
    // when the field is added.
    Serialization::TypeProvider type;
    const char* name;
    uint32_t offset;
};

struct RecordRow
{
    const char* name;
    uint32_t size;
    Reflection::ConstructFunction construct;
    Serialization::PackageHandlerFunction save;
    Serialization::PackageHandlerFunction load;
    // Room for four fields, all of which kSkeletonRow uses; a record with a fifth needs a larger
    // array. fieldCount must match the filled rows, since a higher one would make BuildRecord call
    // a null type function.
    FieldRow fields[4];
    uint32_t fieldCount;
};

template <class T> const Reflection::TypeInfo* Provide()
{
    return Serialization::GetTypeInfo<T>();
}

// Fills one descriptor from its row and registers the record's name and its two handlers. It runs
// once per record, from the static initialisation in that record's Descriptor::Get.
const Reflection::TypeInfo* BuildRecord(Reflection::TypeInfo& info, const RecordRow& row,
                                        Serialization::TypeProvider self)
{
    // `self` is just handed on. Calling it here would enter the same Get again while its static is
    // still being initialised.
    Serialization::TypeRegistry::Instance().Register(row.name, self);
    info.name = String::Global(row.name);
    info.size = row.size;
    info.traits = 0;
    // A constructor already in `info` is kept; the descriptors below pass a zeroed one, so they
    // get the row's.
    if (info.construct == nullptr)
        info.construct = row.construct;
    Serialization::Detail::FieldTableBuilder builder;
    // Asking for a field's type builds that descriptor first if need be: PackageModel's row brings
    // in PackageSkeleton in this way. A record that held itself by value would never finish.
    for (uint32_t i = 0; i < row.fieldCount; ++i)
        builder.AddField(row.fields[i].type(), row.fields[i].name, row.fields[i].offset, nullptr, 0);
    builder.Finish(info);
    // Both registries are keyed by info.name, so the name must be set by now.
    Serialization::GetSerializerRegistry().Register(info.name, Serialization::MakePackageHandler(row.save));
    Serialization::GetDeserializerRegistry().Register(info.name, Serialization::MakePackageHandler(row.load));
    return &info;
}

// Builds a fresh value in raw storage and runs no destructor on what was there, so lists held by
// an older object are not freed.
template <class T> void Reset(void* storage)
{
    if (storage != nullptr)
        ::new (storage) T();
}

// The one field is a pointer on paper, but SaveFile and LoadFile handle its word as a byte
// allocation.
constexpr RecordRow kFileRow = {"Granny::PackageFile",
                                sizeof(PackageFile),
                                &Reset<PackageFile>,
                                &SaveFile,
                                &LoadFile,
                                {{&Provide<ptr64<granny_file>>, "m_pFile", offsetof(PackageFile, m_pFile)}},
                                1};
constexpr RecordRow kSkeletonRow = {
    "Granny::PackageSkeleton",
    sizeof(PackageSkeleton),
    &Reset<PackageSkeleton>,
    &SaveSkeleton,
    &LoadSkeleton,
    {{&Provide<granny_skeleton>, "m_Skeleton", offsetof(PackageSkeleton, m_Skeleton)},
     {&Provide<PackageString>, "m_SkeletonName", offsetof(PackageSkeleton, m_SkeletonName)},
     {&Provide<PackageVector<granny_bone>>, "m_Bones", offsetof(PackageSkeleton, m_Bones)},
     {&Provide<PackageVector<PackageString>>, "m_BoneNames", offsetof(PackageSkeleton, m_BoneNames)}},
    4};
constexpr RecordRow kModelRow = {
    "Granny::PackageModel",
    sizeof(PackageModel),
    &Reset<PackageModel>,
    &SaveModel,
    &LoadModel,
    {{&Provide<granny_model>, "m_Model", offsetof(PackageModel, m_Model)},
     {&Provide<PackageSkeleton>, "m_ModelSkeleton", offsetof(PackageModel, m_ModelSkeleton)},
     {&Provide<PackageString>, "m_ModelName", offsetof(PackageModel, m_ModelName)}},
    3};
} // namespace

// Asking for the type info builds and registers the descriptor on first use, so the name is filled
// even when this is the first call for the record.
void GetPackageFileTypeName(String::Global& out)
{
    out = Serialization::GetTypeInfo<PackageFile>()->name;
}

void GetPackageModelTypeName(String::Global& out)
{
    out = Serialization::GetTypeInfo<PackageModel>()->name;
}
} // namespace Granny

namespace Serialization
{
// The zeroed s_info gives the descriptor a fixed address, and the initialiser of s_pInfo fills it
// exactly once, even with several threads calling. Later calls just return the pointer.
const Reflection::TypeInfo* Descriptor<Granny::PackageFile, void>::Get()
{
    static Reflection::TypeInfo s_info{};
    static const Reflection::TypeInfo* const s_pInfo = Granny::BuildRecord(s_info, Granny::kFileRow, &Get);
    return s_pInfo;
}

const Reflection::TypeInfo* Descriptor<Granny::PackageSkeleton, void>::Get()
{
    static Reflection::TypeInfo s_info{};
    static const Reflection::TypeInfo* const s_pInfo = Granny::BuildRecord(s_info, Granny::kSkeletonRow, &Get);
    return s_pInfo;
}

const Reflection::TypeInfo* Descriptor<Granny::PackageModel, void>::Get()
{
    static Reflection::TypeInfo s_info{};
    static const Reflection::TypeInfo* const s_pInfo = Granny::BuildRecord(s_info, Granny::kModelRow, &Get);
    return s_pInfo;
}
} // namespace Serialization

// Registers the kit file pointer as a resource type with its write, read and free functions, then
// builds the record descriptors.
void ZhqModelFramework::SetupBinarySerialization()
{
    Serialization::ResourceRegistration registration;
    registration.serialize = &Granny::SerializeKitFile;
    registration.deserialize = &Granny::DeserializeKitFile;
    registration.release = [](uint64_t value) { Granny::FreeFile(reinterpret_cast<granny_file*>(value)); };
    Serialization::RegisterResourceType(Serialization::GetTypeInfo<granny_file*>(), registration);
    // Called for their effect, with the results dropped: the first use registers the records'
    // names and handlers. PackageSkeleton needs no call of its own, as it comes in as a field of
    // PackageModel.
    Serialization::GetTypeInfo<Granny::PackageFile>();
    Serialization::GetTypeInfo<Granny::PackageModel>();
}
