# The outside libraries, as the targets system::selinux, system::acl, system::attr and
# system::curses. Each is required, unless its option is turned off.

option(PLINTHKIT_WITH_SELINUX "Use libselinux; without it SELinux counts as disabled" ON)
option(PLINTHKIT_WITH_ACL "Use libacl; without it permissions are set through chmod" ON)
option(PLINTHKIT_WITH_ATTR "Use libattr; without it extended attributes are unsupported" ON)
option(PLINTHKIT_WITH_CURSES "Use ncurses; without it skullcell is not built" ON)

function(use_installed_library name header)
    find_path(${name}_INCLUDE_DIR ${header} REQUIRED)
    target_include_directories(system::${name} INTERFACE ${${name}_INCLUDE_DIR})
    foreach(library IN LISTS ARGN)
        find_library(${library}_LIBRARY ${library} REQUIRED)
        target_link_libraries(system::${name} INTERFACE ${${library}_LIBRARY})
    endforeach()
endfunction()

# absent/<name>.h answers to each of the library's own include names, so the code that calls the
# library needs no conditionals.
function(use_stand_in name)
    set(folder ${PROJECT_BINARY_DIR}/generated/without-${name})
    foreach(header IN LISTS ARGN)
        file(CONFIGURE OUTPUT ${folder}/${header} CONTENT "#include \"absent/${name}.h\"\n")
    endforeach()
    target_include_directories(system::${name} INTERFACE ${folder})
endfunction()

function(system_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "HAS_STAND_IN" "" "HEADERS;LIBRARIES")
    string(TOUPPER PLINTHKIT_WITH_${name} wanted)
    if(${wanted})
        add_library(system::${name} INTERFACE IMPORTED)
        list(GET arg_HEADERS 0 header)
        use_installed_library(${name} ${header} ${arg_LIBRARIES})
    elseif(arg_HAS_STAND_IN)
        add_library(system::${name} INTERFACE IMPORTED)
        use_stand_in(${name} ${arg_HEADERS})
    endif()
endfunction()

system_library(selinux HAS_STAND_IN LIBRARIES selinux HEADERS selinux/selinux.h selinux/context.h)
system_library(acl HAS_STAND_IN LIBRARIES acl HEADERS acl/libacl.h sys/acl.h)
system_library(attr HAS_STAND_IN LIBRARIES attr HEADERS attr/libattr.h attr/error_context.h)
system_library(curses LIBRARIES panel ncurses HEADERS panel.h)
