/*
 * Holds the porting layer's last error code, source file and line in globals that KLIBCErrSetEx
 * overwrites and the getters read back. A null file is stored as an empty string.
 */
#include "base/ovre_sdk_porting/klibc_error.h"

int ovreerrno = 0;
const char* gszFile = "";
int gnLine = 0;

void KLIBCErrSetEx(int code, const char* file, int line)
{
    ovreerrno = code;
    gszFile = file ? file : "";
    gnLine = line;
}

int KLIBCErrGet()
{
    return ovreerrno;
}

const char* KLIBCErrorGetFile()
{
    return gszFile;
}

int KLIBCErrorGetLine()
{
    return gnLine;
}
