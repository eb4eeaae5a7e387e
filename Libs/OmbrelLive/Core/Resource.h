#pragma once
// Named byte resources, stored plain or as zlib streams, and the set that extracts them or
// writes them out as files. A concrete set (the publisher SDK's resource bank) fills the list.
#include "OmbrelLive/Core/Result.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace OmbrelLive
{
class IResource
{
public:
    virtual ~IResource() = default;
    virtual const char* GetName() const = 0;
    virtual const char* GetFileName() const = 0;
    virtual bool IsCompressed() const = 0;
    // The size after decompression.
    virtual uint32_t GetSize() const = 0;
    virtual uint32_t GetStoredSize() const = 0;
    virtual const uint8_t* GetData() const = 0;
};

class ResourceSet
{
public:
    virtual ~ResourceSet() = default;
    virtual const char* GetName() const = 0;
    // The first resource of that exact name (case-sensitive), or an empty handle.
    virtual std::shared_ptr<IResource> Get(const char* name) const;
    virtual bool Has(const char* name) const;
    // Inflates a compressed resource into `bytes`, or copies a plain one.
    virtual Result Extract(const std::shared_ptr<IResource>& resource, std::vector<uint8_t>& bytes) const;
    // Every resource under its file name; the first failure ends it.
    virtual Result WriteAll(const char* folder) const;
    virtual Result WriteAs(const std::shared_ptr<IResource>& resource, const char* folder, const char* fileName) const;
    virtual Result Write(const std::shared_ptr<IResource>& resource, const char* folder) const;
    // Every resource of each name, in order; succeeds with "%llu items written".
    virtual Result WriteNamed(const std::vector<std::string>& names, const char* folder, bool stopOnError) const;

protected:
    std::vector<std::shared_ptr<IResource>> m_resources;
};
} // namespace OmbrelLive
