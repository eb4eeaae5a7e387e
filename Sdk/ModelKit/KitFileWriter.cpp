// Writing a file-info tree as a kit file: the tree is encoded into the structured sections of
// a builder, which the end step lays out behind the header and section table into a memory
// writer. A tree the reader would refuse is refused here too.
#include <cstring>

#include "ModelKit/KitFile.h"

namespace ModelKit
{
namespace
{
using namespace Format;

// A growable byte buffer in kit memory.
struct Bytes
{
    // Only the first size bytes are filled; capacity is what was allocated. Once failed is set
    // nothing more is added, so callers can write many values and test the flag once at the end.
    uint8_t* data = nullptr;
    uint32_t size = 0;
    uint32_t capacity = 0;
    bool failed = false;

    // Makes room for more bytes without changing size. Existing content moves to a new block, so
    // addresses taken from data do not survive a call that grows.
    bool Grow(uint64_t more)
    {
        if (failed)
            return false;
        const uint64_t need = uint64_t(size) + more;
        if (need <= capacity)
            return true;
        // The limit is INT32_MAX because StealMemoryWriterBuffer reports the size as an int32_t.
        if (need > INT32_MAX)
            return failed = true, false;
        // Doubling keeps the number of copies low while values are added one by one. With capacity
        // 256 and a need of 1000, next goes from 512 to 1024. Near the limit doubling would
        // overshoot INT32_MAX, and the exact need is taken instead.
        uint64_t next = capacity ? uint64_t(capacity) * 2 : 256;
        while (next < need)
            next *= 2;
        if (next > INT32_MAX)
            next = need;
        auto* grown = static_cast<uint8_t*>(Internal::Allocate(size_t(next), 16, __LINE__));
        if (grown == nullptr)
            return failed = true, false;
        if (size)
            std::memcpy(grown, data, size);
        Internal::Free(data, __LINE__);
        data = grown;
        capacity = uint32_t(next);
        return true;
    }
    // Does nothing for a count of 0, so the address may then be null, as it is for an empty array.
    // A failed Grow is not reported here but stays in the failed flag.
    void Put(const void* bytes, uint64_t count)
    {
        if (count && Grow(count))
        {
            std::memcpy(data + size, bytes, size_t(count));
            size += uint32_t(count);
        }
    }
    void U32(uint32_t v) { Put(&v, 4); }
    void I32(int32_t v) { Put(&v, 4); }
    void F32(float v) { Put(&v, 4); }
    // Resetting the fields after the free leaves an empty buffer that can be filled again or
    // released once more.
    void Release()
    {
        Internal::Free(data, __LINE__);
        *this = Bytes{};
    }
};

// Identified by its address: BeginFileDataTreeWriting compares pointers, not names.
constexpr DataType kFileInfoType = {"FileInfo"};

struct SectionOut
{
    uint32_t kind;
    Bytes bytes;
};
} // namespace

// Collects the encoded sections between BeginFile and EndFileToWriter. It takes one tree: written
// is set by the first attempt, even a failed one, and a second attempt is turned away.
struct FileBuilder
{
    uint32_t typeTag;
    uint32_t platformMagic;
    int32_t sectionCount;
    bool written;
    bool failed;
    SectionOut sections[kStructuredKinds + 1]; // strings, info, skeletons, models, animations, extras
};

// Holds only a borrowed pointer; the tree must stay alive and unchanged until
// WriteDataTreeToFileBuilder has encoded it.
struct TreeWriter
{
    const FileInfo* root;
};

namespace
{
struct MemoryWriter
{
    // Must remain the first member, because a FileWriter pointer is cast back to the whole
    // MemoryWriter. The functions here recognise such a writer by its DeleteCallback before they
    // cast.
    FileWriter header;
    Bytes bytes;
};

// Frees the buffer as well, unless StealMemoryWriterBuffer has emptied it before.
void DeleteMemoryWriter(FileWriter* writer)
{
    auto* w = reinterpret_cast<MemoryWriter*>(writer);
    w->bytes.Release();
    Internal::Free(w, __LINE__);
}

// Encodes one tree; every failure sets `ok` and the rest is skipped.
struct Encoder
{
    FileBuilder& b;
    const FileInfo& info;
    bool ok = true;

