/*
 * Serves UI textures from two sources and remembers, by texture id, which of them answered.
 * Loading tries the loose files and then the packages; releasing looks the id up again so the call
 * reaches the same source. An id with no entry is ignored on release.
 */
#include "App/AppUITextureProvider.h"

#include "App/Vlq6App.h"

namespace App
{
AppUITextureProvider* AppUITextureProvider::Get()
{
    static AppUITextureProvider provider;
    return &provider;
}

AppUITextureProvider::AppUITextureProvider()
{
    m_sources.max_load_factor(1.0f);
}

KilnUI::TextureSource* AppUITextureProvider::SourceOf(uint32_t id)
{
    auto found = m_sources.find(id);
    return found != m_sources.end() ? found->second : nullptr;
}

int32_t AppUITextureProvider::GetSourceOf(uint32_t id) const
{
    auto found = m_sources.find(id);
    if (found == m_sources.end())
        return 0;
    return found->second == &m_loose ? 1 : 2;
}

uint32_t AppUITextureProvider::GetTexture(const char16_t* path)
{
    KilnUI::TextureSource* source = &m_loose;
    uint32_t id = m_loose.GetTexture(path);
    if (id == 0)
    {
        source = &m_package;
        id = m_package.GetTexture(path);
    }
    // Zero means neither source had the texture and is never entered in the map.
    if (id != 0)
        m_sources[id] = source;
    return id;
}

void AppUITextureProvider::ReleaseTexture(uint32_t id)
{
    // The entry stays after a plain release, so a later release of the same id still finds its
    // source.
    if (KilnUI::TextureSource* source = SourceOf(id))
        source->ReleaseTexture(id, false);
}

void AppUITextureProvider::ReleaseAndUnloadTexture(uint32_t id)
{
    if (KilnUI::TextureSource* source = SourceOf(id))
    {
        source->ReleaseTexture(id, true);
        m_sources.erase(id);
    }
}

void AppUITextureProvider::Clear()
{
    // The map points into both sources, so it is emptied along with them.
    m_sources.clear();
    m_loose.Clear();
    m_package.Clear();
}

bool AppUITextureProvider::IsTextureStreaming(uint32_t)
{
    return false;
}

bool AppUITextureProvider::RenderOn()
{
    m_loose.CheckFiles();
    Vlq6App* app = Vlq6App::Get();
    return app != nullptr ? app->SetRenderingSuspended(false) : false;
}

bool AppUITextureProvider::RenderOff()
{
    Vlq6App* app = Vlq6App::Get();
    return app != nullptr ? app->SetRenderingSuspended(true) : false;
}
} // namespace App
