-- N live particles in one ParticleSystem, each frame updated and drawn:
--   love bench/particles N FRAMES
-- prints "particles n=N frames=F ms_per_frame=... update_ms=... live=..." (live: the particles
-- alive at the end, so that a system that emptied shows).
-- The particles: an 8x8 white disc tinted orange, speed 20 to 60 px/s in any direction, spin,
-- a size change over life and a long life, so all N stay alive for the run.
function love.errorhandler(msg)
  io.stderr:write("particles: error: ", tostring(msg), "\n")
  return function() return 1 end
end

function love.load(args)
  local n = tonumber(args[1]) or 100000
  local frames = tonumber(args[2]) or 60
  local data = love.image.newImageData(8, 8)
  data:mapPixel(function(x, y)
    local dx, dy = x + 0.5 - 4, y + 0.5 - 4
    return 1, 1, 1, (dx * dx + dy * dy <= 16) and 1 or 0
  end)
  local ps = love.graphics.newParticleSystem(love.graphics.newImage(data), n)
  ps:setParticleLifetime(1000, 1000)
  ps:setSpeed(20, 60)
  ps:setSpread(2 * math.pi)
  ps:setSpin(0, 1)
  ps:setSizes(1, 0.5)
  ps:setColors(1, 0.5, 0.2, 1)
  ps:setEmissionArea("uniform", 300, 200)
  ps:setPosition(400, 300)
  ps:emit(n)
  local dt = 1 / 60
  local start = love.timer.getTime()
  local update = 0
  for _ = 1, frames do
    love.event.pump()
    local u = love.timer.getTime()
    ps:update(dt)
    update = update + love.timer.getTime() - u
    love.graphics.clear(0, 0, 0)
    love.graphics.draw(ps)
    love.graphics.present()
  end
  local ms = (love.timer.getTime() - start) * 1000 / frames
  print(string.format("particles n=%d frames=%d ms_per_frame=%.3f update_ms=%.3f live=%d", n, frames, ms,
                      update * 1000 / frames, ps:getCount()))
  io.stdout:flush()
  love.event.quit()
end