    // Kinds 1 to 5 map to slots 0 to 4, and the extras, kind 8, to slot 5. BeginFile labels the
    // slots by the same rule.
    Bytes& Out(uint32_t kind) { return b.sections[kind == kExtras ? kStructuredKinds : kind - 1].bytes; }
    // Once ok is false it stays false, whatever later conditions say. The condition itself is
    // still evaluated by the caller, so it must not depend on an earlier Check having passed.
    bool Check(bool condition) { return ok = ok && condition; }

    // Writes the offset the text is about to get, then appends the text with its closing zero. In
    // an empty section "Root" gets offset 0 and fills 5 bytes, so the next string gets offset 5.
    // Equal texts are stored again each time.
    void String(Bytes& out, const char* text)
    {
        if (text == nullptr)
        {
            out.U32(kNoString);
            return;
        }
        Bytes& strings = Out(kStrings);
        out.U32(strings.size);
        strings.Put(text, std::strlen(text) + 1);
    }

    // Finds an item by address, not by content, in a linear search. A null item skips the loop and
    // gives -1, the value the reader takes as none.
    template <class T> int32_t IndexOf(T* const* array, int32_t count, const T* item)
    {
        for (int32_t i = 0; item && i < count; ++i)
            if (array[i] == item)
                return i;
        return -1;
    }

    // A count of items whose array must exist when the count is not 0.
    bool Array(int32_t count, const void* array) { return Check(count >= 0 && (count == 0 || array != nullptr)); }

    void Transform(Bytes& out, const ModelKit::Transform& t) { out.Put(&t, kTransformBytes); }

