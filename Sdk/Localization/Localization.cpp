/*
 * Turns text tags into texts of the chosen language, read from a database, and fills their
 * placeholders with arguments, formatted through ICU where asked. A single State behind one mutex
 * holds the prepared query, the languages and the current choice, shared by the free functions and
 * StringDictionary. Initialize must succeed first; until then lookups return an empty String. A
 * lookup hands the found text to a String, which renders it anew after each pushed argument.
 * Number and letter-case formatting asks for the current language and so takes the same mutex,
 * which means it must run with the lock free.
 */
#include "Localization/Localization.h"

#include "Database/Database.h"

#include <unicode/coll.h>
#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/rbnf.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include "rapidjson/document.h"
#include "rapidjson/stringbuffer.h"
#include "rapidjson/writer.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace Localization
{
namespace
{
// The query is owned here and released by ShutdownLocked or NotifyDatabaseUpdated; the connection
// and logger are borrowed and must outlive their use. An empty language marks the module as not
// started.
struct State
{
    std::mutex lock;
    Database::IDatabaseConnection1* connection = nullptr;
    Database::DatabaseQuery* query = nullptr;
    ILocalizationLogger* logger = nullptr;
    std::string language;
    bool noFallback = false;
    std::vector<std::string> languages;
    int32_t currentIndex = -1;
    std::unique_ptr<Language> current;
};

State& GetState()
{
    static State state;
    return state;
}

// Callers hold the lock while the logger runs, so a logger must not call back into functions here
// that take it, such as GetLanguage.
void Log(State& state, const std::string& line, int32_t severity)
{
    if (state.logger)
        state.logger->LogMessage(line.c_str(), severity);
}

// UTF-8 from the database to UTF-16 through ICU; invalid bytes become U+FFFD.
std::u16string FromUtf8(const char* text)
{
    std::u16string out;
    if (!text)
        return out;
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    // First pass with no buffer, just to learn the length: "Zoë" is 4 bytes and gives 3 units. ICU
    // reports U_BUFFER_OVERFLOW_ERROR here as the normal outcome, so that one is no failure.
    u_strFromUTF8WithSub(nullptr, 0, &length, text, -1, 0xFFFD, nullptr, &error);
    if (error != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(error))
        return out;
    out.resize(static_cast<size_t>(length));
    // Has to be cleared, as ICU functions do nothing when handed an error code that already holds
    // a failure.
    error = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), length + 1, &length, text, -1, 0xFFFD, nullptr, &error);
    if (U_FAILURE(error))
        out.clear();
    return out;
}

// A locale name as the databases use them: a 2- or 3-letter lower-case language, then
// optional script, region or variant parts of 2 to 8 letters or digits ("en_US",
// "zh_Hans_CN", "es-419").
bool IsLocaleName(const char* language)
{
    if (!language)
        return false;
    const std::string name(language);
    if (name.size() > 32)
        return false;
    size_t i = 0;
    while (i < name.size() && name[i] >= 'a' && name[i] <= 'z')
        ++i;
    // The loop stops at the first other character: "en_US" gives 2 and passes, "English" gives 0
    // and "english" 7, and both are refused.
    if (i < 2 || i > 3)
        return false;
    while (i < name.size())
    {
        if (name[i] != '_' && name[i] != '-')
            return false;
        size_t start = ++i;
        while (i < name.size() && std::isalnum(static_cast<unsigned char>(name[i])))
            ++i;
        if (i - start < 2 || i - start > 8)
            return false;
    }
    return true;
}

// Caller holds the lock.
bool Find(State& state, const char* key, const std::string& language, std::u16string& out)
{
    // The query must not be null; callers check that first. One prepared statement serves each
    // lookup, so it is reset before binding and again after reading, which leaves it ready for the
    // next key.
    Database::DatabaseQuery* query = state.query;
    query->Reset();
    // Parameter 1 is the tag and 2 the language, in the order of the question marks in the SQL
    // text. A failed bind looks the same to the caller as a missing row.
    if (!query->BindText(1, key) || !query->BindText(2, language.c_str()))
        return false;
    bool found = false;
    if (query->Step())
    {
        out = FromUtf8(query->GetColumnText(0));
        found = true;
    }
    query->Reset();
    return found;
}

