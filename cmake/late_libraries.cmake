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
  if(kill_at)
    # dlltool 2.40 puts a 32-bit library's table of addresses, and the names it loads them by,
    # in .idata sections; the 32-bit ld links them with the loader's import table and leaves
    # the addresses zero, so the first call jumped to address 0. In sections of their own
    # (.didat, laid out in the order of their suffixes as .idata's are) they keep what
    # dlltool wrote.
    set(renames)
    foreach(part 4 5 6 7)
      list(APPEND renames --rename-section .idata$${part}=.didat$${part},alloc,load,data,contents)
    endforeach()
    execute_process(COMMAND ${CMAKE_OBJCOPY} ${renames} ${dir}/lib${name}_late.a
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "objcopy could not move the tables of ${name}.dll's delay-load library")
    endif()
  endif()
  add_library(late_${name} STATIC IMPORTED GLOBAL)
  set_target_properties(late_${name} PROPERTIES IMPORTED_LOCATION ${dir}/lib${name}_late.a)
endfunction()

foreach(name ole32 oleaut32 shell32 winhttp)
  tarnwick_late_library(${name})
endforeach()
