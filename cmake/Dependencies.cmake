# The Debian packages the engine is built on (scripts/setup-deps installs them).
# Every library is gathered behind one interface target so the layers link one name.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)

pkg_check_modules(OVRA_PKGS REQUIRED IMPORTED_TARGET
    lua5.1 tinyxml zlib minizip libpng libjpeg
    theoradec ogg vorbis vorbisfile
    sdl2 epoxy openal sndfile)

# libcurl's headers only: the program opens the library when its first request needs it.
pkg_check_modules(OVRA_CURL REQUIRED libcurl)

add_library(ovra_deps INTERFACE)
target_link_libraries(ovra_deps INTERFACE PkgConfig::OVRA_PKGS Threads::Threads ${CMAKE_DL_LIBS})
target_include_directories(ovra_deps INTERFACE ${OVRA_CURL_INCLUDE_DIRS})

# The encoders only tests and benchmarks use, to make their video clips (libtheora-dev and
# libvorbis-dev bring them).
pkg_check_modules(OVRA_TEST_CODECS REQUIRED IMPORTED_TARGET theoraenc vorbisenc)
add_library(ovra_test_deps INTERFACE)
target_link_libraries(ovra_test_deps INTERFACE PkgConfig::OVRA_TEST_CODECS)