// Caller holds the lock.
void ShutdownLocked(State& state)
{
    if (state.query)
        state.query->Release();
    state.query = nullptr;
    state.connection = nullptr;
    state.logger = nullptr;
    state.language.clear();
    state.languages.clear();
    state.currentIndex = -1;
    state.current.reset();
}

// Caller holds the lock: the Languages rows in rowid order, then the current language when
// they lack it.
void ReadLanguages(State& state)
{
    state.languages.clear();
    if (Database::DatabaseQuery* query = state.connection->Prepare("SELECT Locale FROM Languages ORDER BY rowid"))
    {
        while (query->Step())
            if (const char* type = query->GetColumnText(0))
                state.languages.emplace_back(type);
        query->Release();
    }
    const auto found = std::find(state.languages.begin(), state.languages.end(), state.language);
    // With en_US and fr_FR in the table and de_DE current, de_DE is appended and gets index 2. The
    // search is repeated below because push_back may have moved the elements and made the first
    // iterator invalid.
    if (found == state.languages.end())
        state.languages.push_back(state.language);
    state.currentIndex = static_cast<int32_t>(
        std::find(state.languages.begin(), state.languages.end(), state.language) - state.languages.begin());
    state.current = std::make_unique<Language>(state.language);
}

// Takes the lock through GetLanguage, so it must not be called while the lock is held. Before a
// start the fallback language is used.
icu::Locale CurrentLocale()
{
    const std::string language = GetLanguage();
    return icu::Locale(language.empty() ? kFallbackLanguage : language.c_str());
}

std::u16string FromUnicode(const icu::UnicodeString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.getBuffer()), static_cast<size_t>(text.length()));
}

enum class NumberStyle
{
    kDefault,
    kPattern,
    kPercent,
    kRoman,
    kSpellout,
    kOrdinal,
};

// The number in the current language; an empty text when ICU has no formatter for it.
std::u16string FormatNumber(double value, NumberStyle style, std::u16string_view pattern)
{
    UErrorCode error = U_ZERO_ERROR;
    const icu::Locale locale = CurrentLocale();
    std::unique_ptr<icu::NumberFormat> format;
    switch (style)
    {
    case NumberStyle::kDefault:
    case NumberStyle::kPattern:
        format.reset(icu::NumberFormat::createInstance(locale, error));
        if (style == NumberStyle::kPattern && U_SUCCESS(error))
            if (auto* decimal = dynamic_cast<icu::DecimalFormat*>(format.get()))
            {
                // A separate error code, so that a bad pattern leaves the outer one untouched and
                // the number appears in the language's default format instead of not at all.
                UErrorCode patternError = U_ZERO_ERROR;
                decimal->applyPattern(icu::UnicodeString(pattern.data(), static_cast<int32_t>(pattern.size())),
                                      patternError);
                if (U_FAILURE(patternError))
                    format.reset(icu::NumberFormat::createInstance(locale, error));
            }
        break;
    case NumberStyle::kPercent:
        format.reset(icu::NumberFormat::createPercentInstance(locale, error));
        break;
    case NumberStyle::kRoman:
    {
        // These rules describe number systems and not a language, hence the root locale; 14 gives
        // "XIV". The pointer is handed to format before the error check, so the object is freed on
        // failure too.
        auto* rules = new icu::RuleBasedNumberFormat(icu::URBNF_NUMBERING_SYSTEM, icu::Locale::getRoot(), error);
        format.reset(rules);
        if (U_SUCCESS(error))
            rules->setDefaultRuleSet(u"%roman-upper", error);
        break;
    }
    case NumberStyle::kSpellout:
        format.reset(new icu::RuleBasedNumberFormat(icu::URBNF_SPELLOUT, locale, error));
        break;
    case NumberStyle::kOrdinal:
        format.reset(new icu::RuleBasedNumberFormat(icu::URBNF_ORDINAL, locale, error));
        break;
    }
    if (U_FAILURE(error) || !format)
        return {};
    icu::UnicodeString formatted;
    format->format(value, formatted);
    return FromUnicode(formatted);
}

