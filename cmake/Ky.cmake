# Helpers shared by every folder of the tree.

# Our own code: all warnings, and warnings are errors.
function(ky_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# The product's own sources (plug-ins, platform, kyhost, setup) compile a few to a unit: they
# share the stand-in headers, which then are parsed once per unit instead of once per source.
# A source whose file-local names clash with another's leaves its unit
# (SKIP_UNITY_BUILD_INCLUSION), so names stay as they are.
option(KY_UNITY "Compile the product's sources a few to a unit" ON)
set(KY_UNITY_BATCH_SIZE 8 CACHE STRING "Sources to a unit in the product's unity build")
#
# A unit holds sources of one folder only, and a source at the top of the target's folder keeps
# a unit of its own: the link-level layer check (scripts/check-layers.py --objects) tells the
# folder of a symbol by the object that defines it.
# The units are made once the whole tree is read, so that the sources kept apart (ky_unity_apart)
# and those given a unit (ky_unity_together) are known.
#
# A source compiled with nothing before it that opens with including a header of its component
# compiles that header alone as well, which the header checks then need not do again
# (cmake/HeaderObjects.cmake): so each unit opens, where it can, with a source whose header no
# other source so compiled opens with.
function(ky_unity target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${KY_UNITY} UNITY_BUILD_MODE GROUP)
  # A deferred call reads its variables when it runs: the name goes in as it is now.
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL ky_unity_groups [[${target}]])")
endfunction()

function(ky_unity_groups target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(top ${target} SOURCE_DIR)
  get_target_property(unity ${target} UNITY_BUILD)
  set(counts "")
  set(grouped "")
  foreach(source ${sources})
    if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(cpp|cxx|cc)$")
      continue()
    endif()
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${top})
    get_source_file_property(apart ${path} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(chosen ${path} TARGET_DIRECTORY ${target} UNITY_GROUP)
    if(apart OR NOT unity)
      ky_source_opens_alone(${path})
      continue()
    endif()
    string(MAKE_C_IDENTIFIER "${path}" id)
    set(entry_${id} ${source})
    if(chosen)
      list(APPEND grouped ${chosen})
      list(APPEND members_${chosen} ${path})
      continue()
    endif()
    file(RELATIVE_PATH relative ${top} ${path})
    get_filename_component(folder ${relative} DIRECTORY)
    if(folder STREQUAL "")
      string(MAKE_C_IDENTIFIER "${relative}" group)
    else()
      string(MAKE_C_IDENTIFIER "${folder}" key)
      list(FIND counts ${key} at)
      if(at EQUAL -1)
        list(APPEND counts ${key} 0)
        set(count 0)
      else()
        math(EXPR slot "${at} + 1")
        list(GET counts ${slot} count)
        math(EXPR count "${count} + 1")
        list(REMOVE_AT counts ${slot})
        list(INSERT counts ${slot} ${count})
      endif()
      math(EXPR batch "${count} / ${KY_UNITY_BATCH_SIZE}")
      set(group "${key}_${batch}")
    endif()
    set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${group})
    list(APPEND grouped ${group})
    list(APPEND members_${group} ${path})
  endforeach()
  # A unit lists its sources in the target's order: the one chosen to open it moves to the place
  # of the unit's first.
  list(REMOVE_DUPLICATES grouped)
  set(moved "")
  foreach(group ${grouped})
    list(GET members_${group} 0 first)
    set(opener ${first})
    foreach(path ${members_${group}})
      ky_source_lead(${path} lead)
      get_property(opened GLOBAL PROPERTY KY_HEADERS_OPENED)
      if(lead AND NOT lead IN_LIST opened)
        set(opener ${path})
        break()
      endif()
    endforeach()
    ky_source_opens_alone(${opener})
    if(NOT opener STREQUAL first)
      string(MAKE_C_IDENTIFIER "${first}" id)
      string(MAKE_C_IDENTIFIER "${opener}" moving)
      set(before_${id} ${entry_${moving}})
      list(APPEND moved ${entry_${moving}})
    endif()
  endforeach()
  if(moved)
    set(ordered "")
    foreach(source ${sources})
      if(source IN_LIST moved)
        continue()
      endif()
      if(NOT source MATCHES "^\\$<")
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${top})
        string(MAKE_C_IDENTIFIER "${path}" id)
        if(DEFINED before_${id})
          list(APPEND ordered ${before_${id}})
        endif()
      endif()
      list(APPEND ordered ${source})
    endforeach()
    set_property(TARGET ${target} PROPERTY SOURCES ${ordered})
  endif()
