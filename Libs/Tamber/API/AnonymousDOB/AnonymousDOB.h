#pragma once
// Sends the date of birth a player entered at the age gate before an account exists
// ("auths.setDob"); the sign-on flow calls it during logon, on its own thread.
#include <cstdint>

#include "Tamber/Framework/APIPluggable.h"
#include "Tamber/Framework/Singleton.h"

namespace tamber {

class AnonymousDOB : public APIPluggable, public HeapSingleton<AnonymousDOB> {
public:
    AnonymousDOB() = default;
    ~AnonymousDOB() override;

    static void registerApi();

    int32_t init(Container& clientInfo) override;
    void deinit() override;
    int32_t getStatus() override { return initialised ? 0 : 1; }
    void onServiceDefsRetrieved(bool isConfigOnly) override;
    const string& getName() override { return m_name; }
    const string& getServiceName() override { return m_serviceName; }
    int32_t getApiId() override { return TAMBER_API_AnonymousDOB; }

    // True when the service answered "accepted" true.
    bool SetDOB(int32_t requestId, const string& dateOfBirth);

private:
    string m_name{"AnonymousDOB"};
    string m_serviceName{"singlesignon"};
};

} // namespace tamber