std::u16string_view Trim(std::u16string_view text)
{
    while (!text.empty() && text.front() == u' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == u' ')
        text.remove_suffix(1);
    return text;
}
} // namespace

// Arguments are numbered by push order from 1, so the first one fills "{1}".
String& String::PushArgument(const char* utf8Text)
{
    m_arguments.push_back(Argument{FromUtf8(utf8Text)});
    Render();
    return *this;
}

// Keeps the value beside its text, so that a placeholder with an option can format it again in
// another style. In en_US, 1234.5 is shown as "1,234.5".
String& String::PushArgument(double value)
{
    m_arguments.push_back(Argument{FormatNumber(value, NumberStyle::kDefault, {}), true, value});
    Render();
    return *this;
}

// Ties a name to an argument number for "{Name}" placeholders. A name that does not start with an
// ASCII letter, or holds anything but letters, digits and '_', is ignored without notice. The
// number is checked in Render, so a name may be set before its argument is pushed.
String& String::NameArgument(size_t number, const char* name)
{
    if (!name || !((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return *this;
    for (const char* c = name; *c; ++c)
        if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '_')
            return *this;
    m_names.emplace_back(FromUtf8(name), number);
    Render();
    return *this;
}

// Plain digits with no grouping: 1234567 stays "1234567", while "{1: number}" gives "1,234,567" in
// en_US. The digits are exact for the whole range; the double kept for the styles may round beyond
// 2^53.
String& String::PushArgument(int64_t value)
{
    const std::string digits = std::to_string(value);
    m_arguments.push_back(Argument{std::u16string(digits.begin(), digits.end()), true, static_cast<double>(value)});
    Render();
    return *this;
}

// Takes the part after the colon. For " number #,##0.0" the leading letters give the option
// "number" and the rest the pattern "#,##0.0", so 1234 is shown as "1,234.0" in en_US. An unknown
// option, or a number style on a text argument, gives the argument's plain text.
std::u16string String::FormatArgument(const Argument& argument, std::u16string_view placeholder)
{
    placeholder = Trim(placeholder);
    size_t letters = 0;
    while (letters < placeholder.size() && ((placeholder[letters] >= u'a' && placeholder[letters] <= u'z') ||
                                            (placeholder[letters] >= u'A' && placeholder[letters] <= u'Z')))
        ++letters;
    const std::u16string_view option = placeholder.substr(0, letters);
    const std::u16string_view pattern = Trim(placeholder.substr(letters));
    if (option == u"upper" || option == u"lower")
    {
        icu::UnicodeString text(argument.text.data(), static_cast<int32_t>(argument.text.size()));
        if (option == u"upper")
            text.toUpper(CurrentLocale());
        else
            text.toLower(CurrentLocale());
        return FromUnicode(text);
    }
    constexpr std::pair<std::u16string_view, NumberStyle> kStyles[] = {
        {u"number", NumberStyle::kDefault},    {u"percent", NumberStyle::kPercent}, {u"roman", NumberStyle::kRoman},
        {u"spellout", NumberStyle::kSpellout}, {u"ordinal", NumberStyle::kOrdinal},
    };
    for (const auto& [name, style] : kStyles)
        if (option == name && argument.isNumber)
        {
            const NumberStyle chosen =
                style == NumberStyle::kDefault && !pattern.empty() ? NumberStyle::kPattern : style;
            std::u16string formatted = FormatNumber(argument.value, chosen, pattern);
            return formatted.empty() ? argument.text : formatted;
        }
    return argument.text;
}

// Builds the shown text from the untouched template each time, so a placeholder whose argument
// comes later can still be filled: "{1} of {2}" reads "3 of {2}" after the first push of 3.
// Inserted text goes straight to the output and is not searched for placeholders.
void String::Render()
{
    std::u16string out;
    out.reserve(m_template.size());
    size_t i = 0;
    while (i < m_template.size())
    {
        const char16_t c = m_template[i];
        if (c == u'{')
        {
            // "{n}" or "{n_Name}" with n a decimal argument number from 1.
            size_t j = i + 1;
            size_t number = 0;
            // The bound keeps the number from overflowing: it stops growing once it reaches 1000.
            // "{12345}" stops before the 5, finds no closing brace there and stays as written.
            while (j < m_template.size() && m_template[j] >= u'0' && m_template[j] <= u'9' && number < 1000)
                number = number * 10 + size_t(m_template[j++] - u'0');
            const bool hasNumber = j > i + 1;
            if (hasNumber && j < m_template.size() && m_template[j] == u'_')
                while (j < m_template.size() && m_template[j] != u'}' && m_template[j] != u'{')
                    ++j;
            // The name after '_' plays no part, so "{1_City}" equals "{1}". "{0}" and numbers
            // beyond the last argument fall through and are copied as text.
            if (hasNumber && j < m_template.size() && m_template[j] == u'}' && number >= 1 &&
                number <= m_arguments.size())
            {
                out += m_arguments[number - 1].text;
                i = j + 1;
                continue;
            }
            // "{n: option format}".
            size_t k = j;
            while (k < m_template.size() && m_template[k] == u' ')
                ++k;
            if (hasNumber && k < m_template.size() && m_template[k] == u':' && number >= 1 &&
                number <= m_arguments.size())
            {
                const size_t close = m_template.find(u'}', k);
                if (close != std::u16string::npos)
                {
                    out += FormatArgument(m_arguments[number - 1],
                                          std::u16string_view(m_template.data() + k + 1, close - k - 1));
                    i = close + 1;
                    continue;
                }
            }
            // "{Name}" of a named argument; the newest name wins.
            if (!hasNumber && !m_names.empty())
            {
                const size_t close = m_template.find(u'}', i + 1);
                if (close != std::u16string::npos)
                {
                    const std::u16string_view name(m_template.data() + i + 1, close - i - 1);
                    // A newer name whose argument is not there yet is passed over in favour of an
                    // older one that has its argument.
                    for (auto it = m_names.rbegin(); it != m_names.rend(); ++it)
                        if (it->first == name && it->second >= 1 && it->second <= m_arguments.size())
                        {
                            out += m_arguments[it->second - 1].text;
                            i = close + 1;
                            break;
                        }
                    // The break above leaves just the inner loop. i can equal close + 1 only after
                    // a match, and then the outer loop must go on without copying the brace.
                    if (i == close + 1)
                        continue;
                }
            }
        }
        out += c;
        ++i;
    }
    m_text = std::move(out);
}

std::string String::toUTF8() const
{
    std::string out;
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strToUTF8WithSub(nullptr, 0, &length, m_text.data(), static_cast<int32_t>(m_text.size()), 0xFFFD, nullptr,
                       &error);
    if (error != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(error))
        return out;
    out.resize(static_cast<size_t>(length));
    error = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), length + 1, &length, m_text.data(), static_cast<int32_t>(m_text.size()), 0xFFFD,
                       nullptr, &error);
    if (U_FAILURE(error))
        out.clear();
    return out;
}

