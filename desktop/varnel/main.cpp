// Varnel, the desktop program: browse and copy out of backup targets.
#include "desktop/shell/startup.h"

int main(int argc, char** argv)
{
    return runVarnel(argc, argv);
}
