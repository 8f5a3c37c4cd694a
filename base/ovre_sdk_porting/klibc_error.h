#pragma once
// The porting layer's error record: code, source file and line of its last failure.

extern int ovreerrno;
extern const char* gszFile;
extern int gnLine;

void KLIBCErrSetEx(int code, const char* file, int line);
int KLIBCErrGet();
const char* KLIBCErrorGetFile();
int KLIBCErrorGetLine();

#define KLIBCErrSet(code) KLIBCErrSetEx((code), __FILE__, __LINE__)