// May be called again: the old state is shut down first, so the old query is released even if the
// new start fails. False means a missing connection or an unusable text table; a bad language name
// gives just a warning.
bool Initialize(const void* icuData, size_t icuDataSize, Database::IDatabaseConnection1* connection,
                const char* language, bool noFallback, ILocalizationLogger* logger)
{
    (void)icuData;
    (void)icuDataSize;
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    ShutdownLocked(state);
    state.logger = logger;
    if (!connection)
    {
        Log(state, "Localization: no database connection", kLogError);
        return false;
    }
    // The language comes from a hand-editable options file: a name that is no locale must
    // not stop the program from starting, so it runs in the fallback language instead.
    std::string chosen = language ? language : "";
    if (!IsLocaleName(language))
    {
        Log(state, "Localization: not a language: \"" + chosen + "\"; using " + kFallbackLanguage, kLogWarning);
        chosen = kFallbackLanguage;
    }
    std::string sql = std::string("SELECT Text FROM ") + kTextTable + " WHERE Tag = ? AND Language = ? LIMIT 1";
    state.query = connection->Prepare(sql.c_str());
    if (!state.query)
    {
        Log(state, std::string("Localization: the database has no usable ") + kTextTable + " table", kLogError);
        state.logger = nullptr;
        return false;
    }
    state.connection = connection;
    // Set after the query is ready, as a non-empty language tells the other functions that the
    // module has started. ReadLanguages needs both this and the connection.
    state.language = chosen;
    state.noFallback = noFallback;
    ReadLanguages(state);
    Log(state, "Localization: started in " + state.language, kLogStatus);
    return true;
}

