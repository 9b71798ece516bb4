# Embeds .glsl files into a target at build time, so the shader texts live as
# GLSL files (readable, checkable) and still ship inside the library.
#
#   zt_embed_glsl(target NAMESPACE ns HEADER name FILES a.glsl ... [INCLUDE_DIRS dir ...])
#
# Each foo_bar.glsl becomes `extern const char foo_bar[]` in namespace ns,
# declared in the generated header "name.h" (on the target's private include
# path). A line `#include "piece.glsl"` is replaced by that file's text, found
# in the INCLUDE_DIRS; each piece enters a text at most once.
set(ZT_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedGlslRun.cmake)

function(zt_embed_glsl target)
    cmake_parse_arguments(EMBED "" "NAMESPACE;HEADER" "FILES;INCLUDE_DIRS" ${ARGN})
    set(out_cpp ${CMAKE_CURRENT_BINARY_DIR}/${EMBED_HEADER}.cpp)
    set(out_h ${CMAKE_CURRENT_BINARY_DIR}/${EMBED_HEADER}.h)
    set(pieces "")
    foreach(dir IN LISTS EMBED_INCLUDE_DIRS)
        file(GLOB dir_pieces CONFIGURE_DEPENDS ${dir}/*.glsl)
        list(APPEND pieces ${dir_pieces})
    endforeach()
    string(REPLACE ";" "|" inputs "${EMBED_FILES}")
    string(REPLACE ";" "|" include_dirs "${EMBED_INCLUDE_DIRS}")
    add_custom_command(
        OUTPUT ${out_cpp} ${out_h}
        COMMAND ${CMAKE_COMMAND} -DOUT_CPP=${out_cpp} -DOUT_H=${out_h} -DHEADER=${EMBED_HEADER}
                -DNAMESPACE=${EMBED_NAMESPACE} "-DINPUTS=${inputs}" "-DINCLUDE_DIRS=${include_dirs}"
                -P ${ZT_EMBED_SCRIPT}
        DEPENDS ${EMBED_FILES} ${pieces} ${ZT_EMBED_SCRIPT}
        COMMENT "Embedding GLSL texts into ${target}"
        VERBATIM)
    target_sources(${target} PRIVATE ${out_cpp} ${out_h})
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
