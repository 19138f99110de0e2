# morvane_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>]
#                  [WRAPPER <command...>])
# Adds one Qt Test executable and registers it with CTest, run through WRAPPER when given
# (a command that sets up what the test needs and then runs its arguments). Tests run on the
# offscreen platform and get a private scratch folder in MORVANE_TEST_TMP and a cache folder of their own.
function(morvane_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;WRAPPER" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  add_test(NAME ${name} COMMAND ${T_WRAPPER} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;MORVANE_TEST_TMP=${CMAKE_BINARY_DIR}/testtmp;MORVANE_CACHE_DIR=${CMAKE_BINARY_DIR}/testtmp/cache"
    TIMEOUT 600)
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