// Tries the current language, then the fallback unless noFallback is set, and at last shows the
// key itself and logs a warning. A null key, or a module without a query, gives an empty String.
String Lookup(const char* key)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!key || !state.query)
        return String();
    std::u16string text;
    if (Find(state, key, state.language, text))
        return String(std::move(text));
    if (!state.noFallback && state.language != kFallbackLanguage && Find(state, key, kFallbackLanguage, text))
        return String(std::move(text));
    Log(state, std::string("Localization: no text for ") + key + " in " + state.language, kLogWarning);
    return String(FromUtf8(key));
}

std::string GetLanguage()
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.language;
}

int32_t GetCurrentLanguageIndex()
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.language.empty() ? -1 : state.currentIndex;
}

// Reads a JSON object with one tag and an array, such as
// {"LOC_CITY":[{"locale":"en_US","text":"City"}]}. If the database knows the tag, its text is used
// and plain strings and integers in the array become arguments; otherwise the text comes from the
// array. Another shape, or an index other than the current one, gives an empty String.
String LookupBundle(const char* text, size_t length, int32_t languageIndex)
{
    if (!text || length == 0)
        return String();
    // The text may come from peers and scripts: iterative parse, validated encoding, and every
    // value's kind tested before it is read.
    rapidjson::Document document;
    document.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(text, length);
    if (document.HasParseError() || !document.IsObject() || document.MemberCount() != 1)
        return String();
    const auto& member = *document.MemberBegin();
    if (!member.name.IsString() || !member.value.IsArray())
        return String();
    const std::string tag(member.name.GetString(), member.name.GetStringLength());
    const auto& entries = member.value;

    State& state = GetState();
    std::unique_lock<std::mutex> guard(state.lock);
    if (state.language.empty() || languageIndex != state.currentIndex)
        return String();
    const std::string language = state.language;
    std::u16string found;
    bool fromDatabase = false;
    if (state.query && !tag.empty())
    {
        fromDatabase = Find(state, tag.c_str(), language, found);
        if (!fromDatabase && !state.noFallback && language != kFallbackLanguage)
            fromDatabase = Find(state, tag.c_str(), kFallbackLanguage, found);
    }
    // Released before arguments are pushed: rendering a placeholder such as "{1: upper}" calls
    // CurrentLocale, which takes this lock and would deadlock. The language was copied above for
    // use after this point.
    guard.unlock();

    if (fromDatabase)
    {
        String rendered(std::move(found));
        for (const auto& value : entries.GetArray())
        {
            // Other kinds are skipped and take no number: in [true,"Rome"], "Rome" becomes
            // argument 1.
            if (value.IsString())
                rendered.PushArgument(std::string(value.GetString(), value.GetStringLength()).c_str());
            else if (value.IsInt64())
                rendered.PushArgument(value.GetInt64());
        }
        return rendered;
    }
    // The entry of the current language, else the first entry with a text.
    const rapidjson::Value* chosen = nullptr;
    for (const auto& value : entries.GetArray())
    {
        if (!value.IsObject())
            continue;
        const auto textMember = value.FindMember("text");
        if (textMember == value.MemberEnd() || !textMember->value.IsString())
            continue;
        const auto localeMember = value.FindMember("locale");
        const bool current = localeMember != value.MemberEnd() && localeMember->value.IsString() &&
                             language == localeMember->value.GetString();
        // With fr_FR current and entries for de_DE and fr_FR, the German text is taken first and
        // then replaced; without a French entry it would stay.
        if (!chosen || current)
            chosen = &textMember->value;
        if (current)
            break;
    }
    if (chosen)
        return String(FromUtf8(std::string(chosen->GetString(), chosen->GetStringLength()).c_str()));
    return String();
}

