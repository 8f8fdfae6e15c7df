# The header checks, in two passes.
#
# Symbols, for the link-level layer check (scripts/check-layers.py --objects): a call written
# inline in a header lands in the object of whoever includes it, which may lie on another layer
# than the header. So the headers of each inner layer (of each component without inner layers)
# are also compiled together, one unit, their inline functions kept (-fkeep-inline-functions),
# into an object the check counts on that inner layer. The headers of a unit share their
# includes, so each is parsed once, and the object holds the same symbols as the headers'
# objects compiled one by one would. The unit keeps line information (-g1), by which the check
# names the header a crossing is written in.
#
# Includes what it uses: each header is also compiled alone, syntax only (cmake/syntax-only.sh
# runs the compile with -fsyntax-only and leaves an empty object for the build), so that a
# header that leans on what another brought in fails to compile. A header compiled with nothing
# before it needs no such compile: the first of a unit (so each unit opens with one that neither
# another header opens with including nor a source compiled so), and the header of the same
# component (the same flags) that a header or a product source so compiled opens with including,
# before any other directive or code but #pragma once and its guard
# (scripts/check-layers.py --leading-includes finds them as the layer check does, which holds the
# build to it). The product's sources so compiled are those of their own and the first of each
# unity unit, which cmake/Ky.cmake chooses for it (KY_HEADERS_OPENED), so this runs once the units
# are made. Clang's -fsyntax-only is no faster than gcc's over these headers.
#
# gcc only: clang ignores -fkeep-inline-functions (with a warning) and would emit no inline
# body, so the sanitizer builds make none; the plain build makes them once. The objects are
# read, never linked or run: -O0 and no warnings keep them as cheap as they can be.
#
# A header whose first lines say it is "included by" an umbrella header (kywin/winuser.h of
# windows.h, afxgdi_.h of afxwin.h) is a part of that umbrella and is compiled through it, in
# both passes (the layer check holds that the umbrella includes it).
#
# The sources stand for headers: KyHeaders/units/<folder>_<inner layer>.cxx in the build folder
# includes the headers of one inner layer, KyHeaders/alone/<the header's path>.cxx one header
# (the check reads both as it reads a unity unit).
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

# Headers that clash with others of their inner layer when compiled in one unit (file-local
# names, macros): each keeps a unit of its own, as cmake/UnityApart.cmake does for sources.
set(KY_HEADERS_APART
)

# The inner layer of a header below a component's folder, as scripts/layers.txt orders them
# ("inner" lines, the deepest path that holds it); 0 for a component without inner layers.
function(ky_header_inner_layer component below out)
  set(layer 0)
  set(longest -1)
  foreach(entry ${KY_INNER_${component}})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 number)
    list(GET parts 1 path)
    string(LENGTH "${path}" length)
    if((below STREQUAL path OR below MATCHES "^${path}/") AND length GREATER longest)
      set(layer ${number})
      set(longest ${length})
    endif()
  endforeach()
  set(${out} ${layer} PARENT_SCOPE)
endfunction()

# Include folders, definitions and options of the targets (a comma between two) a folder's
# headers are written for.
function(ky_header_usage objects target)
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
  set_target_properties(${objects} PROPERTIES UNITY_BUILD OFF POSITION_INDEPENDENT_CODE OFF)
endfunction()

