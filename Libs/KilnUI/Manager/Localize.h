#pragma once
// Localized text handed out by the UI manager: a reference-counted text object (deleted when
// its last reference goes) held by a LocalizedString. The base manager does not translate: the
// text is a copy of the argument (wide text converted to UTF-8); the application translates.
#include <cstdint>

namespace Localization
{
class String;
}

namespace KilnUI
{
class LocalizedText
{
public:
    explicit LocalizedText(const char* text);
    virtual ~LocalizedText();
    // Kept for the object's slot layout; they do nothing.
    virtual void Reserved0() {}
    virtual void Reserved1() {}
    virtual void Reserved2() {}
    virtual void Reserved3() {}
    virtual void Reserved4() {}
    virtual void Reserved5() {}
    virtual void Reserved6() {}
    virtual void Reserved7() {}
    virtual const char* GetText() const { return m_pText; }
    // Deletes the object when the count falls below 1.
    virtual void Release();
    virtual void AddRef() { ++m_iRefs; }
    int32_t GetRefCount() const { return m_iRefs; }
    // Arguments in order fill "{1}", "{2}", ... (and "{1_Name}") of the text, as the
    // localization library places them; a boolean goes in as "true" or "false", a whole number
    // without a fraction.
    void AddArgument(const char* text);
    void AddArgument(bool value);
    void AddArgument(double value);

private:
    void Refresh();

    char* m_pText = nullptr;
    int32_t m_iRefs = 1;
    // The untouched text and the arguments so far; made at the first argument.
    Localization::String* m_pFormat = nullptr;
};

class LocalizedString
{
public:
    LocalizedString() = default;
    // Takes over one reference.
    explicit LocalizedString(LocalizedText* text) : m_pText(text) {}
    LocalizedString(const LocalizedString& other);
    LocalizedString& operator=(const LocalizedString& other);
    ~LocalizedString();
    // "" without text.
    const char* GetText() const { return m_pText ? m_pText->GetText() : ""; }
    bool HasText() const { return m_pText != nullptr; }
    // Adds the next argument to the text (nothing without text).
    void AddArgument(const char* text)
    {
        if (m_pText)
            m_pText->AddArgument(text);
    }
    void AddArgument(bool value)
    {
        if (m_pText)
            m_pText->AddArgument(value);
    }
    void AddArgument(double value)
    {
        if (m_pText)
            m_pText->AddArgument(value);
    }

private:
    LocalizedText* m_pText = nullptr;
};

// The base manager's Localize: a copy of the text; null or empty gives no text.
LocalizedString LocalizeCopy(const char* text);
LocalizedString LocalizeCopy(const char16_t* text);
} // namespace KilnUI
