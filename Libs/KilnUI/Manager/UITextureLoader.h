#pragma once
// The object that loads UI textures for the manager. Stand-in: only the shut-down call the
// manager makes exists, and the default loader loads nothing; the UI textures work replaces
// both with the real loader interface and the file loader.
namespace KilnUI
{
class IUITextureLoader
{
public:
    virtual ~IUITextureLoader() = default;
    virtual void Shutdown() {}
};

// The loader the manager creates and owns when the application gives none.
class DefaultUITextureLoader final : public IUITextureLoader
{
};
} // namespace KilnUI
