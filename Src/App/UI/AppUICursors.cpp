// The application's cursors: files loaded under ids, and the selection shown by the window.
#include "App/AppUIManager.h"

#include "GameCore/GameCore_Hash.h"
#include "Graphics/Renderer.h"
#include "KilnUI/Core/UILog.h"
#include "KilnUI/Manager/CursorImages.h"
#include "Platform/Utf.h"
#include "Texture/Texture.h"
#include "Window/Cursors.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace App
{
namespace
{
std::map<uint32_t, Window::CursorHandle>& CursorTable()
{
    static std::map<uint32_t, Window::CursorHandle> table;
    return table;
}

struct AppCursor
{
    const char16_t* file;
    uint32_t id;
};
constexpr AppCursor kAppCursors[] = {
    {u"../../Assets/UI/Cursors/Pointer.ani", AppUIManager::kCursorNormal},
    {u"../../Assets/UI/Cursors/Waiting.ani", AppUIManager::kCursorWait},
    {u"../../Assets/UI/Cursors/Airbomb.ani", AppUIManager::kCursorRangeAttack},
    // No cursor type names the move cursor: it goes under the hash of its name.
    {u"../../Assets/UI/Cursors/Move.ani", GameCore::MakeHashConstexpr("Move")},
};
} // namespace

bool AppUIManager::LoadUICursor(const char16_t* file, uint32_t id)
{
    auto& table = CursorTable();
    auto found = table.find(id);
    if (found != table.end())
    {
        Window::DestroyCursor(found->second);
        table.erase(found);
        FillCursorEntry(id, nullptr); // the id's framework entry goes with it
    }
    char16_t path[kFontNameChars];
    if (!file || !RedirectFilePath(file, path, kFontNameChars))
        return false;
    Window::CursorHandle cursor = Window::LoadCursorFromFile(path);
    if (!cursor)
    {
        KilnUI::LogUI("Cursor %s did not load\r\n", Platform::Utf16ToUtf8(path).c_str());
        return false;
    }
    table[id] = cursor;
    FillCursorEntry(id, cursor);
    return true;
}

// The framework's entry for the id (a slot of its own, while there are slots): the frames side
// by side in one texture (a null cursor empties the entry), and one frame time for the flip book, the mean of the
// file's frame times, so a cycle lasts as long as the window's.
void AppUIManager::FillCursorEntry(uint32_t id, Window::CursorHandle cursor)
{
    auto slot = std::find(m_CursorSlotIds.begin(), m_CursorSlotIds.end(), id);
    if (slot == m_CursorSlotIds.end())
    {
        if (!cursor || m_CursorSlotIds.size() >= kNumCursorEntries)
            return;
        m_CursorSlotIds.push_back(id);
        m_CursorImages.push_back(std::make_unique<KilnUI::UITextureInfo>());
        slot = m_CursorSlotIds.end() - 1;
    }
    const auto index = static_cast<uint32_t>(slot - m_CursorSlotIds.begin());
    CursorEntry& entry = *GetCursorEntry(index);
    KilnUI::ReleaseCursorImage(entry);
    entry = CursorEntry{};
    Window::CursorFrame first{};
    const uint32_t count = Window::GetCursorFrameCount(cursor);
    if (!Window::GetCursorFrame(cursor, 0, first))
        return;
    const size_t rowBytes = size_t(first.width) * 4;
    std::vector<uint8_t> strip(rowBytes * count * first.height, 0);
    uint64_t totalMilliseconds = 0;
    for (uint32_t frame = 0; frame < count; ++frame)
    {
        Window::CursorFrame each{};
        const uint8_t* pixels = Window::GetCursorFramePixels(cursor, frame);
        // Frames of another size than the first are left clear.
        if (pixels && Window::GetCursorFrame(cursor, frame, each) && each.width == first.width &&
            each.height == first.height)
            for (uint32_t y = 0; y < first.height; ++y)
                std::memcpy(strip.data() + (size_t(y) * count + frame) * rowBytes, pixels + y * rowBytes, rowBytes);
        totalMilliseconds += Window::GetCursorFrameMilliseconds(cursor, frame);
    }
    KilnUI::UITextureInfo& image = *m_CursorImages[index];
    image = KilnUI::UITextureInfo{};
    image.width = first.width * count;
    image.height = first.height;
    constexpr uint32_t kRgba8 = 28;
    if (Texture::CanDescribe(0, kRgba8, image.width, image.height, 1, 1))
    {
        Texture::ImageDesc desc;
        desc.Init(strip.data(), 0, kRgba8, image.width, image.height, 1, 1);
        image.ownHandle = image.drawHandle = Graphics::Renderer::CreateTextureFromImage(desc, "cursor");
    }
    entry.frameWidth = first.width;
    entry.frameHeight = first.height;
    entry.hotspotX = float(first.hotspotX);
    entry.hotspotY = float(first.hotspotY);
    entry.frameCount = count;
    entry.frameTime = Window::IsAnimatedCursor(cursor) ? float(totalMilliseconds) / float(count) / 1000.0f : 0.0f;
    entry.texture = &image;
    entry.animated = Window::IsAnimatedCursor(cursor) && count > 1;
}

void AppUIManager::ReleaseCursorEntries()
{
    for (size_t index = 0; index < m_CursorSlotIds.size(); ++index)
        KilnUI::ReleaseCursorImage(*GetCursorEntry(uint32_t(index)));
    m_CursorSlotIds.clear();
    m_CursorImages.clear();
}

uint32_t AppUIManager::SelectUICursor(uint32_t id)
{
    const uint32_t previous = m_uCursorId;
    auto& table = CursorTable();
    auto found = table.find(id);
    if (found == table.end())
        found = table.find(kCursorNormal);
    if (found == table.end())
        return previous;
    Window::SetClassCursor(m_hWindow, found->second);
    // Client area, mouse move: the default procedure shows the class cursor.
    Window::DefWindowProc(m_hWindow, Window::WM_SETCURSOR, m_hWindow, 0x02000001);
    m_uCursorId = id;
    Window::SetCursor(found->second);
    // The world cursor's flip book follows the cursor shown.
    const auto slot = std::find(m_CursorSlotIds.begin(), m_CursorSlotIds.end(), found->first);
    if (slot != m_CursorSlotIds.end())
    {
        SetCurrentCursorIndex(static_cast<uint32_t>(slot - m_CursorSlotIds.begin()));
        Set3DCursorCurrentAnim();
    }
    return previous;
}

void AppUIManager::LoadAppCursors()
{
    for (const AppCursor& cursor : kAppCursors)
        LoadUICursor(cursor.file, cursor.id);
    SelectUICursor(kCursorNormal);
    KilnUI::LogUI("UI cursor selected: %08X\r\n", m_uCursorId);
}

void AppUIManager::DestroyUICursors()
{
    auto& table = CursorTable();
    for (auto& entry : table)
        Window::DestroyCursor(entry.second);
    table.clear();
}
} // namespace App
