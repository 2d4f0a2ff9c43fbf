// "OrvLibResources.dll": the in-house control library's resources module. It holds one
// resource, cursor 6023, the number edit's drag pointer: a vertical double arrow with a bar.

#include "host/win/WinResources.h"

namespace
{
const char* const kDragRows[] = {
    "       #       ", "      #.#      ", "     #...#     ", "    #.....#    ", "   #.......#   ",
    "  #####.#####  ", "      #.#      ", "#######.#######", "#.............#", "#######.#######",
    "      #.#      ", "  #####.#####  ", "   #.......#   ", "    #.....#    ", "     #...#     ",
    "      #.#      ", "       #       ",
};
const CWinCursorResource kCursors[] = {{6023, 15, 17, 7, 8, kDragRows}};
const CWinResourceTable kResources = {nullptr, 0, kCursors, 1};
} // namespace

VELMORA_WIN_RESOURCES(kResources)
