# The run tree: the layout the program's relative paths expect when it runs from its own
# folder ("../../Assets/...", application root "../../.."):
#   ${AUREVANT_GAME_DIR}/Bin/Linux/<program>
#   ${AUREVANT_GAME_DIR}/Assets/...        (built and copied from Data/Assets)
# The application root is the folder above ${AUREVANT_GAME_DIR}; its "Base" folder holds the
# base game's art dependency files and their "ArtDefs" (copied from Data/Base), which the art
# provider scans.
#
# aurevant_stage_run_tree(<target>) puts an executable target into Bin/Linux and makes it
# depend on the staged assets (target AurevantRunTree, Tools/DatabaseBuilder), the start-up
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
add_custom_target(AurevantBaseArt ALL DEPENDS ${base_art_files})

function(aurevant_stage_run_tree target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${AUREVANT_GAME_DIR}/Bin/Linux)
  add_dependencies(${target} AurevantRunTree AurevantBaseArt AurevantStartupMovie AurevantSkyArt)
endfunction()
