# Helpers that turn one test source into one test program, run natively or under Wine.
set(MV_WINE_RUN ${CMAKE_SOURCE_DIR}/tests/wine-run.sh)

# mv_add_core_tests(<dir> <label> <label-win> [ONLY <name>...]): every *_test.cpp in <dir> (or
# only those named) becomes a program linked with the core; natively it runs with the first
# label, in the Windows build under Wine with the second.
function(mv_add_core_tests dir label_native label_win)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "ONLY")
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    if(arg_ONLY AND NOT name IN_LIST arg_ONLY)
      continue()
    endif()
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE mvcore mvtestsupport GTest::gtest_main)
    target_compile_options(${name} PRIVATE ${MV_WARNINGS})
    if(MV_WINDOWS)
      add_test(NAME ${label_win}.${name} COMMAND ${MV_WINE_RUN} $<TARGET_FILE:${name}>)
      set_tests_properties(${label_win}.${name} PROPERTIES LABELS ${label_win} TIMEOUT 600)
    else()
      add_test(NAME ${label_native}.${name} COMMAND ${name})
      set_tests_properties(${label_native}.${name} PROPERTIES LABELS ${label_native} TIMEOUT 600)
    endif()
  endforeach()
endfunction()
