# The compiler warnings of every target of the project, as a property of each
# target rather than of the folders: an INTERFACE library that every target
# of our own links. GoogleTest, built from its sources in cross builds, is not
# ours and keeps its own flags.
add_library(zorvik_warnings INTERFACE)
target_compile_options(zorvik_warnings INTERFACE -Wall -Wextra)

# Links zorvik_warnings into every executable and library defined in the
# project's own folders; called once, after every folder has been added.
function(zorvik_warnings_for_all_targets)
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
      cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${sub}" NORMALIZE ours)
      if(ours)
        list(APPEND dirs ${sub})
      endif()
    endforeach()
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|MODULE_LIBRARY)$")
        target_link_libraries(${t} PRIVATE zorvik_warnings)
      endif()
    endforeach()
  endwhile()
endfunction()
