# Header objects for the link-level layer check (scripts/check-layers.py --objects): a call
# written inline in a header lands in the object of whoever includes it, which may lie on
# another layer than the header. So each header of the product is also compiled alone, its
# inline functions kept (-fkeep-inline-functions), into an object the check counts on the
# header's own layer and inner layer. Compiling alone also shows that each header includes what
# it uses.
#
# gcc only: clang ignores -fkeep-inline-functions (with a warning) and would emit no inline
# body, so the sanitizer builds make none; the plain build makes them once. The objects are
# read, never linked or run: -O0 -g0 and no warnings keep them as cheap as they can be.
#
# A header whose first lines say it is "included by" an umbrella header (kywin/winuser.h of
# windows.h, afxgdi_.h of afxwin.h) is a part of that umbrella and is compiled through it.
#
# Each source stands for one header: KyHeaders/<the header's path>.cxx in the build folder,
# which includes the header and nothing else (the check reads it as it reads a unity unit).
option(KY_HEADER_OBJECTS "Compile each header alone for the layer check (gcc)" ON)

# The folders whose headers are compiled, each with the include paths and definitions of the
# targets (a comma between two) its headers are written for: the core header library's geometry
# helpers compute with KyGeL's values, and the contracts' dialog wrappers with the MFC and control
# stand-ins, which each plug-in links beside them.
set(KY_HEADER_FOLDERS
  Platform/Win Win
  Platform/KyCore KyCore
  Platform/KyGeL KyGeL
  Core KyCoreInclude,KyGeL
  Platform/Mfc Mfc
  Platform/XmlDom XmlDom
  Platform/AtlWtl AtlWtl
  Platform/Mapi Mapi
  Platform/Msi Msi
  Platform/Ado Ado
  Platform/Excel Excel
  Platform/KYR4I KYR4I
  Platform/KyTyp KyTyp
  Platform/VelmCtl VelmCtl
  Platform/kyrparser kyrparser
  Platform/Varnedit Varnedit
  Include KySharedInclude,KyGeL,Mfc,VelmCtl
  Src/Ductora DuctoraObj
  Src/Tabulon TabulonObj
  Src/Cogwise CogwiseObj
  setup setupObj
  Host kyhostcore
)

function(ky_header_objects)
  if(NOT KY_HEADER_OBJECTS OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR KY_FUZZ)
    return()
  endif()
  set(pairs ${KY_HEADER_FOLDERS})
  while(pairs)
    list(POP_FRONT pairs folder target)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    list(SORT headers)
    set(stubs "")
    foreach(header ${headers})
      file(STRINGS ${header} opening LIMIT_COUNT 5)
      string(TOLOWER "${opening}" opening)
      if(opening MATCHES "included by [A-Za-z0-9_./]+\\.h")
        continue()
      endif()
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${header})
      set(stub ${CMAKE_BINARY_DIR}/KyHeaders/${relative}.cxx)
      file(CONFIGURE OUTPUT ${stub} CONTENT "#include \"${header}\"\n" @ONLY)
      list(APPEND stubs ${stub})
    endforeach()
    if(NOT stubs)
      continue()
    endif()
    string(MAKE_C_IDENTIFIER "${folder}" name)
    set(objects KyHeaders_${name})
    add_library(${objects} OBJECT ${stubs})
    string(REPLACE "," ";" targets "${target}")
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY")
        target_link_libraries(${objects} PRIVATE ${target})
      else()
        target_include_directories(${objects} PRIVATE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
        target_compile_definitions(${objects} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
      endif()
    endforeach()
    target_compile_options(${objects} PRIVATE -fkeep-inline-functions -O0 -g0 -w)
    set_target_properties(${objects} PROPERTIES UNITY_BUILD OFF POSITION_INDEPENDENT_CODE OFF)
  endwhile()
endfunction()
