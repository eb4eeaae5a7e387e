/*
 * Splits and builds texts that name a file by mod id and path, keeping the full text beside its
 * two parts.
 */
#include "Modding/ModFileReference.h"

namespace Modding
{
ModFileReference ModFileReference::Parse(const char* text)
{
    ModFileReference reference;
    if (!text || !*text)
        return reference;
    const std::string input = text;
    if (input[0] == '{')
    {
        const size_t close = input.find('}');
        if (close == std::string::npos)
            return reference;
        reference.m_text = input;
        // For "{abc}ui/a.xml" the brace closes at index 4, giving the id "abc" and the path
        // "ui/a.xml".
        reference.m_modId = input.substr(1, close - 1);
        reference.m_path = input.substr(close + 1);
        return reference;
    }
    reference.m_text = input;
    reference.m_path = input;
    return reference;
}

ModFileReference ModFileReference::Make(const char* modId, const FilePath& path)
{
    ModFileReference reference;
    reference.m_modId = modId ? modId : "";
    reference.m_path = path.GetUtf8();
    // IsEmpty looks at the text alone, so a half-filled reference reports empty though its one
    // part stays readable.
    if (!reference.m_modId.empty() && !reference.m_path.empty())
        reference.m_text = "{" + reference.m_modId + "}" + reference.m_path;
    return reference;
}
} // namespace Modding
