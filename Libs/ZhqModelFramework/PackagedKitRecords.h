#pragma once
// Kit models, skeletons and whole kit files as asset packages store them. Every layout here
// is part of the package format. The save handlers clear the kit's own pointers (names,
// skeletons, bones, mesh bindings, extended data); the load handlers point them at the
// record's strings and vectors again.
#include "Serialization/Package/LinearAlloc.h"
#include "Serialization/Package/PackageString.h"
#include "Serialization/Package/Vector.h"
#include "ZhqModelFramework/Granny_SDK/GrannyGlue.h"

namespace Granny
{
using PackageString = String::BasicT<char>;
template <class T> using PackageVector = Types::Vector<T, LinearAlloc::DefaultPackage>;

// A whole kit file. In a package m_pFile holds the byte allocation of a complete kit file;
// loaded, the kit file read from it (null when the bytes are none), owned by the record's
// owner (free it with Granny::FreeFile).
struct PackageFile
{
    ptr64<granny_file> m_pFile;
};

struct PackageSkeleton
{
    granny_skeleton m_Skeleton{};
    PackageString m_SkeletonName;
    PackageVector<granny_bone> m_Bones;
    PackageVector<PackageString> m_BoneNames;
};

struct PackageModel
{
    granny_model m_Model{};
    PackageSkeleton m_ModelSkeleton;
    PackageString m_ModelName;
};

static_assert(sizeof(PackageFile) == 8, "package file record");
static_assert(sizeof(PackageSkeleton) == 96 && offsetof(PackageSkeleton, m_SkeletonName) == 40 &&
                  offsetof(PackageSkeleton, m_Bones) == 48 && offsetof(PackageSkeleton, m_BoneNames) == 72,
              "package skeleton record");
static_assert(sizeof(PackageModel) == 216 && offsetof(PackageModel, m_ModelSkeleton) == 112 &&
                  offsetof(PackageModel, m_ModelName) == 208,
              "package model record");

// Frees what a model record of a loaded package holds outside the package's memory: its
// skeleton's bone array and bone-name array, copied out of the package's temporary stripe by
// the load.
// The skeleton is left without bones; a model built in memory is the builder's to free.
void ReleaseLoadedModel(PackageModel& model);

// The interned type names, for records that build wrapper names around them.
void GetPackageFileTypeName(String::Global& out);
void GetPackageModelTypeName(String::Global& out);
} // namespace Granny

namespace ZhqModelFramework
{
// Installs the package serializer of "granny_file*" (kit files stored as resources) and
// builds the records above; run once at start-up after Granny::Initialize.
void SetupBinarySerialization();
} // namespace ZhqModelFramework

AUREVANT_REFLECT_NAMED(ModelKit::Transform, "granny_transform", void,
                       AUREVANT_FIELD(Flags) AUREVANT_FIELD(Position) AUREVANT_FIELD(Orientation)
                           AUREVANT_FIELD(ScaleShear))
AUREVANT_REFLECT_NAMED(ModelKit::Bone, "granny_bone", void,
                       AUREVANT_FIELD(ParentIndex) AUREVANT_FIELD(LocalTransform) AUREVANT_FIELD(InverseWorld4x4)
                           AUREVANT_FIELD(LODError))
AUREVANT_REFLECT_NAMED(ModelKit::Skeleton, "granny_skeleton", void, AUREVANT_FIELD(BoneCount) AUREVANT_FIELD(LODType))
AUREVANT_REFLECT_NAMED(ModelKit::Model, "granny_model", void,
                       AUREVANT_FIELD(InitialPlacement) AUREVANT_FIELD(MeshBindingCount))
AUREVANT_REFLECT_NAMED(ModelKit::File, "granny_file", void, )

namespace Serialization
{
// Built by hand: the getters also register the records' save and load handlers.
template <> struct Descriptor<Granny::PackageFile, void>
{
    static const Reflection::TypeInfo* Get();
};
template <> struct Descriptor<Granny::PackageSkeleton, void>
{
    static const Reflection::TypeInfo* Get();
};
template <> struct Descriptor<Granny::PackageModel, void>
{
    static const Reflection::TypeInfo* Get();
};
} // namespace Serialization
