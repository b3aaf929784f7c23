include(GoogleTest)

# zandrel_library(<name> [LINKS <targets...>])
# One static library from the *.cpp files of the calling folder. A folder without sources yet gives an
# interface library, so that the layers above can already link it.
function(zandrel_library name)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
  endif()
endfunction()

# zandrel_tests(<prefix> [LINKS <targets...>])
# One GoogleTest program from the *.cpp files of the calling test folder, its tests named "<prefix>.Suite.Test"
# in CTest. Tests in the gui/ subfolder form a second program, labelled "gui", run under Xvfb; it brings its
# own main (tests/support/gui_test_main.cpp starts wx). Tests in the input/ subfolder form a third program,
# labelled "input": they start the built programs and give them real input through the X server (they
# link no wx themselves).
function(zandrel_tests prefix)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" base "${rel}")

  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_executable(${base}_tests ${sources})
    target_link_libraries(${base}_tests PRIVATE ${ARG_LINKS} test_support GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${base}_tests TEST_PREFIX "${prefix}." DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 300 ENVIRONMENT "NO_PROXY=*;no_proxy=*")
  endif()

  file(GLOB gui_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/gui/*.cpp)
  if(gui_sources AND ZANDREL_GUI)
    add_executable(${base}_gui_tests ${gui_sources})
    target_link_libraries(${base}_gui_tests PRIVATE ${ARG_LINKS} test_support_gui GTest::gmock)
    gtest_discover_tests(${base}_gui_tests TEST_PREFIX "${prefix}." DISCOVERY_MODE PRE_TEST
                         PROPERTIES LABELS gui TIMEOUT 300 ENVIRONMENT "NO_PROXY=*;no_proxy=*")
  endif()

  file(GLOB input_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/input/*.cpp)
  if(input_sources AND ZANDREL_GUI)
    add_executable(${base}_input_tests ${input_sources})
    target_link_libraries(${base}_input_tests PRIVATE test_support_input GTest::gmock GTest::gtest_main)
    target_compile_definitions(${base}_input_tests PRIVATE
                               ZANDREL_SCREENSHOT_DIR="${PROJECT_BINARY_DIR}/screenshots")
    gtest_discover_tests(${base}_input_tests TEST_PREFIX "${prefix}." DISCOVERY_MODE PRE_TEST
                         PROPERTIES LABELS input TIMEOUT 300 ENVIRONMENT "NO_PROXY=*;no_proxy=*")
  endif()
endfunction()
