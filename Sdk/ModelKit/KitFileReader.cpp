// Reading kit files. Files come from mods, so every offset, count and string reference is
// checked against the bytes before it is used; any fault refuses the whole file and frees
// everything built so far. Strings and keyframes are used in place in the file's own copy.
#include <cstring>

#include "ModelKit/KitFile.h"

namespace ModelKit
{
namespace
{
using namespace Format;

// Reads little-endian words from one section; the first overrun makes every later read fail.
struct Cursor
{
    // Take is the one place that moves position, and it never moves it past size, so size -
    // position cannot wrap below zero.
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    uint32_t position = 0;
    bool ok = true;

    // Returns the address of the next bytes inside the section without copying them. The length is
    // 64 bits wide so that a product such as count * 32 arrives whole instead of wrapping to a
    // small number.
    const uint8_t* Take(uint64_t bytes)
    {
        // With size 20 and position 16, Take(8) finds 4 bytes left and fails; position stays at
        // 16, yet a later Take(4) fails as well because ok is now false. Taking 0 bytes succeeds
        // and returns the current address.
        if (!ok || bytes > uint64_t(size - position))
        {
            ok = false;
            return nullptr;
        }
        const uint8_t* p = data + position;
        position += uint32_t(bytes);
        return p;
    }
    bool U32(uint32_t& value)
    {
        const uint8_t* p = Take(4);
        if (p)
            std::memcpy(&value, p, 4);
        return p != nullptr;
    }
    bool I32(int32_t& value)
    {
        const uint8_t* p = Take(4);
        if (p)
            std::memcpy(&value, p, 4);
        return p != nullptr;
    }
    bool F32(float& value)
    {
        const uint8_t* p = Take(4);
        if (p)
            std::memcpy(&value, p, 4);
        return p != nullptr;
    }
    // A count of items of at least `itemBytes` each that the rest of the section can hold.
    bool Count(int32_t& count, uint32_t itemBytes)
    {
        // The count is left untouched on failure. With 100 bytes left and items of 32 bytes, 3
        // passes (96 bytes) and 4 is refused (128 bytes).
        uint32_t n = 0;
        if (!U32(n))
            return false;
        // Testing against the remaining bytes before the caller allocates keeps a huge count in a
        // tiny file from asking for huge memory. The first test makes the cast to int32_t below
        // keep its value.
        if (n > uint32_t(INT32_MAX) || uint64_t(n) * itemBytes > uint64_t(size - position))
            return ok = false;
        count = int32_t(n);
        return true;
    }
};

// State shared by the section readers of one file: the arena they build in, the strings they refer
// to, and an ok flag that stays false once any of them fails. The strings must be set before a
// reader runs.
struct Parse
{
    Internal::Arena arena;
    const uint8_t* bytes = nullptr;
    const char* strings = nullptr; // the strings section; its last byte is 0
    uint32_t stringBytes = 0;
    bool ok = true;

    // Returns false so that a reader can mark the parse as failed and leave in one statement.
    // Loops that ignore a helper's result still stop, because they test ok on each pass.
    bool Fail()
    {
        ok = false;
        return false;
    }

    // A string is stored as a byte offset into the strings section, and the result points straight
    // into the file's copy, so it lives just as long as the file. The reserved value kNoString
    // yields null. With no strings section stringBytes is 0, and then every other reference fails.
    bool String(Cursor& c, const char*& out)
    {
        uint32_t reference = 0;
        if (!c.U32(reference))
            return Fail();
        if (reference == kNoString)
        {
            out = nullptr;
            return true;
        }
        if (reference >= stringBytes)
            return Fail();
        out = strings + reference;
        return true;
    }

    // A null result has two meanings: an empty list, which is fine, or memory that ran out, which
    // also clears ok. Callers therefore test ok, not the pointer.
    template <class T> T** PointerArray(int32_t count)
    {
        if (count == 0)
            return nullptr;
        T** array = arena.New<T*>(size_t(count));
        if (array == nullptr)
            Fail();
        return array;
    }

    // Allocates all items of a list as one block and runs no constructors, so a T must be valid
    // when its bytes are all zero. Null is handled as in PointerArray.
    template <class T> T* Objects(int32_t count)
    {
        if (count == 0)
            return nullptr;
        T* objects = arena.New<T>(size_t(count));
        if (objects == nullptr)
            Fail();
        return objects;
    }

