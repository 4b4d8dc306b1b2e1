# Batches (unity builds) for the libraries of Model/ and Platform/: a batch is
# one translation unit that includes several of a library's .cpp files, so
# their headers and the templates they instantiate are compiled once a batch
# instead of once a file.
#
# Files of one batch share a scope, so two of them must not define the same
# name at file scope: the same definition twice fails to compile, but two
# helpers of one name with different parameters (each in its file's anonymous
# namespace) would silently become overloads of each other. The batches are
# therefore made here from what each file defines at file scope (its
# unindented definitions, the project's style): a file goes into the first
# batch that defines none of its names. A file that opens a namespace for
# everything after it (`using namespace`) or defines a macro is the last of
# its batch (see korvane_unity_batches). When the tests run, cmake/KorvaneUnityCheck.cmake (the test
# UnityBatches) checks the batches against the files as they are then (a
# helper added since the last configure).
#
# KORVANE_UNITY_LIBRARIES=OFF compiles every file on its own.
option(KORVANE_UNITY_LIBRARIES "Compile the libraries' files in batches" ON)
# (Sixteen files a batch took three quarters of the processor time of eight
# for the largest library, on one core.)
set(KORVANE_UNITY_BATCH_SIZE 16 CACHE STRING "Files in a batch of a library")

# korvane_file_scope_names(<file> <names-var> <alone-var>): the names <file>
# defines at file scope (functions, variables, types, and whole lines of
# macro calls such as Q_DECLARE_METATYPE(X)); <alone-var> is TRUE when the
# file must be compiled on its own.
function(korvane_file_scope_names file names_var alone_var)
  set(names)
  set(alone FALSE)
  file(STRINGS ${file} lines REGEX "^[A-Za-z_#]")
  foreach(line IN LISTS lines)
    if(line MATCHES "^using[ \t]+namespace" OR line MATCHES "^#[ \t]*define")
      set(alone TRUE)
    elseif(line MATCHES "^#" OR NOT line MATCHES "^[A-Za-z_]" OR line MATCHES "^(namespace|public|private|protected)([^A-Za-z0-9_]|$)")
      # (A namespace opened again in another file is no clash.)
      continue()
    elseif(line MATCHES "^(struct|class|union|enum[ \t]+class|enum[ \t]+struct|enum|using|concept)[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND names ${CMAKE_MATCH_2})
    elseif(line MATCHES "^[A-Z][A-Z0-9_]*[ \t]*\\(")
      string(REGEX REPLACE "[ \t]+" "" call "${line}")
      list(APPEND names "${call}")
    else()
      # What stands before the first "(", "=", "{" or "[" ends with the name
      # being defined; a qualified one (Class::member) is not file-local.
      string(REGEX REPLACE "[(={[].*" "" head "${line}")
      string(REGEX MATCH "[A-Za-z_~][A-Za-z0-9_:~]*[ \t]*$" last "${head}")
      string(STRIP "${last}" last)
      if(last STREQUAL "" OR last MATCHES "::|~"
         OR last MATCHES "^(namespace|template|extern|return|operator|const|constexpr|static|inline|struct|class|enum|typedef)$")
        continue()
      endif()
      list(APPEND names ${last})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${names_var} ${names} PARENT_SCOPE)
  set(${alone_var} ${alone} PARENT_SCOPE)
endfunction()

# korvane_unity_batches(<target>): <target>'s C++ sources (those of the
# calling folder) are compiled in batches as described above.
#
# A file that opens a namespace or defines a macro for what follows it is
# placed after the others (at most one in a batch), and the target's sources
# are put in that order: a batch includes its files in the order of the
# target's sources, so such a file is the last of its batch.
function(korvane_unity_batches target)
  if(NOT KORVANE_UNITY_LIBRARIES)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(first)
  set(last_ones)
  set(first_keys)
  set(last_keys)
  set(others)
  foreach(src IN LISTS sources)
    set(path ${src})
    if(NOT IS_ABSOLUTE ${path})
      set(path ${source_dir}/${path})
    endif()
    if(NOT src MATCHES "\\.cpp$")
      list(APPEND others ${src})
      continue()
    endif()
    # Files with options of their own are compiled on their own anyway, and
    # so is a file shared with other targets (its batch, a property of the
    # file, would be the last target's).
    get_source_file_property(defs ${path} COMPILE_DEFINITIONS)
    get_source_file_property(opts ${path} COMPILE_OPTIONS)
    get_source_file_property(skip ${path} SKIP_UNITY_BUILD_INCLUSION)
    if(defs OR opts OR skip)
      list(APPEND others ${src})
      continue()
    endif()
    # (Each file is read once: its names wait under a key of its path.)
    korvane_file_scope_names(${path} names alone)
    string(MD5 key "${path}")
    set(_path_${key} ${path})
    set(_defines_${key} ${names})
    set(_alone_${key} ${alone})
    if(alone)
      list(APPEND last_ones ${src})
      list(APPEND last_keys ${key})
    else()
      list(APPEND first ${src})
      list(APPEND first_keys ${key})
    endif()
  endforeach()
  set(count 0)
  foreach(key IN LISTS first_keys last_keys)
    set(path ${_path_${key}})
    set(names ${_defines_${key}})
    set(alone ${_alone_${key}})
    set(placed "")
    if(count GREATER 0)
      math(EXPR last "${count} - 1")
      foreach(g RANGE ${last})
        if(_size_${g} GREATER_EQUAL KORVANE_UNITY_BATCH_SIZE OR (alone AND _ended_${g}))
          continue()
        endif()
        set(clash FALSE)
        foreach(n IN LISTS names)
          if(n IN_LIST _names_${g})
            set(clash TRUE)
            break()
          endif()
        endforeach()
        if(NOT clash)
          set(placed ${g})
          break()
        endif()
      endforeach()
    endif()
    if(placed STREQUAL "")
      set(placed ${count})
      math(EXPR count "${count} + 1")
      set(_size_${placed} 0)
      set(_names_${placed})
      set(_ended_${placed} FALSE)
    endif()
    math(EXPR _size_${placed} "${_size_${placed}} + 1")
    if(alone)
      set(_ended_${placed} TRUE)
    endif()
    list(APPEND _names_${placed} ${names})
    set_source_files_properties(${path} PROPERTIES UNITY_GROUP "batch${placed}")
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${first} ${last_ones} ${others})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # A class of a file whose members' types are that file's own (in its
  # anonymous namespace) is sound; included into a batch, GCC takes the file
  # for a header and warns of it.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()
