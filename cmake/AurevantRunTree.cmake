# The run tree: the layout the program's relative paths expect when it runs from its own
# folder ("../../Assets/...", application root "../../.."):
#   ${AUREVANT_GAME_DIR}/Bin/Linux/<program>
#   ${AUREVANT_GAME_DIR}/Assets/...        (built and copied from Data/Assets)
# The application root is the folder above ${AUREVANT_GAME_DIR}; its "Base" folder holds the
# base game's art dependency files and their "ArtDefs" (copied from Data/Base), which the art
# provider scans.
#
# aurevant_stage_run_tree(<target>) puts an executable target into Bin/Linux and makes it
# depend on the staged assets (target AurevantRunTree, Tools/DatabaseBuilder), the sounds, the start-up
# movie (target AurevantStartupMovie, Libs/Movie) and the sky art package (target
# AurevantSkyArt, Src/Graphics/Scene).
set(AUREVANT_GAME_DIR ${CMAKE_BINARY_DIR}/Game)

set(AUREVANT_BASE_ART ${CMAKE_BINARY_DIR}/Base/Base.dep)
add_custom_command(OUTPUT ${AUREVANT_BASE_ART}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/Data/Base/Base.dep ${AUREVANT_BASE_ART}
  DEPENDS ${PROJECT_SOURCE_DIR}/Data/Base/Base.dep
  VERBATIM)
