// The per-user offline legal record in the sign-on API's client settings: whether the player
// agreed to the legal documents when the services could not be reached. Users are told apart
// by a key that never holds an e-mail address or a platform id in clear.
#include <cinttypes>
#include <cstdio>

#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Framework/IdCipher.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/TextTests.h"
#include "Tamber/SSO/SSO_API.h"

namespace tamber {

namespace {

const char kOfflineKey[] = "OFFLINE";

Container* legalSection(Container& settings, bool create)
{
    Container* legal = nullptr;
    if (settings.findContainer(staticstring::literal("legal"), legal) != Container::end() && legal != nullptr)
        return legal;
    if (!create)
        return nullptr;
    legal = Container::create();
    if (legal == nullptr || settings.insert(staticstring::literal("legal"), legal) == Container::end()) {
        Container::destroy(legal);
        return nullptr;
    }
    return legal;
}

string textOf(Container& container, const char* key)
{
    string value;
    container.findString(staticstring(key), value);
    return value;
}

} // namespace

uint64_t SSO_API::offlineEmailHash(const char* email)
{
    if (email == nullptr || *email == '\0')
        return 0;
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const unsigned char* byte = reinterpret_cast<const unsigned char*>(email); *byte != 0; ++byte)
        hash = (hash ^ *byte) * 0x100000001b3ull;
    return hash;
}

string SSO_API::offlineEmailKey(const char* email)
{
    char plain[40];
    std::snprintf(plain, sizeof plain, "%032" PRIx64, offlineEmailHash(email));
    const string key = Utility::encryptID(plain, false);
    return key.empty() ? string(kOfflineKey) : key;
}

bool SSO_API::readLegalInfo(uint32_t flags, Container& platformInfo, Container& loginInfo, Container& legalRecord)
{
    {
        RecordLock hold(m_recordLock);
        m_sessionStatus.offlineLegalAgreed = false;
    }
    if (m_clientSettings == nullptr) {
        Logger::log(4, "CheckofflineTOS:readLegalInfo: No incoming client settings container is present.");
        return false;
    }
    string key(kOfflineKey);
    if ((flags & TAMBER_LOGON_PLATFORM) != 0) {
        if (SSO_Listener* target = listenerFor(flags))
            target->GetPlatformInfo(&platformInfo);
        int64_t version = 0;
        if (platformInfo.findI64(staticstring::literal("productVersion"), version) != Container::end())
            RequestSettings::current().productVersion = version;
        const string firstParty = textOf(platformInfo, "firstPartyPlayerId");
        const string local = textOf(platformInfo, "firstPartyLocalPlayerId");
        const bool validFirstParty = Utility::isValidID(firstParty);
        const string encrypted = validFirstParty ? Utility::encryptID(firstParty.c_str(), true) : string(kOfflineKey);
        {
            // Only the assignments under the lock: a log line takes the dispatch queue's.
            RecordLock hold(m_recordLock);
            if (validFirstParty || local.empty()) {
                m_sessionStatus.firstPartyPlayerId = validFirstParty ? firstParty : string(kOfflineKey);
                m_sessionStatus.encryptedFirstPartyPlayerId = encrypted;
            }
            if (!local.empty())
                m_sessionStatus.firstPartyLocalPlayerId = local;
        }
        if (validFirstParty) {
            // Platform ids are personal: the line says which kind, never which one.
            Logger::log(1, "CheckOfflineTOS:readLegalInfo: Checking TOS for 1st Party ID %s", "********");
            key = encrypted;
        }
        if (!local.empty()) {
            Logger::log(1, "CheckOfflineTOS:readLegalInfo: Checking TOS for 1st Party local player ID %s", "********");
            key = local;
        }
        if (!validFirstParty && local.empty())
            Logger::log(2, "CheckOfflineTOS:readLegalInfo: Cant find valid 1st party id or local 1st party id, "
                           "defaulting to read in non-platform mode.");
    } else if (loginInfo.exists(staticstring::literal("email"))) {
        key = offlineEmailKey(textOf(loginInfo, "email").c_str());
    }
    if (key.empty())
        key = kOfflineKey;
    Container* legal = legalSection(*m_clientSettings, false);
    Container* record = nullptr;
    if (legal == nullptr || legal->findContainer(staticstring(key.c_str()), record) == Container::end() ||
        record == nullptr)
        return false;
    legalRecord.clear(Container::kOwnedBySdk, false);
    legalRecord.copyFrom(*record);
    bool agreed = false;
    const char* agreeKey = (flags & TAMBER_LOGON_LEGACY_TOS) != 0 ? "offline_TOS_PP_agree" : "offline_Legal_agree";
    if (record->findBool(staticstring(agreeKey), agreed) != Container::end() && agreed) {
        RecordLock hold(m_recordLock);
        m_sessionStatus.offlineLegalAgreed = true;
        legalRecord.insertBool(staticstring::literal("tosAccepted"), true);
    }
    return true;
}