endfunction()

# The header of the tree of its component each header and source opens with including
# (scripts/check-layers.py --leading-includes), read once: KY_LEAD_<the file's path from the
# source root, as an identifier> holds the header's path. Without Python none is known, and the
# header checks compile every header alone.
function(ky_leading_includes)
  get_property(read GLOBAL PROPERTY KY_LEADS_READ)
  if(read)
    return()
  endif()
  set_property(GLOBAL PROPERTY KY_LEADS_READ ON)
  find_package(Python3 COMPONENTS Interpreter)
  if(NOT Python3_Interpreter_FOUND)
    return()
  endif()
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check-layers.py --root ${CMAKE_SOURCE_DIR} --leading-includes
    OUTPUT_VARIABLE leading RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "scripts/check-layers.py --leading-includes failed")
  endif()
  string(REPLACE "\n" ";" leading "${leading}")
  foreach(line ${leading})
    string(REPLACE " " ";" pair "${line}")
    list(GET pair 0 file)
    list(GET pair 1 lead)
    string(MAKE_C_IDENTIFIER "${file}" id)
    set_property(GLOBAL PROPERTY KY_LEAD_${id} ${lead})
  endforeach()
endfunction()

# The header (its path from the source root) the file at PATH opens with including, or "".
function(ky_source_lead path out)
  ky_leading_includes()
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
  string(MAKE_C_IDENTIFIER "${relative}" id)
  get_property(lead GLOBAL PROPERTY KY_LEAD_${id})
  set(${out} "${lead}" PARENT_SCOPE)
endfunction()

# The source at PATH is compiled with nothing before it: KY_HEADERS_OPENED lists the header it
# opens with including.
function(ky_source_opens_alone path)
  ky_source_lead(${path} lead)
  if(lead)
    set_property(GLOBAL APPEND PROPERTY KY_HEADERS_OPENED ${lead})
  endif()
endfunction()

# A library of the host or a plug-in: a shared library whose file name is the bare
# module name ("KyCore.so", "Ductora.so"), so the module lookup by name finds it.
function(ky_module_library target)
  add_library(${target} SHARED ${ARGN})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${target})
  ky_warnings(${target})
  if(CMAKE_CURRENT_SOURCE_DIR MATCHES "^${CMAKE_SOURCE_DIR}/tests(/|$)")
    # A test plug-in compiles in one unit, as a test program does: its sources share the
    # stand-in headers, which each extra unit would parse again.
    set_target_properties(${target} PROPERTIES UNITY_BUILD ${KY_UNITY_TESTS} UNITY_BUILD_BATCH_SIZE 0)
  else()
    ky_unity(${target})
  endif()
endfunction()

# How CTest runs a GoogleTest program: each case in a process of its own (-DKY_TEST_EACH_CASE=ON,
# to find a case that leans on another), or the whole program in one process, which both presets
# choose: a case costs a process start, and a sanitized process takes about a quarter of a second
# to start and exit. The output of a failed program names its failed cases.
option(KY_UNITY_TESTS "Compile the sources of a test program in one unit" ON)
option(KY_TEST_EACH_CASE "Register every GoogleTest case with CTest on its own" OFF)

