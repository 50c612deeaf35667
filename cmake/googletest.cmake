# The targets GTest::gmock and GTest::gtest_main. Debian has them ready-made for the build machine
# only, so a cross build compiles them from Debian's sources.

if(NOT CMAKE_CROSSCOMPILING)
    find_package(GTest REQUIRED)
    return()
endif()

set(PLINTHKIT_GOOGLETEST /usr/src/googletest CACHE PATH "The sources of GoogleTest")
set(gtest ${PLINTHKIT_GOOGLETEST}/googletest)
set(gmock ${PLINTHKIT_GOOGLETEST}/googlemock)

add_library(googletest STATIC
    ${gtest}/src/gtest-all.cc ${gtest}/src/gtest_main.cc ${gmock}/src/gmock-all.cc)
target_include_directories(googletest SYSTEM
    PUBLIC ${gtest}/include ${gmock}/include
    PRIVATE ${gtest} ${gmock})
target_compile_options(googletest PRIVATE -w -O1)
add_library(GTest::gmock ALIAS googletest)
add_library(GTest::gtest_main ALIAS googletest)
