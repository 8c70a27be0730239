# The editor's closed curve from Python, drawn with matplotlib: the polyline
# within half a unit of the true curve, and the control polygon in red.
import sys

import matplotlib.pyplot as plt

import bspline

spline = bspline.Spline([[200, 150], [200, 450], [600, 150], [600, 450]], closed=True)
curve = spline.polyline(tolerance=0.5)  # (129, 2) float32, t = 0 to 4
print(f"{len(spline)} control points, {len(curve)} polyline points")
print("point at t = 0.5:", spline.evaluate(0.5))

# 800 x 600 pixels with the axes filling the figure, y downward as on screen.
figure = plt.figure(figsize=(8, 6), dpi=100)
axes = figure.add_axes((0, 0, 1, 1), xlim=(0, 800), ylim=(600, 0))
axes.set_axis_off()
polygon = spline.points[[0, 1, 2, 3, 0]]  # closed: back to point 0
axes.plot(polygon[:, 0], polygon[:, 1], "o-", color="red", linewidth=1, markersize=6)
axes.plot(curve[:, 0], curve[:, 1], color="black", linewidth=3)
for i, (x, y) in enumerate(spline.points):
    axes.annotate(str(i), (x, y), xytext=(-14, 6), textcoords="offset points", color="red")
figure.savefig(sys.argv[1] if len(sys.argv) > 1 else "closed_curve.png")
