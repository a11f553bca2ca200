#pragma once
// The sizes of the program's windows that do not follow from their contents. The windows were
// drawn for a fixed client area, and the clerks' screens and printed instructions show them so:
// the sizes stay as they are, and everything that places a widget by hand measures from here.
namespace kvor::win {

// The main window's client area below its menu: the six groups of the editor, the command
// buttons at the right and the variety bar at the left.
inline constexpr int kClientWidth = 736;
inline constexpr int kClientHeight = 644;
// The editor's groups start right of the variety bar; the command buttons take a column of this
// width at the right edge, one button every kButtonPitch pixels from the top.
inline constexpr int kGroupsLeft = 28;
inline constexpr int kButtonsWidth = 104;
inline constexpr int kButtonHeight = 32;
inline constexpr int kButtonPitch = 40;
// The opened variety panel covers the left of the editor, as wide as its list's one column needs.
inline constexpr int kVarietyPanelWidth = 385;
// The splash stays at least this long, so that it can be read; tests shorten it.
inline constexpr int kMinimumStartupMs = 3000;
// The company identity settings window.
inline constexpr int kSettingsWidth = 367;
inline constexpr int kSettingsHeight = 302;

} // namespace kvor::win
