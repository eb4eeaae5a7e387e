# The run tree: the layout the program's relative paths expect when it runs from its own
# folder ("../../Assets/...", application root "../../.."):
#   ${AUREVANT_GAME_DIR}/Bin/Linux/<program>
#   ${AUREVANT_GAME_DIR}/Assets/...        (built and copied from Data/Assets)
# The application root is the folder above ${AUREVANT_GAME_DIR}.
#
# aurevant_stage_run_tree(<target>) puts an executable target into Bin/Linux and makes it
# depend on the staged assets (target AurevantRunTree, Tools/DatabaseBuilder).
set(AUREVANT_GAME_DIR ${CMAKE_BINARY_DIR}/Game)

function(aurevant_stage_run_tree target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${AUREVANT_GAME_DIR}/Bin/Linux)
  add_dependencies(${target} AurevantRunTree)
endfunction()
