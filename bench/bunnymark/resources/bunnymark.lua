-- The bunnymark's one resource: the sprite picture (tools/make_bunny_image.py makes it).
resourceList = {
    ["images/bunny.png"] = { class = "Image", id = "bunny", sections = "bunnymark" },
}
