#include "Platform/Module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include "Platform/OsPath.h"

namespace Platform
{
namespace
{

const std::string& ExecutableFolder()
{
    static const std::string folder = [] {
        char buffer[4096];
        const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
        if (n <= 0)
            return std::string();
        std::string path(buffer, static_cast<size_t>(n));
        const size_t slash = path.rfind('/');
        return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    }();
    return folder;
}

// '\' becomes '/', a trailing ".dll" (any case) becomes ".so".
std::string ModuleFileName(const char* name)
{
    std::string file(name);
    for (char& c : file)
        if (c == '\\')
            c = '/';
    if (file.size() >= 4)
    {
        const char* ext = file.c_str() + file.size() - 4;
        if (ext[0] == '.' && (ext[1] | 0x20) == 'd' && (ext[2] | 0x20) == 'l' && (ext[3] | 0x20) == 'l')
            file.replace(file.size() - 4, 4, ".so");
    }
    return file;
}

void* OpenModule(const char* name, int flags)
{
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    const std::string file = ModuleFileName(name);
    if (file.find('/') == std::string::npos)
    {
        const std::string& folder = ExecutableFolder();
        if (!folder.empty())
        {
            const std::string besideExe = folder + file;
            if (::access(besideExe.c_str(), F_OK) == 0)
                return ::dlopen(besideExe.c_str(), flags);
        }
    }
    return ::dlopen(file.c_str(), flags);
}

} // namespace

ModuleHandle LoadLibraryA(const char* name)
{
    return OpenModule(name, RTLD_NOW | RTLD_LOCAL);
}

ModuleHandle LoadLibraryW(const char16_t* name)
{
    const OsPath path(name);
    if (!path.IsValid())
        return nullptr;
    return OpenModule(path.Get(), RTLD_NOW | RTLD_LOCAL);
}

ModuleHandle GetModuleHandleA(const char* name)
{
    void* handle = name == nullptr ? ::dlopen(nullptr, RTLD_NOW) : OpenModule(name, RTLD_NOW | RTLD_NOLOAD);
    // The Windows call adds no reference, so give back the one dlopen just took.
    if (handle != nullptr)
        ::dlclose(handle);
    return handle;
}

void* GetProcAddress(ModuleHandle module, const char* name)
{
    if (module == nullptr || name == nullptr)
        return nullptr;
    return ::dlsym(module, name);
}

bool FreeLibrary(ModuleHandle module)
{
    return module != nullptr && ::dlclose(module) == 0;
}

} // namespace Platform
