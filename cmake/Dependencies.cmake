# The Debian packages the engine is built on (scripts/setup-deps installs them).
# Every library is gathered behind one interface target so the layers link one name.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)

pkg_check_modules(OVRA_PKGS REQUIRED IMPORTED_TARGET
    tinyxml zlib minizip libpng libjpeg
    theoradec ogg vorbis vorbisfile
    sdl2 epoxy openal sndfile)

# libcurl's headers only: the program opens the library when its first request needs it.
pkg_check_modules(OVRA_CURL REQUIRED libcurl)

# Everything but the Lua interpreter, which comes in two kinds (below).
add_library(ovra_deps_base INTERFACE)
target_link_libraries(ovra_deps_base INTERFACE PkgConfig::OVRA_PKGS Threads::Threads ${CMAKE_DL_LIBS})
target_include_directories(ovra_deps_base SYSTEM INTERFACE ${OVRA_CURL_INCLUDE_DIRS})

# The Lua interpreter: LuaJIT, or the plain Lua 5.1 library (Debian's LuaJIT has 64-bit
# references on x86-64, so a state made with the engine's own allocator works). Both have the
# same C API; OVRA_LUAJIT tells the code which one it is built with, where they differ.
# A tree keeps the interpreter it was first configured with: the default reaches new trees.
set(OVRA_LUA luajit CACHE STRING "The Lua interpreter the engine is built with: luajit or lua51")
set_property(CACHE OVRA_LUA PROPERTY STRINGS luajit lua51)
pkg_check_modules(OVRA_LUAJIT_PKG REQUIRED IMPORTED_TARGET luajit)
add_library(ovra_luajit INTERFACE)
target_link_libraries(ovra_luajit INTERFACE PkgConfig::OVRA_LUAJIT_PKG)
target_compile_definitions(ovra_luajit INTERFACE OVRA_LUAJIT=1)
pkg_check_modules(OVRA_LUA51_PKG REQUIRED IMPORTED_TARGET lua5.1)
add_library(ovra_lua51 INTERFACE)
target_link_libraries(ovra_lua51 INTERFACE PkgConfig::OVRA_LUA51_PKG)
if(OVRA_LUA STREQUAL "luajit")
    set(OVRA_OTHER_LUA lua51)
elseif(OVRA_LUA STREQUAL "lua51")
    set(OVRA_OTHER_LUA luajit)
else()
    message(FATAL_ERROR "OVRA_LUA is luajit or lua51, not '${OVRA_LUA}'")
endif()
message(STATUS "Lua interpreter: ${OVRA_LUA}")

add_library(ovra_deps INTERFACE)
target_link_libraries(ovra_deps INTERFACE ovra_deps_base ovra_${OVRA_LUA})

# The encoders only tests and benchmarks use, to make their video clips (libtheora-dev and
# libvorbis-dev bring them).
pkg_check_modules(OVRA_TEST_CODECS REQUIRED IMPORTED_TARGET theoraenc vorbisenc)
add_library(ovra_test_deps INTERFACE)
target_link_libraries(ovra_test_deps INTERFACE PkgConfig::OVRA_TEST_CODECS)
