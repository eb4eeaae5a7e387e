#include "App/Online/Telemetry/BuiltInConfiguration.h"

namespace App::OmbrelLive::Telemetry
{
namespace
{
constexpr char kDocument[] = R"xml(<?xml version="1.0" encoding="utf-8"?>
<Rulesets>
  <Ruleset Name="Default Ruleset" Version="1" Priority="0" Enabled="1" IsDefault = "true" IsBlacklist="true">
    <Events>
      <!-- Business telemetry -->
      <Event Name="GameStart" Version="1" Enabled="1" SendFlags="8"/>
      <Event Name="GameStartPlayers" Version="1" Enabled="1" SendFlags="8"/>
      <Event Name="SaveGameProgression" Version="1" Enabled="1" SendFlags="8"/>
      <Event Name="AISaveGameProgression" Version="1" Enabled="1" SendFlags="8"/>
      <Event Name="PlayerProgression" Version="1" Enabled="1" SendFlags="8" TurnInterval="10"/>
      <Event Name="AIProgression" Version="1" Enabled="1" SendFlags="8" TurnInterval="10"/>
      <Event Name="Tutorial" Version="1" Enabled="1" SendFlags="8"/>
      <Event Name="GameEnd" Version="1" Enabled="1" SendFlags="8"/>
      <Event Name="GameEndProgression" Version="1" Enabled="1" SendFlags="8"/>
      <Event Name="AIGameEndProgression" Version="1" Enabled="1" SendFlags="8"/>
      <!-- Our own telemetry -->
      <Event Name="CPU" Version="1" Enabled="1" SendFlags="4"/>
      <Event Name="SysInfo" Version="1" Enabled="1" SendFlags="4"/>
      <Event Name="Timings" Version="1" Enabled="1" SendFlags="4"/>
      <Event Name="SlowTick" Version="1" Enabled="1" SendFlags="4"/>
      <Event Name="TickTimings" Version="1" Enabled="1" SendFlags="4"/>
      <Event Name="BLPLoadTransient" Version="1" Enabled="1" SendFlags="4"/>
      <Event Name="CameraZoom" Version="1" Enabled="1" SendFlags="4"/>
      <Event Name="PantheonFounded" Version="1" Enabled="1" SendFlags="4"/>
      <Event Name="ReligionFounded" Version="1" Enabled="1" SendFlags="4"/>
      <Event Name="GovernmentChanged" Version="1" Enabled="1" SendFlags="4"/>
      <Event Name="BuildingComplete" Version="1" Enabled="1" SendFlags="4"/>
      <Event Name="UnitFormation" Version="1" Enabled="1" SendFlags="4"/>
      <Event Name="UnitPromoted" Version="1" Enabled="1" SendFlags="4"/>
      <Event Name="FirstTurn" Version="1" Enabled="1" SendFlags="4"/>
      <Event Name="BenchmarkResult" Version="1" Enabled="1" SendFlags="4"/>
      <Event Name="HotLoad" Version="1" Enabled="1" SendFlags="4"/>
      <Event Name="WallClockLoad" Version="1" Enabled="1" SendFlags="4"/>
      <Event Name="GraphicsOptions" Version="1" Enabled="1" SendFlags="4"/>
      <Event Name="StartupGameTimings" Version="1" Enabled="1" SendFlags="4"/>
      <Event Name="SystemConfiguration" Version="1" Enabled="1" SendFlags="4"/>
      <Event Name="LibraryLoad" Version="1" Enabled="1" SendFlags="4"/>
      <Event Name="UnknownDevice" Version="1" Enabled="1" SendFlags="4"/>
      <Event Name="CityGen_Blocks" Version="1" Enabled="1" SendFlags="4"/>
      <Event Name="Statistics" Version="1" Enabled="1" SendFlags="4"/>
      <Event Name="PlayerEconomySnapshot" Version="1" Enabled="1" SendFlags="4" TurnInterval="10"/>
      <Event Name="CityInit" Version="1" Enabled="1" SendFlags="4"/>
      <Event Name="PlayerScore" Version="1" Enabled="1" SendFlags="4"/>
      <Event Name="Graphics_DX11" Version="1" Enabled="1" SendFlags="4"/>
      <Event Name="Hitch" Version="1" Enabled="1" SendFlags="4"/>
      <Event Name="TechBoost" Version="1" Enabled="1" SendFlags="4"/>
      <Event Name="CivicBoost" Version="1" Enabled="1" SendFlags="4"/>
      <Event Name="Game_Boost" Version="1" Enabled="1" SendFlags="4"/>
    </Events>
  </Ruleset>
  <Ruleset Name="Elite Player Ruleset" Type="ElitePlayer" Version="1" Priority="0" Enabled="1" Parent="Default Ruleset" IsDefault = "true" IsBlacklist="true">
    <Events>
      <Event Update="PlayerProgression" TurnInterval="1"/>
      <Event Update="AIProgression" TurnInterval="1"/>
      <Event Update="PlayerEconomySnapshot" TurnInterval="1"/>
    </Events>
  </Ruleset>
  <Ruleset Name="New Player Ruleset" Type="NewPlayer" Version="1" Priority="0" Enabled="1" Parent="Default Ruleset" IsDefault = "true" IsBlacklist="true">
    <Events>
      <Event Update="PlayerProgression" TurnInterval="1"/>
      <Event Update="AIProgression" TurnInterval="1"/>
      <Event Update="PlayerEconomySnapshot" TurnInterval="1"/>
    </Events>
  </Ruleset>
</Rulesets>
)xml";
} // namespace

const char* BuiltInConfiguration()
{
    return kDocument;
}

size_t BuiltInConfigurationLength()
{
    return sizeof(kDocument);
}
} // namespace App::OmbrelLive::Telemetry
