# Shared CMake helpers.

# qm_library(NAME DIR DEPS...): one static library from every .cpp in DIR.
function(qm_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _src)
    set(_src ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

find_program(CHMCMD chmcmd)

# qm_compile_chm(TARGET PROJECT_DIR HHP_NAME CHM_NAME)
# Copies the help project PROJECT_DIR into the build tree and compiles HHP_NAME there with
# chmcmd; the compiled file ends up as ${CMAKE_CURRENT_BINARY_DIR}/CHM_NAME.
function(qm_compile_chm target project_dir hhp chm)
  qm_compile_chm_to(${target} ${project_dir} ${hhp} ${chm} ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

function(qm_compile_chm_to target project_dir hhp chm out_dir)
  if(NOT CHMCMD)
    message(FATAL_ERROR "chmcmd not found: install fp-utils (scripts/install-deps.sh)")
  endif()
  file(GLOB_RECURSE _deps CONFIGURE_DEPENDS ${project_dir}/*)
  get_filename_component(_pname ${project_dir} NAME)
  set(_work ${CMAKE_CURRENT_BINARY_DIR}/chm-src/${_pname})
  set(_out ${out_dir}/${chm})
  add_custom_command(
    OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${_work}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${project_dir} ${_work}
    COMMAND ${CMAKE_COMMAND} -DCHMCMD=${CHMCMD} -DWORK=${_work} -DHHP=${hhp} -DCHM=${chm} -DOUT=${_out}
            -P ${PROJECT_SOURCE_DIR}/cmake/RunChmcmd.cmake
    DEPENDS ${_deps} ${PROJECT_SOURCE_DIR}/cmake/RunChmcmd.cmake
    COMMENT "Compiling help project ${hhp}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${_out})
endfunction()
