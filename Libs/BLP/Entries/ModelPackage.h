#pragma once
// The root record of a model package: the package header, then the fog-of-war mesh data of
// all its models. Its entries are ModelPackageEntry records; an entry's m_pFOWAsset points
// into m_FOWPackage.Assets. Readers tell a model package apart by its descriptor's address.
#include "BLP/Entries/FOWMeshData.h"
#include "BLP/Package/Package.h"

class ModelPackage : public BLP::Package
{
public:
    ModelPackage() = default;
    // m_FOWPackage goes first (its blocks outside package memory), then the header's contents.
    ~ModelPackage() override = default;

    const Reflection::TypeInfo* GetTypeInfo() const override;
    String::Global& GetTypeName(String::Global& out) const override;

    FOWMeshVisSystem::PackageData m_FOWPackage;
};

static_assert(sizeof(ModelPackage) == 344 && alignof(ModelPackage) == 8, "a model package header is 344 bytes");
BLP_ASSERT_OFFSET(ModelPackage, m_FOWPackage, 232)
