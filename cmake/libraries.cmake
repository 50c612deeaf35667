# The outside libraries, as the targets system::selinux, system::acl, system::attr and
# system::curses.

function(system_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "HEADER" "LIBRARIES")
    add_library(system::${name} INTERFACE IMPORTED)
    find_path(${name}_INCLUDE_DIR ${arg_HEADER} REQUIRED)
    target_include_directories(system::${name} INTERFACE ${${name}_INCLUDE_DIR})
    foreach(library IN LISTS arg_LIBRARIES)
        find_library(${library}_LIBRARY ${library} REQUIRED)
        target_link_libraries(system::${name} INTERFACE ${${library}_LIBRARY})
    endforeach()
endfunction()

system_library(selinux HEADER selinux/selinux.h LIBRARIES selinux)
system_library(acl HEADER acl/libacl.h LIBRARIES acl)
system_library(attr HEADER attr/libattr.h LIBRARIES attr)
system_library(curses HEADER panel.h LIBRARIES panel ncurses)
