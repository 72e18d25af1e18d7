# Stable, heavy Qt headers shared by every target; a precompiled header keeps
# the build within CI's budget on two cores.
set(VCRM_PCH_HEADERS
  <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant>
  <QtCore/QDateTime> <QtCore/QHash> <QtCore/QList> <QtCore/QMap>
  <functional> <memory> <vector>)

# One precompiled header for the program's libraries and executables (each
# is about 150 MB): made with Qt Core's macros alone, it stays valid for every
# target, which links Qt Core and may define more.
add_library(vcrm_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/pch.cpp)
target_link_libraries(vcrm_pch PRIVATE Qt6::Core)
target_precompile_headers(vcrm_pch PRIVATE ${VCRM_PCH_HEADERS})
function(vcrm_precompile target)
  target_precompile_headers(${target} REUSE_FROM vcrm_pch)
endfunction()

# One GoogleTest executable per test folder (few links on CI).
#   vcrm_add_test(NAME test_platform_db SOURCES a.cpp b.cpp LIBS vcrm_platform
#                 [PROPERTIES RESOURCE_LOCK name ...])   (extra ctest properties)
# An executable whose sources use the temporary database (TempDatabase, or a
# header of its folder that does) is registered a second time for the
# PostgreSQL server: the same tests named "pg.<suite>.<test>", run against
# the test run's private server (vcrm_pgserver fixture, tests/CMakeLists.txt).
function(vcrm_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE vcrm_test_main vcrm_test_support ${T_LIBS} GTest::gtest GTest::gmock)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  target_precompile_headers(${T_NAME} REUSE_FROM vcrm_test_support)
  # The offscreen platform is set by TestMain; the files a test reads from the
  # build or the source tree are found from the executable's folder
  # (tests/support/BuildPaths.h). A test stuck in a modal loop fails after
  # five minutes instead of holding the whole run until CI gives up.
  gtest_discover_tests(${T_NAME}
    PROPERTIES TIMEOUT 300 ${T_PROPERTIES}
    DISCOVERY_TIMEOUT 60)
  # decided once the folder has added all its sources (target_sources)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL vcrm_register_server_tests ${T_NAME} [==[${T_PROPERTIES}]==])")
endfunction()

# Whether a test executable's sources, or the headers of the test tree they
# include, use the temporary database.
function(vcrm_uses_database target result)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(found FALSE)
  set(seen "")
  set(queue "")
  foreach(src IN LISTS sources)
    get_filename_component(path "${src}" ABSOLUTE BASE_DIR "${dir}")
    list(APPEND queue "${path}")
  endforeach()
  while(queue AND NOT found)
    list(POP_FRONT queue path)
    if(path IN_LIST seen OR NOT EXISTS "${path}")
      continue()
    endif()
    list(APPEND seen "${path}")
    file(READ "${path}" text)
    if(text MATCHES "TempDatabase")
      set(found TRUE)
      break()
    endif()
    get_filename_component(here "${path}" DIRECTORY)
    string(REGEX MATCHALL "#include \"[^\"]+\.h\"" includes "${text}")
    foreach(inc IN LISTS includes)
      string(REGEX REPLACE "#include \"([^\"]+)\"" "\\1" name "${inc}")
      foreach(base IN ITEMS "${here}" "${CMAKE_SOURCE_DIR}/tests")
        if(EXISTS "${base}/${name}")
          list(APPEND queue "${base}/${name}")
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(${result} ${found} PARENT_SCOPE)
endfunction()

function(vcrm_register_server_tests target properties)
  vcrm_uses_database(${target} uses)
  if(NOT uses)
    return()
  endif()
  gtest_discover_tests(${target}
    TEST_PREFIX "pg."
    PROPERTIES ENVIRONMENT_MODIFICATION "VCRM_TEST_PG=set:${VCRM_PG_STATE_DIR}"
      FIXTURES_REQUIRED vcrm_pgserver
      TIMEOUT 300
      ${properties}
    DISCOVERY_TIMEOUT 60)
endfunction()

# A subsystem: the library vcrm_<name> over the framework and the subsystems it
# DEPENDS on (each edge must be listed in LayerRules.cmake), and its
# registration function REGISTER, declared in <name>/<REGISTER less
# "Register">.h, which the program's generated module list calls.
include(${CMAKE_CURRENT_LIST_DIR}/LayerRules.cmake)
function(vcrm_add_subsystem name)
  cmake_parse_arguments(S "" "REGISTER" "DEPENDS" ${ARGN})
  add_library(vcrm_${name} STATIC)
  target_link_libraries(vcrm_${name} PUBLIC vcrm_framework)
  foreach(dep IN LISTS S_DEPENDS)
    if(NOT "${name}>${dep}" IN_LIST VCRM_SUBSYSTEM_EDGES)
      message(FATAL_ERROR "Subsystem ${name} may not depend on ${dep}: the edge is not in LayerRules.cmake")
    endif()
    target_link_libraries(vcrm_${name} PUBLIC vcrm_${dep})
  endforeach()
  vcrm_precompile(vcrm_${name})
  string(REGEX REPLACE "^Register" "" header "${S_REGISTER}")
  set_property(GLOBAL APPEND PROPERTY VCRM_SUBSYSTEMS ${name})
  set_property(GLOBAL PROPERTY VCRM_SUBSYSTEM_REGISTER_${name} ${S_REGISTER})
  set_property(GLOBAL PROPERTY VCRM_SUBSYSTEM_HEADER_${name} "${name}/${header}.h")
endfunction()

# Writes the program's module list: one function that calls every linked
# subsystem's registration, in the order the subsystems were added.
function(vcrm_write_module_list file)
  get_property(subsystems GLOBAL PROPERTY VCRM_SUBSYSTEMS)
  set(includes "")
  set(calls "")
  foreach(name IN LISTS subsystems)
    get_property(fn GLOBAL PROPERTY VCRM_SUBSYSTEM_REGISTER_${name})
    get_property(header GLOBAL PROPERTY VCRM_SUBSYSTEM_HEADER_${name})
    string(APPEND includes "#include \"${header}\"\n")
    string(APPEND calls "    ${fn}();\n")
  endforeach()
  file(CONFIGURE OUTPUT "${file}" CONTENT [==[// Generated by CMake from the subsystems the program links; do not edit.
#include "app/ProgramModules.h"

${includes}
namespace vcrm {

void RegisterProgramModules()
{
${calls}}

} // namespace vcrm
]==])
endfunction()
