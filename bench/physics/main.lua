-- 2,000 dynamic boxes of 1.6 m dropped in a grid onto a static floor, stepped at 1/60 s:
-- `love bench/physics N STEPS` prints
-- "physics n=N steps=STEPS ms_per_step=... settled_y=..." (settled_y: the boxes' mean y in
-- pixels at 10 pixels a metre, to compare with our side's).
function love.load(args)
  local n = tonumber(args[1]) or 2000
  local steps = tonumber(args[2]) or 300
  love.physics.setMeter(1)
  local world = love.physics.newWorld(0, 10, true)
  local floor = love.physics.newBody(world, 55, 90.5, "static")
  love.physics.newFixture(floor, love.physics.newRectangleShape(120, 1))
  local boxes = {}
  local columns = 50
  for i = 0, n - 1 do
    local x = 10 + (i % columns) * 1.8
    local y = 80 - math.floor(i / columns) * 1.8
    local b = love.physics.newBody(world, x, y, "dynamic")
    love.physics.newFixture(b, love.physics.newRectangleShape(1.6, 1.6), 1)
    boxes[#boxes + 1] = b
  end
  local start = love.timer.getTime()
  for _ = 1, steps do world:update(1 / 60) end
  local ms = (love.timer.getTime() - start) * 1000 / steps
  local sum = 0
  for _, b in ipairs(boxes) do sum = sum + select(2, b:getPosition()) end
  print(string.format("physics n=%d steps=%d ms_per_step=%.3f settled_y=%.1f", n, steps, ms, sum / #boxes * 10))
  love.event.quit()
end
