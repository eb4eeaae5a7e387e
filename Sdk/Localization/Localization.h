#pragma once
// The localization library: texts by key from the localization database in the display
// language, falling back to "en_US" unless told not to.
//
// Initialize takes ICU data for the library's formatting; it is accepted and ignored, since
// the system ICU carries its own data (and the product's data file is of another ICU
// version).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Database
{
class IDatabaseConnection1;
}

namespace Localization
{
// A localized text, UTF-16.
class String
{
public:
    String() = default;
    explicit String(std::u16string text) : m_template(text), m_text(std::move(text)) {}

    // Fills the next argument: the first push fills every "{1}" and "{1_AnyName}", the second
    // "{2...}", and so on. Arguments are placed in one pass over the original text, so an
    // argument that itself looks like a placeholder stays as it is. "{n: option format}"
    // (blanks allowed around ':') formats argument n in the current language: "upper",
    // "lower"; for numbers "number" (an optional decimal pattern), "percent", "roman",
    // "spellout", "ordinal". An unknown option, or a number option on a text, gives the
    // argument as it is; a pattern the language rejects gives its default number format.
    String& PushArgument(const char* utf8Text);
    String& PushArgument(int64_t value);
    // A number in the current language's default number format ("1,234.5" in en_US).
    String& PushArgument(double value);
    // Lets the text refer to argument `number` (from 1) as "{name}" too; a name of letters,
    // digits and '_' starting with a letter. Later names of the same text win.
    String& NameArgument(size_t number, const char* name);

    std::string toUTF8() const;
    const char16_t* c_str() const { return m_text.c_str(); }
    size_t length() const { return m_text.size(); }
    bool empty() const { return m_text.empty(); }
    const std::u16string& text() const { return m_text; }

private:
    struct Argument;
    static std::u16string FormatArgument(const Argument& argument, std::u16string_view placeholder);
    void Render();

    // An argument as text; numbers keep their value for the format options.
    struct Argument
    {
        std::u16string text;
        bool isNumber = false;
        double value = 0.0;
    };

    std::u16string m_template;
    std::vector<Argument> m_arguments;
    std::vector<std::pair<std::u16string, size_t>> m_names;
    std::u16string m_text;
};

// Severities of the library's messages.
enum LogSeverity : int32_t
{
    kLogStatus = 0,
    kLogWarning = 1,
    kLogError = 2,
};

class ILocalizationLogger
{
public:
    virtual void LogMessage(const char* message, int32_t severity) = 0;

protected:
    ~ILocalizationLogger() = default;
};

// The table the texts are read from: LocalizedText(Language, Tag, Text).
constexpr const char* kTextTable = "LocalizedText";
constexpr const char* kFallbackLanguage = "en_US";

// Starts the library on the connection (which must outlive Shutdown) in the given language
// ("en_US", logged, when it is not a locale name). False when the connection is null or the
// database has no text table. Starting again replaces the earlier start.
bool Initialize(const void* icuData, size_t icuDataSize, Database::IDatabaseConnection1* connection,
                const char* language, bool noFallback, ILocalizationLogger* logger);
// The text of the key; when there is none, the key itself (and a log line). Empty before
// Initialize or for a null key.
String Lookup(const char* key);
// The language Initialize was given ("" when not started).
std::string GetLanguage();
// The current language's index in the dictionary's languages (-1 before Initialize). The
// languages are the rows of the database's Languages(Locale) table in rowid order; a current
// language that the table lacks (or a database without the table) is added at the end.
int32_t GetCurrentLanguageIndex();
// The language types ("en_US"); "" for an index out of range.
int32_t GetLanguageCount();
std::string GetLanguageType(int32_t index);
// The name of `type` written in `displayType` ("Deutsch" for de_DE in de_DE); empty when
// either is not a locale name.
String GetLanguageDisplayName(const char* type, const char* displayType);

// A language of the dictionary: its type and its collation.
class Language
{
public:
    explicit Language(std::string type) : m_type(std::move(type)) {}
    const char* GetType() const { return m_type.c_str(); }
    // Collation order of two UTF-8 texts (-1, 0, 1); false when the language has no collator.
    bool Compare(const char* a, size_t aLength, const char* b, size_t bLength, int32_t& result) const;

private:
    std::string m_type;
};
// The current language; null before Initialize. Valid until the next Initialize or Shutdown.
const Language* GetCurrentLanguage();
// Renders a bundle text {"TAG":[{"locale":"..","text":".."}, args...]} in the language of that
// index: the database's text of TAG (array values that are not objects are its arguments),
// else the entry whose "locale" is the language, else the first entry with a "text", else
// empty. Anything that is not such a bundle, or an index that is not current, renders empty.
// Logs nothing: callers fall back to Lookup.
String LookupBundle(const char* text, size_t length, int32_t languageIndex);
void Shutdown();

// The cache of texts read through Lookup. After the localization database was rewritten (or
// reopened on a new connection) the dictionary is told so: it drops what it prepared on the
// connection it had and reads the given one from then on (null: no texts until told again).
class StringDictionary
{
public:
    void NotifyDatabaseUpdated(Database::IDatabaseConnection1* connection);
    // A text key: "LOC_" followed by one or more ASCII letters, digits or '_', at most 255
    // bytes in all (the text is read as (pointer, length); NUL bytes make it no key).
    bool IsValidKey(const char* text, size_t length) const;
    // Whether the language of that index (only the current one, 0) has a text for the key,
    // without falling back.
    bool HasKey(const char* key, size_t length, int32_t languageIndex) const;
    // The key's bundle: {"KEY":[{"locale":"..","text":".."}, ...]} with the key's text in each
    // language that has one, for a reader of another language (LookupBundle renders it).
    // Empty for a text that is no key or has no text in any language.
    std::string Bundle(const char* key, size_t length) const;
    // The key's text in the language of that index (falling back as Lookup does); empty for
    // an index out of range.
    String LookupLanguage(const char* key, int32_t languageIndex) const;
    int32_t GetLanguageCount() const { return Localization::GetLanguageCount(); }
    std::string GetLanguageType(int32_t index) const { return Localization::GetLanguageType(index); }
    // The language's name written in itself.
    String GetLanguageDisplayName(int32_t index) const;
    int32_t GetCurrentLanguageIndex() const { return Localization::GetCurrentLanguageIndex(); }
};
// The one dictionary of the process.
StringDictionary* GetStringDictionary();
} // namespace Localization
