#pragma once
// A typed options store behind one options file ("AppOptions.txt" and its siblings):
// entries of integer, floating-point or text type with a section, a name, a description,
// a default and a current value, read from and written to 8-bit text with CR LF.
//
// Entries are found by the 32-bit FNV-1a of their name alone (names are unique in the whole
// store); compute ids with KeyId, which ignores trailing blanks exactly as AddInt & co. do.
// Section, name and description texts are borrowed: they must outlive the store.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace AppHost
{
class Config
{
public:
    enum EntryType : int32_t
    {
        kInt = 0,
        kFloat = 1,
        kString = 2,
    };
    static constexpr uint32_t kStringBufferSize = 1016; // 1,015 characters and a terminator
    static constexpr uint32_t kMaxStringLength = kStringBufferSize - 1;
    static constexpr uint32_t kMaxLineLength = 2047;

    struct Entry
    {
        uint32_t id;
        EntryType type;
        const char* section;
        const char* name;    // written with nameLength characters
        uint32_t nameLength; // trailing blanks not counted
        const char* description;
        union
        {
            int32_t i;
            double f;
            char* s;
        } defaultValue, currentValue;
        // Set by ApplyCommandLine: the value is in force for this run only and Save writes
        // fileValue instead. Any Set* on the entry clears it.
        bool overridden;
        int32_t fileValue;
    };

    // What the last Load found.
    enum class LoadStatus
    {
        kNotLoaded, // no Load yet
        kMissing,   // no file, or it could not be read
        kRejected,  // the file exists but is empty, has no version line or a foreign version
        kLoaded,
        kUpgraded, // version 14 read by a version-15 store
    };

    using ChangeListener = void (*)(Config& config, void* userData);

    Config();
    ~Config();
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    // FNV-1a of the name without its trailing blanks and tabs.
    static uint32_t KeyId(const char* name);
    // FNV-1a of the whole section name.
    static uint32_t SectionId(const char* section);

    // The adders return the new entry (valid until the next add), or null when the name is
    // missing, blank or already present.
    Entry* AddInt(const char* section, const char* name, int32_t defaultValue, const char* description);
    Entry* AddFloat(const char* section, const char* name, double defaultValue, const char* description);
    Entry* AddString(const char* section, const char* name, const char* defaultValue, const char* description);

    // The section id is accepted for the callers' sake; entries are found by id alone.
    Entry* FindEntry(uint32_t sectionId, uint32_t id);
    const Entry* FindEntry(uint32_t sectionId, uint32_t id) const;
    int32_t GetInt(uint32_t sectionId, uint32_t id) const;
    int32_t GetDefaultInt(uint32_t sectionId, uint32_t id) const;
    double GetFloat(uint32_t sectionId, uint32_t id) const;
    const char* GetString(uint32_t sectionId, uint32_t id) const;
    void SetInt(uint32_t sectionId, uint32_t id, int32_t value);
    void SetDefaultInt(uint32_t sectionId, uint32_t id, int32_t value);
    void SetFloat(uint32_t sectionId, uint32_t id, double value);
    void SetString(uint32_t sectionId, uint32_t id, const char* value);
    void ResetToDefaults();

    // Starts from the defaults, then reads the file. True when it was read and its version
    // accepted (the store's own, or 14 for a version-15 store).
    bool Load(const char* path);
    bool Load(const char16_t* path);
    // Load, and when a file exists that did not load, set it aside as "<path>.bak"
    // (replacing an older one) and say so on stderr and in "Startup.log", so the defaults
    // the owner then saves never destroy it.
    bool LoadKeepingBackup(const char* path);
    // Writes the whole file through a temporary file renamed into place. True on success.
    bool Save(const char* path);
    bool Save(const char16_t* path);
    // The file text Save writes.
    void Format(std::vector<char>& out) const;
    // "-Name value" pairs set integer entries for this run (see Entry::overridden).
    void ApplyCommandLine(int32_t argumentCount, const char* const* arguments);

    LoadStatus GetLastLoadStatus() const { return m_lastLoad; }
    size_t GetEntryCount() const { return m_entries.size(); }
    const Entry& GetEntry(size_t index) const { return m_entries[index]; }
    void SetChangeListener(ChangeListener listener, void* userData);

    uint32_t version = 0;

private:
    Entry* AddEntry(const char* section, const char* name, const char* description);
    char* TakeStringBuffer();
    void ParseText(const char* text, size_t length, bool& versionAccepted, bool& upgrade);
    void ParseLine(char* line, uint32_t& currentSection, bool& versionSeen, bool& versionAccepted, bool& upgrade,
                   bool& stop);
    void NotifyChange();

    std::vector<Entry> m_entries;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_freeBuffers = nullptr; // chained through the buffers' first bytes
    LoadStatus m_lastLoad = LoadStatus::kNotLoaded;
    ChangeListener m_listener = nullptr;
    void* m_listenerData = nullptr;
};
} // namespace AppHost
