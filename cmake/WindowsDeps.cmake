# The Windows build's libraries. Debian ships no MinGW build of GLEW, libpng
# or stb, so they are compiled here from Debian's source packages, which
# scripts/windows.sh fetches into the build folder; none of it is kept in the
# tree. zlib comes from Debian's MinGW package (libz-mingw-w64-dev), CLI11's
# and JSON for Modern C++'s headers from their packages as installed.
find_package(OpenGL REQUIRED)

# The rest of the tree names the GL library by its GLVND target, which only
# exists on Linux.
if(NOT TARGET OpenGL::OpenGL)
    add_library(OpenGL::OpenGL INTERFACE IMPORTED)
    target_link_libraries(OpenGL::OpenGL INTERFACE OpenGL::GL)
endif()

# A fetched source tree named by a cache variable; fails unless `file` is in it.
function(zt_require_source variable file what)
    set(${variable} "" CACHE PATH "Unpacked ${what} source")
    if(NOT EXISTS "${${variable}}/${file}")
        message(FATAL_ERROR "${variable} (\"${${variable}}\") holds no ${what} source (${file}); "
                            "scripts/windows.sh fetches it and passes it in.")
    endif()
endfunction()

# Third-party code: its warnings are not ours to fix.
function(zt_third_party target)
    target_compile_options(${target} PRIVATE -w)
endfunction()

zt_require_source(ZT_GLEW_SOURCE_DIR src/glew.c GLEW)
add_library(zt_glew STATIC ${ZT_GLEW_SOURCE_DIR}/src/glew.c)
target_include_directories(zt_glew SYSTEM PUBLIC ${ZT_GLEW_SOURCE_DIR}/include)
target_compile_definitions(zt_glew PUBLIC GLEW_STATIC)
zt_third_party(zt_glew)
target_link_libraries(zt_glew PUBLIC OpenGL::GL)
add_library(GLEW::GLEW ALIAS zt_glew)

# The static archive, not the import library of zlib1.dll: the programs need
# no DLL of ours.
find_library(ZT_ZLIB_ARCHIVE NAMES libz.a REQUIRED)
find_path(ZT_ZLIB_INCLUDE_DIR zlib.h REQUIRED)
add_library(ZLIB::ZLIB STATIC IMPORTED)
set_target_properties(ZLIB::ZLIB PROPERTIES IMPORTED_LOCATION ${ZT_ZLIB_ARCHIVE}
                                            INTERFACE_INCLUDE_DIRECTORIES ${ZT_ZLIB_INCLUDE_DIR})

# libpng with the configuration its source ships prebuilt (no assembler
# filters: the portable C ones).
zt_require_source(ZT_PNG_SOURCE_DIR png.c libpng)
set(ZT_PNG_CONFIG_DIR ${CMAKE_BINARY_DIR}/deps-config/libpng)
configure_file(${ZT_PNG_SOURCE_DIR}/scripts/pnglibconf.h.prebuilt ${ZT_PNG_CONFIG_DIR}/pnglibconf.h COPYONLY)
set(ZT_PNG_SOURCES png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans pngwio
                   pngwrite pngwtran pngwutil)
list(TRANSFORM ZT_PNG_SOURCES PREPEND ${ZT_PNG_SOURCE_DIR}/)
list(TRANSFORM ZT_PNG_SOURCES APPEND .c)
add_library(zt_png STATIC ${ZT_PNG_SOURCES})
target_include_directories(zt_png SYSTEM PUBLIC ${ZT_PNG_SOURCE_DIR} ${ZT_PNG_CONFIG_DIR})
target_link_libraries(zt_png PUBLIC ZLIB::ZLIB)
zt_third_party(zt_png)
add_library(PNG::PNG ALIAS zt_png)

# stb_image and stb_image_write (Linux links Debian's libstb, which holds
# them compiled): the headers' implementations, compiled once.
zt_require_source(ZT_STB_SOURCE_DIR stb/stb_image.h stb)
add_library(zt_stb_image STATIC ${PROJECT_SOURCE_DIR}/cmake/stb_image.c)
target_include_directories(zt_stb_image SYSTEM PUBLIC ${ZT_STB_SOURCE_DIR})
zt_third_party(zt_stb_image)

# Header-only libraries as their Debian packages install them: CLI11 from
# libcli11-dev, JSON for Modern C++ from nlohmann-json3-dev. Their folder's
# parent is the host's /usr/include, which must not be searched when
# compiling for Windows, so a folder in the build tree links to the
# library's own folder alone.
function(zt_installed_headers target folder header)
    find_path(ZT_${folder}_INCLUDE_DIR ${folder}/${header} PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
              REQUIRED)
    set(link_dir ${CMAKE_BINARY_DIR}/deps-config/${folder})
    file(MAKE_DIRECTORY ${link_dir})
    file(CREATE_LINK ${ZT_${folder}_INCLUDE_DIR}/${folder} ${link_dir}/${folder} SYMBOLIC)
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${link_dir})
endfunction()
zt_installed_headers(CLI11::CLI11 CLI CLI.hpp)
zt_installed_headers(nlohmann_json::nlohmann_json nlohmann json.hpp)
