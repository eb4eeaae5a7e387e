#include "FakeServiceFolder.h"

#include <unistd.h>

#include "TamberTestSupport.h"
#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/HttpTransport.h"

namespace TamberTest {

namespace fs = std::filesystem;

FakeServices* FakeServiceFolder::open(const std::string& name, bool everyPath)
{
    FakeServices* rig = FakeServices::get();
    if (rig == nullptr)
        return nullptr;
    m_folder = fs::temp_directory_path() / ("tamber-" + name + "-" + std::to_string(::getpid()));
    fs::create_directories(m_folder);
    fs::copy_file(rig->caPem(), m_folder / "ca-bundle.crt", fs::copy_options::overwrite_existing);
    auto& paths = tamber::FilepathManager::GetInstance();
    paths.reset();
    paths.init();
    const std::string where = m_folder.string() + "/";
    if (everyPath) {
        paths.SetPath(tamber::FilepathManager::TYPE_ALL, where.c_str());
    } else {
        for (auto type : {tamber::FilepathManager::TYPE_CERTS, tamber::FilepathManager::TYPE_LOG,
                          tamber::FilepathManager::TYPE_PERM})
            paths.SetPath(type, where.c_str());
    }
    tamber::Rest::resetForTests();
    tamber::Rest::setTimeoutsForTests(1000, 1000);
    return rig;
}

void FakeServiceFolder::close()
{
    tamber::Rest::resetForTests();
    tamber::Rest::setTimeoutsForTests(0, 0);
    tamber::FilepathManager::GetInstance().reset();
    fs::remove_all(m_folder);
}

void FakeServiceFolder::startCase()
{
    captureLog();
    captureAsserts();
    tamber::Token::getInstance().init();
    tamber::Token::getInstance().clear(tamber::Token::TOKEN_PLAYER_OR_APP);
    tamber::CacheManager::GetInstance().init();
    tamber::CacheManager::GetInstance().clearCache();
}

tamber::RestRequest* FakeServiceFolder::startRequestEngine()
{
    tamber::RestRequest* rest = tamber::HeapSingleton<tamber::RestRequest>::getInstance();
    tamber::Container info;
    rest->init(info);
    rest->m_isPortvaneOnline = true;
    return rest;
}

} // namespace TamberTest
