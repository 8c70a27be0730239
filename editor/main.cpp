// The B-spline editor: one 800 x 600 window whose whole client area is a
// SplineWidget editing a closed spline of four points. It takes no
// arguments, prints nothing and reads or writes no files.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#ifdef _WIN32
#include <FL/x.H>  // fl_xid, and the Windows API
#endif

#include <bspline/cubic_bspline.h>
#include "draw_probe.h"

// The spline the user edits. Created once by main and never deleted: 'q'
// ends the process without any teardown, and the widget only borrows it.
CubicBspline* the_spline = nullptr;

// Puts the spline widget into `window`, covering it exactly.
void Create_Widgets(Fl_Window* window) {
  window->begin();
  New_Spline_Widget(0, 0, 800, 600, "SplineWidget", the_spline);
  window->end();
}

#ifdef _WIN32
// Gives the shown `window` the icon embedded in the program (resource 1 of
// editor/desktop/bspline-editor.rc) instead of Windows' generic one: the
// large size for the taskbar and the small one for the title bar, each from
// the image of the size Windows shows. Set on the window itself, as Windows
// reads it; the icons live as long as the program.
void Use_Program_Icon(Fl_Window* window) {
  HINSTANCE program = GetModuleHandle(nullptr);
  HWND handle = fl_xid(window);
  const struct {
    WPARAM kind;
    int width_metric, height_metric;
  } sizes[] = {{ICON_BIG, SM_CXICON, SM_CYICON}, {ICON_SMALL, SM_CXSMICON, SM_CYSMICON}};
  for (const auto& size : sizes) {
    HANDLE icon =
        LoadImage(program, MAKEINTRESOURCE(1), IMAGE_ICON, GetSystemMetrics(size.width_metric),
                  GetSystemMetrics(size.height_metric), 0);
    SendMessage(handle, WM_SETICON, size.kind, reinterpret_cast<LPARAM>(icon));
  }
}
#endif

int main(int, char**) {
  Fl_Window window(800, 600, "B-spline");
  // A true-colour visual where there is one; the default one otherwise.
  Fl::visual(FL_RGB);

  the_spline = new CubicBspline(2, true);
  const float start[4][2] = {{200, 150}, {200, 450}, {600, 150}, {600, 450}};
  for (const float* point : start) the_spline->Append_Control(point);

  Create_Widgets(&window);
  // The window class names the program to window managers and docks; it is
  // the StartupWMClass of the desktop entry (editor/desktop/).
  window.xclass("bspline-editor");
  window.show();
#ifdef _WIN32
  Use_Program_Icon(&window);
#endif
  // The loop ends when the window is closed (its close box or Escape); the
  // window and its widget are destroyed on the way out.
  int result = Fl::run();
  return result;
}
