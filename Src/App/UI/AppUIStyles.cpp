// The application's UI asset files: colour atlas (watched and reloaded), the display
// language's font style sheet, styles and tutorial overlay.
#include "App/AppUIManager.h"

#include "AppHost/Config.h"
#include "Database/Database.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Core/UILock.h"
#include "KilnUI/Core/UILog.h"
#include "KilnUI/Manager/Colors.h"
#include "Platform/Utf.h"
#include "Types/FastDelegate.h"

#include <string>

namespace App
{
namespace
{
constexpr const char16_t* kFallbackStyleSheet = u"Vlq6_FontStyles_EFIGS.xml";
constexpr const char16_t* kFallbackFont = u"HelveticaNeue.ttf";
constexpr const char16_t* kStylesPath = u"../../Assets/UI/Vlq6_Styles.xml";
constexpr const char16_t* kTutorialOverlayPath = u"../../Assets/UI/Vlq6_TutorialOverlay.xml";

void CopyWide(const char16_t* text, char16_t (&out)[AppUIManager::kFontNameChars])
{
    size_t i = 0;
    for (; text[i] && i + 1 < AppUIManager::kFontNameChars; ++i)
        out[i] = text[i];
    out[i] = 0;
}

// UTF-8 from the database into a name buffer; a long name is cut before the code point that
// would not fit, never inside a surrogate pair.
void CopyName(const char* utf8, char16_t (&out)[AppUIManager::kFontNameChars])
{
    const std::u16string wide = Platform::Utf8ToUtf16(utf8 ? utf8 : "");
    size_t length = wide.size();
    if (length > AppUIManager::kFontNameChars - 1)
    {
        length = AppUIManager::kFontNameChars - 1;
        const char16_t last = wide[length - 1];
        if (last >= 0xD800 && last <= 0xDBFF)
            --length;
    }
    for (size_t i = 0; i < length; ++i)
        out[i] = wide[i];
    out[length] = 0;
}
} // namespace

bool AppUIManager::RedirectAsset(const char16_t* name, char16_t (&path)[kFontNameChars])
{
    const std::string shown = Platform::Utf16ToUtf8(name);
    if (!RedirectFilePath(name, path, kFontNameChars))
    {
        KilnUI::LogUI("UI asset %s: no path\r\n", shown.c_str());
        return false;
    }
    KilnUI::LogUI("UI asset %s -> %s\r\n", shown.c_str(), Platform::Utf16ToUtf8(path).c_str());
    return true;
}

void AppUIManager::SelectFontStyleSheet()
{
    bool chosen = false;
    if (Database::IDatabaseConnection1* connection = GetLocalizationConnection())
    {
        Database::DatabaseQuery* query =
            connection->Prepare("SELECT StyleSheet, DefaultFont from FontStyleSheets where Language = ? LIMIT 1", -1);
        if (query)
        {
            const char* language = m_pOptions ? m_pOptions->GetString(AppHost::Config::SectionId("Language"),
                                                                      AppHost::Config::KeyId("DisplayLanguage"))
                                              : nullptr;
            // Without a language the parameter stays NULL and matches no row.
            if (language)
                query->BindText(1, language);
            if (query->Step())
            {
                CopyName(query->GetColumnText(0), m_StyleSheet);
                CopyName(query->GetColumnText(1), m_DefaultFont);
                chosen = true;
            }
            query->Release();
        }
    }
    if (!chosen)
    {
        CopyWide(kFallbackStyleSheet, m_StyleSheet);
        CopyWide(kFallbackFont, m_DefaultFont);
    }
}

void AppUIManager::LoadFontStyleSheet()
{
    SelectFontStyleSheet();
    KilnUI::TextControl::SetDefaultFont(Platform::Utf16ToUtf8(m_DefaultFont).c_str());
    char16_t path[kFontNameChars];
    if (RedirectAsset(m_StyleSheet, path))
        LoadStyleDoc(path);
}

void AppUIManager::InitializeStyles()
{
    // The framework's core styles and colours stay underneath: layouts use them too.
    KilnUI::KilnUI_UIManager::InitializeStyles();
    char16_t path[kFontNameChars];
    const bool atlasFound = RedirectAsset(kColorAtlasPath, path);
    if (atlasFound)
        LoadColorAtlas(path);
    LoadFontStyleSheet();
    if (RedirectAsset(kStylesPath, path))
        LoadStyleDoc(path);
    if (RedirectAsset(kTutorialOverlayPath, path))
    {
        // The overlay is a layout: the tutorial manager builds it as a context.
        KilnUI::ScopedUILock ui;
        LoadTutorialOverlay(path);
    }
    if (atlasFound)
    {
        RedirectAsset(kColorAtlasPath, m_WatchedAtlas);
        AddFileChangedWatch(m_WatchedAtlas,
                            fastdelegate::MakeDelegate<&AppUIManager::OnColorAtlasChanged, const char16_t*>(this));
    }
}

void AppUIManager::OnColorAtlasChanged(const char16_t* path)
{
    // Read the new atlas aside first: a file caught half-written keeps the colours there are.
    KilnUI::ColorTables fresh;
    fresh.LoadColorAtlas(path, true);
    if (fresh.GetNumColors() == 0 && fresh.GetNumColorSets() == 0)
    {
        KilnUI::LogUI("Colour atlas %s did not load; the colours stay as they were\r\n",
                      Platform::Utf16ToUtf8(path ? path : u"").c_str());
        return;
    }
    flags |= kFlagHotLoad;
    GetColors() = fresh;
    flags &= ~kFlagHotLoad;
}
} // namespace App
