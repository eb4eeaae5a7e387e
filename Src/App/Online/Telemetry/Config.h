#pragma once
// The telemetry configuration: rulesets of events, each event with its send channels, its
// gating rules and optional redirects to other event names, read from an XML document.
// Every object is keyed by the 64-bit FNV-1a of its name; collections are ordered by key.
// Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace XML
{
class Element;
}

namespace App::OmbrelLive::Telemetry::Config
{
class Instance;
class Ruleset;

class BaseConfigObject
{
public:
    virtual ~BaseConfigObject() = default;
    const std::string& GetName() const { return m_Name; }
    uint64_t GetKey() const { return m_Key; }
    int32_t GetVersion() const { return m_Version; }
    bool IsEnabled() const { return m_Enabled; }
    // A description through the debug print (Log::DebugPrintf), each line indented by the
    // level; the header line names the operation and the object unless skipped.
    virtual void PrintDetails(int32_t level, bool skipHeader) const;
    // Reads "Version", "Name" and "Enabled"; the classes add their own attributes.
    virtual void Load(const XML::Element& element);

    std::string m_Name;
    uint64_t m_Key = 0;
    int32_t m_Version = 1;
    bool m_Enabled = false;
};

// The send flags: 2 log the send, 4 analytics channel, 8 business-event channel.
class SendableObject : public BaseConfigObject
{
public:
    static constexpr int32_t kLogSend = 2;
    static constexpr int32_t kAnalytics = 4;
    static constexpr int32_t kBusinessEvent = 8;
    int32_t GetSendFlags() const { return m_SendFlags; }
    void Load(const XML::Element& element) override;

    int32_t m_SendFlags = 0;
};

// The name under which an event is sent instead, with its own channels.
class Redirect : public SendableObject
{
public:
    void PrintDetails(int32_t level, bool skipHeader) const override;
};

class Event : public SendableObject
{
public:
    Event() = default;
    Event(const Event& other, const Ruleset* owner);
    int32_t GetTurnInterval() const { return m_TurnInterval; }
    int32_t GetTurnMin() const { return m_TurnMin; }
    int32_t GetTurnMax() const { return m_TurnMax; }
    int64_t GetTimeInterval() const { return m_TimeInterval; }
    int64_t GetDateStart() const { return m_DateStart; }
    int64_t GetDateEnd() const { return m_DateEnd; }
    // The enabled redirects when the event has any, else the event itself when enabled.
    void GetSendTargets(std::vector<const SendableObject*>& out) const;
    void GetEnabledRedirects(std::vector<const SendableObject*>& out) const;
    void PrintDetails(int32_t level, bool skipHeader) const override;
    void Load(const XML::Element& element) override;

    const Ruleset* m_Owner = nullptr;
    int32_t m_TurnInterval = -1;
    int32_t m_TurnMin = -1;
    int32_t m_TurnMax = -1;
    int64_t m_TimeInterval = -1;
    int64_t m_DateStart = -1;
    int64_t m_DateEnd = -1;
    std::map<uint64_t, std::unique_ptr<Redirect>> m_Redirects;
};

class Ruleset : public BaseConfigObject
{
public:
    static constexpr int32_t kOrdinary = 0;
    static constexpr int32_t kElitePlayer = 1;
    static constexpr int32_t kNewPlayer = 2;
    // A parent chain longer than this is treated as ending there.
    static constexpr int32_t kMaxParentLinks = 64;

    explicit Ruleset(Instance* owner) : m_Owner(owner) {}
    // A deep copy (events and their redirects) without the parent link.
    Ruleset(const Ruleset& other, Instance* owner);

    // Own events first, then the parent chain.
    const Event* FindEventByKey(uint64_t key) const;
    const Event* FindEvent(const char* name) const;
    // The parent's (recursively), then the own events.
    void CollectEventNames(std::vector<std::string>& out) const;
    void CollectEventKeys(std::vector<std::pair<uint64_t, std::string>>& out) const;
    bool IsBlacklist() const { return m_IsBlacklist; }
    bool IsDefault() const { return m_IsDefault; }
    int32_t GetType() const { return m_Type; }
    int32_t GetPriority() const { return m_Priority; }
    const std::string& GetParentName() const { return m_ParentName; }
    uint64_t GetParentKey() const;
    const Ruleset* GetParent() const { return m_Parent; }
    // Links the ruleset named by m_ParentName; a missing one, or one that would close a
    // loop of parents, clears the name and leaves no parent.
    void ResolveParent();
    void PrintDetails(int32_t level, bool skipHeader) const override;
    void Load(const XML::Element& element) override;

    Instance* m_Owner = nullptr;
    bool m_IsDefault = false;
    int32_t m_Type = kOrdinary;
    int32_t m_Priority = -1;
    std::string m_ParentName;
    const Ruleset* m_Parent = nullptr;
    bool m_IsBlacklist = true;
    std::map<uint64_t, std::unique_ptr<Event>> m_Events;
};

class Instance
{
public:
    // Drops the non-default rulesets, then reads the text: length bytes, of which only the
    // last may be a NUL. False for no text, an inner NUL or a document that does not parse
    // or has no element; the rulesets kept in the first step stay either way.
    bool LoadText(const char* text, size_t length);
    void GetRulesets(std::vector<Ruleset*>& out) const;
    Ruleset* FindRulesetByKey(uint64_t key) const;
    Ruleset* FindRuleset(const char* name) const;
    // The greatest priority; the first in key order among equals.
    Ruleset* GetHighestPriorityRuleset() const;
    void PrintDetails(int32_t level, bool skipHeader) const;
    // All of them, or only the non-default ones; the others resolve their parents again.
    // True when none is left.
    bool RemoveRulesets(bool all);
    // Reads the rulesets under the root element.
    void LoadXml(const XML::Element& root);

    std::map<uint64_t, std::unique_ptr<Ruleset>> m_Rulesets;

private:
    void ResolveParents();
};

// Whether the parent chain from `from` reaches `target` (or runs too long to tell).
bool ChainReaches(const Ruleset* from, const Ruleset* target);

// The key of a name: FNV-1a 64 over its bytes.
uint64_t KeyOf(const char* name);
uint64_t KeyOf(const std::string& name);
} // namespace App::OmbrelLive::Telemetry::Config
