#pragma once
// The client object over the fake online client in its key/value mode, a folder playing the
// online storage, for the cloud-save tests.
#include "App/Online/OmbrelLiveClient.h"
#include "OmbrelLive/Tests/FakeOmbrelLive.h"

#include <memory>
#include <string>

namespace GameCoreTest
{
inline std::shared_ptr<OmbrelLive::FakeOmbrelLive> StartKeyValueClient(const std::string& root)
{
    OmbrelLive::FakeOmbrelLive::Install();
    OmbrelLiveClient::Shutdown();
    OmbrelLiveClient::CreateAndStart(0);
    std::shared_ptr<OmbrelLive::FakeOmbrelLive> fake = OmbrelLive::FakeOmbrelLive::Latest();
    if (fake)
        fake->SetKeyValueRoot(root);
    return fake;
}

inline void StopKeyValueClient()
{
    OmbrelLiveClient::Shutdown();
    OmbrelLive::FakeOmbrelLive::Uninstall();
}
} // namespace GameCoreTest
