"""examples/closed_curve.py, the README's example, runs headless (matplotlib's
Agg backend), draws the curve and the polygon where they are, and prints
what the README shows; the README quotes it as it stands."""
import os
import pathlib
import subprocess
import sys

import matplotlib.image
import numpy as np

import bspline

ROOT = pathlib.Path(__file__).resolve().parents[2]
EXAMPLE = ROOT / "examples" / "closed_curve.py"
sys.path.insert(0, str(ROOT / "tests" / "readme"))
import check_readme_example  # noqa: E402


def test_the_example_draws_the_closed_curve(tmp_path):
    picture = tmp_path / "closed_curve.png"
    run = subprocess.run([sys.executable, str(EXAMPLE), str(picture)], capture_output=True, text=True,
                         env=dict(os.environ, MPLBACKEND="Agg"), timeout=120, check=False)
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines() == ["4 control points, 129 polyline points",
                                       "point at t = 0.5: [400. 300.]"]
    readme = (ROOT / "README.md").read_text(encoding="utf-8")
    assert check_readme_example.check("README.md", readme, "examples/closed_curve.py",
                                      EXAMPLE.read_text(encoding="utf-8"), run.stdout) == 0
    image = matplotlib.image.imread(picture)[:, :, :3]
    assert image.shape == (600, 800, 3)
    # The axes fill the figure, one pixel a unit: the curve's points are black
    # there, the control points red, and the curve's inside (by the curve's
    # loops around (300, 300) and (500, 300)) and the corners are white.
    spline = bspline.Spline([[200, 150], [200, 450], [600, 150], [600, 450]], closed=True)
    for x, y in spline.polyline(0.5):
        assert np.all(image[int(y), int(x)] < 0.3), (x, y)
    for x, y in spline.points:
        red, green, blue = image[int(y), int(x)]
        assert red > 0.8 and green < 0.3 and blue < 0.3, (x, y)
    for x, y in ((300, 300), (500, 300), (5, 5), (795, 595)):
        assert np.all(image[y, x] > 0.95), (x, y)
