# Finds the Python 3 that runs the tests written in Python, once for every
# test folder: E2E_PYTHON. The gui tests judge screenshots with numpy and
# PIL, so it defaults to the first interpreter that imports both: the one
# FindPython3 chooses, then each python3 on PATH, then /usr/bin/python3 (on
# Debian the one the python3-numpy and python3-pil packages serve, where a
# python3 first on PATH may lack them). Without such an interpreter it is any
# Python 3 found, and the gui tests say what is missing. -DE2E_PYTHON=... names
# one; the configure says which it took.

include(${CMAKE_CURRENT_LIST_DIR}/find_python_with.cmake)

if(NOT E2E_PYTHON)
  bspline_find_python_with(found numpy PIL)
  set(E2E_PYTHON "${found}" CACHE FILEPATH "Python 3 with numpy and PIL, for the tests in Python" FORCE)
endif()
if(NOT E2E_PYTHON)
  message(FATAL_ERROR "No Python 3 found for the tests: install it with numpy and PIL "
    "(Debian/Ubuntu: python3 python3-numpy python3-pil), name one with -DE2E_PYTHON=..., "
    "or configure with -DBSPLINE_TESTS=OFF.")
endif()
bspline_python_imports(e2e_python_complete "${E2E_PYTHON}" numpy PIL)
if(e2e_python_complete)
  message(STATUS "Python for the tests: ${E2E_PYTHON} (with numpy and PIL)")
else()
  message(WARNING "Python for the tests: ${E2E_PYTHON}, which lacks numpy or PIL: the gui tests "
    "will fail. Install them (Debian/Ubuntu: python3-numpy python3-pil) or name another "
    "interpreter with -DE2E_PYTHON=...")
endif()
