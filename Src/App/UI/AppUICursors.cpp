// The application's cursors: files loaded under ids, and the selection shown by the window.
#include "App/AppUIManager.h"

#include "GameCore/GameCore_Hash.h"
#include "KilnUI/Core/UILog.h"
#include "Platform/Utf.h"
#include "Window/Cursors.h"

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
    return true;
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
