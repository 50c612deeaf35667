# `cmake --build --target deliverables` builds what ships and none of the tests.
add_custom_target(deliverables)

# Stages a program. Under `cmake --install --strip` the staged file is stripped, which CMake does by
# itself only for a target whose output name is a plain file name.
function(stage_program name destination)
    install(PROGRAMS $<TARGET_FILE:${name}_program> DESTINATION ${destination})
    string(CONFIGURE [[
        if(CMAKE_INSTALL_DO_STRIP)
            set(staged "${CMAKE_INSTALL_PREFIX}/")
            cmake_path(APPEND staged "@destination@" "@name@")
            execute_process(COMMAND "@CMAKE_STRIP@" "$ENV{DESTDIR}${staged}"
                            COMMAND_ERROR_IS_FATAL ANY)
        endif()]] strip_on_request @ONLY)
    install(CODE "${strip_on_request}")
endfunction()

# A program that ships: built as bin/<name> and staged in DESTINATION, by default the usual bin.
# Its target is <name>_program, because CMake keeps the names `install` and `test` for itself.
function(add_program name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESTINATION" "SOURCES;LIBRARIES")
    if(NOT arg_DESTINATION)
        set(arg_DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
    add_executable(${name}_program ${arg_SOURCES})
    target_link_libraries(${name}_program PRIVATE procedural ${arg_LIBRARIES})
    # The output name becomes the name of a Ninja rule too, so it cannot be the bare name either.
    set_target_properties(${name}_program PROPERTIES
        OUTPUT_NAME bin/${name}
        RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
    add_dependencies(deliverables ${name}_program)
    stage_program(${name} ${arg_DESTINATION})
endfunction()
