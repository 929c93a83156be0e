scores = { version = 1, easy = { { name = "B\0b", score = 1e999 } } }
