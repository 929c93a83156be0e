playerManager = {
  version = 3,
  players = {
    { name = "Ana", money = 12.5, days = { 1, 2, 3 } },
  },
  current = 1,
  flags = { ["a b"] = true, [7] = false },
}
