/*
 * Stores and clears the texts carried by the account answers. Setters copy into fixed fields and
 * turn a null pointer into an empty text, and the logon answer overwrites its password and e-mail
 * when it is destroyed. The legal answer keeps its document ids packed from slot 0 without gaps,
 * so its count is also the next free slot.
 */
#include "App/Online/AccountResults.h"

#include "OmbrelLive/Core/Util.h"

namespace
{
// Overwritten in a way the compiler may not drop as a dead store.
void Wipe(char* buffer, size_t size)
{
    volatile char* bytes = buffer;
    for (size_t i = 0; i < size; ++i)
        bytes[i] = 0;
}
} // namespace

MyZephResultLogonData::~MyZephResultLogonData()
{
    Wipe(m_Password, sizeof m_Password);
    Wipe(m_Email, sizeof m_Email);
}

void MyZephResultLogonData::SetEmail(const char* email)
{
    OmbrelLive::Util::SafeCopy(m_Email, email ? email : "", sizeof m_Email);
}

void MyZephResultLogonData::SetPassword(const char* password)
{
    OmbrelLive::Util::SafeCopy(m_Password, password ? password : "", sizeof m_Password);
}

void MyzephResultNewAccountData::SetEmail(const char* email)
{
    OmbrelLive::Util::SafeCopy(m_Email, email ? email : "", sizeof m_Email);
}

bool MyZephResultLegalData::HasDocumentID(const char* id) const
{
    if (!id)
        return false;
    for (uint64_t i = 0; i < m_uCount && i < kMaxDocuments; ++i)
        if (OmbrelLive::Util::SafeCompare(m_Ids[i], id, kIdSize) == 0 &&
            std::strlen(m_Ids[i]) == OmbrelLive::Util::SafeLength(id, kIdSize - 1))
            return true;
    return false;
}

void MyZephResultLegalData::AddDocumentID(const char* id)
{
    if (!id || m_uCount >= kMaxDocuments || HasDocumentID(id))
        return;
    OmbrelLive::Util::SafeCopy(m_Ids[m_uCount], id, kIdSize);
    ++m_uCount;
}

// Closes the gap by moving later ids down, which keeps their order. Removing A from A, B, C leaves
// B, C and a count of 2. A null or unknown id changes nothing.
void MyZephResultLegalData::RemoveDocumentID(const char* id)
{
    for (uint64_t i = 0; id && i < m_uCount; ++i)
    {
        if (std::strcmp(m_Ids[i], id) != 0)
            continue;
        for (uint64_t j = i + 1; j < m_uCount; ++j)
            std::memcpy(m_Ids[j - 1], m_Ids[j], kIdSize);
        // GetDocumentID does not check the count, so the freed slot must read as empty.
        std::memset(m_Ids[m_uCount - 1], 0, kIdSize);
        --m_uCount;
        return;
    }
}