function(ky_header_objects)
  if(NOT KY_HEADER_OBJECTS OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR KY_FUZZ)
    return()
  endif()
  # The components' folders and inner layers, from the layer check's rules.
  file(STRINGS ${CMAKE_SOURCE_DIR}/scripts/layers.txt rules)
  foreach(rule ${rules})
    string(REGEX REPLACE "#.*" "" rule "${rule}")
    string(REGEX REPLACE "[ \t]+" ";" fields "${rule}")
    list(FILTER fields EXCLUDE REGEX "^$")
    list(LENGTH fields count)
    if(count EQUAL 3 AND rule MATCHES "^[0-9]")
      list(GET fields 1 name)
      list(GET fields 2 folder)
      set(KY_COMPONENT_OF_${folder} ${name})
    elseif(count EQUAL 4 AND rule MATCHES "^inner")
      list(GET fields 1 name)
      list(GET fields 2 number)
      list(GET fields 3 path)
      list(APPEND KY_INNER_${name} "${number}|${path}")
    endif()
  endforeach()
  set(apart "")
  foreach(header ${KY_HEADERS_APART})
    list(APPEND apart ${CMAKE_SOURCE_DIR}/${header})
  endforeach()
  # The header of its component each header opens with including, as the layer check finds it
  # (scripts/check-layers.py --leading-includes): compiled with nothing before it there already,
  # as are those the product's sources compiled with nothing before them open with.
  # Read at configure time, as the umbrella parts are: a file whose opening changed since may
  # leave a header the check names (its build compiles it alone nowhere) until the next configure.
  set(opened "")
  get_property(sources_opened GLOBAL PROPERTY KY_HEADERS_OPENED)
  foreach(header ${sources_opened})
    list(APPEND opened ${CMAKE_SOURCE_DIR}/${header})
  endforeach()
  set(pairs ${KY_HEADER_FOLDERS})
  while(pairs)
    list(POP_FRONT pairs folder target)
    string(MAKE_C_IDENTIFIER "${folder}" name)
    set(component ${KY_COMPONENT_OF_${folder}})
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    list(SORT headers)
    set(kept "")
    set(layers "")
    foreach(header ${headers})
      file(STRINGS ${header} opening LIMIT_COUNT 5)
      string(TOLOWER "${opening}" opening)
      if(opening MATCHES "included by [A-Za-z0-9_./]+\\.h")
        continue()
      endif()
      file(RELATIVE_PATH below ${CMAKE_SOURCE_DIR}/${folder} ${header})
      ky_header_inner_layer("${component}" "${below}" layer)
      if(header IN_LIST apart)
        string(MAKE_C_IDENTIFIER "${below}" alone)
        set(layer "${layer}_${alone}")
      endif()
      list(APPEND kept ${header})
      list(APPEND layers ${layer})
      list(APPEND in_${layer} ${header})
    endforeach()
    if(layers STREQUAL "")
      continue()
    endif()
    list(REMOVE_DUPLICATES layers)
    # The headers others of the folder open with including.
    set(leads "")
    foreach(header ${kept})
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${header})
      string(MAKE_C_IDENTIFIER "${relative}" id)
      ky_source_lead(${header} lead)
      set(lead_of_${id} "")
      if(lead AND ${CMAKE_SOURCE_DIR}/${lead} IN_LIST kept)
        set(lead_of_${id} ${CMAKE_SOURCE_DIR}/${lead})
        list(APPEND leads ${CMAKE_SOURCE_DIR}/${lead})
      endif()
    endforeach()
    # The first header of a unit is compiled with nothing before it there: that is its check
    # alone, so a unit opens with one that needs none otherwise, where it has one. Every other
    # header gets a compile of its own in the syntax pass, save one that a header or a source
    # compiled with nothing before it opens with including.
    set(first "")
    set(units "")
    foreach(layer ${layers})
      set(opener "")
      foreach(header ${in_${layer}})
        if(NOT header IN_LIST leads AND NOT header IN_LIST opened)
          set(opener ${header})
          break()
        endif()
      endforeach()
      if(opener STREQUAL "")
        list(GET in_${layer} 0 opener)
      endif()
      list(APPEND first ${opener})
      set(content "#include \"${opener}\"\n")
      foreach(header ${in_${layer}})
        if(NOT header STREQUAL opener)
          string(APPEND content "#include \"${header}\"\n")
        endif()
      endforeach()
      set(unit ${CMAKE_BINARY_DIR}/KyHeaders/units/${name}_${layer}.cxx)
      file(CONFIGURE OUTPUT ${unit} CONTENT "${content}" @ONLY)
      list(APPEND units ${unit})
      unset(in_${layer})
    endforeach()
    set(compiled ${first})
    foreach(header ${kept})
      if(NOT header IN_LIST leads OR header IN_LIST opened)
        list(APPEND compiled ${header})
      endif()
    endforeach()
    set(reached ${compiled})
    while(reached)
      list(POP_FRONT reached header)
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${header})
      string(MAKE_C_IDENTIFIER "${relative}" id)
      set(lead ${lead_of_${id}})
      if(lead AND NOT lead IN_LIST compiled)
        list(APPEND compiled ${lead})
        list(APPEND reached ${lead})
      endif()
    endwhile()
    set(stubs "")
    foreach(header ${kept})
      # A header only others open with, in a ring of them, is compiled alone all the same.
      if(NOT header IN_LIST first AND NOT header IN_LIST opened
         AND (NOT header IN_LIST leads OR NOT header IN_LIST compiled))
        file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${header})
        set(stub ${CMAKE_BINARY_DIR}/KyHeaders/alone/${relative}.cxx)
        file(CONFIGURE OUTPUT ${stub} CONTENT "#include \"${header}\"\n" @ONLY)
        list(APPEND stubs ${stub})
      endif()
    endforeach()

    add_library(KyHeaders_${name} OBJECT ${units})
    ky_header_usage(KyHeaders_${name} ${target})
    target_compile_options(KyHeaders_${name} PRIVATE -fkeep-inline-functions -O0 -g1 -w)

    if(stubs)
      add_library(KyHeadersAlone_${name} OBJECT ${stubs})
      ky_header_usage(KyHeadersAlone_${name} ${target})
      target_compile_options(KyHeadersAlone_${name} PRIVATE -w)
      set_target_properties(KyHeadersAlone_${name} PROPERTIES CXX_COMPILER_LAUNCHER ${CMAKE_SOURCE_DIR}/cmake/syntax-only.sh)
    endif()
  endwhile()
endfunction()
