# brevix_system_sources(<list variable>): keeps the files of this system only. Where the two systems
# differ a file comes in two: name_posix.cpp and name_windows.cpp, behind the same header.
function(brevix_system_sources var)
  if(WIN32)
    list(FILTER ${var} EXCLUDE REGEX "_posix\\.(cpp|h)$")
  else()
    list(FILTER ${var} EXCLUDE REGEX "_windows\\.(cpp|h)$")
  endif()
  set(${var} ${${var}} PARENT_SCOPE)
endfunction()

# brevix_warnings(<target>): the warnings every target of ours is built with; BREVIX_WERROR makes
# them fail the build.
function(brevix_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${BREVIX_WERROR}>:-Werror>)
endfunction()

# brevix_strict(<target>): the stricter set an area is switched to (STRICT in brevix_area or
# brevix_part) once its code is clean of it: shadowed names, C casts, a polymorphic class without
# a virtual destructor, a virtual hidden by an overload, unchecked format strings, and no implicit
# conversion of char* text to QString (QStringLiteral or QLatin1String says which encoding it is).
# All of it is PRIVATE: an area that includes a strict area's headers keeps its own flags, so the
# headers are kept clean for both.
set(BREVIX_STRICT_WARNINGS -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Wformat=2)
function(brevix_strict target)
  target_compile_options(${target} PRIVATE ${BREVIX_STRICT_WARNINGS})
  target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII)
  set_property(TARGET ${target} PROPERTY BREVIX_STRICT ON)
endfunction()

# Precompiled headers. Parsing the Qt and GoogleTest headers is most of the time it takes to
# compile one of our files, so each kind of target compiles them once: the first target of a kind
# precompiles its set and the later ones of the same kind reuse it. A reuser must be built with the
# same flags and every definition of the first one (it may have more, as long as the headers do
# not look at them), and a static library and an executable are different kinds (they are built
# position-independent differently), and so are a strict target and another (QString's header
# looks at QT_NO_CAST_FROM_ASCII). A target with definitions of its own that others lack
# precompiles its set ALONE.
set(BREVIX_PCH_CORE
  <QByteArray> <QDate> <QDateTime> <QDir> <QFile> <QFileInfo> <QList> <QMap> <QString>
  <QStringList> <QVariant> <algorithm> <functional> <memory> <optional> <vector>)
set(BREVIX_PCH_SQL <QSqlDatabase> <QSqlError> <QSqlQuery> <QSqlRecord>)
set(BREVIX_PCH_WIDGETS
  <QApplication> <QHeaderView> <QLabel> <QLineEdit> <QMenu> <QPainter> <QPushButton> <QTableView>
  <QWidget>)
set(BREVIX_PCH_GTEST <gtest/gtest.h>)
set(BREVIX_PCH_QTEST <QTest>)
set(BREVIX_PCH_KINDS
  core "BREVIX_PCH_CORE"
  sql "BREVIX_PCH_CORE;BREVIX_PCH_SQL"
  widgets "BREVIX_PCH_CORE;BREVIX_PCH_WIDGETS"
  test_core "BREVIX_PCH_CORE;BREVIX_PCH_SQL;BREVIX_PCH_GTEST"
  test "BREVIX_PCH_CORE;BREVIX_PCH_SQL;BREVIX_PCH_WIDGETS;BREVIX_PCH_GTEST;BREVIX_PCH_QTEST")

# brevix_pch(<target> <kind> [ALONE]): kind is core (Qt Core), sql (Qt Core and SQL), widgets (Qt
# Core and Widgets), test_core (Qt Core and SQL and GoogleTest) or test (all of them and Qt Test);
# the target links what its kind names.
function(brevix_pch target kind)
  cmake_parse_arguments(ARG "ALONE" "" "" ${ARGN})
  if(NOT BREVIX_PCH)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  get_target_property(strict ${target} BREVIX_STRICT)
  set(anchor_property BREVIX_PCH_${kind}_${type})
  if(strict)
    string(APPEND anchor_property _STRICT)
  endif()
  get_property(anchor GLOBAL PROPERTY ${anchor_property})
  if(anchor AND NOT ARG_ALONE)
    target_precompile_headers(${target} REUSE_FROM ${anchor})
    return()
  endif()
  list(FIND BREVIX_PCH_KINDS ${kind} at)
  math(EXPR at "${at} + 1")
  list(GET BREVIX_PCH_KINDS ${at} sets)
  set(headers)
  foreach(set IN LISTS sets)
    list(APPEND headers ${${set}})
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
  if(NOT ARG_ALONE)
    set_property(GLOBAL PROPERTY ${anchor_property} ${target})
  endif()
endfunction()