    void WriteInfo();
    void WriteSkeletons();
    void WriteModels();
    void WriteAnimations();
    void WriteExtras();
};

// Puts the fields out in the order Parse::ReadInfo expects, with vertex data and topologies ahead
// of the meshes that refer to them by index.
void Encoder::WriteInfo()
{
    Bytes& out = Out(kInfo);
    out.U32(info.ArtToolInfo ? 1 : 0);
    if (info.ArtToolInfo)
    {
        String(out, info.ArtToolInfo->FromArtToolName);
        out.I32(info.ArtToolInfo->ArtToolMajorRevision);
        out.I32(info.ArtToolInfo->ArtToolMinorRevision);
        out.F32(info.ArtToolInfo->UnitsPerMeter);
    }
    out.U32(info.ExporterInfo ? 1 : 0);
    if (info.ExporterInfo)
    {
        String(out, info.ExporterInfo->ExporterName);
        out.I32(info.ExporterInfo->ExporterMajorRevision);
        out.I32(info.ExporterInfo->ExporterMinorRevision);
        out.I32(info.ExporterInfo->ExporterBuildNumber);
    }
    String(out, info.FromFileName);
    // All arrays are checked before the first count is written, so the loops below need to guard
    // only against null entries.
    if (!Array(info.TextureCount, info.Textures) || !Array(info.MaterialCount, info.Materials) ||
        !Array(info.VertexDataCount, info.VertexDatas) || !Array(info.TriTopologyCount, info.TriTopologies) ||
        !Array(info.MeshCount, info.Meshes))
        return;
    out.U32(uint32_t(info.TextureCount));
    // A null entry is written as a missing name instead of being skipped, which keeps the number
    // of entries equal to the count. The materials below follow the same rule.
    for (int32_t i = 0; i < info.TextureCount; ++i)
        String(out, info.Textures[i] ? info.Textures[i]->FromFileName : nullptr);
    out.U32(uint32_t(info.MaterialCount));
    for (int32_t i = 0; i < info.MaterialCount; ++i)
        String(out, info.Materials[i] ? info.Materials[i]->Name : nullptr);
    out.U32(uint32_t(info.VertexDataCount));
    // Here a null entry refuses the tree, since there is no count to write for it. Check sits in
    // the loop condition, so it both ends the loop and records the failure.
    for (int32_t i = 0; i < info.VertexDataCount && Check(info.VertexDatas[i] != nullptr); ++i)
        out.I32(info.VertexDatas[i]->VertexCount);
    out.U32(uint32_t(info.TriTopologyCount));
    for (int32_t i = 0; ok && i < info.TriTopologyCount && Check(info.TriTopologies[i] != nullptr); ++i)
    {
        out.I32(info.TriTopologies[i]->IndexCount);
        out.I32(info.TriTopologies[i]->Index16Count);
    }
    out.U32(uint32_t(info.MeshCount));
    for (int32_t i = 0; ok && i < info.MeshCount && Check(info.Meshes[i] != nullptr); ++i)
    {
        const Mesh& mesh = *info.Meshes[i];
        String(out, mesh.Name);
        out.I32(IndexOf(info.VertexDatas, info.VertexDataCount, mesh.PrimaryVertexData));
        out.I32(IndexOf(info.TriTopologies, info.TriTopologyCount, mesh.PrimaryTopology));
    }
}

// Applies the reader's limits while writing: no more than kMaxBoneCount bones, and each parent
// ahead of its child or -1. Bone 2, for instance, may name -1, 0 or 1.
void Encoder::WriteSkeletons()
{
    Bytes& out = Out(kSkeletons);
    if (!Array(info.SkeletonCount, info.Skeletons))
        return;
    out.U32(uint32_t(info.SkeletonCount));
    for (int32_t s = 0; ok && s < info.SkeletonCount && Check(info.Skeletons[s] != nullptr); ++s)
    {
        const Skeleton& skeleton = *info.Skeletons[s];
        if (!Array(skeleton.BoneCount, skeleton.Bones) || !Check(skeleton.BoneCount <= kMaxBoneCount))
            return;
        String(out, skeleton.Name);
        out.I32(skeleton.LODType);
        out.U32(uint32_t(skeleton.BoneCount));
        for (int32_t i = 0; i < skeleton.BoneCount; ++i)
        {
            const Bone& bone = skeleton.Bones[i];
            if (!Check(bone.ParentIndex >= -1 && bone.ParentIndex < i))
                return;
            String(out, bone.Name);
            out.I32(bone.ParentIndex);
            // Together with the name, the parent, the matrix and the LOD error this makes the
            // kBoneBytes (144) that the reader reckons for each bone.
            Transform(out, bone.LocalTransform);
            out.Put(bone.InverseWorld4x4, sizeof(bone.InverseWorld4x4));
            out.F32(bone.LODError);
        }
    }
}

void Encoder::WriteModels()
{
    Bytes& out = Out(kModels);
    if (!Array(info.ModelCount, info.Models))
        return;
    out.U32(uint32_t(info.ModelCount));
    for (int32_t m = 0; ok && m < info.ModelCount && Check(info.Models[m] != nullptr); ++m)
    {
        const Model& model = *info.Models[m];
        if (!Array(model.MeshBindingCount, model.MeshBindings))
            return;
        // A result of -1 can mean no skeleton or one that is not in the tree's list. The check
        // that follows tells them apart and refuses the second, which the file could not express.
        const int32_t skeleton = IndexOf(info.Skeletons, info.SkeletonCount, model.Skeleton);
        if (!Check(model.Skeleton == nullptr || skeleton >= 0))
            return;
        String(out, model.Name);
        out.I32(skeleton);
        Transform(out, model.InitialPlacement);
        out.U32(uint32_t(model.MeshBindingCount));
        for (int32_t i = 0; i < model.MeshBindingCount; ++i)
        {
            // A binding needs a mesh from the tree's own list; a null mesh gives -1 and is refused
            // as well.
            const int32_t mesh = IndexOf(info.Meshes, info.MeshCount, model.MeshBindings[i].Mesh);
            if (!Check(mesh >= 0))
                return;
            out.I32(mesh);
        }
    }
}

// Nests groups and tracks inside each animation in the order Parse::ReadAnimations and
// ReadTrackGroup take them. Curve tracks are left to WriteExtras, which refers back to a group by
// its animation and group index.
void Encoder::WriteAnimations()
{
    Bytes& out = Out(kAnimations);
    if (!Array(info.AnimationCount, info.Animations))
        return;
    out.U32(uint32_t(info.AnimationCount));
    for (int32_t a = 0; ok && a < info.AnimationCount && Check(info.Animations[a] != nullptr); ++a)
    {
        const Animation& animation = *info.Animations[a];
        if (!Array(animation.TrackGroupCount, animation.TrackGroups))
            return;
        String(out, animation.Name);
        out.F32(animation.Duration);
        out.F32(animation.TimeStep);
        out.U32(uint32_t(animation.TrackGroupCount));
        for (int32_t g = 0; ok && g < animation.TrackGroupCount && Check(animation.TrackGroups[g] != nullptr); ++g)
        {
            const TrackGroup& group = *animation.TrackGroups[g];
            if (!Array(group.TransformLODErrorCount, group.TransformLODErrors) ||
                !Array(group.TransformTrackCount, group.TransformTracks))
                return;
            String(out, group.Name);
            out.U32(group.Flags);
            out.U32(uint32_t(group.TransformLODErrorCount));
            // With a count of 0 nothing is put out, so the array may be null.
            out.Put(group.TransformLODErrors, uint64_t(group.TransformLODErrorCount) * 4);
            out.U32(uint32_t(group.TransformTrackCount));
            for (int32_t t = 0; t < group.TransformTrackCount; ++t)
            {
                const TransformTrack& track = group.TransformTracks[t];
                if (!Array(track.KeyframeCount, track.Keyframes))
                    return;
                String(out, track.BoneName);
                out.U32(uint32_t(track.KeyframeCount));
                out.Put(track.Keyframes, uint64_t(track.KeyframeCount) * kKeyframeBytes);
            }
        }
    }
}

// Bone records and curve tracks; nothing at all (no section) when the tree has neither, so
// files without them stay as they were.
void Encoder::WriteExtras()
{
    // The counting loops below follow skeleton, animation and group pointers without null tests.
    // They can do so only because the earlier steps have checked them all, so this step has to
    // come last and stop if one of those failed.
    if (!ok)
        return;
    // The number of entries stands ahead of them in the section, so they are counted in a pass of
    // their own. Both passes must select by the same test, or the reader would find too few or too
    // many.
    uint32_t bones = 0, groups = 0;
    for (int32_t k = 0; k < info.SkeletonCount; ++k)
        for (int32_t i = 0; i < info.Skeletons[k]->BoneCount; ++i)
            bones += info.Skeletons[k]->Bones[i].ExtendedData.Type == ExtendedRecordsType() ? 1 : 0;
    for (int32_t a = 0; a < info.AnimationCount; ++a)
        for (int32_t g = 0; g < info.Animations[a]->TrackGroupCount; ++g)
            groups += info.Animations[a]->TrackGroups[g]->CurveTrackCount > 0 ? 1 : 0;
    if (bones == 0 && groups == 0)
        return;
    Bytes& out = Out(kExtras);
    out.U32(bones);
    for (int32_t k = 0; ok && k < info.SkeletonCount; ++k)
        for (int32_t i = 0; ok && i < info.Skeletons[k]->BoneCount; ++i)
        {
            const ExtendedData& data = info.Skeletons[k]->Bones[i].ExtendedData;
            // Extended data of another type is left out of the file without failing the write,
            // just as it was left out of the count.
            if (data.Type != ExtendedRecordsType())
                continue;
            const auto* records = static_cast<const ExtendedRecords*>(data.Object);
            if (!Check(records != nullptr) || !Array(records->RecordCount, records->Records))
                return;
            // The two indices tell the reader which bone the records belong to. The loops visit
            // each bone once, so no bone gets two entries.
            out.I32(k);
            out.I32(i);
            out.U32(uint32_t(records->RecordCount));
            for (int32_t r = 0; ok && r < records->RecordCount; ++r)
            {
                const ExtendedRecord& record = records->Records[r];
                if (!Array(record.MemberCount, record.Members))
                    return;
                String(out, record.Name);
                out.U32(uint32_t(record.MemberCount));
                for (int32_t m = 0; m < record.MemberCount; ++m)
                {
                    String(out, record.Members[m].Name);
                    out.F32(record.Members[m].Value);
                }
            }
        }
    // Written even when it is 0, because the reader expects this count after the bone entries.
    out.U32(groups);
    for (int32_t a = 0; ok && a < info.AnimationCount; ++a)
        for (int32_t g = 0; ok && g < info.Animations[a]->TrackGroupCount; ++g)
        {
            const TrackGroup& group = *info.Animations[a]->TrackGroups[g];
            if (group.CurveTrackCount <= 0)
                continue;
            if (!Array(group.CurveTrackCount, group.CurveTracks))
                return;
            out.I32(a);
            out.I32(g);
            out.U32(uint32_t(group.CurveTrackCount));
            for (int32_t t = 0; ok && t < group.CurveTrackCount; ++t)
            {
                const CurveTrack& track = group.CurveTracks[t];
                if (!Array(track.KeyCount, track.Keys))
                    return;
                // Starts at 1 because each key is compared with the one before it. Equal times
                // pass; a time that falls refuses the tree.
                for (int32_t k = 1; k < track.KeyCount; ++k)
                    if (!Check(track.Keys[k].Time >= track.Keys[k - 1].Time))
                        return;
                String(out, track.BoneName);
                String(out, track.Name);
                out.U32(uint32_t(track.KeyCount));
                out.Put(track.Keys, uint64_t(track.KeyCount) * kCurveKeyBytes);
            }
        }
}

void PadTo4(Bytes& bytes)
{
    static const uint8_t kZeros[4] = {};
    // The outer modulo turns a full step of 4 into none: size 5 gets 3 zero bytes, size 8 gets 0.
    bytes.Put(kZeros, (4 - bytes.size % 4) % 4);
}

void ReleaseBuilder(FileBuilder* builder)
{
    for (SectionOut& s : builder->sections)
        s.bytes.Release();
    Internal::Free(builder, __LINE__);
}
} // namespace

const DataType* FileInfoType()
{
    return &kFileInfoType;
}

// Takes only the running platform's magic, the one value ReadTable accepts. The caller owns the
// builder until EndFileToWriter or AbortFile frees it.
FileBuilder* BeginFile(int32_t sectionCount, uint32_t typeTag, uint32_t platformMagic, int32_t blockSize)
{
    if (sectionCount < 1 || blockSize < 16 || platformMagic != GetPlatformMagic())
        return nullptr;
    auto* builder = static_cast<FileBuilder*>(Internal::Allocate(sizeof(FileBuilder), 16, __LINE__));
    if (builder == nullptr)
        return nullptr;
    *builder = FileBuilder{};
    builder->typeTag = typeTag;
    builder->platformMagic = platformMagic;
    builder->sectionCount = sectionCount;
    // Gives slots 0 to 4 the kinds 1 to 5, matching the kind - 1 lookup in Encoder::Out.
    for (uint32_t i = 0; i < kStructuredKinds; ++i)
        builder->sections[i].kind = kStrings + i;
    builder->sections[kStructuredKinds].kind = kExtras;
    return builder;
}

TreeWriter* BeginFileDataTreeWriting(const DataType* rootType, const void* root, int32_t typeSection,
                                     int32_t objectSection)
{
    // The type test is what justifies the cast of root below: nothing else tells what the untyped
    // pointer refers to.
    if (rootType != &kFileInfoType || root == nullptr || typeSection < 0 || objectSection < 0)
        return nullptr;
    auto* tree = static_cast<TreeWriter*>(Internal::Allocate(sizeof(TreeWriter), 16, __LINE__));
    if (tree)
        tree->root = static_cast<const FileInfo*>(root);
    return tree;
}

// Encodes the tree into the builder's sections but produces no file yet. On failure the sections
// may be half filled; the builder is then marked as failed and is good only for being freed.
bool WriteDataTreeToFileBuilder(TreeWriter* tree, FileBuilder* builder)
{
    if (tree == nullptr || builder == nullptr || builder->written || builder->failed)
        return false;
    Encoder encoder{*builder, *tree->root};
    encoder.WriteInfo();
    encoder.WriteSkeletons();
    encoder.WriteModels();
    encoder.WriteAnimations();
    encoder.WriteExtras();
    // Two kinds of failure meet here: encoder.ok covers a tree that breaks the rules, the failed
    // flags a buffer that could not grow.
    bool ok = encoder.ok;
    for (SectionOut& s : builder->sections)
        ok = ok && !s.bytes.failed;
    builder->written = true;
    builder->failed = !ok;
    if (!ok)
        Internal::Log("ModelKit: the data tree cannot be written\n");
    return ok;
}

// Frees only the small handle; the tree it points to still belongs to the caller.
void EndFileDataTreeWriting(TreeWriter* tree)
{
    Internal::Free(tree, __LINE__);
}

FileWriter* CreateMemoryFileWriter(int32_t blockSize)
{
    if (blockSize < 16)
        return nullptr;
    auto* writer = static_cast<MemoryWriter*>(Internal::Allocate(sizeof(MemoryWriter), 16, __LINE__));
    if (writer == nullptr)
        return nullptr;
    *writer = MemoryWriter{};
    writer->header.DeleteCallback = &DeleteMemoryWriter;
    return &writer->header;
}

// Frees the builder on every path, success or not, so the caller must not use it or abort it
// afterwards. The finished bytes stay in the writer until they are stolen or the writer is
// deleted.
bool EndFileToWriter(FileBuilder* builder, FileWriter* writer)
{
    if (builder == nullptr)
        return false;
    if (writer == nullptr || writer->DeleteCallback != &DeleteMemoryWriter || !builder->written || builder->failed)
    {
        ReleaseBuilder(builder);
        return false;
    }
    Bytes& out = reinterpret_cast<MemoryWriter*>(writer)->bytes;
    // Drops whatever an earlier file left in this writer, and its failed flag too.
    out.Release();
    uint32_t count = 0;
    for (SectionOut& s : builder->sections)
    {
        // Padding has to come before the sizes are used. Only the strings can need it, since the
        // other sections consist of whole 4-byte words; the reader would refuse spare bytes in
        // those. The strings still end in a zero byte after it.
        PadTo4(s.bytes);
        count += s.bytes.size ? 1 : 0;
    }
    // Empty sections get no table entry. With all six filled the header is 32 + 6 * 20 = 152
    // bytes; without extras it is 132.
    const uint32_t headerSize = kHeaderBytes + count * kSectionEntryBytes;
    uint64_t total = headerSize;
    for (const SectionOut& s : builder->sections)
        total += s.bytes.size;
    // Reserving the full size at once means that the writes below need no further allocation.
    bool ok = total <= INT32_MAX && out.Grow(total);
    if (ok)
    {
        out.Put(kMagic, 4);
        out.U32(kVersion);
        out.U32(builder->typeTag);
        out.U32(builder->platformMagic);
        out.U32(count);
        out.U32(uint32_t(total));
        out.U32(headerSize);
        // The seventh and last word after the magic fills the header up to kHeaderBytes.
        out.U32(0);
        // Header size and padded section sizes are multiples of 4, so each offset is one too, as
        // ReadTable demands.
        uint32_t offset = headerSize;
        for (const SectionOut& s : builder->sections)
        {
            if (!s.bytes.size)
                continue;
            // The 1 marks the section as loaded, and the size is given twice because the bytes are
            // stored unpacked; the reader insists on both for structured sections.
            const uint32_t entry[5] = {s.kind, offset, s.bytes.size, 1, s.bytes.size};
            out.Put(entry, sizeof(entry));
            offset += s.bytes.size;
        }
        // Must run through the sections in the same order as the table loop, or the offsets would
        // point at the wrong bytes. Empty sections add nothing.
        for (const SectionOut& s : builder->sections)
            out.Put(s.bytes.data, s.bytes.size);
        ok = !out.failed;
    }
    if (!ok)
        out.Release();
    ReleaseBuilder(builder);
    return ok;
}

void AbortFile(FileBuilder* builder)
{
    if (builder)
        ReleaseBuilder(builder);
}

// Passes the buffer to the caller, who has to free it with FreeMemoryWriterBuffer because it is
// kit memory. A writer that holds nothing gives null and size 0.
bool StealMemoryWriterBuffer(FileWriter* writer, uint8_t** data, int32_t* size)
{
    if (writer == nullptr || writer->DeleteCallback != &DeleteMemoryWriter || data == nullptr || size == nullptr)
        return false;
    Bytes& bytes = reinterpret_cast<MemoryWriter*>(writer)->bytes;
    *data = bytes.data;
    *size = int32_t(bytes.size);
    // Forgets the buffer without freeing it, so deleting the writer later does not free what the
    // caller now owns.
    bytes = Bytes{};
    return true;
}

void FreeMemoryWriterBuffer(uint8_t* data)
{
    Internal::Free(data, __LINE__);
}
} // namespace ModelKit
