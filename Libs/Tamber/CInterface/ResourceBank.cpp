#include "Tamber/CInterface/ResourceBank.h"

#include <zlib.h>

#include <cstring>
#include <string>

#include "OmbrelLive/Core/File.h"
#include "Tamber/CInterface/ResourceBankData.h"

namespace tamber {
namespace {

// A resource over constant data of the program.
class BuiltInResource : public OmbrelLive::IResource {
public:
    explicit BuiltInResource(const ResourceBankData::Entry& entry) : entry(entry) {}
    const char* GetName() const override { return entry.name; }
    const char* GetFileName() const override { return entry.fileName; }
    bool IsCompressed() const override { return true; }
    uint32_t GetSize() const override { return entry.size; }
    uint32_t GetStoredSize() const override { return entry.storedSize; }
    const uint8_t* GetData() const override { return entry.data; }

private:
    const ResourceBankData::Entry& entry;
};

// A resource compressed from a file when the bank is made.
class OwnedResource : public OmbrelLive::IResource {
public:
    OwnedResource(const char* name, const char* fileName, const std::vector<uint8_t>& plain)
        : name(name), fileName(fileName), size(static_cast<uint32_t>(plain.size()))
    {
        uLongf storedSize = compressBound(plain.size());
        stored.resize(storedSize);
        if (plain.empty() || compress(stored.data(), &storedSize, plain.data(), plain.size()) != Z_OK)
            storedSize = 0;
        stored.resize(storedSize);
        if (storedSize == 0)
            size = 0;
    }
    const char* GetName() const override { return name.c_str(); }
    const char* GetFileName() const override { return fileName.c_str(); }
    bool IsCompressed() const override { return true; }
    uint32_t GetSize() const override { return size; }
    uint32_t GetStoredSize() const override { return static_cast<uint32_t>(stored.size()); }
    const uint8_t* GetData() const override { return stored.data(); }

private:
    std::string name;
    std::string fileName;
    uint32_t size;
    std::vector<uint8_t> stored;
};

} // namespace

ResourceBank::ResourceBank()
{
    size_t count = 0;
    const ResourceBankData::Entry* table = ResourceBankData::entries(count);
    for (size_t i = 0; i < count; ++i)
        m_resources.push_back(std::make_shared<BuiltInResource>(table[i]));
}

ResourceBank::ResourceBank(const char* pemPath) : ResourceBank()
{
    std::vector<uint8_t> pem;
    if (pemPath == nullptr || !OmbrelLive::File::Load(pemPath, pem).ok)
        pem.clear();
    for (auto& resource : m_resources)
        if (std::strcmp(resource->GetName(), "ca-bundle") == 0)
            resource = std::make_shared<OwnedResource>("ca-bundle", "ca-bundle.crt", pem);
}

} // namespace tamber
