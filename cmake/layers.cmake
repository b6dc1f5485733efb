# The layers, guarded by the compiler. A target built from src/ alone sees, as
# its only include path, a tree of links in the build folder to the headers
# it may include: its own and those of every library it links, directly or
# through others. An include against the layering finds no file and fails to
# compile. The allowed edges are the libraries' target_link_libraries lines,
# nothing else; check_library_graph.py keeps them free of cycles. Targets from
# outside src/ (tests, tools, benchmarks, fuzz targets) still see all of src/.
#
# A header belongs to the target that compiles the .cpp of the same name. A
# header without one belongs to the libraries this table names, for its own
# path or else for its folder (several owners for a header shared by
# libraries that do not link each other), else to the one library that builds
# its folder's .cpp files. A new library built from src/ is guarded without a
# word here; only a header-only header in a folder that several build needs
# a row.
set(BR_HEADER_OWNERS
  sound br_sound
  game br_game
  render br_render
  app/window_scale.h br_desktop,br_options
  app/replay/frame_canvas.h br_replay)

# The quoted form of src/ in the interface of a guarded library: given to the
# targets outside src/ that link it, not to the guarded ones.
set(BR_SRC_OUTSIDE_LAYERS "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:BR_INCLUDE_TREE>>>:${BR_SRC}>")

