// Style chains: a style may name further styles, and a loop among them must end.
#include "KilnUI/Core/StyleChain.h"

#include "KilnUI/Core/UILog.h"
#include "KilnUI/Manager/StyleDocs.h"
#include "KilnUI/Manager/UIManager.h"
#include "Platform/Utf.h"
#include "XMLSerialization/Attribute.h"
#include "XMLSerialization/Element.h"

#include <algorithm>
#include <string>
#include <vector>

namespace KilnUI
{
namespace
{
// The styles being applied on this thread, outermost first: a style that names a style of
// this chain again would recurse without end.
std::vector<std::string>& StyleChain()
{
    static thread_local std::vector<std::string> chain;
    return chain;
}

void LogStyleLoop(const StyleDocs& styles, const std::vector<std::string>& chain, const std::string& again)
{
    std::string text;
    for (auto it = std::find(chain.begin(), chain.end(), again); it != chain.end(); ++it)
        text += *it + " -> ";
    text += again;
    if (!styles.FirstTimeForLoop(text))
        return;
    const std::u16string file = styles.GetStyleFile(again.c_str(), again.size());
    LogUI("Style loop in %s: %s; the styles are applied up to the loop\r\n",
          file.empty() ? "(no file)" : Platform::Utf16ToUtf8(file).c_str(), text.c_str());
}

// Keeps the style on the chain while it is applied.
struct StyleInChain
{
    explicit StyleInChain(std::string name) { StyleChain().push_back(std::move(name)); }
    ~StyleInChain() { StyleChain().pop_back(); }
    StyleInChain(const StyleInChain&) = delete;
    StyleInChain& operator=(const StyleInChain&) = delete;
};
} // namespace

void ForEachNamedStyle(const XML::Element& element, size_t maxLength,
                       const std::function<void(const XML::Element&)>& apply)
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    if (!manager)
        return;
    XMLSerialization::Attribute attribute;
    for (bool more = element.FindAttribute(attribute, "Style"); more;)
    {
        const char* name = nullptr;
        uint32_t length = 0;
        XML::Element style;
        if (attribute.GetValueAscii(name, length) && length <= maxLength &&
            manager->GetStyles().GetStyleElement(style, name, length))
        {
            std::string styleName(name, length);
            const std::vector<std::string>& chain = StyleChain();
            if (std::find(chain.begin(), chain.end(), styleName) != chain.end())
                LogStyleLoop(manager->GetStyles(), chain, styleName);
            else
            {
                StyleInChain applying(std::move(styleName));
                apply(style);
            }
        }
        XMLSerialization::Attribute next;
        more = attribute.FindNext(next, "Style");
        attribute = next;
    }
}
} // namespace KilnUI
