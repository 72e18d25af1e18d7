# Stable, heavy Qt headers shared by every target; a precompiled header keeps
# the build within CI's budget on two cores.
set(VCRM_PCH_HEADERS
  <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant>
  <QtCore/QDateTime> <QtCore/QHash> <QtCore/QList> <QtCore/QMap>
  <functional> <memory> <vector>)

function(vcrm_precompile target)
  target_precompile_headers(${target} PRIVATE ${VCRM_PCH_HEADERS})
endfunction()

# One GoogleTest executable per test folder (few links on CI).
#   vcrm_add_test(NAME test_platform_db SOURCES a.cpp b.cpp LIBS vcrm_platform
#                 [PROPERTIES RESOURCE_LOCK name ...])   (extra ctest properties)
function(vcrm_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE vcrm_test_support ${T_LIBS} GTest::gtest GTest::gmock)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  target_precompile_headers(${T_NAME} REUSE_FROM vcrm_test_support)
  # One variable only: a list in ENVIRONMENT loses all but its first entry on
  # the way through test discovery. The offscreen platform is set by TestMain.
  gtest_discover_tests(${T_NAME}
    PROPERTIES ENVIRONMENT "VCRM_BIN_DIR=${VCRM_BIN_DIR}" ${T_PROPERTIES}
    DISCOVERY_TIMEOUT 60)
endfunction()