void Shutdown()
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    ShutdownLocked(state);
}

// Moves to another connection while keeping the language. With null, Lookup returns an empty
// String until a later call brings a connection, though GetLanguage and the old list stay.
// Language indexes can change here, as the list is read again.
void StringDictionary::NotifyDatabaseUpdated(Database::IDatabaseConnection1* connection)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.language.empty())
        return; // not started
    if (state.query)
        state.query->Release();
    state.query = nullptr;
    state.connection = connection;
    if (!connection)
        return;
    const std::string sql = std::string("SELECT Text FROM ") + kTextTable + " WHERE Tag = ? AND Language = ? LIMIT 1";
    state.query = connection->Prepare(sql.c_str());
    if (!state.query)
        Log(state, std::string("Localization: the database has no usable ") + kTextTable + " table", kLogError);
    ReadLanguages(state);
}

bool StringDictionary::IsValidKey(const char* text, size_t length) const
{
    constexpr size_t kPrefix = 4;
    constexpr size_t kMaxKeyBytes = 255;
    // The length is tested before memcmp, which reads 4 bytes. "LOC_" alone is refused, since at
    // least one character must follow.
    if (!text || length <= kPrefix || length > kMaxKeyBytes || std::memcmp(text, "LOC_", kPrefix) != 0)
        return false;
    for (size_t i = kPrefix; i < length; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letter && !(c >= '0' && c <= '9') && c != '_')
            return false;
    }
    return true;
}

// Looks in the current language alone, with no fallback, so it can be false for a key that Lookup
// still finds a text for. Other language indexes give false.
bool StringDictionary::HasKey(const char* key, size_t length, int32_t languageIndex) const
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!key || languageIndex != state.currentIndex || !state.query || state.language.empty())
        return false;
    const std::string text(key, length);
    std::u16string found;
    return Find(state, text.c_str(), state.language, found);
}

// Unlike Lookup it takes any index of the list and logs nothing when the key has no text; the key
// itself is then returned.
String StringDictionary::LookupLanguage(const char* key, int32_t languageIndex) const
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!key || !state.query || languageIndex < 0 || static_cast<size_t>(languageIndex) >= state.languages.size())
        return String();
    const std::string language = state.languages[static_cast<size_t>(languageIndex)];
    std::u16string text;
    if (Find(state, key, language, text))
        return String(std::move(text));
    if (!state.noFallback && language != kFallbackLanguage && Find(state, key, kFallbackLanguage, text))
        return String(std::move(text));
    return String(FromUtf8(key));
}

