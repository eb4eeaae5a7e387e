// The UI manager's side of contexts: the factory's context and its allowance, the depth of
// contexts built inside one another, file-name redirection and the folders contexts may read from, the UI
// cursor, script threads and screen positions.
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Manager/TreeWalks.h"

#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Core/UILog.h"
#include "LuaSystem/LuaScriptSystem.h"
#include "LuaSystem/LuaThread.h"
#include "Platform/FileOps.h"
#include "Platform/Utf.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace KilnUI
{
namespace
{
// The context blocks tests still allow (-1: no limit): with none left every context class's
// factory gives none, as when the block allocator has no memory.
std::atomic<int32_t> g_blocksAvailable{-1};
constexpr size_t kPathChars = 260;

// The absolute, lexically normalised form ('/' separators, no "." or ".." segments).
std::u16string Normalise(const char16_t* path)
{
    // A null path counts as empty. An empty path, or one GetFullPath fails on, gives an empty
    // string, which both Add functions ignore.
    std::u16string text(path ? path : u"");
    for (char16_t& c : text)
        if (c == u'\\')
            c = u'/';
    char16_t full[kPathChars * 4] = {};
    if (text.empty() || !Platform::GetFullPath(text.c_str(), full, sizeof(full) / sizeof(full[0])))
        return std::u16string();
    std::u16string result(full);
    for (char16_t& c : result)
        if (c == u'\\')
            c = u'/';
    // GetFullPath may keep ".." segments: fold them here.
    std::vector<std::u16string> parts;
    size_t start = 0;
    // A full path of "C:/Game/./Data/../Mods/" comes out as "/C:/Game/Mods": "." and empty parts
    // are skipped, and ".." removes "Data". At the end of the text `start` becomes size + 1, which
    // ends the loop.
    while (start <= result.size())
    {
        size_t end = result.find(u'/', start);
        if (end == std::u16string::npos)
            end = result.size();
        std::u16string part = result.substr(start, end - start);
        if (part == u"..")
        {
            // With nothing left to remove, ".." is dropped, so the result cannot climb above the
            // top.
            if (!parts.empty())
                parts.pop_back();
        }
        else if (!part.empty() && part != u".")
            parts.push_back(part);
        start = end + 1;
    }
    std::u16string out;
    for (const std::u16string& part : parts)
        out += u"/" + part;
    return out.empty() ? u"/" : out;
}
} // namespace

// Takes one block from the allowance without a lock. With 2 left the exchange stores 1; if another
// thread changed the count first, `available` is reloaded and tested again, so the count cannot
// drop below zero. At -1 the loop ends at once and nothing is counted.
bool KilnUI_UIManager::TakeContextAllowance()
{
    int32_t available = g_blocksAvailable.load();
    do
    {
        if (available == 0)
            return false;
    } while (available > 0 && !g_blocksAvailable.compare_exchange_weak(available, available - 1));
    return true;
}

void KilnUI_UIManager::ReturnContextAllowance()
{
    // A limited count goes up by one, even from 0; the no-limit value -1 must stay as it is, since
    // adding one would turn it into "none left".
    int32_t available = g_blocksAvailable.load();
    while (available >= 0 && !g_blocksAvailable.compare_exchange_weak(available, available + 1))
    {
    }
}

void KilnUI_UIManager::SetContextBlockCapacity(int32_t blocks)
{
    // Every negative capacity is stored as -1, the one value that stands for no limit.
    g_blocksAvailable = blocks < 0 ? -1 : blocks;
}

int32_t KilnUI_UIManager::GetContextBlocksAvailable()
{
    return g_blocksAvailable.load();
}
ContextBase* KilnUI_UIManager::CreateContextBlock()
{
    return ContextBase::Create();
}

bool KilnUI_UIManager::MayBuildContext()
{
    // Only tests the depth; the counting is done by ContextBuildScope, which has to stay alive
    // while the context is built for nested builds to see it.
    if (m_iContextDepth < kMaxContextDepth)
        return true;
    LogUI("Context refused: contexts nested more than %d levels deep\r\n", kMaxContextDepth);
    return false;
}

KilnUI_UIManager::ContextBuildScope::ContextBuildScope(KilnUI_UIManager* manager) : m_pManager(manager)
{
    if (m_pManager)
    {
        // The lock covers just the change of the counter, not the build that follows. A null
        // manager makes the whole scope do nothing.
        m_pManager->GetLock();
        ++m_pManager->m_iContextDepth;
        m_pManager->ReleaseLock();
    }
}

KilnUI_UIManager::ContextBuildScope::~ContextBuildScope()
{
    if (m_pManager)
    {
        m_pManager->GetLock();
        --m_pManager->m_iContextDepth;
        m_pManager->ReleaseLock();
    }
}

bool KilnUI_UIManager::RedirectFilePath(const char16_t* name, char16_t* out, size_t size)
{
    if (!name || !out || size == 0)
        return false;
    size_t length = 0;
    while (name[length])
        ++length;
    // The terminator needs a place too: a size of 260 takes at most 259 characters. A longer name
    // is not cut short but leaves an empty string and returns false.
    if (length >= size)
    {
        out[0] = 0;
        return false;
    }
    // The name is passed on unchanged, terminator included.
    std::memcpy(out, name, (length + 1) * sizeof(char16_t));
    return true;
}

void KilnUI_UIManager::AddContentRoot(const char16_t* folder)
{
    std::u16string root = Normalise(folder);
    if (!root.empty())
        m_ContentRoots.push_back(root);
}

void KilnUI_UIManager::ClearContentRoots()
{
    m_ContentRoots.clear();
}

bool KilnUI_UIManager::IsInsideContentRoots(const char16_t* path) const
{
    const std::u16string full = Normalise(path);
    if (full.empty())
        return false;
    auto inside = [&full](const std::u16string& root) {
        if (root == u"/")
            return true;
        // The character after the root must be a separator: with root "/a/Assets", "/a/Assets/x"
        // is inside but "/a/Assets2/x" is not. The root folder itself does not count as inside.
        // Root "/" is handled above because its separator is already part of the root.
        return full.size() > root.size() && full.compare(0, root.size(), root) == 0 && full[root.size()] == u'/';
    };
    // The default folder applies only while no root is registered; the first AddContentRoot
    // replaces it and ClearContentRoots brings it back.
    if (m_ContentRoots.empty())
        return inside(Normalise(u"../../Assets"));
    for (const std::u16string& root : m_ContentRoots)
        if (inside(root))
            return true;
    return false;
}

void KilnUI_UIManager::AddModRoot(const char16_t* folder)
{
    std::u16string root = Normalise(folder);
    // The modding object may be made again: its folders are then already known.
    if (!root.empty() && std::find(m_ModRoots.begin(), m_ModRoots.end(), root) == m_ModRoots.end())
        m_ModRoots.push_back(root);
}

bool KilnUI_UIManager::IsInsideModRoots(const char16_t* path) const
{
    const std::u16string full = Normalise(path);
    // Same prefix rule as for the content roots, but without a default folder: with no mod roots,
    // no path is inside.
    for (const std::u16string& root : m_ModRoots)
        if (root == u"/" ||
            (full.size() > root.size() && full.compare(0, root.size(), root) == 0 && full[root.size()] == u'/'))
            return true;
    return false;
}

int32_t KilnUI_UIManager::SetUICursor(int32_t cursor)
{
    // The old value is returned so that a caller can put it back later.
    const int32_t previous = m_cursor;
    m_cursor = cursor;
    return previous;
}

LuaSystem::LuaThread* KilnUI_UIManager::CreateContextThread()
{
    LuaSystem::LuaScriptSystem* system = LuaSystem::LuaScriptSystem::Get();
    // Without a script system there is no thread, and the caller gets null.
    return system ? system->CreateContext(2) : nullptr;
}

ZhqVector2 KilnUI_UIManager::GetPositionRelativeToScreen(const ControlBase* control) const
{
    ScreenPositionVisitor visitor;
    TreeWalks::WalkParents(control, visitor);
    return visitor.position;
}
} // namespace KilnUI
