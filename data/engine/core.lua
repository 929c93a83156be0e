-- The engine's own script library, run first at start-up.

-- ===== Saved tables =====================================================================
-- serializeTable lives in its own file; keep this line at the top of the library.
loadfile("engine/serialize.lua")
-- ===== End of saved tables ==============================================================
