# One static library per source folder: engine_library(<name> [DEPS targets...])
# compiles every .cpp of the calling folder into the library engine_<name>.
function(engine_library name)
    cmake_parse_arguments(ARG "" "" "DEPS;SERIAL" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(engine_${name} STATIC ${sources})
    target_include_directories(engine_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(engine_${name} PUBLIC ${ARG_DEPS})
    # The script host and its bindings reach each other, so most libraries
    # form one cycle; the linker scans it often enough to resolve a symbol
    # first needed on the last pass.
    set_property(TARGET engine_${name} PROPERTY LINK_INTERFACE_MULTIPLICITY 4)
endfunction()

# One test program per test folder: engine_test(<name> [DEPS targets...]
# [SERIAL gtest-patterns...] [FOLDERS sub-folders...]) builds every .cpp of the
# calling folder and of the sub-folders named, and registers its cases with
# CTest. SERIAL cases measure real time against the server's clock, so CTest
# runs them with no other test beside them.
function(engine_test name)
    cmake_parse_arguments(ARG "" "" "DEPS;SERIAL;FOLDERS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    foreach(folder ${ARG_FOLDERS})
        file(GLOB folder_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
        list(APPEND sources ${folder_sources})
    endforeach()
    add_executable(${name} ${sources})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
    # The test framework's header is the heaviest part of every test file.
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h>)
    # GCC 12 reports string concatenation inside libstdc++ as out of bounds or
    # overflowing at -O2 (known false positives that newer releases fixed).
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${name} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
    endif()
    set(environment "ENGINE_BUILD_DIR=${PROJECT_BINARY_DIR};ENGINE_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
    if(ARG_SERIAL)
        list(JOIN ARG_SERIAL ":" serial)
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${serial}"
            PROPERTIES ENVIRONMENT "${environment}")
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${serial}"
            PROPERTIES ENVIRONMENT "${environment}" RUN_SERIAL TRUE)
    else()
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${environment}")
    endif()
endfunction()