# The GoogleTest header costs about two seconds in every test source; it is compiled once, into
# a header every test program reuses. Its flags must be those of the programs that reuse it.
function(ky_test_flags target)
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
  ky_warnings(${target})
  # The shared test support, and where fixtures and built programs live, for tests that run them.
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/Support)
  target_compile_definitions(${target} PRIVATE KY_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KY_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  # The test bodies need no more than -Og in the optimised build (the code they test keeps its
  # own flags); they compile in far less time. -Og, unlike -O0, keeps gcc's flow-based warnings
  # (maybe-uninitialized and the like) on the test code.
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    target_compile_options(${target} PRIVATE -Og)
  endif()
  # The sanitizer build instruments the code for libFuzzer as well (fuzzer-no-link), which only
  # the code a fuzz target runs needs; the test programs' own code keeps ASan and UBSan without
  # it, and compiles in about a quarter less time.
  # The coverage ignore list the rest of the build takes then has nothing to apply to.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_FLAGS MATCHES "fuzzer-no-link")
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link -Wno-unused-command-line-argument)
  endif()
  # Through a precompiled header, gcc 12 no longer treats the standard library as a system
  # header and reports its known false bounds and overlaps in inlined std::string code.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread
                                                   -Wno-restrict)
    # A source compiled inside a unity unit counts as a header, so a fixture in its unnamed
    # namespace would be reported as a type of a header's class.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

