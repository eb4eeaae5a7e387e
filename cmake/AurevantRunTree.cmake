# The run tree: the layout the program's relative paths expect when it runs from its own
# folder ("../../Assets/...", application root "../../.."):
#   ${AUREVANT_GAME_DIR}/Bin/Linux/<program>
#   ${AUREVANT_GAME_DIR}/Assets/...        (built and copied from Data/Assets)
# The application root is the folder above ${AUREVANT_GAME_DIR}; its "Base" folder holds the
# base game's art dependency files (copied from Data/Base), which the art provider scans.
#
# aurevant_stage_run_tree(<target>) puts an executable target into Bin/Linux and makes it
# depend on the staged assets (target AurevantRunTree, Tools/DatabaseBuilder).
set(AUREVANT_GAME_DIR ${CMAKE_BINARY_DIR}/Game)

set(AUREVANT_BASE_ART ${CMAKE_BINARY_DIR}/Base/Base.dep)
add_custom_command(OUTPUT ${AUREVANT_BASE_ART}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/Data/Base/Base.dep ${AUREVANT_BASE_ART}
  DEPENDS ${PROJECT_SOURCE_DIR}/Data/Base/Base.dep
  VERBATIM)
add_custom_target(AurevantBaseArt ALL DEPENDS ${AUREVANT_BASE_ART})

function(aurevant_stage_run_tree target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${AUREVANT_GAME_DIR}/Bin/Linux)
  add_dependencies(${target} AurevantRunTree AurevantBaseArt)
endfunction()
