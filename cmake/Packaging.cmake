# What goes into a package and cmake --install: the shipped binaries, the
# guide for VJs (packaging/README.txt.in) and THIRD_PARTY_NOTICES.txt. Every
# shipped binary is linked with a map, and the install step traces the maps
# and the compiler's dependency files (packaging/notices.py) to the licences
# of what the binaries contain or load; it fails when a shipped file uses
# something packaging/components.cfg does not name.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(ZT_LINK_MAP_DIR ${CMAKE_BINARY_DIR}/link-maps)
file(MAKE_DIRECTORY ${ZT_LINK_MAP_DIR})

# Installs a shipped binary into `destination` and records it for the notices.
function(zt_install_shipped target destination)
    set(map ${ZT_LINK_MAP_DIR}/${target}.map)
    target_link_options(${target} PRIVATE "LINKER:-Map=${map}")
    install(TARGETS ${target} LIBRARY DESTINATION ${destination} RUNTIME DESTINATION ${destination})
    get_target_property(link_dir ${target} BINARY_DIR)
    set_property(GLOBAL APPEND PROPERTY ZT_SHIPPED_LINES
                 "ship \"${destination}/$<TARGET_FILE_NAME:${target}>\" \"$<TARGET_FILE:${target}>\" \"${map}\" \"${link_dir}\"")
endfunction()

# The README and the notices, at the top of the install; called once every
# shipped binary is known.
function(zt_install_package_documents)
    # One README.txt per platform; the parts both say are written once.
    set(readme ${PROJECT_SOURCE_DIR}/packaging/readme)
    file(READ ${readme}/effect.txt ZT_README_EFFECT)
    file(READ ${readme}/check.txt ZT_README_CHECK)
    file(READ ${readme}/parameters.txt ZT_README_PARAMETERS)
    if(WIN32)
        set(template ${PROJECT_SOURCE_DIR}/packaging/README-windows.txt.in)
        set(ZT_README_TITLE "Zenti Tintel ${PROJECT_VERSION} for Windows")
    else()
        set(template ${PROJECT_SOURCE_DIR}/packaging/README-linux.txt.in)
        set(ZT_README_TITLE "Zenti Tintel ${PROJECT_VERSION} for Linux")
    endif()
    string(LENGTH "${ZT_README_TITLE}" title_length)
    string(REPEAT "=" ${title_length} ZT_README_RULE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${readme}/effect.txt ${readme}/check.txt
                                                                   ${readme}/parameters.txt)
    configure_file(${template} ${CMAKE_BINARY_DIR}/README.txt @ONLY)
    # The licence and the changes, named so Windows opens them as text.
    configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/LICENSE.txt COPYONLY)
    configure_file(${PROJECT_SOURCE_DIR}/CHANGES ${CMAKE_BINARY_DIR}/CHANGES.txt COPYONLY)
    install(FILES ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/LICENSE.txt ${CMAKE_BINARY_DIR}/CHANGES.txt
            DESTINATION .)

    get_property(lines GLOBAL PROPERTY ZT_SHIPPED_LINES)
    list(APPEND lines "ours \"${PROJECT_SOURCE_DIR}\"" "ours \"${CMAKE_BINARY_DIR}\"")
    # Third-party sources compiled into shipped files (the Windows build's
    # GLEW, libpng and stb_image), each named in lower case as
    # packaging/components.cfg names its tree.
    foreach(tree GLEW PNG STB)
        if(ZT_${tree}_SOURCE_DIR)
            string(TOLOWER ${tree} name)
            list(APPEND lines "tree ${name} \"${ZT_${tree}_SOURCE_DIR}\"")
        endif()
    endforeach()
    list(JOIN lines "\n" content)
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/shipped.txt CONTENT "${content}\n")

    install(CODE "
        set(notices \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/THIRD_PARTY_NOTICES.txt\")
        message(STATUS \"Writing: \${notices}\")
        execute_process(COMMAND \"${Python3_EXECUTABLE}\" \"${PROJECT_SOURCE_DIR}/packaging/notices.py\"
                                --manifest \"${CMAKE_BINARY_DIR}/shipped.txt\"
                                --components \"${PROJECT_SOURCE_DIR}/packaging/components.cfg\"
                                --title \"Zenti Tintel ${PROJECT_VERSION}\" --out \"\${notices}\"
                        RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR \"THIRD_PARTY_NOTICES.txt could not be written; see above.\")
        endif()
    ")
endfunction()
