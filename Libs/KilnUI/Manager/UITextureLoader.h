#pragma once
// The object that loads UI textures for the manager's texture table. The application may give
// its own at start-up; otherwise the manager owns a file loader (Textures/UITextureFileLoader.h).
#include <cstddef>

namespace KilnUI
{
class UITextureInfo;

class IUITextureLoader
{
public:
    virtual ~IUITextureLoader() = default;
    // A new record with no reference, or null when the texture cannot be loaded.
    virtual UITextureInfo* Load(const char16_t* path) = 0;
    // Reads the file again when it changed since it was read; the record stays the same object.
    virtual void Reload(UITextureInfo* texture, const char16_t* path) = 0;
    // Releases the texture's renderer resources and its record.
    virtual void Unload(UITextureInfo* texture) = 0;
    // Releases every texture and the loader's storage.
    virtual void Shutdown() = 0;
    // Copies the path through the loader's own mapping into out (size characters).
    virtual void RedirectPath(const char16_t* path, char16_t* out, size_t size) = 0;
};
} // namespace KilnUI