# Its art definitions go into the "ArtDefs" folder beside it.
set(base_art_files ${AUREVANT_BASE_ART})
file(GLOB base_artdefs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/Data/Base/ArtDefs/*.artdef)
foreach(artdef ${base_artdefs})
  get_filename_component(artdef_name ${artdef} NAME)
  set(staged ${CMAKE_BINARY_DIR}/Base/ArtDefs/${artdef_name})
  add_custom_command(OUTPUT ${staged}
    COMMAND ${CMAKE_COMMAND} -E copy ${artdef} ${staged}
    DEPENDS ${artdef}
    VERBATIM)
  list(APPEND base_art_files ${staged})
endforeach()
# Its packages of our own go into "Platforms/Windows/BLPs" beside them, written at build time
# (aurevant_base_package(<mode> <file name> <arguments>...) writes one with ArtPackageWriter):
# the effect package holds the particle assets of Data/Base/Effects (one definition each, by
# the project's independent blob writer).
set(AUREVANT_BASE_PACKAGES ${CMAKE_BINARY_DIR}/Base/Platforms/Windows/BLPs)
function(aurevant_base_package mode name)
  set(package ${AUREVANT_BASE_PACKAGES}/${name})
  add_custom_command(OUTPUT ${package}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${AUREVANT_BASE_PACKAGES}
    COMMAND ArtPackageWriter ${mode} ${package} ${ARGN}
    DEPENDS ArtPackageWriter
    VERBATIM)
  set(base_art_files ${base_art_files} ${package} PARENT_SCOPE)
endfunction()
set(base_effect_blobs)
set(base_effect_arguments)
file(GLOB base_effects CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/Data/Base/Effects/*.json)
foreach(effect ${base_effects})
  get_filename_component(effect_name ${effect} NAME_WE)
  set(effect_blob ${CMAKE_BINARY_DIR}/Base/EffectBlobs/${effect_name}.bin)
  add_custom_command(OUTPUT ${effect_blob}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/Base/EffectBlobs
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/Tools/ArtPackageWriter/write_definition_blob.py
      ${PROJECT_SOURCE_DIR}/Libs/Particle/Tests/Fixtures/make_definition_blob.py ${effect} ${effect_blob}
    DEPENDS ${effect} ${PROJECT_SOURCE_DIR}/Tools/ArtPackageWriter/write_definition_blob.py
      ${PROJECT_SOURCE_DIR}/Libs/Particle/Tests/Fixtures/make_definition_blob.py
    VERBATIM)
  list(APPEND base_effect_blobs ${effect_blob})
  list(APPEND base_effect_arguments ${effect_name}=${effect_blob})
endforeach()
# The splinters the arrow's impact throws as mesh particles: one cone effect.
list(APPEND base_effect_arguments ARROW_SPLINTERS=model:8d6e63)
set(base_effect_package ${AUREVANT_BASE_PACKAGES}/BaseEffects.blp)
add_custom_command(OUTPUT ${base_effect_package}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${AUREVANT_BASE_PACKAGES}
  COMMAND ArtPackageWriter effects ${base_effect_package} ${base_effect_arguments}
  DEPENDS ArtPackageWriter ${base_effect_blobs}
  VERBATIM)
list(APPEND base_art_files ${base_effect_package})
# The coastline wave material the "WaveSettings" art names: one crest page of 16 samples.
aurevant_base_package(waves BaseWaves.blp CoastFoam 16 0.5)
# The forest's cone models the "FoliageSets" art names (Clutter.artdef): two greens.
aurevant_base_package(cones BaseForest.blp ForestCone=2e7d32 ForestConeDark=1b5e20)
# The units' body models the "Units" art names, one colour each: the mounted bowmen's (MEMBER_BOWMAN;
# its attack fires at 0.4 s) and the walkers' (MEMBER_WALKER).
aurevant_base_package(units BaseUnits.blp Bowman=3878b8@0.4 Walker=c83c8c@0.4)
# The strategic view's terrain types (StrategicView.artdef), one plain colour each, and its
# blend and blend corners, a package for each of their libraries.
set(base_strategic_packages ${AUREVANT_BASE_PACKAGES}/StrategicViewTerrain.blp
  ${AUREVANT_BASE_PACKAGES}/StrategicViewBlends.blp ${AUREVANT_BASE_PACKAGES}/StrategicViewCorners.blp)
add_custom_command(OUTPUT ${base_strategic_packages}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${AUREVANT_BASE_PACKAGES}
  COMMAND ArtPackageWriter strategic ${base_strategic_packages} StrategicView_Flat=6eaa46
    StrategicView_Hills=a0965a StrategicView_Mountains=8c8c8c StrategicView_Coast=50aadc StrategicView_Ocean=1e3c96
  DEPENDS ArtPackageWriter
  VERBATIM)
list(APPEND base_art_files ${base_strategic_packages})
# The strategic view's city and unit markers (StrategicView.artdef's "CityEntries" and "UnitEntries"), one
# plain colour each.
aurevant_base_package(sprites StrategicViewSprites.blp StrategicView_City=c8283c StrategicView_Unit=3c64dc)
# The strategic view's roads and railways (StrategicView.artdef's "Routes") and the cliffs of its
# terrain blend ("Cliffs"), one plain colour each.
aurevant_base_package(strategicroutes StrategicViewRoutes.blp StrategicView_Road=8c3c14 StrategicView_Railroad=282828
  StrategicView_Cliff=e6e6e6)
# The fog of war's look (FOWConfig.artdef): its parchments, coastal waves, compass line and the
# models' parchment in plain colours, hatch patterns in stripes, and the sprites of its four sets.
aurevant_base_package(fog BaseFog.blp FullFogParchment=d8c8a0 MidFogShallowWaterParchment=c8d2c0
  MidFogDeepWaterParchment=a0b4b4 MidFogRiverParchment=b4c8c8 MidFogCoastalWaves=f0e6c8/c8b48c
  CompassLine=6e5032 ModelParchment=e6d7b4 TerrainHatchWide=ffffff/000000 TerrainHatchNarrow=ffffff/808080
  ModelHatch=ffffff/404040 FOW_Deco_Compass=8c6e46 FOW_Deco_Monster=5a7864 FOW_Wave_Ocean=3c5a78
  FOW_Wave_Shallow=78a0b4 FOW_Border_Edge=50463c)
# The route decal materials "Routes.artdef" names (the road's, the railway bed's and its rails'
# colours) and its doodads' cone models (junction, ends, road-rail seam, bridge): saturated colours
# apart from the units', walls', blocks', road's and ground's at the run's hours, each channel with
# 0x20 set so a cone's tip keeps its base's hue, so the pictures tell them apart
# (Data/Headless/check_pictures.py --colours).
aurevant_base_package(routes BaseRoutes.blp RoadMaterial=c89650 RailBedMaterial=8c6446 RailMaterial=3c3c46)
aurevant_base_package(cones BaseRouteDoodads.blp RouteJunction=f82020 RouteRoadEnd=a020f8 RouteRailEnd=2020f8
  RouteRoadRail=20b8b8 RouteBridge=20f860)
# The natural wonder of the terrain art (TerrainMaterials.artdef's "NaturalWonders"): its terrain
# element and its terrain asset, a cone.
aurevant_base_package(wonders BaseTerrainAssets.blp AurevantSpireElement:AurevantSpire=9e8c6a)
# The walled city's wall piece, tower and gate models "DynamicGeometry.artdef" names, each on its
# footprint with a ground decal; greys apart from every unit's and block's colour, so the
# pictures tell them apart (Data/Headless/check_pictures.py).
aurevant_base_package(walls BaseWalls.blp WallPiece=9a9488 WallTower=7a746a WallGate=4c4c58)
# The city blocks the "CityGenerators" art names, fillers on their own outlines (half sizes),
# each drawn as a cone of its colour.
aurevant_base_package(blocks SampleCityBlocks.blp SampleBlockYard=d25a32@2x2 SampleBlockRow=e6c83c@3x1.5)
# The ground the blocks' decals take ("CityGenerators.artdef"'s "GroundingMaterials"): paving
# while a block stands, rubble once it is pillaged; decal materials as the routes' are.
aurevant_base_package(routes SampleGrounding.blp GroundPaved=a0a0c8 GroundRubble=645a50)
# The night's colour key (GameLighting.artdef's "ColorKeys"): a table that tints towards blue and
# darkens.
aurevant_base_package(colorkeys BaseColorKeys.blp NightKey=1a2a5a@0.35)
# The wonder the sample city builds on its coast ("WonderMovie.artdef"): two cones side by side
# that come up one after the other in its 6 s reveal (at 0.5 s and 2 s), in violets apart from
# every unit's, wall's, block's and road's colour, with its camera kit file and path.
aurevant_base_package(wondermovie BaseWonderMovies.blp AurevantBeacon WonderBase=7850a0@0.5 WonderSpire=503ca0@2.0)
# The program's own sounds (a button's click, the end of a turn), synthesised with sox into
# sound banks in the base game's "Platforms/Windows/Audio" folder, with their bank list
# (target AurevantSounds).
set(AUREVANT_SOUND_BANKS ${CMAKE_BINARY_DIR}/Base/Platforms/Windows/Audio)
set(base_sound_files ${AUREVANT_SOUND_BANKS}/Banks.ini ${AUREVANT_SOUND_BANKS}/Init.bnk
  ${AUREVANT_SOUND_BANKS}/Interface.bnk)
add_custom_command(OUTPUT ${base_sound_files}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/Tools/SoundWriter/write_sounds.py ${AUREVANT_SOUND_BANKS}
  DEPENDS ${PROJECT_SOURCE_DIR}/Tools/SoundWriter/write_sounds.py
    ${PROJECT_SOURCE_DIR}/Sdk/SoundEngine/Tests/Tools/make_bank.py
  VERBATIM)
add_custom_target(AurevantSounds ALL DEPENDS ${base_sound_files})
add_custom_target(AurevantBaseArt ALL DEPENDS ${base_art_files})

function(aurevant_stage_run_tree target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${AUREVANT_GAME_DIR}/Bin/Linux)
  add_dependencies(${target} AurevantRunTree AurevantBaseArt AurevantSounds AurevantStartupMovie AurevantSkyArt)
endfunction()
