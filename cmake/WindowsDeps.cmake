# The Windows build's GL and GLEW. Debian ships no GLEW for MinGW, so GLEW is
# compiled here from the glew source package, which scripts/windows.sh fetches
# into the build folder; none of it is kept in the tree.
find_package(OpenGL REQUIRED)

# The rest of the tree names the GL library by its GLVND target, which only
# exists on Linux.
if(NOT TARGET OpenGL::OpenGL)
    add_library(OpenGL::OpenGL INTERFACE IMPORTED)
    target_link_libraries(OpenGL::OpenGL INTERFACE OpenGL::GL)
endif()

set(ZT_GLEW_SOURCE_DIR "" CACHE PATH "Unpacked GLEW source: src/glew.c and include/GL/")
if(NOT EXISTS "${ZT_GLEW_SOURCE_DIR}/src/glew.c" OR NOT EXISTS "${ZT_GLEW_SOURCE_DIR}/include/GL/glew.h")
    message(FATAL_ERROR "ZT_GLEW_SOURCE_DIR (\"${ZT_GLEW_SOURCE_DIR}\") holds no GLEW source; "
                        "scripts/windows.sh fetches it and passes it in.")
endif()

add_library(zt_glew STATIC ${ZT_GLEW_SOURCE_DIR}/src/glew.c)
target_include_directories(zt_glew SYSTEM PUBLIC ${ZT_GLEW_SOURCE_DIR}/include)
target_compile_definitions(zt_glew PUBLIC GLEW_STATIC)
# Not our code: its warnings are not ours to fix.
target_compile_options(zt_glew PRIVATE -w)
target_link_libraries(zt_glew PUBLIC OpenGL::GL)
add_library(GLEW::GLEW ALIAS zt_glew)
