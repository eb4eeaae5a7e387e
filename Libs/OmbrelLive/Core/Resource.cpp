#include "OmbrelLive/Core/Resource.h"

#include "OmbrelLive/Core/Compress/ICompress.h"
#include "OmbrelLive/Core/File.h"

#include <cstring>

namespace OmbrelLive
{
namespace
{
bool SameName(const IResource& resource, const char* name)
{
    const char* own = resource.GetName();
    return own && name && std::strcmp(own, name) == 0;
}

// File names come from resource data: a separator or a dot name would leave the folder.
bool IsPlainFileName(const char* fileName)
{
    return fileName && *fileName && std::strcmp(fileName, ".") != 0 && std::strcmp(fileName, "..") != 0 &&
           !std::strpbrk(fileName, "/\\");
}

Result EmptyResource()
{
    return Result::Format("Empty Resource");
}
} // namespace

std::shared_ptr<IResource> ResourceSet::Get(const char* name) const
{
    for (const auto& resource : m_resources)
        if (resource && SameName(*resource, name))
            return resource;
    return {};
}

bool ResourceSet::Has(const char* name) const
{
    return Get(name) != nullptr;
}

Result ResourceSet::Extract(const std::shared_ptr<IResource>& resource, std::vector<uint8_t>& bytes) const
{
    if (!resource || resource->GetStoredSize() == 0 || !resource->GetData())
        return EmptyResource();
    if (resource->IsCompressed())
        return ICompress::Create(ICompress::kZlib)
            ->UncompressSized(bytes, resource->GetData(), resource->GetStoredSize(), resource->GetSize());
    bytes.assign(resource->GetData(), resource->GetData() + resource->GetStoredSize());
    return Result::kOK;
}

Result ResourceSet::WriteAs(const std::shared_ptr<IResource>& resource, const char* folder, const char* fileName) const
{
    if (!resource)
        return EmptyResource();
    if (!IsPlainFileName(fileName))
        return Result::Format("Invalid resource file name");
    std::vector<uint8_t> bytes;
    const Result extracted = Extract(resource, bytes);
    if (!extracted.ok)
        return extracted;
    const std::string path = std::string(folder ? folder : "") + "/" + fileName;
    return File::WriteVector(path.c_str(), bytes);
}

Result ResourceSet::Write(const std::shared_ptr<IResource>& resource, const char* folder) const
{
    if (!resource)
        return EmptyResource();
    return WriteAs(resource, folder, resource->GetFileName());
}

Result ResourceSet::WriteAll(const char* folder) const
{
    for (const auto& resource : m_resources)
    {
        const Result result = WriteAs(resource, folder, resource ? resource->GetFileName() : nullptr);
        if (!result.ok)
            return result;
    }
    return Result::kOK;
}

Result ResourceSet::WriteNamed(const std::vector<std::string>& names, const char* folder, bool stopOnError) const
{
    unsigned long long written = 0;
    for (const std::string& name : names)
        for (const auto& resource : m_resources)
        {
            if (!resource || !SameName(*resource, name.c_str()))
                continue;
            const Result result = Write(resource, folder);
            if (result.ok)
                ++written;
            else if (stopOnError)
                return result;
        }
    return Result::FormatSuccess("%llu items written", written);
}
} // namespace OmbrelLive
