// SpriteFacts: the sprites the game's code relies on, as it relies on them: index, name,
// frame count, size, origin, collision box and mask kind. The builder refuses a manifest
// that says "facts warpline" where its sprites differ, and the game's load test checks the
// built file against the same table. -1 marks a value the code leaves to the art (the
// manifest's own choice).
#pragma once

namespace kxr {

// One sprite as the game's code expects it. CheckSpriteFacts looks up the manifest sprite at
// index, requires its name, then compares every other field and skips each one set to -1.
struct SpriteFact {
    // Position in ctx.art.sprites; the sprite found there must also carry this name, or the entry
    // fails as a whole.
    int index;
    // Compared exactly with the manifest sprite's name.
    const char* name;
    // Each -1 frees only that value: spr_mouse_icon fixes 1 frame but leaves its size and origin
    // to the art.
    int frames, width, height, xorigin, yorigin;
    // The table writes a full box as {0, 0, 31, 31} on a 32 by 32 sprite and as {0, 0, 3, 3} on a
    // 4 by 4 one. Each side is checked on its own, so a -1 frees one side without freeing the
    // rest.
    int box[4]; // left, top, right, bottom
    // Compared with the manifest's precise value; the table uses 0 and 1 as requirements and -1
    // for none.
    int precise;
};
// Entry n has index n, from 0 to 78, and the check also demands exactly 79 sprites in the
// manifest, so adding, removing or reordering an entry changes what every manifest naming these
// facts must match. Many entries fix only part of a sprite: spr_rec_lines needs 4 frames and
// origin 0,0 but leaves width and height free, and most leave the box at -1.
inline constexpr SpriteFact kWarplineSprites[] = {
    {0, "spr_solid", 16, 32, 32, 0, 0, {0, 0, 31, 31}, 1},
    {1, "spr_block", 1, 32, 32, 16, 16, {0, 0, 31, 31}, -1},
    {2, "spr_fadeblock", 1, 32, 32, 0, 0, {0, 0, 31, 31}, -1},
    {3, "spr_weakblock", 1, 32, 32, 0, 0, {0, 0, 31, 31}, -1},
    {4, "spr_sandblock", 1, 32, 32, 0, 0, {0, 0, 31, 31}, -1},
    {5, "spr_jumpthr", 1, 32, 16, 0, 0, {0, 0, 31, 15}, -1},
    {6, "spr_mouse_icon", 1, -1, -1, -1, -1, {-1, -1, -1, -1}, -1},
    {7, "spr_mouse_hand", 2, 32, 32, 0, 0, {-1, -1, -1, -1}, -1},
    {8, "spr_lazer", 1, 32, 32, 16, 16, {4, 4, 27, 27}, -1},
    {9, "spr_electroball", 3, 16, 16, 8, 8, {-1, -1, -1, -1}, -1},
    {10, "spr_blade", 4, 64, 64, 32, 32, {-1, -1, -1, -1}, -1},
    {11, "spr_mechanics_multi", 1, 32, 32, 16, 16, {4, 4, 27, 27}, -1},
    {12, "spr_mechanics_pipe", 1, 32, 32, 0, 16, {-1, -1, -1, -1}, -1},
    {13, "spr_mechanics_end", 2, 32, 32, 0, 0, {4, 4, 27, 27}, -1},
    {14, "spr_spike", 5, 32, 32, 0, 0, {-1, -1, -1, -1}, 1},
    {15, "spr_arrows", 2, 32, 32, 0, 0, {-1, -1, -1, -1}, -1},
    {16, "spr_arrows_mouse", 4, 32, 32, 0, 0, {-1, -1, -1, -1}, -1},
    {17, "spr_portal_blue", 3, 32, 32, 16, 32, {5, 28, 26, 31}, 0},
    {18, "spr_portal_orange", 3, 32, 32, 16, 32, {5, 28, 26, 31}, 0},
    {19, "spr_button", 5, 32, 32, 0, 0, {-1, -1, -1, -1}, 1},
    {20, "spr_portalgun", 1, 24, 16, 11, 9, {-1, -1, -1, -1}, -1},
    {21, "spr_portalballs", 2, 16, 16, 8, 8, {6, 6, 8, 8}, 0},
    {22, "spr_cursor", 4, 32, 32, 16, 16, {-1, -1, -1, -1}, -1},
    {23, "spr_switch", 2, 32, 32, 0, 0, {8, 8, 23, 23}, -1},
    {24, "spr_connector", 2, 32, 32, 0, 0, {-1, -1, -1, -1}, -1},
    {25, "spr_blade_rails", 11, 32, 32, 0, 0, {0, 0, 31, 31}, 0},
    {26, "spr_blockS", 1, 32, 32, 0, 0, {0, 0, 31, 31}, -1},
    {27, "spr_blockT", 1, 32, 32, 0, 0, {0, 0, 31, 31}, -1},
    {28, "spr_circuits_off", 11, 32, 32, 0, 0, {0, 0, 31, 31}, 0},
    {29, "spr_beam", 1, 4, 4, 0, 0, {0, 0, 3, 3}, -1},
    {30, "spr_circuits_on", 11, 32, 32, 0, 0, {0, 0, 31, 31}, 0},
    {31, "spr_door_close", 8, 32, 32, 0, 0, {-1, -1, -1, -1}, 1},
    {32, "spr_signtext", 1, 256, 112, 0, 0, {-1, -1, -1, -1}, -1},
    {33, "spr_door_open", 8, 32, 32, 0, 0, {-1, -1, -1, -1}, 1},
    {34, "spr_lazer_box", 4, 32, 32, 0, 0, {0, 0, 31, 31}, 1},
    {35, "spr_lazer_box_on", 4, 32, 32, 0, 0, {0, 0, 31, 31}, 1},
    {36, "spr_lever", 2, 32, 32, 0, 0, {0, 7, 31, 31}, -1},
    {37, "spr_sign", 1, 32, 32, 0, 0, {-1, -1, -1, -1}, -1},
    {38, "spr_start", 3, 32, 32, 0, 0, {-1, -1, -1, -1}, -1},
    {39, "spr_checkpoint", 5, 32, 32, 0, 0, {0, 0, 31, 31}, 0},
    {40, "spr_exit", 1, 32, 32, 0, 0, {-1, -1, -1, -1}, -1},
    {41, "spr_mindblock", 1, 32, 32, 0, 0, {0, 0, 31, 31}, -1},
    {42, "spr_clearblock", 1, 32, 32, 0, 0, {0, 0, 31, 31}, -1},
    {43, "spr_elevator", 1, 32, 32, 0, 0, {0, 8, 31, 31}, -1},
    {44, "spr_vanishblock", 1, 32, 32, 0, 0, {0, 0, 31, 31}, -1},
    {45, "spr_rec_lines", 4, -1, -1, 0, 0, {-1, -1, -1, -1}, -1},
    {46, "spr_rec_blackborder", 1, -1, -1, -1, -1, {-1, -1, -1, -1}, -1},
    {47, "spr_rec_text", 1, -1, -1, 0, 0, {-1, -1, -1, -1}, -1},
    {48, "spr_purple_cloud", 1, 32, 32, 16, 16, {-1, -1, -1, -1}, -1},
    {49, "spr_player", 1, 32, 32, 16, 16, {8, 5, 23, 31}, -1},
    {50, "spr_player_torso", 1, 32, 32, 16, 16, {-1, -1, -1, -1}, -1},
    {51, "spr_iceblock", 1, 32, 32, 0, 0, {0, 0, 31, 31}, -1},
    {52, "spr_player_legs_run", 12, 32, 32, 16, 16, {-1, -1, -1, -1}, -1},
    {53, "spr_player_legs_jump", 1, 32, 32, 16, 16, {-1, -1, -1, -1}, -1},
    {54, "spr_grid", 1, 32, 32, 0, 0, {0, 0, 31, 31}, -1},
    {55, "spr_player_legs_fall", 1, 32, 32, 16, 16, {-1, -1, -1, -1}, -1},
    {56, "spr_endofworld", 1, -1, -1, 0, 0, {-1, -1, -1, -1}, -1},
    {57, "spr_player_legs_idle", 1, 32, 32, 16, 16, {-1, -1, -1, -1}, -1},
    {58, "spr_player_head", 18, 32, 8, 0, 0, {-1, -1, -1, -1}, -1},
    {59, "spr_masks", 4, 32, 32, 16, 16, {-1, -1, -1, -1}, -1},
    {60, "spr_hats", 2, 32, 32, 16, 31, {-1, -1, -1, -1}, -1},
    {61, "spr_crown", 1, -1, -1, -1, -1, {-1, -1, -1, -1}, -1},
    {62, "spr_blood", 3, 4, 4, 2, 2, {0, 0, 3, 3}, -1},
    {63, "spr_lamp", 2, 32, 32, 16, 16, {-1, -1, -1, -1}, -1},
    {64, "spr_portal_trail_blue", 5, 32, 32, 0, 8, {-1, -1, -1, -1}, -1},
    {65, "spr_portal_trail_orange", 5, 32, 32, 0, 16, {-1, -1, -1, -1}, -1},
    {66, "spr_block_box", 1, 48, 48, 0, 0, {-1, -1, -1, -1}, -1},
    {67, "spr_assy_line", 3, 32, 16, 0, 0, {0, 0, 31, 15}, -1},
    {68, "spr_menu_icons", 4, 32, 32, 0, 0, {-1, -1, -1, -1}, -1},
    {69, "back_mountain", 3, 256, 256, 0, 0, {-1, -1, -1, -1}, -1},
    {70, "spr_shadow", 1, 32, 8, 0, 0, {-1, -1, -1, -1}, -1},
    {71, "spr_portal_effects", 2, 32, 32, 16, 32, {-1, -1, -1, -1}, -1},
    {72, "spr_start_effect", 1, 32, 32, 16, 16, {-1, -1, -1, -1}, -1},
    {73, "spr_selected_block", 1, -1, -1, 0, 0, {-1, -1, -1, -1}, -1},
    {74, "spr_lvlmnu_buttons", 2, 16, 16, 0, 0, {-1, -1, -1, -1}, -1},
    {75, "spr_options_buttons", 4, 32, 32, 0, 0, {-1, -1, -1, -1}, -1},
    {76, "spr_spring", 8, 32, 32, 0, 0, {0, 0, 31, 31}, 0},
    {77, "spr_light", 2, 64, 64, 32, 32, {-1, -1, -1, -1}, -1},
    {78, "spr_options_help", 10, 192, 192, 0, 0, {-1, -1, -1, -1}, -1},
};

} // namespace kxr
