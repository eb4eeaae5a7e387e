#pragma once
// Our model-and-animation kit: the records and operations the model glue calls. Kit files are
// our own format (README.md beside this header); the kit keeps no global state beyond its
// callbacks and the animation-binding cache, and takes no lock: callers serialise the cache.
// Failures are reported by null results (and a line through the log callback).
#include <cstddef>
#include <cstdint>

namespace ModelKit
{
// ---- version, callbacks ----

constexpr int32_t kVersionMajor = 2;
constexpr int32_t kVersionMinor = 9;
constexpr int32_t kVersionBuild = 29;
constexpr int32_t kVersionCustomization = 0;
// True only for the version this kit is (2.9.29.0).
bool VersionsMatch(int32_t major, int32_t minor, int32_t build, int32_t customization);

using AllocateFunction = void* (*)(const char* file, int32_t line, size_t alignment, size_t size);
using FreeFunction = void (*)(const char* file, int32_t line, void* memory);
// Null functions restore the kit's own (the C runtime's aligned allocation).
void SetAllocator(AllocateFunction allocate, FreeFunction release);
void GetAllocator(AllocateFunction* allocate, FreeFunction* release);

using LogFunction = void (*)(const char* message, void* userData);
struct LogCallback
{
    LogFunction function;
    void* userData;
};
// Without a callback the kit writes its messages to stderr.
void SetLogCallback(const LogCallback& callback);
void GetLogCallback(LogCallback* out);

// ---- readers ----

struct FileReader;
using CloseReaderFunction = void (*)(FileReader* reader);
// Copies at most `count` bytes from `offset`; returns the count copied (0 on failure).
using ReadAtMostFunction = int32_t (*)(FileReader* reader, int32_t offset, int32_t count, void* destination);
using GetReaderSizeFunction = bool (*)(FileReader* reader, int32_t* size);

// The header every reader starts with; the reader's own data follows it.
struct FileReader
{
    CloseReaderFunction CloseFileReaderCallback;
    ReadAtMostFunction ReadAtMostCallback;
    GetReaderSizeFunction GetReaderSizeCallback;
};

using OpenReaderFunction = FileReader* (*)(const char* fileName);
void SetDefaultFileReaderOpener(OpenReaderFunction open);
OpenReaderFunction GetDefaultFileReaderOpener();

// ---- records (stored in packages as they are: sizes and offsets are fixed) ----

#pragma pack(push, 4)
// Type and object pointers of data attached to a record. The kit writes and reads only the
// named records (ExtendedRecords, Type == ExtendedRecordsType()); any other type is the caller's.
struct ExtendedData
{
    void* Type;
    void* Object;
};

struct Transform
{
    uint32_t Flags;
    float Position[3];
    float Orientation[4];
    float ScaleShear[3][3];
};

struct Bone
{
    const char* Name;
    int32_t ParentIndex; // -1 for a root; otherwise below the bone's own index
    ModelKit::Transform LocalTransform;
    float InverseWorld4x4[4][4];
    float LODError;
    ModelKit::ExtendedData ExtendedData;
};

struct Skeleton
{
    const char* Name;
    int32_t BoneCount;
    ModelKit::Bone* Bones;
    int32_t LODType;
    ModelKit::ExtendedData ExtendedData;
};

struct Mesh;
struct MeshBinding
{
    ModelKit::Mesh* Mesh;
};

struct Model
{
    const char* Name;
    ModelKit::Skeleton* Skeleton;
    ModelKit::Transform InitialPlacement;
    int32_t MeshBindingCount;
    ModelKit::MeshBinding* MeshBindings;
    ModelKit::ExtendedData ExtendedData;
};
#pragma pack(pop)

// Named records of float members on a bone ("CameraInfo" with its "FOV", say).
struct ExtendedMember
{
    const char* Name;
    float Value;
};
struct ExtendedRecord
{
    const char* Name;
    int32_t MemberCount;
    ExtendedMember* Members;
};
struct ExtendedRecords
{
    int32_t RecordCount;
    ExtendedRecord* Records;
};

static_assert(sizeof(Transform) == 68 && offsetof(Transform, Position) == 4 && offsetof(Transform, Orientation) == 16 &&
                  offsetof(Transform, ScaleShear) == 32,
              "transform layout");
static_assert(sizeof(Bone) == 164 && offsetof(Bone, ParentIndex) == 8 && offsetof(Bone, LocalTransform) == 12 &&
                  offsetof(Bone, InverseWorld4x4) == 80 && offsetof(Bone, LODError) == 144 &&
                  offsetof(Bone, ExtendedData) == 148,
              "bone layout");
static_assert(sizeof(Skeleton) == 40 && offsetof(Skeleton, BoneCount) == 8 && offsetof(Skeleton, Bones) == 12 &&
                  offsetof(Skeleton, LODType) == 20 && offsetof(Skeleton, ExtendedData) == 24,
              "skeleton layout");
static_assert(sizeof(Model) == 112 && offsetof(Model, Skeleton) == 8 && offsetof(Model, InitialPlacement) == 16 &&
                  offsetof(Model, MeshBindingCount) == 84 && offsetof(Model, MeshBindings) == 88 &&
                  offsetof(Model, ExtendedData) == 96,
              "model layout");

// Counts only: the program draws from packages, never from kit meshes.
struct VertexData
{
    int32_t VertexCount;
};

struct TriTopology
{
    int32_t IndexCount;
    int32_t Index16Count;
};

struct Mesh
{
    const char* Name;
    ModelKit::VertexData* PrimaryVertexData;
    ModelKit::TriTopology* PrimaryTopology;
};

struct Texture
{
    const char* FromFileName;
};

struct Material
{
    const char* Name;
};

struct ArtToolInfo
{
    const char* FromArtToolName;
    int32_t ArtToolMajorRevision;
    int32_t ArtToolMinorRevision;
    float UnitsPerMeter;
};

struct ExporterInfo
{
    const char* ExporterName;
    int32_t ExporterMajorRevision;
    int32_t ExporterMinorRevision;
    int32_t ExporterBuildNumber;
};

struct Keyframe
{
    float Time;
    float Position[3];
    float Orientation[4];
};

struct TransformTrack
{
    const char* BoneName;
    int32_t KeyframeCount;
    const Keyframe* Keyframes;
};

// A one-component curve of a bone (or of the group when the bone name is null): a field of
// view, a visibility. Keys sorted by time.
struct CurveKey
{
    float Time;
    float Value;
};
struct CurveTrack
{
    const char* BoneName;
    const char* Name;
    int32_t KeyCount;
    const CurveKey* Keys;
};

// Flag bits of a track group: bit 0 constant motion extraction, bit 2 variable-delta motion.
struct TrackGroup
{
    const char* Name;
    uint32_t Flags;
    int32_t TransformLODErrorCount; // one per track, or 0
    float* TransformLODErrors;
    int32_t TransformTrackCount;
    TransformTrack* TransformTracks;
    int32_t CurveTrackCount = 0;
    CurveTrack* CurveTracks = nullptr;
};

struct Animation
{
    const char* Name;
    float Duration;
    float TimeStep;
    int32_t TrackGroupCount;
    TrackGroup** TrackGroups;
};

// A kit file's data tree. Standard and MOD files share this one type.
struct FileInfo
{
    ModelKit::ArtToolInfo* ArtToolInfo;
    ModelKit::ExporterInfo* ExporterInfo;
    const char* FromFileName;
    int32_t TextureCount;
    Texture** Textures;
    int32_t MaterialCount;
    Material** Materials;
    int32_t SkeletonCount;
    Skeleton** Skeletons;
    int32_t VertexDataCount;
    VertexData** VertexDatas;
    int32_t TriTopologyCount;
    TriTopology** TriTopologies;
    int32_t MeshCount;
    Mesh** Meshes;
    int32_t ModelCount;
    Model** Models;
    int32_t AnimationCount;
    Animation** Animations;
    ModelKit::ExtendedData ExtendedData;
};

// The marker type of ExtendedData holding an ExtendedRecords object.
void* ExtendedRecordsType();
// The record of that name in the data, or null (no data, another type, no such record).
const ExtendedRecord* FindExtendedRecord(const ExtendedData& data, const char* name);
// The member's value converted to a float; false (out untouched) when there is none.
bool GetExtendedFloat(const ExtendedRecord& record, const char* member, float* out);
// The group's curve of that name for the bone (null bone name: any bone), or null.
const CurveTrack* FindCurveTrack(const TrackGroup* group, const char* boneName, const char* name);
// The curve at `time`, linear between keys and held at its ends; `fallback` without keys.
float EvaluateCurveTrack(const CurveTrack& track, float time, float fallback);

// One entry of a file's section table as it was read.
struct SectionHeader
{
    uint32_t Kind;
    uint32_t Offset;
    uint32_t Size;
    uint32_t Loaded;       // 0: the bytes were dropped from the file
    uint32_t ExpandedSize; // the size the section had with its bytes
};

struct ArenaChunk;
// A file read into memory: its own copy of the bytes (strings and keyframes point into it)
// and the chunks the records were built in.
struct File
{
    uint32_t TypeTag;
    uint32_t SectionCount;
    SectionHeader* Sections;
    FileInfo* Info;
    uint8_t* Bytes;
    uint64_t ByteCount;
    ArenaChunk* Chunks;
    uint32_t PlatformMagic;
    uint32_t FormatVersion;
    uint8_t Reserved[8];
};
static_assert(sizeof(File) == 64, "the file object is 64 bytes");

// File-type tag of MOD files; 0 marks a standard file.
constexpr uint32_t kModFileTypeTag = 0xf8628039u;
// The platform magic of files written for this machine (little-endian, 64-bit pointers).
uint32_t GetPlatformMagic();

// ---- reading and freeing files ----

// Reads the whole file from the reader and builds its records; null for anything that is not a
// well-formed kit file. The reader is not closed.
File* ReadEntireFileFromReader(FileReader* reader);
// Opens with the default opener, reads and closes.
File* ReadEntireFile(const char* fileName);
// Parses a block already in memory (copied: the block may be released afterwards).
File* ReadFileFromBytes(const void* data, uint64_t size);
bool IsModFile(const File* file);
FileInfo* GetFileInfo(File* file);
// Null unless the file is a MOD file.
FileInfo* GetModFileInfo(File* file);
// Flushes every cached binding whose animation or model lies in the file, then frees it.
void FreeFile(File* file);
// True when `pointer` lies in memory the file owns.
bool FileContains(const File* file, const void* pointer);

// ---- writing files ----

struct FileBuilder;
struct TreeWriter;
struct FileWriter;
using DeleteWriterFunction = void (*)(FileWriter* writer);
struct FileWriter
{
    DeleteWriterFunction DeleteCallback;
};

// The root type a data tree is written with; this kit knows only file-info trees.
struct DataType
{
    const char* name;
};
const DataType* FileInfoType();

// Null for a section count below 1 or a block size below 16.
FileBuilder* BeginFile(int32_t sectionCount, uint32_t typeTag, uint32_t platformMagic, int32_t blockSize);
// Null for a type other than FileInfoType(), a null root or sections outside the file.
TreeWriter* BeginFileDataTreeWriting(const DataType* rootType, const void* root, int32_t typeSection,
                                     int32_t objectSection);
// False when the tree cannot be written (bad counts, null arrays, a bone whose parent is not
// before it); the builder is then unusable and must be aborted.
bool WriteDataTreeToFileBuilder(TreeWriter* tree, FileBuilder* builder);
void EndFileDataTreeWriting(TreeWriter* tree);
FileWriter* CreateMemoryFileWriter(int32_t blockSize);
// Writes the whole file into the writer and frees the builder, whatever the result.
bool EndFileToWriter(FileBuilder* builder, FileWriter* writer);
void AbortFile(FileBuilder* builder);
// Hands the written bytes over to the caller (free them with FreeMemoryWriterBuffer).
bool StealMemoryWriterBuffer(FileWriter* writer, uint8_t** data, int32_t* size);
void FreeMemoryWriterBuffer(uint8_t* data);

// ---- the animation-binding cache ----

struct AnimationBindingIdentifier
{
    const ModelKit::Animation* Animation;
    int32_t SourceTrackGroupIndex;
    const Model* OnModel;
    // Further keys callers may set; bindings differ when these do.
    const char* TrackPattern;
    const char* BonePattern;
};

struct BoundTransformTrack
{
    int16_t SourceTrackIndex; // below 0: the model's bone has no track
    float LODError;
};

struct AnimationBinding
{
    const ModelKit::Animation* Animation;
    int32_t SourceTrackGroupIndex;
    int32_t TrackBindingCount;
    BoundTransformTrack* TrackBindings;
    AnimationBindingIdentifier ID;
    int32_t UsedBy;
    // Idle list (use count 0), oldest first.
    AnimationBinding* IdlePrevious;
    AnimationBinding* IdleNext;
};

// Idle bindings kept before the oldest are freed.
constexpr int32_t kIdleBindingLimit = 256;

// Finds the binding with an equal identifier and adds a reference, or creates it (null when
// the identifier names no track group of the animation or memory runs out).
AnimationBinding* AcquireAnimationBinding(const AnimationBindingIdentifier& id);
AnimationBinding* AddBindingReference(AnimationBinding* binding);
void ReleaseAnimationBinding(AnimationBinding* binding);
void SetBindingLODErrorScale(AnimationBinding* binding, float scale);
// Bindings in the cache, and of those the idle ones.
int32_t GetCachedBindingCount();
int32_t GetIdleBindingCount();
// Frees every idle binding (tests and shut-down).
void FlushIdleBindings();

// ---- sampling records ----

struct SampleContext
{
    float LocalClock;
    float LocalDuration;
    int32_t UnderflowLoop;
    int32_t OverflowLoop;
    int32_t FrameIndex;
};

enum AccumulationMode : int32_t
{
    kNoAccumulation = 0,
    kConstantExtraction = 1,
    kVariableDelta = 2,
};

#pragma pack(push, 4)
struct ControlledAnimation
{
    AnimationBinding* Binding;
    int32_t AccumulationMode;
    uint8_t Masks[24]; // optional track and model masks; unused here
};
#pragma pack(pop)
static_assert(sizeof(ControlledAnimation) == 36, "controlled-animation record is 36 bytes");

// The track group's accumulation mode from its flags.
int32_t AccumulationModeOf(const TrackGroup& group);
// The track group whose name equals the model's, or -1 (the kit then logs why).
int32_t FindTrackGroupForModel(const Animation& animation, const Model& model);
// Binds the model's track group of the animation into the record; null when none matches.
ControlledAnimation* BindAnimationToModel(const Animation* animation, const Model* model, ControlledAnimation* record);

// ---- world poses ----

struct WorldPose
{
    int32_t BoneCount;
    int32_t Reserved;
    float (*WorldTransforms)[16];     // one 4x4 matrix per bone, 16-byte aligned
    float (*CompositeTransforms)[16]; // null without a composite buffer
    uint64_t Padding;
};
static_assert(sizeof(WorldPose) == 32, "world pose header");
constexpr int32_t kMaxBoneCount = 65535;

// Bytes a pose of `boneCount` bones needs (header included); 0 for a count below 0 or above
// kMaxBoneCount.
int32_t GetWorldPoseSize(int32_t boneCount, bool withComposite);
// Builds the pose in `memory` (16-byte aligned, GetWorldPoseSize bytes): identity transforms.
WorldPose* NewWorldPoseInPlace(int32_t boneCount, bool withComposite, void* memory);
} // namespace ModelKit
