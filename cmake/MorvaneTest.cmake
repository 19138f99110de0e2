# morvane_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
# Adds one Qt Test executable and registers it with CTest. Tests run on the
# offscreen platform and get a private scratch folder in MORVANE_TEST_TMP and a cache folder of their own.
function(morvane_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;MORVANE_TEST_TMP=${CMAKE_BINARY_DIR}/testtmp;MORVANE_CACHE_DIR=${CMAKE_BINARY_DIR}/testtmp/cache"
    TIMEOUT 600)
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
