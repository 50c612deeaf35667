# `cmake --build --target deliverables` builds what ships and none of the tests.
add_custom_target(deliverables)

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
    install(PROGRAMS $<TARGET_FILE:${name}_program> DESTINATION ${arg_DESTINATION})
endfunction()
