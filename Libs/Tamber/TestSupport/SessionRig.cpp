#include "SessionRig.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "TamberTestSupport.h"
#include "Tamber/Auth/OAuth.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Startup/COMMON.h"
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/Random.h"
#include "Tamber/Framework/SdkState.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/Framework/TimerCommand.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/HttpTransport.h"
#include "Tamber/Rest/RestRequest.h"
#include "Tamber/Session/Session.h"

namespace TamberTest {

namespace fs = std::filesystem;

void SessionRig::SetUp()
{
    rig = FakeServices::get();
    if (rig == nullptr)
        GTEST_SKIP() << "openssl or python3 is missing";
    folder = (fs::temp_directory_path() / ("tamber-session-" + std::to_string(::getpid()))).string() + "/";
    fs::create_directories(folder);
    fs::copy_file(rig->caPem(), folder + "ca-bundle.crt", fs::copy_options::overwrite_existing);
    auto& paths = tamber::FilepathManager::GetInstance();
    paths.reset();
    paths.init();
    paths.SetPath(tamber::FilepathManager::TYPE_ALL, folder.c_str());
    tamber::Rest::resetForTests();
    tamber::Rest::setTimeoutsForTests(1000, 1000);
    tamber::Random::seed(7);
    // Whatever an earlier case left registered: the core APIs and sessions, nothing else. The
    // APIs an earlier case made without a start go too, so the start makes its own: the core
    // API's constructor registers the APIs; a kept session would keep that case's hosted
    // sessions (stopped, and waiting for a pump, when this case goes offline) and logging limits.
    if (!tamber::Global::GetInstance().initialised) {
        tamber::HeapSingleton<tamber::COMMON>::destroyInstance();
        tamber::HeapSingleton<tamber::Session>::destroyInstance();
        tamber::HeapSingleton<tamber::PortvaneClient>::destroyInstance();
    }
    tamber::APIManager::Registrar::getInstance().clearForTests();
    tamber::COMMON::registerApi();
    tamber::RestRequest::registerApi();
    tamber::PortvaneClient::registerApi();
    tamber::OAuth::registerApi();
    tamber::Session::registerApi();
    // The start gives back the log level it found: an earlier case's level does not carry over.
    tamber::Logger::setThreshold(0);
    tamber::Global::Startup record;
    ASSERT_TRUE(tamber::Global::GetInstance().init(record));
    tamber::TimerCommand::getInstance().removeTimer(tamber::Session::kTimerId);
    captureLog();
    captureAsserts();
    session = tamber::HeapSingleton<tamber::Session>::peekInstance();
    rest = tamber::HeapSingleton<tamber::RestRequest>::peekInstance();
    oauth = tamber::HeapSingleton<tamber::OAuth>::peekInstance();
    ASSERT_NE(session, nullptr);
    ASSERT_NE(rest, nullptr);
    ASSERT_NE(oauth, nullptr);
    ASSERT_TRUE(session->initialised);
    rest->m_isPortvaneOnline = true;
    session->sessionsEndpoint = rig->url("/sessions").c_str();
    session->heartbeatEndpoint = rig->url("/sessions").c_str();
    session->m_isOffline = false;
    oauth->m_restUrl = rig->url("/sso").c_str();
    oauth->m_appAuthRetryDelay = 0;
    tamber::Token::getInstance().clear(tamber::Token::TOKEN_PLAYER_OR_APP);
    rig->reset();
}

void SessionRig::TearDown()
{
    if (rig == nullptr)
        return;
    tamber::Global::GetInstance().shutdown();
    tamber::Global::GetInstance().shuttingDown = 0;
    tamber::APIManager::Registrar::getInstance().clearForTests();
    tamber::Rest::resetForTests();
    tamber::Rest::setTimeoutsForTests(0, 0);
    tamber::FilepathManager::GetInstance().reset();
    tamber::configuredHeartbeat() = tamber::ConfiguredHeartbeat{};
    fs::remove_all(folder);
}

std::vector<std::string> SessionRig::bodiesOf(const std::string& action) const
{
    std::vector<std::string> bodies;
    for (const RigRequest& request : rig->requests()) {
        tamber::Container* parsed = tamber::Container::fromJsonText(request.body.c_str());
        tamber::Container* header = nullptr;
        tamber::string named;
        if (parsed != nullptr &&
            parsed->findContainer(tamber::staticstring("header"), header) != tamber::Container::end() &&
            header != nullptr &&
            header->findString(tamber::staticstring("action"), named) != tamber::Container::end() &&
            action == named.c_str())
            bodies.push_back(request.body);
        tamber::Container::destroy(parsed);
    }
    return bodies;
}

void SessionRig::addSession(const std::string& id, const std::string& access, const std::string& refresh)
{
    tamber::Container answer;
    answer.insertString(tamber::staticstring("accessToken"), access.c_str());
    answer.insertI64(tamber::staticstring("expiresOn"), tamber::Utility::getTime() + 3600);
    answer.insertString(tamber::staticstring("refreshToken"), refresh.c_str());
    answer.insertI64(tamber::staticstring("refreshExpiresOn"), tamber::Utility::getTime() + 7200);
    tamber::Token::getInstance().setSessionToken(answer, tamber::Token::TOKEN_SESSION_ACCESS, id.c_str());
}

std::string jqSorted(const std::string& json, const std::string& filter)
{
    char name[] = "/tmp/tamber-jq-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0)
        return "jq failed";
    ::close(fd);
    {
        std::ofstream out(name, std::ios::binary);
        out << json;
    }
    const std::string command = "jq -S -c '" + filter + "' " + name + " 2>/dev/null";
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        if (::pclose(pipe) != 0)
            text = "jq failed";
    }
    std::remove(name);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

std::string hexId(const char* lastTwo)
{
    return std::string("0123456789abcdef0123456789abcd") + lastTwo;
}

} // namespace TamberTest
