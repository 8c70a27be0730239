"""The installed python3-bspline, as the package stage meets it in a clean
Debian system: the module is Debian's, in dist-packages with the file name
of this interpreter's ABI, and it computes what the B-spline formulas give.
Prints one line; any failure ends it with a message and status 1."""
import sys
import sysconfig

import numpy as np

import bspline

expected_file = "/usr/lib/python3/dist-packages/bspline" + sysconfig.get_config_var("EXT_SUFFIX")
if bspline.__file__ != expected_file:
    sys.exit(f"bspline is {bspline.__file__}, not {expected_file}")

# The closed square of side 100: at t = 0 the point is (P0 + 4 P1 + P2) / 6
# and the derivative (P2 - P0) / 2.
square = bspline.Spline([[0, 0], [100, 0], [100, 100], [0, 100]], closed=True)
point, slope = square.evaluate(0.0), square.derivative(0.0)
if not np.allclose(point, [500 / 6, 100 / 6], atol=1e-4):
    sys.exit(f"the point at t = 0 is {point}")
if not np.allclose(slope, [50, 50], atol=1e-4):
    sys.exit(f"the derivative at t = 0 is {slope}")
points = square.evaluate(np.linspace(0.0, 3.99, 20000))  # without the GIL
if points.shape != (20000, 2) or not np.allclose(points[0], point):
    sys.exit(f"an array of parameters gives {points.shape}")
if len(square.refined(tolerance=0.5)) != 64 or square.polyline(0.5).shape != (65, 2):
    sys.exit("refinement to 0.5 does not give 64 points")
try:
    square.evaluate(-1.0)
    sys.exit("a negative parameter was taken")
except ValueError as error:
    if str(error) != "CubicBspline::EvaluatePoint - Parameter value out of range":
        sys.exit(f"a negative parameter raised {error}")
print(f"bspline {bspline.__version__} from {bspline.__file__}, numpy {np.__version__}: point {point}, "
      f"derivative {slope}")
