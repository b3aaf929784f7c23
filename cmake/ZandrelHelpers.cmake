include(GoogleTest)

set(ZANDREL_OWN_DISPLAY ${PROJECT_SOURCE_DIR}/scripts/own-display.sh)

# zandrel_pch_group(<variable> lib|test <links...>): the precompiled-header group of a target with these
# links: "<kind>_wx" where it uses wxWidgets, else "<kind>".
function(zandrel_pch_group variable kind)
  set(group ${kind})
  foreach(link ${ARGN})
    if(link MATCHES "^(zandrel_wx|zk_common|foundation_zk|ui|updater_app)$")
      set(group ${kind}_wx)
    endif()
  endforeach()
  set(${variable} ${group} PARENT_SCOPE)
endfunction()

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
    zandrel_pch_group(group lib ${ARG_LINKS})
    zandrel_use_pch(${name} ${group})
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
# link no wx themselves). CTest runs each display and real-input test on an X display of its own
# (scripts/own-display.sh), so that they run in parallel.
function(zandrel_tests prefix)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  # A unity batch includes each test file into one source, where GCC takes the test classes derived from a
  # fixture in the file's anonymous namespace for classes of a header, and warns of a linkage that cannot
  # clash: each batch is one translation unit.
  set(test_options -Wno-subobject-linkage)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" base "${rel}")

  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_executable(${base}_tests ${sources})
    target_compile_options(${base}_tests PRIVATE ${test_options})
    target_link_libraries(${base}_tests PRIVATE ${ARG_LINKS} test_support GTest::gmock GTest::gtest_main)
    zandrel_pch_group(group test ${ARG_LINKS})
    zandrel_use_pch(${base}_tests ${group})
    # The programs of the folders that link no wx are the ones the sanitizer build runs: label "wxfree",
    # all built by the target wx_free_tests (tests/CMakeLists.txt).
    set(labels "")
    if(ZANDREL_WX_FREE_TESTS)
      set(labels LABELS wxfree)
      set_property(GLOBAL APPEND PROPERTY ZANDREL_WX_FREE_TEST_PROGRAMS ${base}_tests)
    endif()
    gtest_discover_tests(${base}_tests TEST_PREFIX "${prefix}." DISCOVERY_TIMEOUT 60
                         PROPERTIES ${labels} TIMEOUT 300 ENVIRONMENT "NO_PROXY=*;no_proxy=*")
  endif()

  file(GLOB gui_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/gui/*.cpp)
  if(gui_sources AND ZANDREL_GUI)
    add_executable(${base}_gui_tests ${gui_sources})
    target_compile_options(${base}_gui_tests PRIVATE ${test_options})
    target_link_libraries(${base}_gui_tests PRIVATE ${ARG_LINKS} test_support_gui GTest::gmock)
    zandrel_use_pch(${base}_gui_tests test_wx)
    set_target_properties(${base}_gui_tests PROPERTIES CROSSCOMPILING_EMULATOR ${ZANDREL_OWN_DISPLAY})
    gtest_discover_tests(${base}_gui_tests TEST_PREFIX "${prefix}." DISCOVERY_MODE PRE_TEST
                         PROPERTIES LABELS gui TIMEOUT 300 ENVIRONMENT "NO_PROXY=*;no_proxy=*")
  endif()

  file(GLOB input_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/input/*.cpp)
  if(input_sources AND ZANDREL_GUI)
    add_executable(${base}_input_tests ${input_sources})
    target_compile_options(${base}_input_tests PRIVATE ${test_options})
    target_link_libraries(${base}_input_tests PRIVATE test_support_input GTest::gmock GTest::gtest_main)
    zandrel_use_pch(${base}_input_tests test)
    set_target_properties(${base}_input_tests PROPERTIES CROSSCOMPILING_EMULATOR ${ZANDREL_OWN_DISPLAY})
    target_compile_definitions(${base}_input_tests PRIVATE
                               ZANDREL_SCREENSHOT_DIR="${PROJECT_BINARY_DIR}/screenshots")
    gtest_discover_tests(${base}_input_tests TEST_PREFIX "${prefix}." DISCOVERY_MODE PRE_TEST
                         PROPERTIES LABELS input TIMEOUT 300 ENVIRONMENT "NO_PROXY=*;no_proxy=*")
  endif()
endfunction()

# zandrel_locale_lookup(<program>): where the program looks for its message catalogues
# (foundation/translation.h): beside itself as installed (bin/../share/locale, whatever prefix it was
# installed under), else in the locale folder of the prefix it was configured for.
function(zandrel_locale_lookup program)
  include(GNUInstallDirs)
  file(RELATIVE_PATH from_bindir ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LOCALEDIR})
  target_compile_definitions(${program} PRIVATE ZANDREL_LOCALEDIR_FROM_BINDIR="${from_bindir}"
                                                ZANDREL_INSTALLED_LOCALEDIR="${CMAKE_INSTALL_FULL_LOCALEDIR}")
endfunction()

# zandrel_help_lookup(<target>): where the help viewer looks for the help document
# (foundation/help_topics.h): beside the program as installed (bin/../share/zandrel/help, which the build
# tree holds too, next to build/ui), else in the help folder of the prefix it was configured for.
function(zandrel_help_lookup target)
  include(GNUInstallDirs)
  file(RELATIVE_PATH from_bindir ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/zandrel/help)
  target_compile_definitions(${target} PRIVATE ZANDREL_HELPDIR_FROM_BINDIR="${from_bindir}"
                                               ZANDREL_INSTALLED_HELPDIR="${CMAKE_INSTALL_FULL_DATADIR}/zandrel/help")
endfunction()