function(ky_test_header)
  if(TARGET KyTestHeader)
    return()
  endif()
  add_library(KyTestHeader OBJECT ${CMAKE_SOURCE_DIR}/tests/Support/TestHeader.cpp)
  ky_test_flags(KyTestHeader)
  # Compiled as the programs' own code is: position-independent for an executable.
  set_target_properties(KyTestHeader PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(KyTestHeader PRIVATE -fPIE)
  target_precompile_headers(KyTestHeader PRIVATE <gtest/gtest.h>)
endfunction()

# ky_add_gtest(name [CASES_APART] SOURCES ... LIBS ...): a GoogleTest program registered with
# CTest. CASES_APART keeps one process per case in every build, for programs whose cases each
# need a fresh process (a plug-in's start-up registers process-wide state once).
function(ky_add_gtest name)
  cmake_parse_arguments(T "CASES_APART" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  ky_test_flags(${name})
  ky_test_header()
  target_precompile_headers(${name} REUSE_FROM KyTestHeader)
  # Test sources share most of their headers and GoogleTest's templates: compiled in one unit
  # per program, they are parsed and their inline code emitted once.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${KY_UNITY_TESTS} UNITY_BUILD_BATCH_SIZE 0)
  if(KY_TEST_EACH_CASE OR T_CASES_APART)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  else()
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  endif()
endfunction()

# ky_add_bench(name SOURCES ... LIBS ... [NOT_RUN]): a Google Benchmark program. The tests run it
# once (bench/run_once.py: each benchmark at its smallest registered size, the least time, no
# figure judged), so that a benchmark that no longer runs fails the check; NOT_RUN leaves a
# program out of that (bench_soak, a few minutes, which `make soak` runs).
function(ky_add_bench name)
  cmake_parse_arguments(T "NOT_RUN" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/bench) # BenchRatios.h
  # The tests' seams (tests/Support), for benchmarks that set up an object's state directly.
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/Support)
  ky_warnings(${name})
  if(NOT T_NOT_RUN)
    add_test(NAME BenchRunsOnce.${name} COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/bench/run_once.py
                                                $<TARGET_FILE:${name}>)
  endif()
endfunction()

# ky_add_fuzz(name SOURCES ... LIBS ... [INCLUDES ...] [DEFINITIONS ...] [DEPENDS ...] [EXPORTS]): a libFuzzer target; its seeds live in fuzz/corpus/<name>/. Its source
# registers its entry points with KY_FUZZ_TEST_ONE_INPUT (and KY_FUZZ_INITIALIZE) of
# fuzz/FuzzTarget.h. Linking each target's plug-in objects into a program of its own cost more
# than compiling the targets, so the targets of a group (fuzz/<group>/) that link alike share one
# program, and bin/<name> (the target `name`) is a link to it; the program runs the target it was
# started as. Targets share a program only where nothing in it changes what a target does: the
# same exported symbols (EXPORTS: the plug-in's tables are looked up in the program), the same
# object libraries, libraries and extra sources, up to the libraries KyFuzzHost loads anyway.
# INCLUDES, DEFINITIONS and DEPENDS go to the program. The program compiles its targets a few
# to a unit: each target source keeps its names in a namespace of the target's name, so that
# file-local helpers of the same name (Check, Reader, Host ...) do not clash.
set(KY_FUZZ_HOST_LOADS KyFuzzHost KyTyp KyCore KyCoreInclude KyGeL Win XmlDom Mfc VelmCtl)

function(ky_add_fuzz name)
  cmake_parse_arguments(T "EXPORTS" "" "SOURCES;LIBS;INCLUDES;DEFINITIONS;DEPENDS" ${ARGN})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/fuzz ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" group "${folder}")
  # The program's name tells its link set: the group, exported symbols, and what the group's
  # common set leaves out.
  set(program Fuzz${group})
  if(T_EXPORTS)
    string(APPEND program Exported)
  endif()
  set(key ${T_LIBS})
  if(KyFuzzHost IN_LIST T_LIBS)
    list(REMOVE_ITEM key ${KY_FUZZ_HOST_LOADS})
  else()
    list(APPEND key NoFuzzHost)
  endif()
  list(REMOVE_ITEM key KyCoreInclude ${group}Obj setupObj TabulonAtStart)
  set(sources "")
  foreach(source ${T_SOURCES})
    get_filename_component(path ${source} ABSOLUTE)
    list(APPEND sources ${path})
    if(NOT path MATCHES "^${CMAKE_CURRENT_SOURCE_DIR}/")
      get_filename_component(stem ${path} NAME_WE)
      list(APPEND key ${stem})
    endif()
  endforeach()
  list(SORT key)
  foreach(part ${key})
    string(APPEND program With${part})
  endforeach()
  get_property(programs GLOBAL PROPERTY KY_FUZZ_PROGRAMS)
  if(NOT program IN_LIST programs)
    set_property(GLOBAL APPEND PROPERTY KY_FUZZ_PROGRAMS ${program})
    set_property(GLOBAL PROPERTY KY_FUZZ_${program}_EXPORTS ${T_EXPORTS})
  endif()
  set_property(GLOBAL APPEND PROPERTY KY_FUZZ_${program}_TARGETS ${name})
  set_property(GLOBAL APPEND PROPERTY KY_FUZZ_${program}_SOURCES ${sources})
  set_property(GLOBAL APPEND PROPERTY KY_FUZZ_${program}_LIBS ${T_LIBS})
  foreach(dir ${T_INCLUDES})
    get_filename_component(path ${dir} ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY KY_FUZZ_${program}_INCLUDES ${path})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY KY_FUZZ_${program}_DEFINITIONS ${T_DEFINITIONS})
  set_property(GLOBAL APPEND PROPERTY KY_FUZZ_${program}_DEPENDS ${T_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY KY_FUZZ_TARGETS ${name})
endfunction()

# Makes the programs the ky_add_fuzz calls collected, and each target's link bin/<target>.
# Called once, from fuzz/, after every group.
function(ky_fuzz_programs)
  get_property(programs GLOBAL PROPERTY KY_FUZZ_PROGRAMS)
  foreach(program ${programs})
    foreach(part TARGETS SOURCES LIBS INCLUDES DEFINITIONS DEPENDS EXPORTS)
      get_property(${part} GLOBAL PROPERTY KY_FUZZ_${program}_${part})
    endforeach()
    list(REMOVE_DUPLICATES SOURCES)
    list(REMOVE_DUPLICATES LIBS)
    add_executable(${program} ${SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/common/FuzzMain.cpp)
    target_link_libraries(${program} PRIVATE ${LIBS})
    target_link_options(${program} PRIVATE -fsanitize=fuzzer)
    # The tests' seams (tests/Support), for targets that set up an object's state directly.
    target_include_directories(${program} PRIVATE ${CMAKE_SOURCE_DIR}/tests/Support ${INCLUDES})
    target_compile_definitions(${program} PRIVATE ${DEFINITIONS})
    if(DEPENDS)
      add_dependencies(${program} ${DEPENDS})
    endif()
    if(EXPORTS)
      set_target_properties(${program} PROPERTIES ENABLE_EXPORTS ON)
    endif()
    ky_warnings(${program})
    set_target_properties(${program} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/fuzz/common/FuzzMain.cpp TARGET_DIRECTORY ${program}
                                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    foreach(name ${TARGETS})
      set(link ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name})
      add_custom_command(
        OUTPUT ${link}
        COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE_NAME:${program}> ${name}
        WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
        DEPENDS ${program}
        COMMENT "Linking fuzz target ${name} to ${program}")
      add_custom_target(${name} ALL DEPENDS ${link})
    endforeach()
    list(APPEND files $<TARGET_FILE:${program}>)
  endforeach()
  # A program started under a name that is none of its targets' must stop before it fuzzes, with
  # the names it holds, and not fuzz some other target.
  add_test(NAME FuzzProgramsRefuseUnknownNames
           COMMAND sh -c [[for p; do if out=$("$p" -runs=0 2>&1); then echo "$p ran"; exit 1; fi; case $out in *"no fuzz target is named"*"this program holds: fuzz_"*) ;; *) echo "$out"; exit 1 ;; esac; done]]
                   sh ${files})
