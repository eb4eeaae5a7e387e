#pragma once
// The application's localized text behind KilnUI::LocalizedString: a string of the
// localization layer that takes arguments and renders to UTF-8 on request.
#include "KilnUI/Manager/Localize.h"
#include "Localization/Localization.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace App
{
class AppLocalizedString final : public KilnUI::LocalizedText
{
public:
    AppLocalizedString() : KilnUI::LocalizedText("") {}
    explicit AppLocalizedString(Localization::String text) : KilnUI::LocalizedText(""), m_String(std::move(text)) {}

    // Each fills the text's next argument; a null text is ignored (false).
    bool AddArgument(const char* text, size_t length);
    bool AddArgument(const char* text);
    bool AddArgument(int32_t value);
    bool AddArgument(int64_t value);
    bool AddArgument(double value);
    bool AddArgument(float value);
    // The UTF-8 text with the arguments placed; valid until the next argument.
    const char* GetText() const override;

private:
    Localization::String m_String;
    mutable std::string m_Utf8;
};
} // namespace App