bool SSO_API::writeLegalInfo(uint32_t flags, bool agreed, Container& loginInfo, Container& legalRecord)
{
    if (m_clientSettings == nullptr) {
        Logger::log(4, "CheckofflineTOS:writeLegalInfo: No incoming client settings container is present.");
        return false;
    }
    {
        RecordLock hold(m_recordLock);
        m_sessionStatus.offlineLegalAgreed = agreed;
    }
    Container* legal = legalSection(*m_clientSettings, true);
    if (legal == nullptr)
        return false;
    const bool platform = (flags & TAMBER_LOGON_PLATFORM) != 0;
    string key(kOfflineKey);
    if (!platform && loginInfo.exists(staticstring::literal("email"))) {
        key = offlineEmailKey(textOf(loginInfo, "email").c_str());
    } else if (platform) {
        if (!m_sessionStatus.firstPartyLocalPlayerId.empty()) {
            key = m_sessionStatus.firstPartyLocalPlayerId;
        } else if (Utility::isValidID(m_sessionStatus.firstPartyPlayerId) &&
                   !m_sessionStatus.encryptedFirstPartyPlayerId.empty()) {
            key = m_sessionStatus.encryptedFirstPartyPlayerId;
        } else {
            Logger::log(0, "CheckOfflineTOS:writeLegalInfo: Cant find valid 1st party id, defaulting to save in "
                           "non-platform mode.");
        }
    }
    Container* record = Container::create();
    if (record == nullptr)
        return false;
    const bool legacy = (flags & TAMBER_LOGON_LEGACY_TOS) != 0;
    if (legacy) {
        string context;
        if (legalRecord.findString(staticstring::literal("tosContext"), context) != Container::end())
            record->insertString(staticstring::literal("tosContext"), context.c_str());
        record->insertBool(staticstring::literal("offline_TOS_PP_agree"), agreed);
    } else {
        Container* documents = nullptr;
        if (legalRecord.findContainer(staticstring::literal("legalDocs"), documents) != Container::end() &&
            documents != nullptr)
            if (Container* copy = Container::createCopy(*documents))
                if (record->insert(staticstring::literal("legalDocs"), copy) == Container::end())
                    Container::destroy(copy);
        record->insertBool(staticstring::literal("offline_Legal_agree"), agreed);
    }
    legal->erase(staticstring(key.c_str()));
    if (legal->insert(staticstring(key.c_str()), record) == Container::end()) {
        Container::destroy(record);
        return false;
    }
    bool& written = platform ? offline_1stparty_info : offline_info;
    written = true;
    legal->insertBool(staticstring(platform ? "offline_1stparty_info" : "offline_info"), true);
    return true;
}

bool SSO_API::saveClientSettings()
{
    if (m_clientSettings == nullptr)
        return false;
    Container* handed = m_clientSettings;
    if (!APIManager::GetInstance().setClientInfo(TAMBER_API_SSO_API, handed))
        return false;
    // The manager owns what it was given; ours is a copy from now on.
    m_clientSettings = Container::createCopy(*handed);
    return true;
}

} // namespace tamber
