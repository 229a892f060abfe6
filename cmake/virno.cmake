# Helpers shared by the layer and test folders.

# virno_layer(<name> [DEPS <layer libraries>...] [PRIVATE_LIBS <libs>...])
# Builds every *.cpp of the calling folder into the static library
# virno_<name>. Includes are written from src/: #include "util/util.h".
function(virno_layer name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(srcs)
    add_library(virno_${name} STATIC ${srcs})
    target_include_directories(virno_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(virno_${name} PUBLIC ${ARG_DEPS})
    if(ARG_PRIVATE_LIBS)
      target_link_libraries(virno_${name} PRIVATE ${ARG_PRIVATE_LIBS})
    endif()
  else()
    add_library(virno_${name} INTERFACE)
    target_include_directories(virno_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(virno_${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# virno_layer_tests(<name> [DEPS <libraries>...])
# Builds every *_test.cpp of the calling folder into one GoogleTest binary
# virno_<name>_tests and registers its tests with CTest. Tests run with the
# project root as working directory, so fixtures are found as
# tests/data/... and tools as tools/...
function(virno_layer_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(virno_${name}_tests ${srcs})
  target_link_libraries(virno_${name}_tests PRIVATE ${ARG_DEPS}
                        GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(virno_${name}_tests PRIVATE ${PROJECT_SOURCE_DIR}/src
                             ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tools)
  target_compile_definitions(virno_${name}_tests PRIVATE
      VIRNO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      VIRNO_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(virno_${name}_tests
                       WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                       DISCOVERY_TIMEOUT 60)
endfunction()
