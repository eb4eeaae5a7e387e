// A UI manager that reads "../../Assets/" names from a chosen folder, so tests and benchmarks
// can load the shipped layouts (or their own) without an installed game.
#pragma once

#include "KilnUI/Manager/UIManager.h"

#include <string>
#include <utility>

namespace AppTest
{
class AssetFolderUIManager : public KilnUI::KilnUI_UIManager
{
public:
    explicit AssetFolderUIManager(std::string root) : m_root(std::move(root))
    {
        const std::u16string text(m_root.begin(), m_root.end());
        AddContentRoot(text.c_str());
    }
    bool RedirectFilePath(const char16_t* name, char16_t* out, size_t size) override
    {
        std::u16string text(name ? name : u"");
        const std::u16string prefix = u"../../Assets/";
        if (text.rfind(prefix, 0) == 0)
            text = std::u16string(m_root.begin(), m_root.end()) + u"/" + text.substr(prefix.size());
        return KilnUI_UIManager::RedirectFilePath(text.c_str(), out, size);
    }

private:
    std::string m_root;
};
} // namespace AppTest
