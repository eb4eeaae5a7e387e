#pragma once
// A path as the modding code passes it around: normalised ('\' becomes '/', runs of '/' become
// one), kept as UTF-16 and UTF-8. Copies share their text. Text that does not convert gives
// an empty path, which later operations refuse. Equality is exact, letter case included.
#include <memory>
#include <string>
#include <string_view>

namespace Modding
{
class FilePath
{
public:
    FilePath() = default;
    explicit FilePath(std::u16string_view wide);
    explicit FilePath(std::string_view utf8);
    explicit FilePath(const char16_t* wide) : FilePath(std::u16string_view(wide ? wide : u"")) {}
    explicit FilePath(const char* utf8) : FilePath(std::string_view(utf8 ? utf8 : "")) {}

    bool IsEmpty() const { return !m_text; }
    // "" for an empty path.
    const char16_t* GetWide() const;
    const char* GetUtf8() const;
    size_t GetLength() const;

    // Before the last '/', and after it.
    FilePath GetDirectory() const;
    FilePath GetFileName() const;

    bool operator==(const FilePath& other) const;
    bool operator!=(const FilePath& other) const { return !(*this == other); }

    // The path lies in the folder: the folder's text begins it, compared without regard to case,
    // and the match ends at a '/' (so ".../12345" is not a prefix of ".../123456/x").
    static bool IsPrefixOf(const FilePath& folder, const FilePath& path);
    // The file name ends in the extension (which may hold several dots, ".tar.gz"), compared
    // without regard to case; a name that is only the extension does not count.
    static bool HasExtension(const FilePath& path, const char* extension);

private:
    struct Text
    {
        std::u16string wide;
        std::string utf8;
    };
    static FilePath FromNormalized(std::u16string wide);

    std::shared_ptr<const Text> m_text;
};
} // namespace Modding
