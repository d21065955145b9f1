// Linked into the framework's LV2 description helper, which loads the built plug-in and makes
// its editor to learn whether it resizes. That needs no display, but without DISPLAY the
// framework would try :0, where another program's X server may come and go; this points it,
// before the helper's main runs, at a display that is never there, so the bundle comes out
// the same with or without a desktop.

#include <cstdlib>

namespace
{
const bool headless = setenv ("DISPLAY", ":32767", 1) == 0;
} // namespace
