// Linked into every test program of the sanitizer build. LeakSanitizer looks
// for leaks as the process ends, by scanning what the loaded modules' static
// data still points to. A library unloaded before then takes its static data
// along, and what only that data held reads as a leak that names no module
// (Mesa's software GL driver keeps its L3-cache masks so on AMD processors, and
// the GL dispatch library unloads it as the X display closes). So no library
// is ever unloaded here: their data stays a root of the scan, and a leak of
// theirs or ours is still reported and names its module.
extern "C" int dlclose(void* /*handle*/)
{
    return 0;
}
