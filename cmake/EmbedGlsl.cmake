# Turns .glsl files into a C++ source at build time, so the shader texts live
# as GLSL files (readable, lintable) and still ship inside the library.
#   zt_embed_glsl(OUT_VAR file1.glsl file2.glsl ...)
# Each foo_bar.glsl becomes `extern const char foo_bar[]` in namespace zt::glsl,
# declared in the generated header "glsl_texts.h".
set(ZT_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedGlslRun.cmake)

function(zt_embed_glsl out_var)
    set(out_cpp ${CMAKE_CURRENT_BINARY_DIR}/glsl_texts.cpp)
    set(out_h ${CMAKE_CURRENT_BINARY_DIR}/glsl_texts.h)
    string(REPLACE ";" "|" inputs "${ARGN}")
    add_custom_command(
        OUTPUT ${out_cpp} ${out_h}
        COMMAND ${CMAKE_COMMAND} -DOUT_CPP=${out_cpp} -DOUT_H=${out_h} "-DINPUTS=${inputs}" -P ${ZT_EMBED_SCRIPT}
        DEPENDS ${ARGN} ${ZT_EMBED_SCRIPT}
        COMMENT "Embedding GLSL texts"
        VERBATIM)
    set(${out_var} ${out_cpp} ${out_h} PARENT_SCOPE)
endfunction()