# The settings of every library of src/, an area or a part of one.
function(brevix_library_settings target)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  brevix_warnings(${target})
  target_compile_definitions(${target} PUBLIC QT_NO_KEYWORDS)
  if(BREVIX_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# brevix_part(<name> FILES <files...> [LIBS <targets...>] [PCH <kind>] [STRICT])
# Some files of an area as a static library of their own, for a target that is to link them
# without the rest of the area (a fuzz target that must reach neither files nor the driver
# manager, tests that must link no widgets). The area names the part under PARTS, leaves its files
# out and links it.
function(brevix_part name)
  cmake_parse_arguments(ARG "STRICT" "PCH" "FILES;LIBS" ${ARGN})
  list(TRANSFORM ARG_FILES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  add_library(${name} STATIC ${ARG_FILES})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  brevix_library_settings(${name})
  if(ARG_STRICT)
    brevix_strict(${name})
  endif()
  if(ARG_PCH)
    brevix_pch(${name} ${ARG_PCH})
  endif()
endfunction()

# brevix_area(<name> [LIBS <targets...>] [PARTS <parts...>] [PCH <kind> [PCH_ALONE]] [STRICT])
# One static library per folder of src/: every .cpp and .h in the folder but those of its parts
# (brevix_part), which it links. STRICT builds it with brevix_strict.
function(brevix_area name)
  cmake_parse_arguments(ARG "PCH_ALONE;STRICT" "PCH" "LIBS;PARTS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(part IN LISTS ARG_PARTS)
    get_target_property(part_sources ${part} SOURCES)
    list(REMOVE_ITEM sources ${part_sources})
  endforeach()
  brevix_system_sources(sources)
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC ${ARG_PARTS} ${ARG_LIBS})
  brevix_library_settings(${name})
  if(ARG_STRICT)
    brevix_strict(${name})
  endif()
  if(ARG_PCH AND ARG_PCH_ALONE)
    brevix_pch(${name} ${ARG_PCH} ALONE)
  elseif(ARG_PCH)
    brevix_pch(${name} ${ARG_PCH})
  endif()
endfunction()

# brevix_test_code(<target>): a target of test code. Under the sanitizers it is built without
# optimisation: it only drives the libraries, and it compiles in about two thirds of the time.
function(brevix_test_code target)
  brevix_warnings(${target})
  if(BREVIX_SANITIZE OR BREVIX_FUZZ)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# brevix_uses_widgets(<variable> <targets...>): ON when one of the targets links Qt Widgets or Qt
# Gui, itself or through a library it links.
function(brevix_uses_widgets var)
  set(todo ${ARGN})
  set(seen)
  while(todo)
    list(POP_FRONT todo item)
    # A static library's private links are its users' too, wrapped in LINK_ONLY.
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.+)>$" "\\1" item "${item}")
    if(item MATCHES "Qt6::(Widgets|Gui)")
      set(${var} ON PARENT_SCOPE)
      return()
    endif()
    if(NOT TARGET ${item} OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
    if(links)
      list(APPEND todo ${links})
    endif()
  endwhile()
  set(${var} OFF PARENT_SCOPE)
endfunction()

# brevix_test(<area> [LIBRARY <target>] [LIBS <targets...>] [EXCLUDE <files...>]): one GoogleTest
# executable per folder of tests/ (every .cpp and .h in it but the excluded ones), each case its
# own CTest test. It links the area's library (or LIBRARY, a part of the area that its tests
# need alone) and LIBS. Where none of them brings widgets the program links the test support
# without widgets and runs in a QCoreApplication; otherwise the whole support, in a QApplication
# (tests/support).
function(brevix_test area)
  cmake_parse_arguments(ARG "" "LIBRARY" "LIBS;EXCLUDE" ${ARGN})
  if(NOT ARG_LIBRARY)
    set(ARG_LIBRARY ${area})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(file IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  brevix_system_sources(sources)
  add_executable(test_${area} ${sources})
  brevix_test_code(test_${area})
  brevix_uses_widgets(widgets ${ARG_LIBRARY} ${ARG_LIBS})
  if(widgets)
    target_link_libraries(test_${area} PRIVATE ${ARG_LIBRARY} testsupport ${ARG_LIBS})
    brevix_pch(test_${area} test)
  else()
    target_link_libraries(test_${area} PRIVATE ${ARG_LIBRARY} testsupport_core testmain_core ${ARG_LIBS})
    brevix_pch(test_${area} test_core)
  endif()
  if(CMAKE_CROSSCOMPILING)
    # Under an emulator (Wine) each start costs far more than a case: one test a program, all of
    # its cases in one process.
    add_test(NAME ${area} COMMAND test_${area})
    set_tests_properties(${area} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 900)
  else()
    gtest_discover_tests(test_${area} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      TEST_PREFIX "${area}." PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
  endif()
endfunction()