// Writes JSON in the form LookupBundle reads, with one entry for each listed language that has the
// text. There is no fallback, so a missing translation leaves its language out, and a key with no
// text at all gives an empty string instead of an empty array. The lock is held through the loop
// because each Find uses the same query.
std::string StringDictionary::Bundle(const char* key, size_t length) const
{
    if (!IsValidKey(key, length))
        return {};
    const std::string tag(key, length);
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.query)
        return {};
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key(tag.c_str());
    writer.StartArray();
    bool any = false;
    for (const std::string& language : state.languages)
    {
        std::u16string text;
        if (!Find(state, tag.c_str(), language, text))
            continue;
        const std::string utf8 = String(text).toUTF8();
        writer.StartObject();
        writer.Key("locale");
        writer.String(language.c_str());
        writer.Key("text");
        writer.String(utf8.c_str(), static_cast<rapidjson::SizeType>(utf8.size()));
        writer.EndObject();
        any = true;
    }
    writer.EndArray();
    writer.EndObject();
    return any ? std::string(buffer.GetString(), buffer.GetSize()) : std::string();
}

String StringDictionary::GetLanguageDisplayName(int32_t index) const
{
    const std::string type = GetLanguageType(index);
    // The type is passed twice, so a language is named in itself: de_DE gives "Deutsch
    // (Deutschland)". A bad index gives an empty type, which is refused as a locale name. The
    // qualifier is needed because this member hides the free function.
    return Localization::GetLanguageDisplayName(type.c_str(), type.c_str());
}

int32_t GetLanguageCount()
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    return static_cast<int32_t>(state.languages.size());
}

std::string GetLanguageType(int32_t index)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (index < 0 || static_cast<size_t>(index) >= state.languages.size())
        return {};
    return state.languages[static_cast<size_t>(index)];
}

String GetLanguageDisplayName(const char* type, const char* displayType)
{
    if (!IsLocaleName(type) || !IsLocaleName(displayType))
        return String();
    icu::UnicodeString name;
    icu::Locale(type).getDisplayName(icu::Locale(displayType), name);
    return String(FromUnicode(name));
}

// Compares two UTF-8 texts by the sorting rules of this language. The result is -1, 0 or 1 and is
// written only on success; on false it keeps its old value.
bool Language::Compare(const char* a, size_t aLength, const char* b, size_t bLength, int32_t& result) const
{
    // One collator per language, made on first use (script calls run on one thread at a time,
    // under the script lock; the cache has its own lock all the same).
    static std::mutex lock;
    static auto* collators = new std::vector<std::pair<std::string, std::unique_ptr<icu::Collator>>>;
    std::lock_guard<std::mutex> guard(lock);
    icu::Collator* collator = nullptr;
    for (auto& [type, entry] : *collators)
        if (type == m_type)
            collator = entry.get();
    if (!collator)
    {
        UErrorCode error = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale(m_type.c_str()), error));
        if (U_FAILURE(error) || !made)
            return false;
        // Taken before the move. The collator itself stays where it is when the vector grows, as
        // the entries hold pointers.
        collator = made.get();
        collators->emplace_back(m_type, std::move(made));
    }
    // StringPiece takes a 32-bit length, so a longer text is refused instead of being cut.
    if (aLength > INT32_MAX || bLength > INT32_MAX)
        return false;
    UErrorCode error = U_ZERO_ERROR;
    const UCollationResult order = collator->compareUTF8(icu::StringPiece(a, static_cast<int32_t>(aLength)),
                                                         icu::StringPiece(b, static_cast<int32_t>(bLength)), error);
    if (U_FAILURE(error))
        return false;
    result = order == UCOL_LESS ? -1 : order == UCOL_GREATER ? 1 : 0;
    return true;
}

// Null before a start and after Shutdown. State owns the object, so the pointer holds until the
// next Initialize, Shutdown or NotifyDatabaseUpdated with a connection.
const Language* GetCurrentLanguage()
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.current.get();
}

StringDictionary* GetStringDictionary()
{
    static StringDictionary dictionary;
    return &dictionary;
}
} // namespace Localization
