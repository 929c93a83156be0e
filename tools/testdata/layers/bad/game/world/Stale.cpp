// No longer includes the level.
