resourceList = { { class = "Mask", id = "l", sections = "s" } }
while true do resourceList[1].x = {} end
