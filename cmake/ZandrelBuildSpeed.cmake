# What makes a build cheaper without changing what it builds: a faster linker, unity batches and
# precompiled headers.

# Unity builds: each target's files compile in batches of eight, one compiler run a batch, so that what
# the files share (headers, the templates they instantiate, inline code) is compiled once a batch instead
# of once a file. The files of a batch share their anonymous namespaces: a name there is unique among the
# files of its target, and what two files need alike lives in a header of its own.
option(ZANDREL_UNITY "Compile each target's files in unity batches" ON)
set(CMAKE_UNITY_BUILD ${ZANDREL_UNITY})
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)

# lld links the big test programs (debug information included) several times faster than ld.bfd.
option(ZANDREL_LLD "Link with lld where it is installed" ON)
find_program(ZANDREL_LLD_PROGRAM ld.lld)
if(ZANDREL_LLD AND ZANDREL_LLD_PROGRAM)
  add_link_options(-fuse-ld=lld)
endif()

# Precompiled headers. The headers every file parses again (the standard library and {fmt}; wxWidgets;
# GoogleTest, gMock and cpp-httplib in the tests) are compiled once per group of targets and reused by
# every target of the group: each group's header is built by a small object library of its own, with the
# flags its targets have (-fPIC for the libraries, -fPIE for the programs; the wx definitions where wx is
# used), since GCC uses a precompiled header only where the flags match (and parses the headers as usual
# where they do not: -Winvalid-pch reports that). GCC only: clang (the fuzz build) parses the headers.
option(ZANDREL_PCH "Precompile the heavy headers (GCC)" ON)
if(ZANDREL_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(ZANDREL_USE_PCH ON)
else()
  set(ZANDREL_USE_PCH OFF)
endif()

set(ZANDREL_PCH_STD
    <algorithm> <array> <atomic> <chrono> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
    <functional> <map> <memory> <mutex> <optional> <set> <span> <sstream> <stdexcept> <string>
    <string_view> <system_error> <thread> <utility> <vector> <fmt/format.h>)
set(ZANDREL_PCH_WX
    <wx/app.h> <wx/bitmap.h> <wx/button.h> <wx/checkbox.h> <wx/dcmemory.h> <wx/dialog.h> <wx/frame.h>
    <wx/image.h> <wx/menu.h> <wx/msgdlg.h> <wx/panel.h> <wx/settings.h> <wx/sizer.h> <wx/stattext.h>
    <wx/textctrl.h> <wx/timer.h> <wx/weakref.h>)
set(ZANDREL_PCH_TEST <gtest/gtest.h> <gmock/gmock.h> <httplib.h>)

if(ZANDREL_USE_PCH)
  add_compile_options(-Winvalid-pch)
  # Every file compiles as threaded code (the libraries' pkg-config flags give some targets -pthread, which
  # defines _REENTRANT): the same flags everywhere keep one precompiled header per group usable.
  add_compile_options(-pthread)
  set(stub ${PROJECT_SOURCE_DIR}/cmake/pch_stub.cpp)

  # zandrel_pch_host(<name> PIE|PIC HEADERS <headers...> LINKS <targets...>)
  function(zandrel_pch_host name kind)
    cmake_parse_arguments(ARG "" "" "HEADERS;LINKS" ${ARGN})
    add_library(${name} OBJECT EXCLUDE_FROM_ALL ${stub})
    target_link_libraries(${name} PRIVATE ${ARG_LINKS})
    target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
    if(kind STREQUAL "PIE")
      set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
      target_compile_options(${name} PRIVATE -fPIE)
    endif()
  endfunction()

  zandrel_pch_host(zandrel_pch_lib PIC HEADERS ${ZANDREL_PCH_STD} LINKS fmt::fmt)
  zandrel_pch_host(zandrel_pch_test PIE HEADERS ${ZANDREL_PCH_STD} ${ZANDREL_PCH_TEST}
                   LINKS fmt::fmt GTest::gmock PkgConfig::HTTPLIB)
  if(ZANDREL_GUI)
    zandrel_pch_host(zandrel_pch_lib_wx PIC HEADERS ${ZANDREL_PCH_STD} ${ZANDREL_PCH_WX}
                     LINKS fmt::fmt zandrel_wx)
    zandrel_pch_host(zandrel_pch_test_wx PIE HEADERS ${ZANDREL_PCH_STD} ${ZANDREL_PCH_WX} ${ZANDREL_PCH_TEST}
                     LINKS fmt::fmt zandrel_wx GTest::gmock PkgConfig::HTTPLIB)
  endif()
endif()

# zandrel_use_pch(<target> lib|lib_wx|test|test_wx): the target reuses its group's precompiled header.
function(zandrel_use_pch target group)
  if(ZANDREL_USE_PCH)
    target_precompile_headers(${target} REUSE_FROM zandrel_pch_${group})
    # The header includes {fmt}: the target compiles with fmt's definitions, as the header was.
    target_link_libraries(${target} PRIVATE fmt::fmt)
  endif()
endfunction()
