# Finds the Python 3 that runs the tests written in Python, once for every
# test folder: E2E_PYTHON. The gui tests judge screenshots with numpy and
# PIL, so it defaults to the first interpreter that imports both: the one
# FindPython3 chooses, then each python3 on PATH, then /usr/bin/python3 (on
# Debian the one the python3-numpy and python3-pil packages serve, where a
# python3 first on PATH may lack them). Without such an interpreter it is any
# Python 3 found, and the gui tests say what is missing. -DE2E_PYTHON=... names
# one; the configure says which it took.

# bspline_python_has_test_modules(RESULT INTERPRETER): whether it imports numpy and PIL.
function(bspline_python_has_test_modules result interpreter)
  execute_process(COMMAND "${interpreter}" -c "import numpy, PIL"
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(status EQUAL 0)
    set(${result} ON PARENT_SCOPE)
  else()
    set(${result} OFF PARENT_SCOPE)
  endif()
endfunction()

# bspline_find_test_python(RESULT): the first candidate with numpy and PIL,
# else the first candidate, else empty.
function(bspline_find_test_python result)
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
    bspline_python_has_test_modules(ok "${candidate}")
    if(ok)
      set(${result} "${candidate}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  list(APPEND candidates "")
  list(GET candidates 0 first)
  set(${result} "${first}" PARENT_SCOPE)
endfunction()

if(NOT E2E_PYTHON)
  bspline_find_test_python(found)
  set(E2E_PYTHON "${found}" CACHE FILEPATH "Python 3 with numpy and PIL, for the tests in Python" FORCE)
endif()
if(NOT E2E_PYTHON)
  message(FATAL_ERROR "No Python 3 found for the tests: install it with numpy and PIL "
    "(Debian/Ubuntu: python3 python3-numpy python3-pil), name one with -DE2E_PYTHON=..., "
    "or configure with -DBSPLINE_TESTS=OFF.")
endif()
bspline_python_has_test_modules(e2e_python_complete "${E2E_PYTHON}")
if(e2e_python_complete)
  message(STATUS "Python for the tests: ${E2E_PYTHON} (with numpy and PIL)")
else()
  message(WARNING "Python for the tests: ${E2E_PYTHON}, which lacks numpy or PIL: the gui tests "
    "will fail. Install them (Debian/Ubuntu: python3-numpy python3-pil) or name another "
    "interpreter with -DE2E_PYTHON=...")
endif()
