#pragma once
// The set-up every case against the loopback fake services shares: a folder of the case's own
// holding the rig's CA as the SDK's bundle, the SDK's paths there and quick transfer time-outs;
// and the request engine initialised and online.
#include <filesystem>
#include <string>

#include "FakeServices.h"
#include "Tamber/Rest/RestRequest.h"

namespace TamberTest {

class FakeServiceFolder {
public:
    // The running rig, the folder "tamber-<name>-<pid>" set up with the certificate, log and
    // storage paths (everyPath: every path) in it; null when the rig cannot run (nothing set up:
    // the case skips).
    FakeServices* open(const std::string& name, bool everyPath = false);
    // The transport's settings and the paths back to the SDK's, the folder removed.
    void close();
    const std::filesystem::path& path() const { return m_folder; }

    // Log lines and assertions captured, a fresh token store and response cache.
    static void startCase();
    // The request engine initialised and online.
    static tamber::RestRequest* startRequestEngine();

private:
    std::filesystem::path m_folder;
};

} // namespace TamberTest
