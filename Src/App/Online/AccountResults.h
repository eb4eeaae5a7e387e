/*
 * Defines the answer objects that are filled on the game's side and handed over through the
 * NotificationResult base. Each class returns its own constant from GetType, and the getters it
 * overrides are the ones that mean something for that type. Texts and result codes are set
 * separately, so storing an e-mail does not by itself turn an answer into a confirmation.
 */
#pragma once
// The answers the application posts back to the account bridge, read by their type id.
// Fixed-size fields: every text is a bounded copy that always ends in a NUL.
#include "OmbrelLive/Client/Notification.h"

#include <cstdint>
#include <cstring>
#include <string>

class MyZephResultLogonData final : public OmbrelLive::NotificationResult
{
public:
    static constexpr int32_t kType = 0;
    ~MyZephResultLogonData() override;
    int32_t GetType() const override { return kType; }
    void SetEmail(const char* email);
    void SetPassword(const char* password);
    void SetResult(int32_t result) { m_iResult = result; }
    const char* GetEmail() const override { return m_Email; }
    const char* GetPassword() const override { return m_Password; }
    int32_t GetResult() const override { return m_iResult; }

private:
    // Room for 319 characters and the closing NUL.
    char m_Email[320] = {};
    char m_Password[64] = {};
    // An answer whose SetResult is never called therefore says that no credentials were given.
    int32_t m_iResult = 1; // 0 credentials, 1 none, 2 create a new account
};

class MyzephResultNewAccountData final : public OmbrelLive::NotificationResult
{
public:
    static constexpr int32_t kType = 1;
    int32_t GetType() const override { return kType; }
    void SetEmail(const char* email);
    void SetResult(int32_t result) { m_iResult = result; }
    const char* GetEmail() const override { return m_Email; }
    int32_t GetResult() const override { return m_iResult; }

private:
    char m_Email[320] = {};
    // The default is a cancel, so an e-mail counts once SetResult(1) is called too.
    int32_t m_iResult = 0; // 0 cancel, 1 e-mail given
};

// The connection-message (5) and logged-off (6) acknowledgements carry nothing.
template <int32_t Type> class MyZephResultAcknowledge final : public OmbrelLive::NotificationResult
{
public:
    static constexpr int32_t kType = Type;
    int32_t GetType() const override { return kType; }
};
using MyZephResultConnectionMessage = MyZephResultAcknowledge<5>;
using MyZephResultLoggedOff = MyZephResultAcknowledge<6>;

// Holds up to 16 distinct document ids of at most 255 characters each. Adding to a full list does
// nothing.
class MyZephResultLegalData final : public OmbrelLive::NotificationResult
{
public:
    static constexpr int32_t kType = 7;
    static constexpr size_t kMaxDocuments = 16;
    static constexpr size_t kIdSize = 256;
    int32_t GetType() const override { return kType; }
    void AddDocumentID(const char* id);
    void RemoveDocumentID(const char* id);
    bool HasDocumentID(const char* id) const;
    uint64_t GetCount() const override { return m_uCount; }
    // Bounded by the capacity and not by the count. With two ids stored, index 2 reads a zeroed
    // slot and index 16 takes the fallback, and both give an empty text.
    const char* GetDocumentID(size_t index) const override { return index < kMaxDocuments ? m_Ids[index] : ""; }

private:
    uint64_t m_uCount = 0;
    char m_Ids[kMaxDocuments][kIdSize] = {};
};

struct LegalDocument
{
    std::string ID;
    std::string Name;
    std::string Text;
};
