# Third-party libraries, all from Debian 12 packages (scripts/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Iconv)
pkg_check_modules(JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(XSS REQUIRED IMPORTED_TARGET xscrnsaver x11)

find_package(wxWidgets 3.2 REQUIRED COMPONENTS webview core base net)
# wx-config hands back a -I/-D list; wrap it in one imported target.
add_library(orvi_wx INTERFACE)
target_include_directories(orvi_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(orvi_wx INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(orvi_wx INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(orvi_wx INTERFACE ${wxWidgets_LIBRARIES})
# GTK for the few calls wx does not wrap (web view script handlers are wrapped; kept for the tray and idle).
pkg_check_modules(GTK3 IMPORTED_TARGET gtk+-3.0)

# Debian builds cpp-httplib as a shared library (header in split mode).
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(orvi_httplib INTERFACE)
target_link_libraries(orvi_httplib INTERFACE PkgConfig::HTTPLIB Threads::Threads)

if(ORVI_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(ORVI_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
