# Helpers that turn one test source into one test program, run natively or under Wine.
set(MV_WINE_RUN ${CMAKE_SOURCE_DIR}/tests/wine-run.sh)

# mv_add_core_tests(<dir>): every *_test.cpp in <dir> becomes a program linked with the core;
# natively it runs with the label `core`, in the Windows build under Wine with `core-win`.
function(mv_add_core_tests dir label_native label_win)
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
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
