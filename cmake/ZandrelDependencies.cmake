# Every outside library the project links, found once. All of them come from Debian packages that
# scripts/setup.sh installs.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(Boost REQUIRED)
find_package(GTest REQUIRED)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
# The tests' local HTTP server (header only).
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
# elfutils' libdwfl (libdw-dev): the crash report's modules, functions, source files and lines.
pkg_check_modules(LIBDW REQUIRED IMPORTED_TARGET libdw)
# GLib's Unicode case folding (libglib2.0-dev), for the headline page's search.
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
# GDBus (libglib2.0-dev): the tray icon on the session bus, and the updater's automation object, which its
# core serves without a window.
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)

if(ZANDREL_BENCH)
  find_package(benchmark REQUIRED)
endif()

if(ZANDREL_GUI)
  find_package(wxWidgets 3.2 REQUIRED COMPONENTS webview html core base)
  add_library(zandrel_wx INTERFACE)
  target_include_directories(zandrel_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(zandrel_wx INTERFACE ${wxWidgets_DEFINITIONS})
  target_compile_options(zandrel_wx INTERFACE ${wxWidgets_CXX_FLAGS})
  target_link_libraries(zandrel_wx INTERFACE ${wxWidgets_LIBRARIES})
  # GTK itself (libgtk-3-dev), where wx leaves a toolkit detail to us: the menu bar's shortcut texts and
  # what the window reporter reads of menus and native dialogs.
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
  # WebKitGTK itself (libwebkit2gtk-4.0-dev: the one wxWebView shows its pages with), for the settings,
  # script and navigation calls wx does not offer.
  pkg_check_modules(WEBKIT2GTK REQUIRED IMPORTED_TARGET webkit2gtk-4.0)
endif()
