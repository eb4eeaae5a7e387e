// Two processes on loop-back: the program hosts a LAN game through an automation script that
// calls the Network table, and the networking library's test peer joins it (the host greets
// the newcomer with the whole configuration and its registration; the peer lists both); or a
// second program finds the game in its LAN game list and joins it.
#include "AppHost/AppHost.h"
#include "AppHost/MachineFacts.h"
#include "../GameCoreSupport/GameCoreTestSupport.h"
#include "Netlace/Tests/FreeUdpPort.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace TwoProcessLanGameTests
{
namespace fs = std::filesystem;
using GameCoreTest::Quote;

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The version text the program announces in the handshake: its build's file version.
std::string ProgramVersion()
{
    AppHost::FileVersion version{};
    const std::string self = AppHost::GetExecutablePath();
    AppHost::ReadFileVersion(&version, std::u16string(self.begin(), self.end()).c_str());
    char text[128];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d (%d)", version.major, version.minor, version.build, version.revision,
                  version.changelist);
    return text;
}

TEST(TwoProcessLanGame, PeerJoinsTheProgramsHostedGame)
{
    char pattern[] = "/tmp/aurevant6-lan-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path home = pattern;
    const fs::path logs = home / "Documents" / "My Games" / "Aurevant VI" / "Logs";
    const std::string port = std::to_string(FreeUdpPort());
    const std::string discovery = std::to_string(FreeUdpPort());
    // The peer is given the host's address once the script says it hosts.
    const std::string script =
        "export AUREVANT_NET_BIND=127.0.0.1 AUREVANT_NET_BROADCAST=127.0.0.1 AUREVANT_NET_GAME_PORT=" + port +
        " AUREVANT_NET_DISCOVERY_PORT=" + discovery + "\n" + "cd " + Quote(AUREVANT_SOURCE_DIR) + "\n" +
        "HOME=" + Quote(home.string()) + " XDG_DOCUMENTS_DIR= " + Quote(AUREVANT6_PATH) +
        " -AcceptEULA -TickIntervalInMS 5 -autoscript " +
        Quote(std::string(AUREVANT_SOURCE_DIR) + "/Data/Headless/mphost.lua") +
        " -autoparams WaitFrames=3000 -autoexit 50 > " + Quote((home / "host.out").string()) + " 2>&1 &\n" +
        "host=$!\n" + "for i in $(seq 1 400); do grep -qs 'Hosting a LAN game' " +
        Quote((logs / "Automation.log").string()) + " && break; sleep 0.1; done\n" + "echo 127.0.0.1:" + port + " > " +
        Quote((home / "address").string()) + "\n" + Quote(NETLACE_PEER_PATH) + " --role join --seconds 2 --version " +
        Quote(ProgramVersion()) + " --address-file " + Quote((home / "address").string()) + " --logs " +
        Quote((home / "peer").string()) + " > " + Quote((home / "peer.json").string()) + "\n" + "wait $host\n";
    std::ofstream(home / "run.sh") << script;
    const int status = std::system(("bash " + Quote((home / "run.sh").string())).c_str());
    ASSERT_TRUE(WIFEXITED(status));
    const std::string host = ReadFile(home / "host.out");
    EXPECT_EQ(WEXITSTATUS(status), 0) << host;

    const std::string peer = ReadFile(home / "peer.json");
    EXPECT_NE(peer.find("\"local\": 1"), std::string::npos) << peer;
    // The host's own registration comes with the introduction; then the configuration and
    // the newcomer's registration.
    EXPECT_NE(peer.find("0, 1209]"), std::string::npos) << peer;

    const std::string automation = ReadFile(logs / "Automation.log");
    EXPECT_NE(automation.find("MultiplayerPlayerConnected 1"), std::string::npos) << automation;
    EXPECT_NE(automation.find("Test complete: PASS"), std::string::npos) << automation;
    const std::string connection = ReadFile(logs / "net_connection_debug.log");
    EXPECT_NE(connection.find(" Attempting to host game.  ServerType: 1\r\n"), std::string::npos) << connection;
    // The configuration the newcomer was sent holds every player section, the map and the game.
    const std::string messages = ReadFile(logs / "net_message_debug.log");
    EXPECT_NE(messages.find("NetGameConfig : sections(66) player sections(64)"), std::string::npos)
        << messages.substr(0, 2000);
    EXPECT_NE(messages.find("NetAppRegister"), std::string::npos) << messages.substr(0, 2000);
    std::error_code ignored;
    fs::remove_all(home, ignored);
}

TEST(TwoProcessLanGame, SecondProgramFindsTheGameInItsListAndJoins)
{
    char pattern[] = "/tmp/aurevant6-lan2-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    auto logs = [&](const char* who) { return root / who / "Documents" / "My Games" / "Aurevant VI" / "Logs"; };
    auto run = [&](const char* who, const char* script) {
        return "HOME=" + Quote((root / who).string()) + " XDG_DOCUMENTS_DIR= " + Quote(AUREVANT6_PATH) +
               " -AcceptEULA -TickIntervalInMS 5 -autoscript " +
               Quote(std::string(AUREVANT_SOURCE_DIR) + "/Data/Headless/" + script) +
               " -autoparams WaitFrames=3000 -autoexit 50 > " + Quote((root / who).string() + ".out") + " 2>&1";
    };
    const std::string script =
        "export AUREVANT_NET_BIND=127.0.0.1 AUREVANT_NET_BROADCAST=127.0.0.1 "
        "AUREVANT_NET_GAME_PORT=" +
        std::to_string(FreeUdpPort()) + " AUREVANT_NET_DISCOVERY_PORT=" + std::to_string(FreeUdpPort()) + "\n" + "cd " +
        Quote(AUREVANT_SOURCE_DIR) + "\n" + "mkdir -p " + Quote((root / "host").string()) + " " +
        Quote((root / "join").string()) + "\n" + run("host", "mphost.lua") + " &\nhost=$!\n" +
        run("join", "mpjoin.lua") + "\njoined=$?\nwait $host\nhosted=$?\nexit $((joined * 16 + hosted))\n";
    std::ofstream(root / "run.sh") << script;
    const int status = std::system(("bash " + Quote((root / "run.sh").string())).c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(root / "host.out") << ReadFile(root / "join.out");

    // The joiner listed the game under its host's default name and joined it as player 1.
    const std::string joiner = ReadFile(logs("join") / "Automation.log");
    EXPECT_NE(joiner.find("Joining the LAN game "), std::string::npos) << joiner;
    EXPECT_NE(joiner.find("Test complete: PASS Joined=1 Host=0 Game="), std::string::npos) << joiner;
    const std::string found = ReadFile(logs("join") / "net_connection_debug.log");
    EXPECT_NE(found.find(" GameListUpdate: GAMELISTUPDATE_COMPLETE"), std::string::npos) << found;
    EXPECT_NE(found.find(" Attempting to join multiplayer game at lobby serverID (0)."), std::string::npos) << found;
    const std::string host = ReadFile(logs("host") / "Automation.log");
    EXPECT_NE(host.find("MultiplayerPlayerConnected 1"), std::string::npos) << host;
    EXPECT_NE(host.find("Test complete: PASS"), std::string::npos) << host;
    std::error_code ignored;
    fs::remove_all(root, ignored);
}
} // namespace TwoProcessLanGameTests
