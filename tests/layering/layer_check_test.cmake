# The layer check fails on a small tree with bad includes, naming each file and line, and
# passes on the same tree without them.
#   cmake -DCHECK=<scripts/check-layers.cmake> -DLAYERS=<src/LAYERS> -DWORK_DIR=<dir> -P layer_check_test.cmake

cmake_minimum_required(VERSION 3.20)

set(tree "${WORK_DIR}/src")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${tree}")
file(COPY_FILE "${LAYERS}" "${tree}/LAYERS")

function(source path)
  list(JOIN ARGN "\n" text)
  file(WRITE "${tree}/${path}" "${text}\n")
endfunction()

function(run_check result_var output_var)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${tree} -P "${CHECK}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result_var} "${result}" PARENT_SCOPE)
  set(${output_var} "${out}${err}" PARENT_SCOPE)
endfunction()

set(failures "")

# Includes that keep the layers: downward, within a folder, and across the seam.
source(core/good.hpp "#pragma once" "#include \"platform/files.hpp\"" "#include \"core/log.hpp\"")
source(airfields/parking/uses_records.cpp "#include \"traffic/aircraft/aircraft_records.hpp\"")
source(app/life.cpp "#include \"ui/commands.hpp\"" "#include \"shared/main_window.hpp\"" "#include <vector>")
source(main.cpp "#include \"app/entry.hpp\"")
run_check(result output)
if(NOT result EQUAL 0)
  string(APPEND failures "a tree that keeps the layers failed\n")
endif()

# Each kind of bad include.
source(core/utility.cpp "#include \"core/good.hpp\"" "" "#include \"ui/commands.hpp\"")
source(shared/record.cpp "// the record" "#  include \"app/startup.hpp\"")
source(traffic/motion/at_stand.cpp "#include \"airfields/parking/park_airport.hpp\""
       "#include \"airfields/parking/parking_schedule.hpp\"")
source(ui/stray_include.cpp "#include \"nowhere/thing.hpp\"")
source(stray/outside.cpp "#include \"core/good.hpp\"")
run_check(result output)
if(result EQUAL 0)
  string(APPEND failures "a tree with bad includes passed\n")
endif()
foreach(named IN ITEMS
        "src/core/utility.cpp:3: includes \"ui/commands.hpp\": core (layer 2) may not include ui (layer 6)"
        "src/shared/record.cpp:2: includes \"app/startup.hpp\": shared (layer 3) may not include app (layer 7)"
        "src/traffic/motion/at_stand.cpp:2: includes \"airfields/parking/parking_schedule.hpp\""
        "src/ui/stray_include.cpp:1: includes \"nowhere/thing.hpp\", which lies in no layer"
        "src/stray/outside.cpp: lies in no layer"
        "5 include(s) break the layers")
  string(FIND "${output}" "${named}" at)
  if(at EQUAL -1)
    string(APPEND failures "not reported: ${named}\n")
  endif()
endforeach()
foreach(fine IN ITEMS good.hpp uses_records.cpp life.cpp main.cpp at_stand.cpp:1)
  string(FIND "${output}" "${fine}" at)
  if(NOT at EQUAL -1)
    string(APPEND failures "reported though it keeps the layers: ${fine}\n")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${failures}\nThe check said:\n${output}")
endif()
message(STATUS "The layer check names every bad include and passes a good tree")
