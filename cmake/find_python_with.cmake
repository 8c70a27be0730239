# Finding a Python 3 interpreter that imports given modules: the one
# FindPython3 chooses, then each python3 on PATH, then /usr/bin/python3. On
# Debian that last one is the interpreter that the python3-* packages serve,
# where a python3 first on PATH (pyenv, a virtual environment) may lack them.

# bspline_python_imports(RESULT INTERPRETER MODULE...): whether INTERPRETER
# imports every MODULE.
function(bspline_python_imports result interpreter)
  list(JOIN ARGN ", " modules)
  execute_process(COMMAND "${interpreter}" -c "import ${modules}"
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(status EQUAL 0)
    set(${result} ON PARENT_SCOPE)
  else()
    set(${result} OFF PARENT_SCOPE)
  endif()
endfunction()

# bspline_find_python_with(RESULT MODULE...): the first candidate that
# imports every MODULE, else the first candidate, else empty.
function(bspline_find_python_with result)
  find_package(Python3 COMPONENTS Interpreter QUIET)
  set(candidates ${Python3_EXECUTABLE})
  cmake_path(CONVERT "$ENV{PATH}" TO_CMAKE_PATH_LIST path_dirs NORMALIZE)
  foreach(dir IN LISTS path_dirs ITEMS /usr/bin)
    if(EXISTS "${dir}/python3" AND NOT IS_DIRECTORY "${dir}/python3")
      list(APPEND candidates "${dir}/python3")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES candidates)
  foreach(candidate IN LISTS candidates)
    bspline_python_imports(ok "${candidate}" ${ARGN})
    if(ok)
      set(${result} "${candidate}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  list(APPEND candidates "")
  list(GET candidates 0 first)
  set(${result} "${first}" PARENT_SCOPE)
endfunction()
