-- LÖVE 11.4 configuration for the particles benchmark: an 800x600 window, no vsync, no audio.
function love.conf(t)
  t.version = "11.4"
  t.console = false
  t.window.title = "bench particles"
  t.window.width = 800
  t.window.height = 600
  t.window.vsync = 0
  t.window.resizable = false
  t.window.msaa = 0
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
end
