# System libraries that only some clicks or only the first request need are loaded when one
# of their functions is first called, not before the program's first window: each
# cmake/late/NAME.def lists the functions the program calls, and becomes a delay-load import
# library, the target late_NAME, that the program links in place of the system's own.
# scripts/check-imports holds the program to these lists.
function(tarnwick_late_library name)
  set(def ${PROJECT_SOURCE_DIR}/cmake/late/${name}.def)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
  file(READ ${def} exports)
  set(kill_at)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    # 64-bit names carry no argument size.
    string(REGEX REPLACE "@[0-9]+" "" exports "${exports}")
  else()
    set(kill_at --kill-at)
  endif()
  set(dir ${CMAKE_BINARY_DIR}/late)
  file(WRITE ${dir}/${name}.def "${exports}")
  execute_process(
    COMMAND ${CMAKE_DLLTOOL} ${kill_at} --input-def ${dir}/${name}.def --dllname ${name}.dll
            --output-delaylib ${dir}/lib${name}_late.a
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dlltool could not make the delay-load library of ${name}.dll")
  endif()
  add_library(late_${name} STATIC IMPORTED GLOBAL)
  set_target_properties(late_${name} PROPERTIES IMPORTED_LOCATION ${dir}/lib${name}_late.a)
endfunction()

foreach(name ole32 oleaut32 shell32 winhttp)
  tarnwick_late_library(${name})
endforeach()
