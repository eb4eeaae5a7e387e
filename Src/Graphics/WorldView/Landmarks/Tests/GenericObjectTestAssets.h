#pragma once
// Named entries in a package library registered under a package name, for the tests of the
// scripted objects: a plain library (entries without models) loaded from a package file
// written in a temporary folder. Unregistered and unloaded when the object goes.
#include "BLP/Loader/PackageLoader.h"
#include "Graphics/ArtDefs/AssetLibrary.h"
#include "BLP/Tests/LoaderTestSupport.h"

#include <memory>
#include <string>
#include <vector>

class GenericObjectTestAssets
{
public:
    GenericObjectTestAssets() = default;
    ~GenericObjectTestAssets();
    GenericObjectTestAssets(const GenericObjectTestAssets&) = delete;
    GenericObjectTestAssets& operator=(const GenericObjectTestAssets&) = delete;

    // A library of the entries, registered as packageName (loaded with one pass); the given
    // library instead of a plain one when not null (it must outlive this object).
    AssetLibrary& Add(const char* packageName, const std::vector<std::string>& entries,
                      AssetLibrary* library = nullptr);

private:
    LoaderTest::TempFolder m_Folder;
    BLP::PackageLoader m_Loader;
    std::vector<std::unique_ptr<AssetLibrary>> m_Own;
    std::vector<AssetLibrary*> m_Registered;
};