function(br_all_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    br_all_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The libraries a target names in target_link_libraries, as written.
function(br_link_names target out)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(links ${target} LINK_LIBRARIES)
  endif()
  if(NOT links)
    set(links "")
  endif()
  set(${out} ${links} PARENT_SCOPE)
endfunction()

function(br_guard_layers)
  br_all_targets(${CMAKE_SOURCE_DIR} targets)
  set(guarded "")
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      string(REPLACE "," ";" named "${BR_HEADER_OWNERS}")
      if(t IN_LIST named)
        list(APPEND guarded ${t})
      endif()
      continue()
    endif()
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    set(inside FALSE)
    set(outside FALSE)
    foreach(s ${sources})
      cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${CMAKE_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE abs)
      cmake_path(IS_PREFIX BR_SRC ${abs} NORMALIZE in_src)
      if(in_src)
        set(inside TRUE)
        cmake_path(RELATIVE_PATH abs BASE_DIRECTORY ${BR_SRC} OUTPUT_VARIABLE rel)
        string(REGEX REPLACE "\\.cpp$" ".h" header ${rel})
        list(APPEND owners_of_${header} ${t})
        cmake_path(GET rel PARENT_PATH folder)
        list(APPEND builders_of_${folder} ${t})
      else()
        set(outside TRUE)
      endif()
    endforeach()
    if(inside AND NOT outside)
      list(APPEND guarded ${t})
    elseif(inside AND NOT t MATCHES "^(test|bench|fuzz)_")
      message(WARNING "${t} builds from src/ and from elsewhere: its includes are not guarded")
    endif()
  endforeach()

  # Who owns each header of src/.
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${BR_SRC} ${BR_SRC}/*.h)
  foreach(h ${headers})
    set(owners "")
    foreach(o ${owners_of_${h}})
      if(o IN_LIST guarded)
        list(APPEND owners ${o})
      endif()
    endforeach()
    string(REGEX REPLACE "\\.h$" ".cpp" cpp ${h})
    if(NOT owners AND NOT EXISTS ${BR_SRC}/${cpp})
      # Header-only: its own row of the table, else its folder's.
      cmake_path(GET h PARENT_PATH folder)
      foreach(key ${h} ${folder})
        list(FIND BR_HEADER_OWNERS ${key} at)
        if(at GREATER -1 AND NOT owners)
          math(EXPR at "${at} + 1")
          list(GET BR_HEADER_OWNERS ${at} owners)
          string(REPLACE "," ";" owners ${owners})
        endif()
      endforeach()
      # Else the one library that builds the folder's .cpp files.
      set(builders "")
      foreach(b ${builders_of_${folder}})
        if(b IN_LIST guarded AND NOT b IN_LIST builders)
          list(APPEND builders ${b})
        endif()
      endforeach()
      list(LENGTH builders n)
      if(NOT owners AND n EQUAL 1)
        set(owners ${builders})
      elseif(NOT owners AND n GREATER 1)
        message(WARNING "src/${h} belongs to no library: ${builders} all build ${folder}/; "
                        "give it a row in BR_HEADER_OWNERS (cmake/layers.cmake)")
      endif()
    endif()
    # A .cpp this build leaves out (another platform's) leaves its header in no tree.
    foreach(o ${owners})
      list(APPEND own_${o} ${h})
    endforeach()
  endforeach()

  # What each guarded target may include: the closure of its links.
  foreach(t ${guarded})
    set(todo ${t})
    set(reach "")
    while(todo)
      list(POP_FRONT todo at)
      br_link_names(${at} links)
      foreach(l ${links})
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
        if(l IN_LIST guarded AND NOT l IN_LIST reach AND NOT l STREQUAL t)
          list(APPEND reach ${l})
          list(APPEND todo ${l})
        endif()
      endforeach()
    endwhile()
    set(reach_${t} ${reach})
  endforeach()

  # The trees are brought up to date in place, never removed and remade: the
  # graph check re-runs this configuration while other tests read the trees.
  set(root ${CMAKE_BINARY_DIR}/layers)
  file(GLOB old_trees LIST_DIRECTORIES true ${root}/*)
  foreach(old ${old_trees})
    cmake_path(GET old FILENAME name)
    if(IS_DIRECTORY ${old} AND NOT name STREQUAL "headers" AND NOT name IN_LIST guarded)
      file(REMOVE_RECURSE ${old})
    endif()
  endforeach()
  set(json "{}")
  foreach(t ${guarded})
    set(tree ${root}/${t})
    set(wanted "")
    foreach(lib ${t} ${reach_${t}})
      list(APPEND wanted ${own_${lib}})
    endforeach()
    file(MAKE_DIRECTORY ${tree})
    file(GLOB_RECURSE present RELATIVE ${tree} ${tree}/*)
    foreach(h ${present})
      if(NOT h IN_LIST wanted)
        file(REMOVE ${tree}/${h})
      endif()
    endforeach()
    foreach(h ${wanted})
      set(link "")
      if(IS_SYMLINK ${tree}/${h})
        file(READ_SYMLINK ${tree}/${h} link)
      endif()
      if(NOT link STREQUAL "${BR_SRC}/${h}")
        cmake_path(GET h PARENT_PATH folder)
        file(MAKE_DIRECTORY ${tree}/${folder})
        file(REMOVE ${tree}/${h})
        file(CREATE_LINK ${BR_SRC}/${h} ${tree}/${h} SYMBOLIC)
      endif()
    endforeach()
    set_property(TARGET ${t} PROPERTY BR_INCLUDE_TREE ${tree})

    get_target_property(type ${t} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(dirs ${t} INCLUDE_DIRECTORIES)
      if(NOT dirs)
        set(dirs "")
      endif()
      list(REMOVE_ITEM dirs ${BR_SRC})
      set_property(TARGET ${t} PROPERTY INCLUDE_DIRECTORIES ${tree} ${dirs})
    endif()
    get_target_property(dirs ${t} INTERFACE_INCLUDE_DIRECTORIES)
    if(dirs)
      set(outer "")
      foreach(d ${dirs})
        if(d STREQUAL BR_SRC)
          set(d "${BR_SRC_OUTSIDE_LAYERS}")
        endif()
        list(APPEND outer "${d}")
      endforeach()
      set_property(TARGET ${t} PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${outer}")
    endif()

    # Each library's own headers compiled with its tree, so that a header no
    # .cpp of its library includes (platform.h, canvas.h) is guarded too. The
    # guard's test takes the command line of this file for its probes.
    if(BUILD_TESTING AND NOT type STREQUAL "EXECUTABLE" AND own_${t})
      set(text "// Generated by cmake/layers.cmake: the headers of ${t}.\n")
      foreach(h ${own_${t}})
        string(APPEND text "#include \"${h}\"\n")
      endforeach()
      file(CONFIGURE OUTPUT ${root}/headers/${t}.cpp CONTENT "${text}")
      add_library(layer_headers_${t} OBJECT ${root}/headers/${t}.cpp)
      br_link_names(${t} links)
      target_link_libraries(layer_headers_${t} PRIVATE ${links})
      set_target_properties(layer_headers_${t} PROPERTIES
        BR_INCLUDE_TREE ${tree} INCLUDE_DIRECTORIES ${tree} EXPORT_COMPILE_COMMANDS ON)
      string(JSON json SET "${json}" ${t} "{}")
      string(JSON json SET "${json}" ${t} tree "\"${tree}\"")
      set(list "[]")
      foreach(h ${own_${t}})
        string(JSON n LENGTH "${list}")
        string(JSON list SET "${list}" ${n} "\"${h}\"")
      endforeach()
      string(JSON json SET "${json}" ${t} headers "${list}")
      set(list "[]")
      foreach(l ${reach_${t}})
        string(JSON n LENGTH "${list}")
        string(JSON list SET "${list}" ${n} "\"${l}\"")
      endforeach()
      string(JSON json SET "${json}" ${t} links "${list}")
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${root}/layers.json CONTENT "${json}\n")
  set(BR_GUARDED_LIBRARIES ${guarded} PARENT_SCOPE)
endfunction()

br_guard_layers()

# The guard's own test: from each library, an include of one header of every
# library it may not include must fail to compile, and its own must compile.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(BUILD_TESTING AND Python3_Interpreter_FOUND)
  file(READ ${CMAKE_BINARY_DIR}/layers/layers.json json)
  string(JSON count LENGTH "${json}")
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON lib MEMBER "${json}" ${i})
    add_test(NAME layers_forbidden_from_${lib}
             COMMAND ${Python3_EXECUTABLE} ${BR_ROOT}/tools/check/check_layers.py ${CMAKE_BINARY_DIR} ${lib})
    set_tests_properties(layers_forbidden_from_${lib} PROPERTIES LABELS unit)
  endforeach()
  # Every quoted include is written from src/: one found beside the including
  # file would be found before the tree and slip past the guard.
  add_test(NAME layers_includes_from_src
           COMMAND ${Python3_EXECUTABLE} ${BR_ROOT}/tools/check/check_layers.py ${CMAKE_BINARY_DIR} --from-src ${BR_SRC})
  set_tests_properties(layers_includes_from_src PROPERTIES LABELS unit)
endif()