endfunction()

# Adds every immediate subfolder that has a CMakeLists.txt, in name order,
# so a new suite or module joins the build by existing.
function(ky_add_subdirectories)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT children)
  foreach(child ${children})
    get_filename_component(dir ${child} DIRECTORY)
    add_subdirectory(${dir})
  endforeach()
endfunction()

# ky_plugin(Name [LIBS ...]): a plug-in's code compiled once into the object library
# <Name>Obj (every .cpp below the folder), which both the shared library <Name> and the
# unit tests link, so tests reach internals without widening the exports. The header
# library is compiled in with hidden visibility, so each plug-in keeps its own caches.
function(ky_plugin name)
  cmake_parse_arguments(P "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_library(${name}Obj OBJECT ${sources})
  target_include_directories(${name}Obj PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name}Obj PUBLIC KyCoreInclude ${P_LIBS})
  set_target_properties(${name}Obj PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  ky_warnings(${name}Obj)
  ky_unity(${name}Obj)
  ky_module_library(${name} $<TARGET_OBJECTS:${name}Obj>)
  target_link_libraries(${name} PRIVATE ${name}Obj)
endfunction()

# ky_unity_apart(DIR SOURCES...): sources of the target made in DIR (from the source root) that
# keep a unit of their own in the unity build, because a file-local name of theirs (a helper in
# an unnamed namespace, a static, a macro) is also one of another source in their unit.
function(ky_unity_apart dir)
  foreach(source ${ARGN})
    set_source_files_properties(${CMAKE_SOURCE_DIR}/${dir}/${source} DIRECTORY ${CMAKE_SOURCE_DIR}/${dir}
                                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# ky_unity_together(DIR SOURCES...): sources of one folder of the target made in DIR whose
# file-local names clash with other sources of that folder but not with each other: they share a
# unit of their own, named after the first of them.
function(ky_unity_together dir)
  list(GET ARGN 0 first)
  get_filename_component(folder ${first} DIRECTORY)
  if(folder STREQUAL "")
    message(FATAL_ERROR "ky_unity_together: ${first} lies at the top of its target's folder")
  endif()
  string(MAKE_C_IDENTIFIER "${first}" group)
  foreach(source ${ARGN})
    get_filename_component(other ${source} DIRECTORY)
    if(NOT other STREQUAL folder)
      message(FATAL_ERROR "ky_unity_together: ${source} and ${first} lie in different folders")
    endif()
    set_source_files_properties(${CMAKE_SOURCE_DIR}/${dir}/${source} DIRECTORY ${CMAKE_SOURCE_DIR}/${dir}
                                PROPERTIES UNITY_GROUP "with_${group}")
  endforeach()
endfunction()
