-- The game's resources: what each one is, its file, and the sections it loads with.
resourceList = {
    ["fonts/sans16.xml"] = { class = "Font", id = "sans16", sections = "fonts" },
    ["fonts/sans-bold24.xml"] = { class = "Font", id = "sansBold24", sections = "fonts" },
    -- Floating money and scores: a fill over a rim of its own, coloured apart.
    ["fonts/floater24.xml"] = { class = "Font", id = "floater24", sections = "fonts" },
    -- Sparkles and trails; effects name them "dot:particles".
    ["particles/dot.particles"] = { class = "Pyro", id = "dot", sections = "particles" },
    -- The petals around a reached-score banner.
    ["particles/daisies.particles"] = { class = "Pyro", id = "DAISIES", sections = "particles" },
    -- The people (tools/make_character_art.py draws them): standing, fidgeting now and then,
    -- and seated, for the hero and each customer type; 40 x 80 frames side by side.
    ["images/characters/hero_down.png"] = { class = "Image", id = "hero_down", sections = "chars" },
    ["images/characters/hero_up.png"] = { class = "Image", id = "hero_up", sections = "chars" },
    ["images/characters/hero_left.png"] = { class = "Image", id = "hero_left", sections = "chars" },
    ["images/characters/hero_right.png"] = { class = "Image", id = "hero_right", sections = "chars" },
    ["images/characters/hero_fidget_down.png"] = { class = "Image", id = "hero_fidget_down", sections = "chars", cols = 4 },
    ["images/characters/hero_sit_left.png"] = { class = "Image", id = "hero_sit_left", sections = "chars", cols = 2 },
    ["images/characters/hero_sit_right.png"] = { class = "Image", id = "hero_sit_right", sections = "chars", cols = 2 },
    -- The hero holding a plate, while the tray carries products.
    ["images/characters/hero_plate_down.png"] = { class = "Image", id = "hero_plate_down", sections = "chars" },
    ["images/characters/hero_plate_up.png"] = { class = "Image", id = "hero_plate_up", sections = "chars" },
    ["images/characters/hero_plate_left.png"] = { class = "Image", id = "hero_plate_left", sections = "chars" },
    ["images/characters/hero_plate_right.png"] = { class = "Image", id = "hero_plate_right", sections = "chars" },
    ["images/characters/cust1_down.png"] = { class = "Image", id = "cust1_down", sections = "chars" },
    ["images/characters/cust1_up.png"] = { class = "Image", id = "cust1_up", sections = "chars" },
    ["images/characters/cust1_left.png"] = { class = "Image", id = "cust1_left", sections = "chars" },
    ["images/characters/cust1_right.png"] = { class = "Image", id = "cust1_right", sections = "chars" },
    ["images/characters/cust1_fidget_down.png"] = { class = "Image", id = "cust1_fidget_down", sections = "chars", cols = 4 },
    ["images/characters/cust1_sit_left.png"] = { class = "Image", id = "cust1_sit_left", sections = "chars", cols = 2 },
    ["images/characters/cust1_sit_right.png"] = { class = "Image", id = "cust1_sit_right", sections = "chars", cols = 2 },
    ["images/characters/cust2_down.png"] = { class = "Image", id = "cust2_down", sections = "chars" },
    ["images/characters/cust2_up.png"] = { class = "Image", id = "cust2_up", sections = "chars" },
    ["images/characters/cust2_left.png"] = { class = "Image", id = "cust2_left", sections = "chars" },
    ["images/characters/cust2_right.png"] = { class = "Image", id = "cust2_right", sections = "chars" },
    ["images/characters/cust2_fidget_down.png"] = { class = "Image", id = "cust2_fidget_down", sections = "chars", cols = 4 },
    ["images/characters/cust2_sit_left.png"] = { class = "Image", id = "cust2_sit_left", sections = "chars", cols = 2 },
    ["images/characters/cust2_sit_right.png"] = { class = "Image", id = "cust2_sit_right", sections = "chars", cols = 2 },
    -- The guests walking (four frames) and, seated, ordering, reading the menu, eating and
    -- drinking (two frames each).
    ["images/characters/cust1_walk_down.png"] = { class = "Image", id = "cust1_walk_down", sections = "chars", cols = 4 },
    ["images/characters/cust1_walk_up.png"] = { class = "Image", id = "cust1_walk_up", sections = "chars", cols = 4 },
    ["images/characters/cust1_walk_left.png"] = { class = "Image", id = "cust1_walk_left", sections = "chars", cols = 4 },
    ["images/characters/cust1_walk_right.png"] = { class = "Image", id = "cust1_walk_right", sections = "chars", cols = 4 },
    ["images/characters/cust1_order_left.png"] = { class = "Image", id = "cust1_order_left", sections = "chars", cols = 2 },
    ["images/characters/cust1_order_right.png"] = { class = "Image", id = "cust1_order_right", sections = "chars", cols = 2 },
    ["images/characters/cust1_read_left.png"] = { class = "Image", id = "cust1_read_left", sections = "chars", cols = 2 },
    ["images/characters/cust1_read_right.png"] = { class = "Image", id = "cust1_read_right", sections = "chars", cols = 2 },
    ["images/characters/cust1_eat_left.png"] = { class = "Image", id = "cust1_eat_left", sections = "chars", cols = 2 },
    ["images/characters/cust1_eat_right.png"] = { class = "Image", id = "cust1_eat_right", sections = "chars", cols = 2 },
    ["images/characters/cust1_drink_left.png"] = { class = "Image", id = "cust1_drink_left", sections = "chars", cols = 2 },
    ["images/characters/cust1_drink_right.png"] = { class = "Image", id = "cust1_drink_right", sections = "chars", cols = 2 },
    ["images/characters/cust2_walk_down.png"] = { class = "Image", id = "cust2_walk_down", sections = "chars", cols = 4 },
    ["images/characters/cust2_walk_up.png"] = { class = "Image", id = "cust2_walk_up", sections = "chars", cols = 4 },
    ["images/characters/cust2_walk_left.png"] = { class = "Image", id = "cust2_walk_left", sections = "chars", cols = 4 },
    ["images/characters/cust2_walk_right.png"] = { class = "Image", id = "cust2_walk_right", sections = "chars", cols = 4 },
    ["images/characters/cust2_order_left.png"] = { class = "Image", id = "cust2_order_left", sections = "chars", cols = 2 },
    ["images/characters/cust2_order_right.png"] = { class = "Image", id = "cust2_order_right", sections = "chars", cols = 2 },
    ["images/characters/cust2_read_left.png"] = { class = "Image", id = "cust2_read_left", sections = "chars", cols = 2 },
    ["images/characters/cust2_read_right.png"] = { class = "Image", id = "cust2_read_right", sections = "chars", cols = 2 },
    ["images/characters/cust2_eat_left.png"] = { class = "Image", id = "cust2_eat_left", sections = "chars", cols = 2 },
    ["images/characters/cust2_eat_right.png"] = { class = "Image", id = "cust2_eat_right", sections = "chars", cols = 2 },
    ["images/characters/cust2_drink_left.png"] = { class = "Image", id = "cust2_drink_left", sections = "chars", cols = 2 },
    ["images/characters/cust2_drink_right.png"] = { class = "Image", id = "cust2_drink_right", sections = "chars", cols = 2 },
    -- Dialog backgrounds: a nine-piece panel and a frame around a centre picture.
    ["images/painters/panel_top_left.png"] = { class = "Image", id = "PANEL_TOP_LEFT", sections = "painters" },
    ["images/painters/panel_top.png"] = { class = "Image", id = "PANEL_TOP", sections = "painters" },
    ["images/painters/panel_top_right.png"] = { class = "Image", id = "PANEL_TOP_RIGHT", sections = "painters" },
    ["images/painters/panel_left.png"] = { class = "Image", id = "PANEL_LEFT", sections = "painters" },
    ["images/painters/panel_center.png"] = { class = "Image", id = "PANEL_CENTER", sections = "painters" },
    ["images/painters/panel_right.png"] = { class = "Image", id = "PANEL_RIGHT", sections = "painters" },
    ["images/painters/panel_bottom_left.png"] = { class = "Image", id = "PANEL_BOTTOM_LEFT", sections = "painters" },
    ["images/painters/panel_bottom.png"] = { class = "Image", id = "PANEL_BOTTOM", sections = "painters" },
    ["images/painters/panel_bottom_right.png"] = { class = "Image", id = "PANEL_BOTTOM_RIGHT", sections = "painters" },
    ["images/painters/frame_top_left.png"] = { class = "Image", id = "FRAME_TOP_LEFT", sections = "painters" },
    ["images/painters/frame_top.png"] = { class = "Image", id = "FRAME_TOP", sections = "painters" },
    ["images/painters/frame_top_right.png"] = { class = "Image", id = "FRAME_TOP_RIGHT", sections = "painters" },
    ["images/painters/frame_left.png"] = { class = "Image", id = "FRAME_LEFT", sections = "painters" },
    ["images/painters/frame_center.png"] = { class = "Image", id = "FRAME_CENTER", sections = "painters" },
    ["images/painters/frame_right.png"] = { class = "Image", id = "FRAME_RIGHT", sections = "painters" },
    ["images/painters/frame_bottom_left.png"] = { class = "Image", id = "FRAME_BOTTOM_LEFT", sections = "painters" },
    ["images/painters/frame_bottom.png"] = { class = "Image", id = "FRAME_BOTTOM", sections = "painters" },
    ["images/painters/frame_bottom_right.png"] = { class = "Image", id = "FRAME_BOTTOM_RIGHT", sections = "painters" },
    -- The stock effects: a sparkle's six frames side by side, and the heart of a happy group
    -- (tools/make_effect_art.py draws them).
    ["images/effects/sparkle.png"] = { class = "Image", id = "sparkle", sections = "effects", cols = 6 },
    ["images/effects/big_heart.png"] = { class = "Image", id = "big_heart", sections = "icons" },
    -- A group at its worst mood: the cloud, then the cloud with a bolt; a group choosing.
    ["images/effects/thunder.png"] = { class = "Image", id = "thunder", sections = "icons", cols = 2 },
    ["images/effects/think_icon.png"] = { class = "Image", id = "think_icon", sections = "icons" },
    -- Over a group waiting to pay, one frame per mood from annoyed to delighted.
    ["images/effects/pay_icon.png"] = { class = "Image", id = "pay_icon", sections = "icons", cols = 4 },
    -- The count an object shows of its stock: the digits 0 to 9 side by side.
    ["images/effects/item_count.png"] = { class = "Image", id = "ITEM_COUNT", sections = "icons", cols = 10 },
    -- The HUD's event bar (tools/make_effect_art.py --event-bar draws it): its trough open and
    -- shut, the segment borders, the white fill the bar tints and the call-out bubble.
    ["images/hud/event_bar_empty.png"] = { class = "Image", id = "event_bar_empty", sections = "gamescene" },
    ["images/hud/event_bar_closed.png"] = { class = "Image", id = "event_bar_closed", sections = "gamescene" },
    ["images/hud/event_bar_border_left.png"] = { class = "Image", id = "event_bar_border_left", sections = "gamescene" },
    ["images/hud/event_bar_border_right.png"] = { class = "Image", id = "event_bar_border_right", sections = "gamescene" },
    ["images/hud/event_bar_fill.png"] = { class = "Image", id = "event_bar_fill", sections = "gamescene" },
    ["images/hud/event_callout.png"] = { class = "Image", id = "event_callout", sections = "gamescene" },
    -- The score HUD (tools/make_effect_art.py --hud draws it): the bar, the indicators below
    -- and reached, the clock with its grey-ramp ring and the red twin, the crossing banners and
    -- the coin that flies to the bar.
    ["images/hud/score_bar.png"] = { class = "Image", id = "SCORE_BAR", sections = "gamescene" },
    ["images/hud/target_indicator.png"] = { class = "Image", id = "TARGET_INDICATOR", sections = "gamescene", cols = 2 },
    ["images/hud/expert_indicator.png"] = { class = "Image", id = "EXPERT_INDICATOR", sections = "gamescene", cols = 2 },
    ["images/hud/clock_frame.png"] = { class = "Image", id = "CLOCK_FRAME", sections = "gamescene" },
    ["images/hud/clock_pointer.png"] = { class = "Image", id = "CLOCK_POINTER", sections = "gamescene" },
    ["images/hud/clock_ring.png"] = { class = "Image", id = "CLOCK_RING", sections = "gamescene" },
    ["images/hud/clock_ring_red.png"] = { class = "Image", id = "CLOCK_RING_RED", sections = "gamescene" },
    ["images/hud/target_reached.png"] = { class = "Image", id = "TARGET_REACHED", sections = "gamescene" },
    ["images/hud/expert_reached.png"] = { class = "Image", id = "EXPERT_REACHED", sections = "gamescene" },
    ["images/hud/target_lost.png"] = { class = "Image", id = "TARGET_LOST", sections = "gamescene" },
    ["images/hud/expert_lost.png"] = { class = "Image", id = "EXPERT_LOST", sections = "gamescene" },
    -- The tray's pieces (tools/make_effect_art.py --tray draws them): its two ends and one
    -- product place, which the tray repeats once per place.
    ["images/hud/tray_left.png"] = { class = "Image", id = "TRAY_LEFT", sections = "gamescene" },
    ["images/hud/tray_middle.png"] = { class = "Image", id = "TRAY_MIDDLE", sections = "gamescene" },
    ["images/hud/tray_right.png"] = { class = "Image", id = "TRAY_RIGHT", sections = "gamescene" },
    -- The kitchen's ingredient buttons (tools/make_effect_art.py --kitchen draws them): the
    -- coffee machine's four states, and the cake display holding 0 to 5 cakes.
    ["images/kitchen/coffee_machine.png"] = { class = "Image", id = "COFFEE_MACHINE", sections = "gamescene", cols = 4 },
    ["images/kitchen/cake_display.png"] = { class = "Image", id = "CAKE_DISPLAY", sections = "gamescene", cols = 6 },
    -- What the tray shows of its products (tools/make_effect_art.py --tray-products draws
    -- them): the puff of a product thrown away, the start popup's plus, and the first room's
    -- products, named "product" and the product name in the room's icon section.
    ["images/kitchen/delete.png"] = { class = "Image", id = "DELETE", sections = "gamescene", cols = 4 },
    ["images/kitchen/compound_merge_plus.png"] = { class = "Image", id = "compound_merge_plus", sections = "gamescene" },
    ["images/kitchen/product_coffee.png"] = { class = "Image", id = "product#coffee", sections = "room1_icons" },
    ["images/kitchen/product_cake.png"] = { class = "Image", id = "product#cake", sections = "room1_icons" },
    -- The bag a counter order leaves on the counter.
    ["images/kitchen/counter_bag.png"] = { class = "Image", id = "counter_bag", sections = "room1" },
    ["images/hud/rotate_coin.png"] = { class = "Image", id = "ROTATE_COIN", sections = "default", cols = 8 },
    -- The picture of the loading screen (tools/make_loading_art.py draws it).
    ["images/loading/loading.png"] = { class = "Image", id = "LOADING_SPRITE", sections = "loading" },
    -- The dialogs' button: normal, highlight, pressed and disabled stacked in one column
    -- (tools/make_button_art.py draws it).
    ["images/widgets/button.png"] = { class = "Image", id = "BUTTON", sections = "widgets", frames = 4 },
    -- Balloon frames: nine pieces and the tips the balloon painter lays over the bottom edge,
    -- and the mark an order balloon shows for the products it has no room for
    -- (tools/make_balloon_art.py draws them).
    ["images/balloons/balloon_topleft.png"] = { class = "Image", id = "balloon_topleft", sections = "gamescene" },
    ["images/balloons/balloon_top.png"] = { class = "Image", id = "balloon_top", sections = "gamescene" },
    ["images/balloons/balloon_topright.png"] = { class = "Image", id = "balloon_topright", sections = "gamescene" },
    ["images/balloons/balloon_left.png"] = { class = "Image", id = "balloon_left", sections = "gamescene" },
    ["images/balloons/balloon_middle.png"] = { class = "Image", id = "balloon_middle", sections = "gamescene" },
    ["images/balloons/balloon_right.png"] = { class = "Image", id = "balloon_right", sections = "gamescene" },
    ["images/balloons/balloon_bottomleft.png"] = { class = "Image", id = "balloon_bottomleft", sections = "gamescene" },
    ["images/balloons/balloon_bottom.png"] = { class = "Image", id = "balloon_bottom", sections = "gamescene" },
    ["images/balloons/balloon_bottomright.png"] = { class = "Image", id = "balloon_bottomright", sections = "gamescene" },
    ["images/balloons/balloon_pointer1.png"] = { class = "Image", id = "balloon_pointer1", sections = "gamescene" },
    ["images/balloons/balloon_pointer2.png"] = { class = "Image", id = "balloon_pointer2", sections = "gamescene" },
    ["images/balloons/balloon_pointer3.png"] = { class = "Image", id = "balloon_pointer3", sections = "gamescene" },
    ["images/balloons/balloon_bubble.png"] = { class = "Image", id = "balloon_bubble", sections = "gamescene" },
    ["images/balloons/order_truncate.png"] = { class = "Image", id = "order_truncate", sections = "icons" },
    -- Sounds, under the names the game plays them by (tools/make_sounds.sh makes them).
    ["sounds/button_click.ogg"] = { class = "Sound", id = "SOUND_BUTTON_CLICK", sections = "sound" },
    ["sounds/button_over.ogg"] = { class = "Sound", id = "SOUND_BUTTON_OVER", sections = "sound" },
    ["sounds/event_bad.ogg"] = { class = "Sound", id = "SOUND_EVENT_BAD", sections = "sound" },
    ["sounds/customer_orders.ogg"] = { class = "Sound", id = "SOUND_CUSTOMER_ORDERS", sections = "sound" },
    -- Guests eating (looped), done eating, and calling to pay.
    ["sounds/customer_eating_loop.ogg"] = { class = "Sound", id = "SOUND_CUSTOMER_EATING_LOOP_0", sections = "sound" },
    ["sounds/customer_finish_eating.ogg"] = { class = "Sound", id = "SOUND_CUSTOMER_FINISH_EATING", sections = "sound" },
    ["sounds/customer_wants_to_pay.ogg"] = { class = "Sound", id = "SOUND_CUSTOMER_WANTS_TO_PAY", sections = "sound" },
    ["sounds/customer_annoyed.ogg"] = { class = "Sound", id = "SOUND_CUSTOMER_ANNOYED", sections = "sound" },
    ["sounds/customer_angry.ogg"] = { class = "Sound", id = "SOUND_CUSTOMER_ANGRY", sections = "sound" },
    ["sounds/customer_happy.ogg"] = { class = "Sound", id = "SOUND_CUSTOMER_HAPPY", sections = "sound" },
    ["sounds/serve_counter.ogg"] = { class = "Sound", id = "SOUND_SERVE_FOOD_TO_COUNTER_CUSTOMER", sections = "sound" },
    ["sounds/serve_table.ogg"] = { class = "Sound", id = "SOUND_SERVE_FOOD_TO_TABLE_CUSTOMER", sections = "sound" },
    ["sounds/coins_to_bar.ogg"] = { class = "Sound", id = "SOUND_COINSTOBAR", sections = "sound" },
    -- The coffee machine brewing, its coffee ready and burnt; food flying to the tray and landing.
    ["sounds/coffee_brewing.ogg"] = { class = "Sound", id = "SOUND_COFFEE_BREWING", sections = "sound" },
    ["sounds/coffee_ready.ogg"] = { class = "Sound", id = "SOUND_COFFEE_READY", sections = "sound" },
    ["sounds/coffee_burnt.ogg"] = { class = "Sound", id = "SOUND_COFFEE_BURNT", sections = "sound" },
    ["sounds/food_to_tray.ogg"] = { class = "Sound", id = "SOUND_FOOD_TO_TRAY", sections = "sound" },
    ["sounds/food_on_tray.ogg"] = { class = "Sound", id = "SOUND_FOOD_ON_TRAY", sections = "sound" },
    -- A product thrown off the tray; the start popup of a compound product.
    ["sounds/remove_from_tray.ogg"] = { class = "Sound", id = "SOUND_REMOVE_FROM_TRAY", sections = "sound" },
    ["sounds/prepare_popup.ogg"] = { class = "Sound", id = "SOUND_PREPARE_POPUP", sections = "sound" },
    -- A stock refilling: the number rises with the stock, 9 for a full one.
    ["sounds/stock_1.ogg"] = { class = "Sound", id = "sound_stock_sounds1", sections = "sound" },
    ["sounds/stock_2.ogg"] = { class = "Sound", id = "sound_stock_sounds2", sections = "sound" },
    ["sounds/stock_3.ogg"] = { class = "Sound", id = "sound_stock_sounds3", sections = "sound" },
    ["sounds/stock_4.ogg"] = { class = "Sound", id = "sound_stock_sounds4", sections = "sound" },
    ["sounds/stock_5.ogg"] = { class = "Sound", id = "sound_stock_sounds5", sections = "sound" },
    ["sounds/stock_6.ogg"] = { class = "Sound", id = "sound_stock_sounds6", sections = "sound" },
    ["sounds/stock_7.ogg"] = { class = "Sound", id = "sound_stock_sounds7", sections = "sound" },
    ["sounds/stock_8.ogg"] = { class = "Sound", id = "sound_stock_sounds8", sections = "sound" },
    ["sounds/stock_9.ogg"] = { class = "Sound", id = "sound_stock_sounds9", sections = "sound" },
    -- Story mode: the skip button over the bottom bar (four states in a column) and the badge
    -- that points out what is new at a shift's start (tools/make_effect_art.py --story).
    ["images/story/skip_movie_button.png"] = { class = "Image", id = "SKIP_MOVIE_BUTTON", sections = "gamescene", frames = 4 },
    ["images/story/unlock_animaton.png"] = { class = "Image", id = "unlock_animaton", sections = "gamescene", cols = 4 },
    -- The big caption font of the story label and the badges.
    font_iphone_big = { class = "Font", id = "font_iphone_big", file = "fonts/sans-bold24.xml", sections = "default" },
    ["sounds/start_story.ogg"] = { class = "Sound", id = "SOUND_START_STORY", sections = "sound" },
    -- The glint over a table the hero cleaned.
    ["particles/sparkletable.particles"] = { class = "Pyro", id = "sparkletable", sections = "particles" },
    -- The rain under a group's thunder cloud; the burst where a guest takes a special treat.
    ["particles/customer_rain.particles"] = { class = "Pyro", id = "customer_rain", sections = "particles" },
    ["particles/heart.particles"] = { class = "Pyro", id = "heart", sections = "particles" },
    -- Room 1's furniture (tools/make_table_art.py draws it): the table, its chairs, the desks,
    -- the plate (frame 0 full, 1 dirty) and the icon over a dirty table.
    ["images/room1/table.png"] = { class = "Image", id = "table", sections = "room1" },
    ["images/room1/chair.png"] = { class = "Image", id = "chair", sections = "room1" },
    ["images/room1/desk.png"] = { class = "Image", id = "desk", sections = "room1" },
    ["images/room1/plate_right.png"] = { class = "Image", id = "plate_right", sections = "room1", cols = 2 },
    ["images/room1/icon_exclamation.png"] = { class = "Image", id = "ICON_EXCLAMATION", sections = "room1" },
    ["sounds/cleaning_loop.ogg"] = { class = "Sound", id = "SOUND_CLEANING_LOOP", sections = "sound" },
    -- Music loops as it streams.
    ["music/cuvola.ogg"] = { class = "Stream", id = "MUSIC_CUVOLA", sections = "music" },
    -- The levels' background music of room 1; the same tune for now.
    MUSIC_R1 = { class = "Stream", id = "MUSIC_R1", file = "music/cuvola.ogg", sections = "music" },
    -- The front end (tools/make_front_art.py draws it): the calendar's sheets, pictures, day
    -- switches (eight frames: four states, then the same checked), star and mouse; the shop's
    -- room, price tags and buttons; the back and OK buttons; the pot of the first question.
    ["images/calendar/ep1.png"] = { class = "Image", id = "ep1", sections = "calendar_scene" },
    ["images/calendar/ep2.png"] = { class = "Image", id = "ep2", sections = "calendar_scene" },
    ["images/calendar/episode_1.png"] = { class = "Image", id = "episode_1", sections = "calendar_scene" },
    ["images/calendar/episode_2.png"] = { class = "Image", id = "episode_2", sections = "calendar_scene" },
    ["images/calendar/play_day1.png"] = { class = "Image", id = "play_day1", sections = "calendar_scene", frames = 8 },
    ["images/calendar/play_day2.png"] = { class = "Image", id = "play_day2", sections = "calendar_scene", frames = 8 },
    ["images/calendar/day_selected.png"] = { class = "Image", id = "day_selected", sections = "calendar_scene" },
    ["images/calendar/star.png"] = { class = "Image", id = "star", sections = "calendar_scene", frames = 2 },
    ["images/calendar/mouse.png"] = { class = "Image", id = "mouse", sections = "calendar_scene", frames = 4 },
    ["images/shop/room1_background.png"] = { class = "Image", id = "room1_background", sections = "shop_scene" },
    ["images/shop/room1_header.png"] = { class = "Image", id = "room1_header", sections = "shop_scene" },
    ["images/shop/pricetag_100.png"] = { class = "Image", id = "pricetag_100", sections = "shop_scene" },
    ["images/shop/pricetag_200.png"] = { class = "Image", id = "pricetag_200", sections = "shop_scene" },
    ["images/shop/pricetag_300.png"] = { class = "Image", id = "pricetag_300", sections = "shop_scene" },
    ["images/shop/price_top.png"] = { class = "Image", id = "price_top", sections = "shop_scene" },
    ["images/shop/price_collapse.png"] = { class = "Image", id = "price_collapse", sections = "shop_scene" },
    ["images/shop/price_pixel.png"] = { class = "Image", id = "price_pixel", sections = "shop_scene" },
    ["images/shop/buy.png"] = { class = "Image", id = "buy", sections = "shop_scene", frames = 4 },
    ["images/shop/bought.png"] = { class = "Image", id = "bought", sections = "shop_scene" },
    ["images/shop/gift_wrap.png"] = { class = "Image", id = "gift_wrap", sections = "shop_scene" },
    ["images/widgets/button_back.png"] = { class = "Image", id = "button_back", sections = "default", frames = 4 },
    ["images/widgets/button_ok.png"] = { class = "Image", id = "BUTTON_OK", sections = "default", frames = 4 },
    ["images/kitchen/pot.png"] = { class = "Image", id = "pot", sections = "gamescene" },
    -- A dialog's entrance and exit (section "default", loaded with the dialogs), the shop's tick.
    ["sounds/dialog_show.ogg"] = { class = "Sound", id = "SOUND_DIALOG_SHOW", sections = "default" },
    ["sounds/dialog_hide.ogg"] = { class = "Sound", id = "SOUND_DIALOG_HIDE", sections = "default" },
    ["sounds/shop_checkmark.ogg"] = { class = "Sound", id = "sound_shop_checkmark", sections = "sound" },
    -- The shop's bursts: the bought item's stars and the gift's glitter.
    ["particles/shop_feedback.particles"] = { class = "Pyro", id = "shop_feedback", sections = "particles" },
    ["particles/sparklecloud.particles"] = { class = "Pyro", id = "sparklecloud", sections = "particles" },
    -- The pause menu, the options, the help and the profile dialogs (tools/make_menu_art.py
    -- draws them): buttons, switches, the volume sliders with their yellow fill, the help's
    -- two pages, the name field, the notes and birds of the name dialog, the player rows.
    ["images/menus/menu_button.png"] = { class = "Image", id = "MENU_BUTTON", sections = "default", frames = 4 },
    ["images/menus/help_prev.png"] = { class = "Image", id = "HELP_PREV", sections = "default", frames = 4 },
    ["images/menus/help_next.png"] = { class = "Image", id = "HELP_NEXT", sections = "default", frames = 4 },
    ["images/menus/switch.png"] = { class = "Image", id = "MENU_SWITCH", sections = "default", frames = 8 },
    ["images/menus/slider_track.png"] = { class = "Image", id = "SLIDER_TRACK", sections = "default" },
    ["images/menus/slider_knob.png"] = { class = "Image", id = "SLIDER_KNOB", sections = "default", frames = 4 },
    ["images/menus/yellow_bar.png"] = { class = "Image", id = "YELLOW_BAR", sections = "default" },
    ["images/menus/help_page_1.png"] = { class = "Image", id = "HELP_PAGE_1", sections = "default" },
    ["images/menus/help_page_2.png"] = { class = "Image", id = "HELP_PAGE_2", sections = "default" },
    ["images/menus/note.png"] = { class = "Image", id = "MUSIC_NOTE", sections = "default", frames = 4 },
    ["images/menus/birds.png"] = { class = "Image", id = "AUDIO_BIRDS", sections = "default", frames = 4 },
    ["images/menus/name_field.png"] = { class = "Image", id = "NAME_FIELD", sections = "default" },
    ["images/menus/name_caret.png"] = { class = "Image", id = "NAME_CARET", sections = "default" },
    ["images/menus/profile_row.png"] = { class = "Image", id = "PROFILE_ROW", sections = "default", frames = 4 },
    ["images/menus/profile_border.png"] = { class = "Image", id = "PROFILE_BORDER", sections = "default" },
    -- The effects slider's test sounds, higher for a louder setting (tools/make_menu_sounds.sh).
    ["sounds/slider_1.ogg"] = { class = "Sound", id = "SOUND_SLIDER_1", sections = "default" },
    ["sounds/slider_2.ogg"] = { class = "Sound", id = "SOUND_SLIDER_2", sections = "default" },
    ["sounds/slider_3.ogg"] = { class = "Sound", id = "SOUND_SLIDER_3", sections = "default" },
    ["sounds/slider_4.ogg"] = { class = "Sound", id = "SOUND_SLIDER_4", sections = "default" },
    ["sounds/slider_5.ogg"] = { class = "Sound", id = "SOUND_SLIDER_5", sections = "default" },
}
