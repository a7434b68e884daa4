# The windows' artwork (drawn by tools/draw-window-artwork.sh; the night dock buttons are
# hand-written SVG) and the night-mode style sheet.
qt_add_resources(nightloom_resources window_icons PREFIX /icons BASE icons FILES
  icons/nightloom_logo.png icons/window_background.png icons/tick.png icons/tick-disabled.png
  icons/warning_sign.svg icons/night_dock_close.svg icons/night_dock_float.svg)
qt_add_resources(nightloom_resources night_style PREFIX /main BASE main FILES main/main.css)
