#!/usr/bin/env python3
"""The layer check on two small trees: one whose includes all keep to its layers, and one
with each kind of wrong include."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'testdata', 'layers')


class CheckLayersTest(unittest.TestCase):
    def test_a_tree_that_keeps_its_layers_passes(self):
        self.assertEqual(check_layers.check(os.path.join(FIXTURES, 'good')), [])

    def test_each_wrong_include_is_named_with_file_and_line(self):
        problems = check_layers.check(os.path.join(FIXTURES, 'bad'))
        expected = [
            ('engine/app/Main.cpp:1:', 'inside the backend render/gl'),
            ('engine/core/Value.cpp:1:', '"lua/Script.h" is in layer lua, above core'),
            ('engine/lua/Game.cpp:1:', 'includes the game'),
            ('engine/lua/Script_test.cpp:1:', '"app/Main.h" is in layer app, above lua'),
            ('engine/render/Draw.cpp:1:', 'only tests include test support'),
            ('game/LAYERS:1:', 'no longer goes up'),
            ('game/level/Hud.cpp:1:', 'only tests include test support'),
            ('game/world/Grid.cpp:1:', '"level/Level.h" is in layer level, above world'),
            ('game/world/Grid_test.cpp:2:', '"level/Level.h" is in layer level, above world'),
        ]
        self.assertEqual(len(problems), len(expected), problems)
        for (where, what), line in zip(expected, sorted(problems)):
            self.assertTrue(line.startswith(where), line)
            self.assertIn(what, line)

    def test_the_engine_and_the_game_keep_their_layers(self):
        root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        self.assertEqual(check_layers.check(root), [])


if __name__ == '__main__':
    unittest.main()
