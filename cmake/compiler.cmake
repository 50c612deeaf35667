# How all code is compiled and linked, tests included.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)

include_directories(${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
add_compile_definitions(_FILE_OFFSET_BITS=64)

add_compile_options(
    -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Wcast-qual -Wold-style-cast
    -Wformat=2 -Wimplicit-fallthrough -Wmissing-declarations -Wundef -Wvla
    -Wno-missing-field-initializers # What a designated initializer leaves out is meant to be zero.
    -UNDEBUG # Consistency checks stay on in every build,
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}/= # and name their file from the root of the project.
    -ffunction-sections -fdata-sections
    -fstack-protector-strong -fstack-clash-protection)
add_link_options(LINKER:--as-needed,--gc-sections,-z,relro,-z,now)

if(PLINTHKIT_SANITIZE)
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
else()
    add_compile_options("$<$<NOT:$<CONFIG:Debug,>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()

# For code that ships. It needs nothing of the C++ runtime; where an unoptimised build keeps a
# reference to it all the same, that is met from the archive, never from the shared library.
add_library(procedural INTERFACE)
target_compile_options(procedural INTERFACE -fno-exceptions -fno-rtti)
if(NOT PLINTHKIT_SANITIZE)
    target_link_options(procedural INTERFACE -static-libstdc++ -static-libgcc)
endif()
