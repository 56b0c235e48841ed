# One static library per source folder: every .cpp under the folder belongs to it.
function(pellor_add_library name dir)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  if(NOT _srcs)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
    return()
  endif()
  add_library(${name} STATIC ${_srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# One QtTest executable per tests/<folder>/tst_<topic>.cpp, run by CTest offscreen.
# Extra sources of the same topic may sit beside it as tst_<topic>_*.cpp.
function(pellor_add_tests folder)
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(_t ${_tests})
    get_filename_component(_n ${_t} NAME_WE)
    if(_n MATCHES "^tst_[A-Za-z0-9]+_")
      continue()
    endif()
    file(GLOB _extra CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${_n}_*.cpp)
    set(_target ${folder}_${_n})
    add_executable(${_target} ${_t} ${_extra})
    target_link_libraries(${_target} PRIVATE pellor_testsupport Qt6::Test ${ARGN})
    add_test(NAME ${_target} COMMAND ${_target})
    set_tests_properties(${_target} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;PELLOR_SESSION_KEY=ctest_${_target}"
      TIMEOUT 600)
  endforeach()
endfunction()
