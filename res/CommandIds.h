/*
 * Gives names to the integer ids by which commands are told apart. The values are fixed rather
 * than generated, and they reach beyond a single run: the application look is stored in the
 * profile as its command id, with 219 as the default. Renumbering a look would therefore change
 * what an existing profile means.
 */
#pragma once

// Command and resource ids shared by the ribbon definition (res/ribbon.def), the command
// routing and the windows that handle the commands.
namespace Cmd {
inline constexpr int ID_CB_SCIN = 32771;
inline constexpr int ID_STARTSOUND = 32772;
inline constexpr int ID_REFRESH = 32773;
inline constexpr int ID_SLD_SENSITIVITY = 32774;
inline constexpr int ID_SD_REFRESHINTERVAL = 32776;
inline constexpr int ID_CLS = 32777;
inline constexpr int ID_ADDFRQMARKER = 32778;
inline constexpr int ID_LIVEUPDATE = 32779;
inline constexpr int ID_TECHNICAL_SUPPORT = 32780;
inline constexpr int ID_SENDERROR_REPORT = 32781;
inline constexpr int ID_WEB_LOCATION = 32782;
inline constexpr int ID_VIEW_STATUS_BAR = 59393;
inline constexpr int ID_WINDOW_MANAGER = 131;
inline constexpr int ID_WINDOW_NEW = 57648;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_HELP = 57670;
inline constexpr int ID_APP_ABOUT = 57664;

// Application looks. 205..210 have handlers but no ribbon element.
inline constexpr int ID_VIEW_APPLOOK_WIN_2000 = 205;
inline constexpr int ID_VIEW_APPLOOK_OFF_XP = 206;
inline constexpr int ID_VIEW_APPLOOK_WIN_XP = 207;
inline constexpr int ID_VIEW_APPLOOK_OFF_2003 = 208;
inline constexpr int ID_VIEW_APPLOOK_VS_2005 = 209;
inline constexpr int ID_VIEW_APPLOOK_VS_2008 = 210;
inline constexpr int ID_VIEW_APPLOOK_OFF_2007_BLUE = 215;
inline constexpr int ID_VIEW_APPLOOK_OFF_2007_BLACK = 216;
inline constexpr int ID_VIEW_APPLOOK_OFF_2007_SILVER = 217;
inline constexpr int ID_VIEW_APPLOOK_OFF_2007_AQUA = 218;
inline constexpr int ID_VIEW_APPLOOK_WINDOWS_7 = 219;
// Bounds for handling the looks as one range. They repeat the lowest and highest look id and must
// follow any change to them. The range 205 to 219 also takes in 211 to 214, which have no name
// here.
inline constexpr int ID_VIEW_APPLOOK_FIRST = 205;
inline constexpr int ID_VIEW_APPLOOK_LAST = 219;
} // namespace Cmd
