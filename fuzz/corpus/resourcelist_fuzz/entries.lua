resourceList = {
  ["img/a.png"] = { class = "Mask", id = "a", sections = "menu|game|menu" },
  { class = "Mask", id = "b", bitMask = "b.png", hitmaskThreshold = 0.25, sections = "|game||" },
  { class = "Video", id = "v", sections = "game" },
  { class = "Sound", id = "a", file = "s.ogg", skipSkus = { "demo" }, sections = "menu" },
  { class = "Nope", id = "x", sections = "menu" },
  { ignored = true, class = "Mask" },
  "text", 12, false,
}