    // Copies the stored bytes over the struct as they are, so the first kTransformBytes of
    // Transform must have the same layout as in the file.
    bool ReadTransform(Cursor& c, Transform& t)
    {
        const uint8_t* p = c.Take(kTransformBytes);
        if (!p)
            return Fail();
        std::memcpy(&t, p, kTransformBytes);
        return true;
    }

    bool ReadInfo(Cursor& c, FileInfo& info);
    bool ReadSkeletons(Cursor& c, FileInfo& info);
    bool ReadModels(Cursor& c, FileInfo& info);
    bool ReadAnimations(Cursor& c, FileInfo& info);
    bool ReadTrackGroup(Cursor& c, TrackGroup& group);
    bool ReadExtras(Cursor& c, FileInfo& info);
    bool ReadBoneRecords(Cursor& c, Bone& bone);
    bool ReadCurveTracks(Cursor& c, TrackGroup& group);
};

// Reads its fields in the exact order Encoder::WriteInfo puts them out; a change to one needs the
// same change in the other. Vertex data and topologies come before the meshes because a mesh
// refers to them by index.
bool Parse::ReadInfo(Cursor& c, FileInfo& info)
{
    // A word of 1 says that the optional block follows and 0 that it does not; larger values are
    // refused rather than taken as true.
    uint32_t present = 0;
    if (!c.U32(present) || present > 1)
        return Fail();
    if (present)
    {
        info.ArtToolInfo = arena.New<ArtToolInfo>();
        if (!info.ArtToolInfo || !String(c, info.ArtToolInfo->FromArtToolName) ||
            !c.I32(info.ArtToolInfo->ArtToolMajorRevision) || !c.I32(info.ArtToolInfo->ArtToolMinorRevision) ||
            !c.F32(info.ArtToolInfo->UnitsPerMeter))
            return Fail();
    }
    if (!c.U32(present) || present > 1)
        return Fail();
    if (present)
    {
        info.ExporterInfo = arena.New<ExporterInfo>();
        if (!info.ExporterInfo || !String(c, info.ExporterInfo->ExporterName) ||
            !c.I32(info.ExporterInfo->ExporterMajorRevision) || !c.I32(info.ExporterInfo->ExporterMinorRevision) ||
            !c.I32(info.ExporterInfo->ExporterBuildNumber))
            return Fail();
    }
    if (!String(c, info.FromFileName))
        return false;

    // The item size given to Count is the least an entry can take, here one string reference of 4
    // bytes.
    if (!c.Count(info.TextureCount, 4))
        return Fail();
    info.Textures = PointerArray<Texture>(info.TextureCount);
    Texture* textures = Objects<Texture>(info.TextureCount);
    // Testing ok first covers a failed allocation of either array, so the body does not touch a
    // null pointer. The result of String can be ignored for the same reason: a failure ends the
    // loop and is caught before the next list.
    for (int32_t i = 0; ok && i < info.TextureCount; ++i)
    {
        info.Textures[i] = &textures[i];
        String(c, textures[i].FromFileName);
    }
    if (!ok || !c.Count(info.MaterialCount, 4))
        return Fail();
    info.Materials = PointerArray<Material>(info.MaterialCount);
    Material* materials = Objects<Material>(info.MaterialCount);
    for (int32_t i = 0; ok && i < info.MaterialCount; ++i)
    {
        info.Materials[i] = &materials[i];
        String(c, materials[i].Name);
    }

    if (!ok || !c.Count(info.VertexDataCount, 4))
        return Fail();
    info.VertexDatas = PointerArray<VertexData>(info.VertexDataCount);
    VertexData* vertexDatas = Objects<VertexData>(info.VertexDataCount);
    for (int32_t i = 0; ok && i < info.VertexDataCount; ++i)
    {
        info.VertexDatas[i] = &vertexDatas[i];
        // Counts are signed in the structs, so a stored value with the top bit set would show up
        // as negative; it is refused here.
        if (!c.I32(vertexDatas[i].VertexCount) || vertexDatas[i].VertexCount < 0)
            Fail();
    }

    if (!ok || !c.Count(info.TriTopologyCount, 8))
        return Fail();
    info.TriTopologies = PointerArray<TriTopology>(info.TriTopologyCount);
    TriTopology* topologies = Objects<TriTopology>(info.TriTopologyCount);
    for (int32_t i = 0; ok && i < info.TriTopologyCount; ++i)
    {
        info.TriTopologies[i] = &topologies[i];
        if (!c.I32(topologies[i].IndexCount) || !c.I32(topologies[i].Index16Count) || topologies[i].IndexCount < 0 ||
            topologies[i].Index16Count < 0)
            Fail();
    }

    if (!ok || !c.Count(info.MeshCount, 12))
        return Fail();
    info.Meshes = PointerArray<Mesh>(info.MeshCount);
    Mesh* meshes = Objects<Mesh>(info.MeshCount);
    for (int32_t i = 0; ok && i < info.MeshCount; ++i)
    {
        int32_t vertexData = -1, topology = -1;
        info.Meshes[i] = &meshes[i];
        // An index of -1 means the mesh has none. With two vertex data entries the accepted values
        // are -1, 0 and 1.
        if (!String(c, meshes[i].Name) || !c.I32(vertexData) || !c.I32(topology) || vertexData < -1 ||
            vertexData >= info.VertexDataCount || topology < -1 || topology >= info.TriTopologyCount)
            return Fail();
        meshes[i].PrimaryVertexData = vertexData >= 0 ? info.VertexDatas[vertexData] : nullptr;
        meshes[i].PrimaryTopology = topology >= 0 ? info.TriTopologies[topology] : nullptr;
    }
    // The section must be used up exactly. Bytes left over mean that the counts and the contents
    // disagree, and that refuses the file just as an overrun does.
    return ok && c.ok && c.position == c.size ? true : Fail();
}

// Builds each skeleton with its bones in one array. The order of bones matters, since a parent is
// given by its index in that same array.
bool Parse::ReadSkeletons(Cursor& c, FileInfo& info)
{
    // The smallest skeleton is 12 bytes: name, LOD type and bone count, with no bones.
    if (!c.Count(info.SkeletonCount, 12))
        return Fail();
    info.Skeletons = PointerArray<Skeleton>(info.SkeletonCount);
    Skeleton* skeletons = Objects<Skeleton>(info.SkeletonCount);
    for (int32_t s = 0; ok && s < info.SkeletonCount; ++s)
    {
        Skeleton& skeleton = skeletons[s];
        info.Skeletons[s] = &skeleton;
        if (!String(c, skeleton.Name) || !c.I32(skeleton.LODType) || !c.Count(skeleton.BoneCount, kBoneBytes) ||
            skeleton.BoneCount > kMaxBoneCount)
            return Fail();
        skeleton.Bones = Objects<Bone>(skeleton.BoneCount);
        // Parents must come earlier in the array: bone 0 can only be a root with -1, while bone 3
        // may name -1, 0, 1 or 2. One forward pass over the bones thus meets each parent before
        // its children.
        for (int32_t b = 0; ok && b < skeleton.BoneCount; ++b)
        {
            Bone& bone = skeleton.Bones[b];
            const uint8_t* matrix = nullptr;
            const char* name = nullptr; // bones are packed: no reference to their pointer
            if (!String(c, name) || !c.I32(bone.ParentIndex) || !ReadTransform(c, bone.LocalTransform) ||
                (matrix = c.Take(sizeof(bone.InverseWorld4x4))) == nullptr || !c.F32(bone.LODError))
                return Fail();
            // A parent at or after its child would make every pose walk loop or read ahead.
            if (bone.ParentIndex < -1 || bone.ParentIndex >= b)
                return Fail();
            bone.Name = name;
            // The matrix was only located above; it is copied as raw bytes because the source is a
            // byte address in the section and the target a packed member.
            std::memcpy(bone.InverseWorld4x4, matrix, sizeof(bone.InverseWorld4x4));
        }
    }
    return ok && c.ok && c.position == c.size ? true : Fail();
}

// Turns skeleton and mesh indices into pointers, so ReadInfo and ReadSkeletons must have run. If
// their sections are absent the counts are still 0 from the zeroed FileInfo, and any index from 0
// up is refused.
bool Parse::ReadModels(Cursor& c, FileInfo& info)
{
    // A model without bindings takes 80 bytes: name, skeleton index and binding count (12) plus
    // the transform (68).
    if (!c.Count(info.ModelCount, 12 + kTransformBytes))
        return Fail();
    info.Models = PointerArray<Model>(info.ModelCount);
    Model* models = Objects<Model>(info.ModelCount);
    for (int32_t m = 0; ok && m < info.ModelCount; ++m)
    {
        Model& model = models[m];
        info.Models[m] = &model;
        int32_t skeleton = -1;
        // The skeleton is optional, so -1 passes and becomes a null pointer below.
        if (!String(c, model.Name) || !c.I32(skeleton) || skeleton < -1 || skeleton >= info.SkeletonCount ||
            !ReadTransform(c, model.InitialPlacement) || !c.Count(model.MeshBindingCount, 4))
            return Fail();
        model.Skeleton = skeleton >= 0 ? info.Skeletons[skeleton] : nullptr;
        model.MeshBindings = Objects<MeshBinding>(model.MeshBindingCount);
        for (int32_t i = 0; ok && i < model.MeshBindingCount; ++i)
        {
            int32_t mesh = -1;
            // Unlike the skeleton, the mesh of a binding is required, so -1 is refused here.
            if (!c.I32(mesh) || mesh < 0 || mesh >= info.MeshCount)
                return Fail();
            model.MeshBindings[i].Mesh = info.Meshes[mesh];
        }
    }
    return ok && c.ok && c.position == c.size ? true : Fail();
}

// Reads one group for ReadAnimations, which passes the same cursor on from group to group. The LOD
// errors are copied into the arena, while keyframes stay in the section and are only pointed to.
bool Parse::ReadTrackGroup(Cursor& c, TrackGroup& group)
{
    if (!String(c, group.Name) || !c.U32(group.Flags) || !c.Count(group.TransformLODErrorCount, 4))
        return Fail();
    if (group.TransformLODErrorCount > 0)
    {
        group.TransformLODErrors = Objects<float>(group.TransformLODErrorCount);
        const uint8_t* p = c.Take(uint64_t(group.TransformLODErrorCount) * 4);
        // Both tests are needed before the copy: ok covers the array that could not be allocated,
        // p the bytes that could not be taken.
        if (!ok || !p)
            return Fail();
        std::memcpy(group.TransformLODErrors, p, size_t(group.TransformLODErrorCount) * 4);
    }
    if (!c.Count(group.TransformTrackCount, 8))
        return Fail();
    group.TransformTracks = Objects<TransformTrack>(group.TransformTrackCount);
    for (int32_t t = 0; ok && t < group.TransformTrackCount; ++t)
    {
        TransformTrack& track = group.TransformTracks[t];
        if (!String(c, track.BoneName) || !c.Count(track.KeyframeCount, kKeyframeBytes))
            return Fail();
        // Section offsets and every item are multiples of 4, so keyframes are aligned in place.
        const uint8_t* keys = c.Take(uint64_t(track.KeyframeCount) * kKeyframeBytes);
        // An empty track still gets a non-null address from Take(0), so null here means that the
        // cursor has failed. The next step turns the address of an empty track into null, leaving
        // no pointer to bytes that belong to the next item.
        if (!keys)
            return Fail();
        track.Keyframes = track.KeyframeCount > 0 ? reinterpret_cast<const Keyframe*>(keys) : nullptr;
    }
    return ok;
}

bool Parse::ReadAnimations(Cursor& c, FileInfo& info)
{
    // The smallest animation is 16 bytes: name, duration, time step and group count. The smallest
    // track group is 16 too: name, flags and two counts.
    if (!c.Count(info.AnimationCount, 16))
        return Fail();
    info.Animations = PointerArray<Animation>(info.AnimationCount);
    Animation* animations = Objects<Animation>(info.AnimationCount);
    for (int32_t a = 0; ok && a < info.AnimationCount; ++a)
    {
        Animation& animation = animations[a];
        info.Animations[a] = &animation;
        if (!String(c, animation.Name) || !c.F32(animation.Duration) || !c.F32(animation.TimeStep) ||
            !c.Count(animation.TrackGroupCount, 16))
            return Fail();
        animation.TrackGroups = PointerArray<TrackGroup>(animation.TrackGroupCount);
        TrackGroup* groups = Objects<TrackGroup>(animation.TrackGroupCount);
        for (int32_t g = 0; ok && g < animation.TrackGroupCount; ++g)
        {
            animation.TrackGroups[g] = &groups[g];
            // The result is not needed here: a failed group clears ok, which ends both loops and
            // makes the final test fail.
            ReadTrackGroup(c, groups[g]);
        }
    }
    return ok && c.ok && c.position == c.size ? true : Fail();
}

// Reads the records of one bone and hangs them on it. Records and members are nested counted
// lists, and each smallest entry is 8 bytes: a name plus a count, or a name plus a value.
bool Parse::ReadBoneRecords(Cursor& c, Bone& bone)
{
    auto* records = arena.New<ExtendedRecords>();
    if (records == nullptr || !c.Count(records->RecordCount, 8))
        return Fail();
    records->Records = Objects<ExtendedRecord>(records->RecordCount);
    for (int32_t r = 0; ok && r < records->RecordCount; ++r)
    {
        ExtendedRecord& record = records->Records[r];
        if (!String(c, record.Name) || !c.Count(record.MemberCount, 8))
            return Fail();
        record.Members = Objects<ExtendedMember>(record.MemberCount);
        for (int32_t m = 0; ok && m < record.MemberCount; ++m)
            if (!String(c, record.Members[m].Name) || !c.F32(record.Members[m].Value))
                return Fail();
    }
    // Type tells users of the bone what Object points to, and ReadExtras takes a non-null Type as
    // the sign that the bone already has its records.
    bone.ExtendedData = ExtendedData{ExtendedRecordsType(), records};
    return ok;
}

// Fills the curve tracks of a group that ReadAnimations has already built. Keys are used in place
// like keyframes, but their times are checked one by one. Times 0, 0.5, 0.5, 1 pass since equal
// neighbours are allowed; 0, 1, 0.5 refuses the file.
bool Parse::ReadCurveTracks(Cursor& c, TrackGroup& group)
{
    // The smallest curve track is 12 bytes: bone name, track name and key count.
    if (!c.Count(group.CurveTrackCount, 12))
        return Fail();
    group.CurveTracks = Objects<CurveTrack>(group.CurveTrackCount);
    for (int32_t t = 0; ok && t < group.CurveTrackCount; ++t)
    {
        CurveTrack& track = group.CurveTracks[t];
        if (!String(c, track.BoneName) || !String(c, track.Name) || !c.Count(track.KeyCount, kCurveKeyBytes))
            return Fail();
        const uint8_t* keys = c.Take(uint64_t(track.KeyCount) * kCurveKeyBytes);
        if (!keys)
            return Fail();
        track.Keys = track.KeyCount > 0 ? reinterpret_cast<const CurveKey*>(keys) : nullptr;
        // Evaluation searches forward, so keys out of order (or NaN times) would give nonsense.
        for (int32_t k = 0; k < track.KeyCount; ++k)
            if (!(track.Keys[k].Time == track.Keys[k].Time) || (k > 0 && track.Keys[k].Time < track.Keys[k - 1].Time))
                return Fail();
    }
    return ok;
}

// Bone records by (skeleton, bone), then curve tracks by (animation, track group); each
// bone and group at most once.
bool Parse::ReadExtras(Cursor& c, FileInfo& info)
{
    // This section adds to bones and track groups that exist already, so it must be read after
    // skeletons and animations. Each entry starts with two indices and a count, which gives the 12
    // bytes asked of Count.
    int32_t bones = 0;
    if (!c.Count(bones, 12))
        return Fail();
    for (int32_t i = 0; ok && i < bones; ++i)
    {
        int32_t skeleton = -1, index = -1;
        if (!c.I32(skeleton) || !c.I32(index) || skeleton < 0 || skeleton >= info.SkeletonCount)
            return Fail();
        Skeleton& owner = *info.Skeletons[skeleton];
        // The index is tested before it is used to look at the bone. The last part refuses a
        // second entry for the same bone, which would otherwise replace the first one's records.
        if (index < 0 || index >= owner.BoneCount || owner.Bones[index].ExtendedData.Type != nullptr)
            return Fail();
        ReadBoneRecords(c, owner.Bones[index]);
    }
    int32_t groups = 0;
    if (!ok || !c.Count(groups, 12))
        return Fail();
    for (int32_t i = 0; ok && i < groups; ++i)
    {
        int32_t animation = -1, index = -1;
        if (!c.I32(animation) || !c.I32(index) || animation < 0 || animation >= info.AnimationCount)
            return Fail();
        Animation& owner = *info.Animations[animation];
        // A group that already has curve tracks is refused, by the same rule as for bones above.
        if (index < 0 || index >= owner.TrackGroupCount || owner.TrackGroups[index]->CurveTracks != nullptr)
            return Fail();
        ReadCurveTracks(c, *owner.TrackGroups[index]);
    }
    return ok && c.ok && c.position == c.size ? true : Fail();
}

// Copying with memcpy reads the word without asking for an aligned address or breaking the
// aliasing rules.
uint32_t Word(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The bulk kinds 6 and 7 lie between the animations (5) and the extras (8), so a single range test
// would not do.
bool IsStructured(uint32_t kind)
{
    return (kind >= kStrings && kind <= kAnimations) || kind == kExtras;
}

// Header and section table; fills `sections` (already the file's memory).
bool ReadTable(const uint8_t* bytes, uint64_t size, File& file, Internal::Arena& arena)
{
    // The size is tested first because the magic and the words read below all lie within these 32
    // bytes.
    if (size < kHeaderBytes || std::memcmp(bytes, kMagic, 4) != 0)
        return false;
    const uint32_t version = Word(bytes + 4);
    // The type tag is kept but not judged here; IsModFile compares it later.
    file.TypeTag = Word(bytes + 8);
    file.PlatformMagic = Word(bytes + 12);
    const uint32_t sectionCount = Word(bytes + 16);
    const uint32_t totalSize = Word(bytes + 20);
    const uint32_t headerSize = Word(bytes + 24);
    // For 5 sections the header must be 32 + 5 * 20 = 132 bytes. The limit on the section count is
    // tested before the product, which therefore cannot wrap. Since headerSize <= totalSize <=
    // size, the loop below reads the table inside the block; bytes beyond totalSize are tolerated.
    if (version != kVersion || file.PlatformMagic != GetPlatformMagic() || sectionCount > kMaxSections ||
        headerSize != kHeaderBytes + sectionCount * kSectionEntryBytes || totalSize < headerSize || totalSize > size)
        return false;
    file.FormatVersion = version;
    file.SectionCount = sectionCount;
    file.Sections = sectionCount ? arena.New<SectionHeader>(sectionCount) : nullptr;
    if (sectionCount && !file.Sections)
        return false;
    // Indexed directly by kind, 1 to 8, with slot 0 idle. The range test on Kind in the loop must
    // therefore come before any use of it.
    bool seen[kExtras + 1] = {};
    for (uint32_t i = 0; i < sectionCount; ++i)
    {
        const uint8_t* entry = bytes + kHeaderBytes + i * kSectionEntryBytes;
        SectionHeader& s = file.Sections[i];
        s = SectionHeader{Word(entry), Word(entry + 4), Word(entry + 8), Word(entry + 12), Word(entry + 16)};
        if (s.Kind < kStrings || s.Kind > kExtras || s.Loaded > 1)
            return false;
        if (IsStructured(s.Kind))
        {
            // One of each, always present with its bytes.
            if (seen[s.Kind] || !s.Loaded || s.ExpandedSize != s.Size)
                return false;
            seen[s.Kind] = true;
        }
        // A bulk section that was dropped keeps its table entry but must claim no bytes. Its
        // offset is not checked, since nothing is to be read there.
        if (!s.Loaded)
        {
            if (s.Size != 0)
                return false;
            continue;
        }
        // The sum is made in 64 bits, because an offset near the 32-bit limit plus a size could
        // wrap to a small value and pass. An offset that is a multiple of 4, in a copy aligned to
        // 16, is what lets keys be used in place.
        if (s.Offset % 4 != 0 || s.Offset < headerSize || uint64_t(s.Offset) + s.Size > totalSize ||
            s.ExpandedSize < s.Size)
            return false;
        for (uint32_t j = 0; j < i; ++j)
        {
            // Ranges are half open: a section at 132 with 40 bytes ends at 172, so one starting at
            // 172 fits and one starting at 168 is refused. Empty sections overlap nothing.
            const SectionHeader& o = file.Sections[j];
            if (o.Loaded && o.Size && s.Size && s.Offset < uint64_t(o.Offset) + o.Size &&
                o.Offset < uint64_t(s.Offset) + s.Size)
                return false;
        }
    }
    return true;
}

// Returns the first match. For structured kinds that is also the only one, since ReadTable refuses
// a second.
const SectionHeader* FindSection(const File& file, uint32_t kind)
{
    for (uint32_t i = 0; i < file.SectionCount; ++i)
        if (file.Sections[i].Kind == kind)
            return &file.Sections[i];
    return nullptr;
}

// An absent section gives an empty cursor that is still ok, and present tells the caller to skip
// it. Offset and size need no check here because ReadTable has made it, so this must run after
// ReadTable.
Cursor SectionCursor(const File& file, uint32_t kind, bool& present)
{
    Cursor c;
    const SectionHeader* s = FindSection(file, kind);
    present = s != nullptr;
    if (s)
    {
        c.data = file.Bytes + s->Offset;
        c.size = s->Size;
    }
    return c;
}

// Builds the file over `copy` (kit memory of `size` bytes), which the file then owns; on
// failure the copy is freed with everything else.
File* ReadOwnedBytes(uint8_t* copy, uint64_t size)
{
    // The file object and its info come from the same arena as the records, so freeing the chunks
    // frees them all. The copy of the bytes is a separate block.
    Parse parse;
    File* file = parse.arena.New<File>();
    FileInfo* info = parse.arena.New<FileInfo>();
    bool ok = file && info && ReadTable(copy, size, *file, parse.arena);
    if (ok)
    {
        file->Info = info;
        // Must be set before the first SectionCursor call, which adds the section's offset to it.
        file->Bytes = copy;
        file->ByteCount = size;
        bool present = false;
        // Strings come first, because each reader below resolves its references through them. The
        // size test guards the access to the last byte when the section is empty or absent.
        Cursor strings = SectionCursor(*file, kStrings, present);
        if (strings.size > 0 && strings.data[strings.size - 1] != 0)
            ok = false; // every reference then ends inside the section without a search
        parse.strings = reinterpret_cast<const char*>(strings.data);
        parse.stringBytes = strings.size;
        using Reader = bool (Parse::*)(Cursor&, FileInfo&);
        // The order here is by dependency, not by position in the file: models need meshes and
        // skeletons, and extras need skeletons and animations. The sections themselves may stand
        // in any order in the table.
        constexpr struct
        {
            uint32_t kind;
            Reader read;
        } kSections[] = {{kInfo, &Parse::ReadInfo},
                         {kSkeletons, &Parse::ReadSkeletons},
                         {kModels, &Parse::ReadModels},
                         {kAnimations, &Parse::ReadAnimations},
                         {kExtras, &Parse::ReadExtras}};
        for (const auto& section : kSections)
        {
            Cursor c = SectionCursor(*file, section.kind, present);
            // An absent section is no fault; its lists just stay empty. Once one reader fails the
            // others are skipped, since they could rely on lists that were only half built.
            if (ok && present)
                ok = (parse.*section.read)(c, *info);
        }
        ok = ok && parse.ok && !parse.arena.failed;
    }
    if (!ok)
    {
        Internal::Log("ModelKit: the block of %llu bytes is no readable kit file\n",
                      static_cast<unsigned long long>(size));
        // Frees file and info too, so neither may be used after this. The copy is freed here
        // because the caller gave it up when it made the call.
        Internal::Arena::FreeChunks(parse.arena.first);
        Internal::Free(copy, __LINE__);
        return nullptr;
    }
    // Hands the chunks over to the file. The arena has no destructor, so they outlive the local
    // parse and stay until FreeFile.
    file->Chunks = parse.arena.first;
    return file;
}
} // namespace

// Works on a private copy, so the caller may free or change its own buffer as soon as this
// returns. Sizes over 32 bits are refused because the table holds offsets and sizes as 32-bit
// words.
File* ReadFileFromBytes(const void* data, uint64_t size)
{
    if (data == nullptr || size < Format::kHeaderBytes || size > UINT32_MAX)
        return nullptr;
    auto* copy = static_cast<uint8_t*>(Internal::Allocate(size_t(size), 16, __LINE__));
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, data, size_t(size));
    return ReadOwnedBytes(copy, size);
}

// Loads the whole content into kit memory and parses it there without a second copy. The reader is
// not closed here, neither on success nor on failure; that is left to whoever opened it.
File* ReadEntireFileFromReader(FileReader* reader)
{
    if (reader == nullptr || reader->GetReaderSizeCallback == nullptr || reader->ReadAtMostCallback == nullptr)
        return nullptr;
    int32_t size = 0;
    // The signed comparison also refuses a negative size from the callback.
    if (!reader->GetReaderSizeCallback(reader, &size) || size < int32_t(Format::kHeaderBytes))
    {
        Internal::Log("ModelKit: the reader holds no kit file\n");
        return nullptr;
    }
    auto* bytes = static_cast<uint8_t*>(Internal::Allocate(size_t(size), 16, __LINE__));
    if (bytes == nullptr)
        return nullptr;
    int32_t got = 0;
    while (got < size)
    {
        const int32_t n = reader->ReadAtMostCallback(reader, got, size - got, bytes + got);
        // Short reads are fine: for 100 bytes the reader may give 64 and then 36. Zero or a
        // negative result ends the loop, and so does a result larger than the space asked for,
        // which would push got past size.
        if (n <= 0 || n > size - got)
            break;
        got += n;
    }
    if (got != size)
    {
        Internal::Log("ModelKit: the reader gave %d of %d bytes\n", got, size);
        Internal::Free(bytes, __LINE__);
        return nullptr;
    }
    // ReadOwnedBytes takes over the block whatever the outcome, so it must not be freed here.
    return ReadOwnedBytes(bytes, uint64_t(size));
}

File* ReadEntireFile(const char* fileName)
{
    // Without an opener or a name no reader is made, and the result is null just as when the open
    // fails.
    OpenReaderFunction open = GetDefaultFileReaderOpener();
    FileReader* reader = open && fileName ? open(fileName) : nullptr;
    if (reader == nullptr)
        return nullptr;
    File* file = ReadEntireFileFromReader(reader);
    // The reader is closed even if the read failed. The file holds its own bytes by then and no
    // longer needs it.
    if (reader->CloseFileReaderCallback)
        reader->CloseFileReaderCallback(reader);
    return file;
}

bool IsModFile(const File* file)
{
    return file != nullptr && file->TypeTag == kModFileTypeTag;
}

FileInfo* GetFileInfo(File* file)
{
    return file ? file->Info : nullptr;
}

// Gives the same info as GetFileInfo, but null for a file whose type tag is not kModFileTypeTag.
FileInfo* GetModFileInfo(File* file)
{
    return IsModFile(file) ? file->Info : nullptr;
}

// A file's data lies in two places: strings and keys in the byte copy, records in the arena
// chunks. Both have to be searched to tell whether a pointer belongs to the file.
bool FileContains(const File* file, const void* pointer)
{
    if (file == nullptr || pointer == nullptr)
        return false;
    const auto* p = static_cast<const uint8_t*>(pointer);
    if (file->Bytes && p >= file->Bytes && p < file->Bytes + file->ByteCount)
        return true;
    return Internal::Arena::Contains(file->Chunks, pointer);
}

// The order matters: cached bindings are dropped while the memory they point into still exists,
// and the byte pointer is saved before the chunks go, since file cannot be read after that.
void FreeFile(File* file)
{
    if (file == nullptr)
        return;
    Internal::FlushBindingsOfFile(file);
    uint8_t* bytes = file->Bytes;
    Internal::Arena::FreeChunks(file->Chunks); // the file object lives in a chunk
    Internal::Free(bytes, __LINE__);
}
} // namespace ModelKit
